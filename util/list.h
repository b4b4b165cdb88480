// Two small doubly linked list kits, never sorted (insertion order):
// - data lists, whose nodes carry one pointer-sized data word;
// - intrusive lists, whose elements are records that carry their own links.
// Null lists and null nodes are accepted everywhere and change nothing.
#pragma once

#include <cstdint>

// Nodes are allocated zero-filled one at a time from the runtime heap and freed to it.
// (No reserved leading word: nothing ever read it.)
struct ListNode {
  void* data;          // nullptr marks an empty node that ListAddData may reuse
  ListNode* next;
  ListNode* prev;
};

// A head/tail list; a head list is a plain `ListNode*` variable (the last node is found by walking).
struct ListHT {
  ListNode* first;
  ListNode* last;
};

// Called with the data of each non-empty node that a list operation releases.
using ListDataFn = void (*)(void* data);

ListNode* ListLast(ListNode* node);
// 1-based position of b counted from a; else of a counted from b; else the nodes from b to the end;
// 0 when b is null.
int ListNodeIndex(ListNode* a, ListNode* b);
// Non-empty nodes up to and including the first that holds data; all non-empty nodes when absent.
int ListDataIndex(ListNode* first, void* data);
ListNode* ListFindData(ListNode* first, void* data);
// Steps *n nodes forward (n > 0) or -*n back (n < 0), stopping at the last reachable node;
// writes back the steps taken (negative going back) and returns the node reached.
ListNode* ListNodeStep(ListNode* node, int* n);

// Each returns the new node, or null after reporting a failed allocation (the list unchanged).
ListNode* ListAppendData(ListNode** head, void* data);
ListNode* ListBeginAppendData(ListHT* list, void* data);
// Stores data in the first empty node, else appends a node; returns the node that holds the data,
// or null after reporting a failed allocation. Other nodes are never touched: handing back the
// next node's data (and emptying it) would drop whatever that node held, and a result of 0 for
// an appended node could not be told from a failure.
ListNode* ListAddData(ListNode** head, void* data);

// Unlink and free one node; the data is left to the caller unless a callback is given.
void ListRemoveNode(ListNode** head, ListNode* node);
void ListBeginRemoveNode(ListHT* list, ListNode* node, ListDataFn callback);
void ListRemoveData(ListNode** head, void* data);
void* ListRemoveNodeData(ListNode** head, ListNode* node);

// Empty the list first, then free every node, calling callback(data) for each non-empty one in order.
// A list that was the tail of a longer chain is cut from the node before it.
void ListFree(ListNode** head, ListDataFn callback);
void ListFreeNodes(ListNode** head);
void ListBeginFree(ListHT* list, ListDataFn callback);
void ListBeginFreeNodes(ListHT* list);

// Intrusive lists. A record embeds gwIListElem as its first member (or derives from it), so that its
// second and third words are the links. Elements must come from malloc/calloc: removing or freeing
// calls the callback (when given) on the element and then releases it with std::free.
struct gwIListElem {
  uint32_t tag;  // the record's own tag or data
  gwIListElem* next;
  gwIListElem* prev;
};

struct gwIList {
  gwIListElem* first;
  gwIListElem* last;
};

using gwIListFn = void (*)(gwIListElem* elem);

void gwIListAppend(gwIList* list, gwIListElem* elem);
void gwIListPrepend(gwIList* list, gwIListElem* elem);
// With no reference element these append / prepend.
void gwIListInsertAfter(gwIList* list, gwIListElem* ref, gwIListElem* elem);
void gwIListInsertBefore(gwIList* list, gwIListElem* ref, gwIListElem* elem);
void gwIListRemove(gwIList* list, gwIListElem* elem, gwIListFn callback);
// Takes the element off the list and leaves it to the caller (nothing is freed).
void gwIListUnlink(gwIList* list, gwIListElem* elem);
void gwIListFreeAll(gwIList* list, gwIListFn callback);
