/*
 * Implements both list kits. Data nodes come from calloc through newNode, which reports a failed
 * allocation through __clibError. A head list finds its tail by walking, while a ListHT keeps the
 * tail pointer. The unlink template serves data nodes and intrusive elements alike. Removal and
 * freeing hand the data or element to the optional callback and then release the memory with
 * std::free.
 */
#include "util/list.h"

#include <cstdlib>

#include "util/log.h"

namespace {

// calloc zero-fills the node, so next and prev start null and linkAfterLast only has to set the
// links that join it to the list.
ListNode* newNode(void* data, const char* opName) {
  auto* n = static_cast<ListNode*>(std::calloc(1, sizeof(ListNode)));
  if (!n) {
    __clibError(opName, kClibNoMemory);
    return nullptr;
  }
  n->data = data;
  return n;
}

// Takes a node or an intrusive element out of its list; last may be null for a head list.
template <typename Node>
void unlink(Node** first, Node** last, Node* node) {
  // A node with no prev replaces *first only when it is the head, so a node from another list
  // leaves this one's head alone.
  if (node->prev)
    node->prev->next = node->next;
  else if (*first == node)
    *first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else if (last && *last == node)
    *last = node->prev;
  // The cleared links let an element that gwIListUnlink hands back be linked again from a clean
  // state.
  node->next = node->prev = nullptr;
}

// Links n behind last, or makes it the first node of an empty list.
void linkAfterLast(ListNode** first, ListNode* last, ListNode* n) {
  if (last) {
    last->next = n;
    n->prev = last;
  } else {
    *first = n;
  }
}

void freeChain(ListNode* node, ListDataFn callback) {
  // A list that was the tail of a longer chain must not be reachable from the node before it.
  if (node && node->prev) node->prev->next = nullptr;
  while (node) {
    // next is read before free because the node's memory is gone afterwards.
    ListNode* next = node->next;
    if (callback && node->data) callback(node->data);
    std::free(node);
    node = next;
  }
}

}  // namespace

ListNode* ListLast(ListNode* node) {
  if (!node) return nullptr;
  while (node->next) node = node->next;
  return node;
}

// For a→x→b the first loop counts a=1, x=2, b=3 and returns 3. When b lies before a, the second
// loop counts from b instead. When neither reaches the other, i is left as the node count from b
// to the end.
int ListNodeIndex(ListNode* a, ListNode* b) {
  if (!b) return 0;
  int i = 0;
  for (ListNode* p = a; p; p = p->next) {
    ++i;
    if (p == b) return i;
  }
  i = 0;
  for (ListNode* p = b; p; p = p->next) {
    ++i;
    if (p == a) return i;
  }
  return i;
}

// Empty nodes are not counted: for [d1, empty, d2], searching d2 gives 2.
int ListDataIndex(ListNode* first, void* data) {
  int i = 0;
  for (ListNode* p = first; p; p = p->next) {
    if (p->data) ++i;
    if (p->data == data) return i;
  }
  return i;
}

ListNode* ListFindData(ListNode* first, void* data) {
  for (ListNode* p = first; p; p = p->next)
    if (p->data == data) return p;
  return nullptr;
}

ListNode* ListNodeStep(ListNode* node, int* n) {
  // Example: from the first of three nodes with *n=5, the walk stops after 2 steps, writes 2 and
  // returns the third node.
  if (!node || !n || *n == 0) return node;
  int taken = 0;
  if (*n > 0) {
    while (taken < *n && node->next) node = node->next, ++taken;
  } else {
    while (taken > *n && node->prev) node = node->prev, --taken;
  }
  *n = taken;
  return node;
}

ListNode* ListAppendData(ListNode** head, void* data) {
  if (!head) return nullptr;
  ListNode* n = newNode(data, "ListAppendData");
  if (!n) return nullptr;
  // Appending walks the whole list to find its tail.
  linkAfterLast(head, ListLast(*head), n);
  return n;
}

ListNode* ListBeginAppendData(ListHT* list, void* data) {
  if (!list) return nullptr;
  ListNode* n = newNode(data, "ListBeginAppendData");
  if (!n) return nullptr;
  // The stored tail makes this append constant time, but it only holds if every change goes
  // through the ListBegin functions.
  linkAfterLast(&list->first, list->last, n);
  list->last = n;
  return n;
}

