/*
 * Tests two doubly linked list families. ListNode chains carry a data pointer and are used either
 * through a head pointer or through a ListHT first/last pair; gwIList is an intrusive list whose
 * elements embed the links. The walk and ids helpers check the back links while reading, so each
 * expected order also proves the prev pointers are consistent. Removal and free functions take an
 * optional callback that receives each non-empty data pointer or element, which lets the tests
 * record the order of release.
 */
#include "util/list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// D and V convert small integers to and from data pointers, so values can be compared without
// allocating.
void* D(uintptr_t v) { return reinterpret_cast<void*>(v); }
uintptr_t V(void* d) { return reinterpret_cast<uintptr_t>(d); }

// Records the callback data in call order; each test clears it before use.
std::vector<uintptr_t> gSeen;
void record(void* data) { gSeen.push_back(V(data)); }

// The data words from first to last, checking the back links on the way.
std::vector<uintptr_t> walk(ListNode* first) {
  std::vector<uintptr_t> out;
  ListNode* prev = nullptr;
  // Each node's prev must be the node visited before it, and the first node's prev must be null.
  for (ListNode* p = first; p; prev = p, p = p->next) {
    EXPECT_EQ(p->prev, prev);
    out.push_back(V(p->data));
  }
  return out;
}

// A head list holding 1..n.
ListNode* makeList(int n) {
  ListNode* head = nullptr;
  // ListAppendData on an empty head creates the first node, and later calls add at the end.
  for (int i = 1; i <= n; ++i) EXPECT_NE(ListAppendData(&head, D(i)), nullptr);
  return head;
}

