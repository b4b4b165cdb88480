// Helpers shared by the graph's own files.
#pragma once

#include <atomic>
#include <cstddef>

#include "graph/board.h"

// The pin that holds a layer.
inline Pin* __pinOfLayer(DrawLayer* layer) { return layer ? layer->pin : nullptr; }

// The layer a consumer shows: the active layer of its current port.
inline DrawLayer* __cellCurrentLayer(Cell* cell) {
  if (!cell || !cell->curPort || !cell->curPort->view) return nullptr;
  return cell->curPort->view->active;
}

// Words that tick code reads are replaced atomically.
template <typename T>
inline void __graphStore(T*& word, T* value) {
  std::atomic_ref<T*>(word).exchange(value);
}

template <typename T, typename F>
inline void __listForEach(ListNode* first, F fn) {
  for (ListNode* n = first; n;) {
    ListNode* next = n->next;
    if (n->data) fn(static_cast<T*>(n->data));
    n = next;
  }
}

// Source chains are short; the bound only stops a malformed (cyclic) chain.
constexpr int kChainMax = 1024;

// The cell and its sources, up the chain.
template <typename F>
inline void __cellForEachUp(Cell* from, F fn) {
  int guard = 0;
  for (Cell* c = from; c && guard < kChainMax; c = c->source, ++guard) fn(c);
}

// The clt's streams: its list, or its single current stream.
template <typename F>
inline void __cltForEachStream(Clt* clt, F fn) {
  if (!clt) return;
  if (clt->streams)
    __listForEach<Stream>(clt->streams, fn);
  else if (clt->stream)
    fn(clt->stream);
}

// Unlinks the pin from its source's output-pin list (shared by a chain of sources); nothing
// when it is not linked.
void __pinUnlinkSource(Pin* pin);
// Board of a stream, through its clt and bank; null when not reachable.
Board* __streamBoard(Stream* stream);
// Redraws every window while the GUI runs.
void __graphRedrawAll();