ListNode* ListAddData(ListNode** head, void* data) {
  if (!head) return nullptr;
  // last follows the walk, so the append needs no second pass.
  ListNode* last = nullptr;
  for (ListNode* p = *head; p; p = p->next) {
    if (!p->data) {
      p->data = data;
      return p;
    }
    last = p;
  }
  ListNode* n = newNode(data, "ListAddData");
  if (!n) return nullptr;
  linkAfterLast(head, last, n);
  return n;
}

void ListRemoveNode(ListNode** head, ListNode* node) {
  if (!head || !node) return;
  unlink<ListNode>(head, nullptr, node);
  std::free(node);
}

void ListBeginRemoveNode(ListHT* list, ListNode* node, ListDataFn callback) {
  if (!list || !node) return;
  // The data is taken out of the node before the callback runs, and an empty node calls nothing.
  if (node->data) {
    void* data = node->data;
    node->data = nullptr;
    if (callback) callback(data);
  }
  unlink(&list->first, &list->last, node);
  std::free(node);
}

void ListRemoveData(ListNode** head, void* data) {
  if (!head) return;
  // Only the first node holding data is removed. Data that no node holds gives null, which
  // ListRemoveNode ignores.
  ListRemoveNode(head, ListFindData(*head, data));
}

void* ListRemoveNodeData(ListNode** head, ListNode* node) {
  if (!head || !node) return nullptr;
  void* data = node->data;
  ListRemoveNode(head, node);
  return data;
}

void ListFree(ListNode** head, ListDataFn callback) {
  if (!head) return;
  ListNode* first = *head;
  *head = nullptr;
  freeChain(first, callback);
}

void ListFreeNodes(ListNode** head) { ListFree(head, nullptr); }

void ListBeginFree(ListHT* list, ListDataFn callback) {
  if (!list) return;
  ListNode* first = list->first;
  list->first = list->last = nullptr;
  freeChain(first, callback);
}

void ListBeginFreeNodes(ListHT* list) { ListBeginFree(list, nullptr); }

namespace {

// Links elem between prev and next (either may be null: the list's end).
void linkBetween(gwIList* list, gwIListElem* prev, gwIListElem* next, gwIListElem* elem) {
  elem->prev = prev;
  elem->next = next;
  if (prev)
    prev->next = elem;
  else
    list->first = elem;
  if (next)
    next->prev = elem;
  else
    list->last = elem;
}

}  // namespace

void gwIListAppend(gwIList* list, gwIListElem* elem) {
  if (list && elem) linkBetween(list, list->last, nullptr, elem);
}

void gwIListPrepend(gwIList* list, gwIListElem* elem) {
  if (list && elem) linkBetween(list, nullptr, list->first, elem);
}

void gwIListInsertAfter(gwIList* list, gwIListElem* ref, gwIListElem* elem) {
  if (!list || !elem) return;
  if (!ref) return gwIListAppend(list, elem);
  linkBetween(list, ref, ref->next, elem);
}

void gwIListInsertBefore(gwIList* list, gwIListElem* ref, gwIListElem* elem) {
  if (!list || !elem) return;
  if (!ref) return gwIListPrepend(list, elem);
  linkBetween(list, ref->prev, ref, elem);
}

void gwIListRemove(gwIList* list, gwIListElem* elem, gwIListFn callback) {
  if (!list || !elem) return;
  // The callback sees the element already unlinked and still allocated, and std::free releases it
  // afterwards.
  unlink(&list->first, &list->last, elem);
  if (callback) callback(elem);
  std::free(elem);
}

void gwIListUnlink(gwIList* list, gwIListElem* elem) {
  if (!list || !elem) return;
  unlink(&list->first, &list->last, elem);
}

void gwIListFreeAll(gwIList* list, gwIListFn callback) {
  if (!list) return;
  gwIListElem* e = list->first;
  list->first = list->last = nullptr;
  // As in freeChain, an element that began the tail of a longer chain is cut from the element
  // before it.
  if (e && e->prev) e->prev->next = nullptr;
  while (e) {
    gwIListElem* next = e->next;
    if (callback) callback(e);
    std::free(e);
    e = next;
  }
}