TEST(List, HeadTailAppendAndRemove) {
  ListHT l{};
  ListNode* a = ListBeginAppendData(&l, D(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(l.first, a);
  EXPECT_EQ(l.last, a);
  // Removing the only node resets both first and last; a null callback is accepted.
  ListBeginRemoveNode(&l, a, nullptr);
  EXPECT_EQ(l.first, nullptr);
  EXPECT_EQ(l.last, nullptr);

  for (uintptr_t i = 1; i <= 3; ++i) ListBeginAppendData(&l, D(i));
  EXPECT_EQ(walk(l.first), (std::vector<uintptr_t>{1, 2, 3}));
  gSeen.clear();
  ListBeginRemoveNode(&l, l.last, record);  // the tail moves back
  EXPECT_EQ(gSeen, std::vector<uintptr_t>{3});
  EXPECT_EQ(V(l.last->data), 2u);
  ListBeginRemoveNode(&l, l.first, record);  // the head moves on
  EXPECT_EQ(l.first, l.last);
  EXPECT_EQ(walk(l.first), std::vector<uintptr_t>{2});
  l.first->data = nullptr;  // an empty node calls nothing
  ListBeginRemoveNode(&l, l.first, record);
  // Only 3 and 1 were reported, because removing the emptied node called nothing.
  EXPECT_EQ(gSeen, (std::vector<uintptr_t>{3, 1}));
  EXPECT_EQ(l.first, nullptr);
  EXPECT_EQ(l.last, nullptr);
}

TEST(List, HeadListOperations) {
  ListNode* head = makeList(4);
  EXPECT_EQ(V(ListLast(head)->data), 4u);
  EXPECT_EQ(ListLast(nullptr), nullptr);
  // The node holding 3 is the third one, reached by two next links from the head.
  EXPECT_EQ(ListFindData(head, D(3)), head->next->next);
  EXPECT_EQ(ListFindData(head, D(9)), nullptr);

  ListRemoveNode(&head, head);  // the head moves
  EXPECT_EQ(walk(head), (std::vector<uintptr_t>{2, 3, 4}));
  ListRemoveData(&head, D(3));
  ListRemoveData(&head, D(9));  // absent: nothing
  EXPECT_EQ(walk(head), (std::vector<uintptr_t>{2, 4}));
  // ListRemoveNodeData unlinks the node and hands back its data instead of passing it to a
  // callback.
  EXPECT_EQ(V(ListRemoveNodeData(&head, ListLast(head))), 4u);
  EXPECT_EQ(walk(head), std::vector<uintptr_t>{2});
  // Frees the remaining nodes without callbacks and nulls the head.
  ListFreeNodes(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(List, NodeStep) {
  ListNode* head = makeList(5);
  ListNode* second = head->next;
  struct Case {
    int n, taken;
    uintptr_t at;
  };
  // Starting at the second node (data 2), n steps go forward or back, and the count actually taken
  // is written back. 10 stops after 3 steps at the last node, -5 stops after 1 step at the head,
  // and 0 stays put.
  const Case cases[] = {{2, 2, 4}, {3, 3, 5}, {10, 3, 5}, {-1, -1, 1}, {-5, -1, 1}, {0, 0, 2}};
  for (const auto& c : cases) {
    int n = c.n;
    ListNode* p = ListNodeStep(second, &n);
    EXPECT_EQ(V(p->data), c.at) << c.n;
    EXPECT_EQ(n, c.taken) << c.n;
  }
  int n = 3;
  EXPECT_EQ(ListNodeStep(nullptr, &n), nullptr);
  // A null count pointer returns the start node unchanged.
  EXPECT_EQ(ListNodeStep(second, nullptr), second);
  ListFreeNodes(&head);
}

TEST(List, NodeIndexAndDataIndex) {
  ListNode* head = makeList(5);
  ListNode* other = makeList(3);  // a separate chain
  std::vector<ListNode*> n;
  for (ListNode* p = head; p; p = p->next) n.push_back(p);
  struct Case {
    ListNode* a;
    ListNode* b;
    int want;
  };
  const Case cases[] = {
      {n[0], n[3], 4},         // b after a
      {n[2], n[2], 1},         // a itself
      {n[3], n[1], 3},         // a after b: a's position from b
      {n[1], other->next, 2},  // neither: nodes from b to the end
      {n[1], nullptr, 0},      // b null
      {nullptr, n[2], 3},
  };
  // The result is a 1-based position counting both ends, e.g. from n[0] to n[3] gives 4.
  for (const auto& c : cases) EXPECT_EQ(ListNodeIndex(c.a, c.b), c.want);

  // Emptied nodes do not shift positions.
  n[1]->data = nullptr;
  // With the node holding 2 emptied, data 3 is found at position 2 and data 5 at position 4.
  EXPECT_EQ(ListDataIndex(head, D(1)), 1);
  EXPECT_EQ(ListDataIndex(head, D(3)), 2);
  EXPECT_EQ(ListDataIndex(head, D(5)), 4);
  EXPECT_EQ(ListDataIndex(head, D(9)), 4);  // absent: every non-empty node
  EXPECT_EQ(ListDataIndex(nullptr, D(1)), 0);
  ListFreeNodes(&head);
  ListFreeNodes(&other);
}

TEST(List, AddDataReusesEmptyNodeOnly) {
  ListNode* head = nullptr;
  // The first add into an empty head creates the node and sets head to it.
  ListNode* a = ListAddData(&head, D(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(head, a);
  ListAddData(&head, D(2));
  ListAddData(&head, D(3));
  head->data = nullptr;
  // An emptied head node is filled in place instead of a new node being appended.
  ListNode* reused = ListAddData(&head, D(7));
  EXPECT_EQ(reused, head);
  EXPECT_EQ(walk(head), (std::vector<uintptr_t>{7, 2, 3}));  // the successor keeps its data
  // With no empty node left, the new data goes into a fresh node at the end.
  ListNode* appended = ListAddData(&head, D(8));
  EXPECT_EQ(appended, ListLast(head));
  EXPECT_EQ(walk(head), (std::vector<uintptr_t>{7, 2, 3, 8}));
  ListFreeNodes(&head);
}

TEST(List, FreeCallsBackInOrderAndCutsTheChain) {
  ListNode* head = makeList(4);
  // The emptied second node is freed without a callback, so 2 is missing from the record.
  head->next->data = nullptr;
  gSeen.clear();
  ListFree(&head, record);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(gSeen, (std::vector<uintptr_t>{1, 3, 4}));

  // A head/tail pair over the tail of a longer chain: the node before it no longer points in.
  ListNode* chain = makeList(4);
  // The pair covers nodes 3 and 4 of a four-node chain.
  ListHT tail{chain->next->next, ListLast(chain)};
  gSeen.clear();
  ListBeginFree(&tail, record);
  EXPECT_EQ(tail.first, nullptr);
  EXPECT_EQ(tail.last, nullptr);
  EXPECT_EQ(gSeen, (std::vector<uintptr_t>{3, 4}));
  // Node 2's next link is cut, so the remaining chain ends cleanly at 2.
  EXPECT_EQ(walk(chain), (std::vector<uintptr_t>{1, 2}));

  ListHT ht{};
  ListBeginAppendData(&ht, D(5));
  // Frees the nodes without callbacks and clears the pair.
  ListBeginFreeNodes(&ht);
  EXPECT_EQ(ht.first, nullptr);
  // Frees nodes 1 and 2, which are left in the chain.
  ListFreeNodes(&chain);
}

TEST(List, NullListsChangeNothing) {
  EXPECT_EQ(ListAppendData(nullptr, D(1)), nullptr);
  EXPECT_EQ(ListBeginAppendData(nullptr, D(1)), nullptr);
  EXPECT_EQ(ListAddData(nullptr, D(1)), nullptr);
  ListRemoveNode(nullptr, nullptr);
  ListBeginRemoveNode(nullptr, nullptr, record);
  ListRemoveData(nullptr, D(1));
  EXPECT_EQ(ListRemoveNodeData(nullptr, nullptr), nullptr);
  ListFree(nullptr, record);
  ListBeginFree(nullptr, record);
  ListNode* head = nullptr;
  ListRemoveNode(&head, nullptr);
  ListFree(&head, record);
  gwIListAppend(nullptr, nullptr);
  gwIListRemove(nullptr, nullptr, nullptr);
  gwIListFreeAll(nullptr, nullptr);
}

// Rec embeds the gwIList links by deriving from gwIListElem, so an element pointer can be cast
// straight back to Rec.
struct Rec : gwIListElem {
  int id;
};

Rec* newRec(int id) {
  // calloc leaves the links null before insertion; the tag is set to a fixed value.
  auto* r = static_cast<Rec*>(std::calloc(1, sizeof(Rec)));
  r->tag = 0x47574754;
  r->id = id;
  return r;
}

// Ids first to last, checking that walking back gives the same order reversed.
std::vector<int> ids(const gwIList& l) {
  std::vector<int> fwd, back;
  for (gwIListElem* e = l.first; e; e = e->next) fwd.push_back(static_cast<Rec*>(e)->id);
  for (gwIListElem* e = l.last; e; e = e->prev) back.insert(back.begin(), static_cast<Rec*>(e)->id);
  EXPECT_EQ(fwd, back);
  return fwd;
}

std::vector<int> gFreed;
// Records the id of each released element in release order.
void recordRec(gwIListElem* e) { gFreed.push_back(static_cast<Rec*>(e)->id); }

TEST(IList, InsertAtBothEndsAndAroundReferences) {
  gwIList l{};
  Rec* r2 = newRec(2);
  gwIListAppend(&l, r2);  // first and last when empty
  EXPECT_EQ(l.first, r2);
  EXPECT_EQ(l.last, r2);
  gwIListPrepend(&l, newRec(1));
  Rec* r4 = newRec(4);
  gwIListAppend(&l, r4);
  gwIListInsertAfter(&l, r2, newRec(3));
  gwIListInsertAfter(&l, r4, newRec(5));  // after the last: the last moves
  // A null reference inserts after the last element, so 6 ends up at the end.
  gwIListInsertAfter(&l, nullptr, newRec(6));
  gwIListInsertBefore(&l, l.first, newRec(0));  // before the first: the first moves
  // A null reference for insert-before puts -1 at the front.
  gwIListInsertBefore(&l, nullptr, newRec(-1));
  gwIListInsertBefore(&l, r4, newRec(35));
  EXPECT_EQ(ids(l), (std::vector<int>{-1, 0, 1, 2, 3, 35, 4, 5, 6}));

  gFreed.clear();
  gwIListRemove(&l, l.first, recordRec);
  gwIListRemove(&l, l.last, recordRec);
  // With a null callback, r4 is unlinked without being reported.
  gwIListRemove(&l, r4, nullptr);
  EXPECT_EQ(ids(l), (std::vector<int>{0, 1, 2, 3, 35, 5}));
  EXPECT_EQ(gFreed, (std::vector<int>{-1, 6}));

  gFreed.clear();
  // FreeAll passes each element to the callback from first to last and leaves the list empty.
  gwIListFreeAll(&l, recordRec);
  EXPECT_EQ(l.first, nullptr);
  EXPECT_EQ(l.last, nullptr);
  EXPECT_EQ(gFreed, (std::vector<int>{0, 1, 2, 3, 35, 5}));

  // Removing the only element empties the pair.
  gwIListPrepend(&l, newRec(9));
  gwIListRemove(&l, l.first, nullptr);
  EXPECT_EQ(l.first, nullptr);
  EXPECT_EQ(l.last, nullptr);
}

TEST(IList, FreeAllCutsTheElementBefore) {
  gwIList whole{};
  for (int i = 1; i <= 4; ++i) gwIListAppend(&whole, newRec(i));
  // tail starts at the third element of whole and shares its last element.
  gwIList tail{whole.first->next->next, whole.last};
  gFreed.clear();
  gwIListFreeAll(&tail, recordRec);
  EXPECT_EQ(gFreed, (std::vector<int>{3, 4}));
  // Freeing the tail nulls the next link of element 2, which lay outside the tail.
  EXPECT_EQ(whole.first->next->next, nullptr);
  // whole.last still names element 4, so it is set to element 2 by hand before ids walks back from
  // it.
  whole.last = whole.first->next;
  EXPECT_EQ(ids(whole), (std::vector<int>{1, 2}));
  // A null callback is accepted here too.
  gwIListFreeAll(&whole, nullptr);
}

}  // namespace
