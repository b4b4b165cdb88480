// Cells: listing and freeing, downstream notification, peers, rendering and invalidation.
#include "graph/cell.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graph/board.h"
#include "graph/graph_env.h"
#include "graph/graph_internal.h"
#include "graph/guictrl.h"
#include "graph/services.h"
#include "flow/workbuf.h"
#include "util/block.h"
#include "util/log.h"

constexpr size_t kCellAlign = 32;

void* __cell_alloc(size_t bytes) {
  void* p = __alignedAlloc(bytes, kCellAlign);
  if (p) std::memset(p, 0, bytes);
  return p;
}

int __cell_add(Board* board, Cell* cell) {
  if (!cell) return 0;
  if (!board || !ListAppendData(&board->cells, cell)) {
    __cell_free(cell);
    return 0;
  }
  if (!cell->board) cell->board = board;
  return 1;
}

namespace {

void clearWord(Cell*& word, Cell* cell) {
  if (word == cell) word = nullptr;
}

// A freed cell must not stay reachable: its consumers' ports, the pins it feeds and the
// cells it feeds forget it.
void forgetCell(Cell* cell) {
  Board* board = cell->board;
  if (!board) return;
  __port_detach(&board->connections, cell);
  for (ListNode* n = board->cells; n; n = n->next) {
    auto* c = static_cast<Cell*>(n->data);
    if (c && c != cell && c->source == cell) c->source = nullptr;
  }
  // Pins it is the source of leave the output lists while the walk up its sources is
  // still valid; they stay in their ports without a source.
  for (Pin* p = cell->pins; p;) {
    Pin* next = p->next;
    if (p->data.source == cell) {
      __pinUnlinkSource(p);
      p->data.source = nullptr;
    }
    if (p->data.kindSource == cell) p->data.kindSource = nullptr;
    p = next;
  }
  clearWord(board->projectCell, cell);
}

}  // namespace

void __cell_free(Cell* cell) {
  if (!cell) return;
  try {
    if (cell->destroy) cell->destroy(cell);
  } catch (...) {
    __clibError("__cell_free", kClibException);
  }
  if (cell->gui && cell->gui->cell == cell) cell->gui->cell = nullptr;
  if (Stream* s = cell->stream) {
    clearWord(s->input, cell);
    clearWord(s->output, cell);
    clearWord(s->conv, cell);
    clearWord(s->bitmap, cell);
    clearWord(s->slice, cell);
    clearWord(s->draw, cell);
  }
  if (cell->backRef && *cell->backRef == cell) *cell->backRef = nullptr;
  forgetCell(cell);
  __cellBlockFree(&cell->own);
  __alignedFree(cell);
}

void __cell_list_free(ListNode** cells) {
  if (!cells) return;
  // Each cell leaves the list before it is freed, so that a freed cell is never seen again.
  while (*cells) {
    ListNode* n = *cells;
    auto* c = static_cast<Cell*>(n->data);
    ListRemoveNode(cells, n);
    __cell_free(c);
  }
}

// ---------------------------------------------------------------- notification

void __cell_notify(Cell* cell, const CellEvent* event) {
  if (!cell) return;
  std::vector<Pin*> held;
  for (Pin* p = cell->pins; p;) {
    Pin* next = p->next;
    Cell* consumer = p->consumer;
    if (!p->data.disabled && consumer) {
      if (consumer->flags & kCellPeer)
        held.push_back(p);
      else if (consumer->notify)
        consumer->notify(consumer, &p->data, event, kNotifyLevel);
    }
    p = next;
  }
  if (held.size() == 1) {
    Cell* consumer = held[0]->consumer;
    if (consumer && consumer->notify) consumer->notify(consumer, &held[0]->data, event, kNotifyLevel);
  } else if (held.size() > 1) {
    for (Pin* p = cell->pins; p;) {
      Pin* next = p->next;
      Cell* consumer = p->consumer;
      if (!p->data.disabled && consumer && (consumer->flags & kCellPeer) && consumer->notify)
        consumer->notify(consumer, &p->data, event, kNotifyLevel);
      p = next;
    }
  }
}

namespace {

// The peers of a cell: enabled pins of its stream's input cell's output list that carry the
// cell's connection tag, are not its own current pin, and feed a peer consumer.
template <typename F>
void forEachPeerPin(Cell* cell, F fn) {
  DrawLayer* own = __cellCurrentLayer(cell);
  Pin* ownPin = __pinOfLayer(own);
  if (!ownPin || !cell->curPort) return;
  Cell* source = own->source;
  Stream* stream = source ? source->stream : cell->stream;
  if (!stream || !stream->input) return;
  Connection* tag = cell->curPort->tag;
  for (Pin* p = stream->input->pins; p;) {
    Pin* next = p->next;
    if (p != ownPin && !p->data.disabled && p->tag == tag && p->consumer &&
        (p->consumer->flags & kCellPeer))
      fn(p);
    p = next;
  }
}

void renderLayer(Cell* consumer, DrawLayer* layer) {
  if (!consumer || !layer || !consumer->curPort) return;
  DrawViewState* view = consumer->curPort->view;
  if (layer->prepare && layer->prepare(consumer, layer, view) >= 3) {
    if (layer->build) layer->build(consumer, layer);
    if (__cellCurrentLayer(consumer) == layer && layer->finish) layer->finish(consumer, layer);
  }
  if (view) view->state = kViewRepaint;
}

void renderPeers(Cell* cell) {
  forEachPeerPin(cell, [](Pin* p) {
    Cell* peer = p->consumer;
    renderLayer(peer, __cellCurrentLayer(peer));
  });
  // The stream's slice cell feeds the peer that shows its curves: the objects it samples lie
  // in this view, so what changes here changes the curve.
  DrawLayer* own = __cellCurrentLayer(cell);
  Stream* stream = own && own->source ? own->source->stream : cell->stream;
  Cell* slice = stream ? stream->slice : nullptr;
  if (!slice || slice == cell || !cell->curPort) return;
  for (Pin* p = slice->pins; p;) {
    Pin* next = p->next;
    if (!p->data.disabled && p->tag == cell->curPort->tag && p->consumer && p->consumer != cell &&
        (p->consumer->flags & kCellPeer) && __cellCurrentLayer(p->consumer) == &p->data)
      renderLayer(p->consumer, &p->data);
    p = next;
  }
}

void invalidateLayer(DrawLayer* layer, int32_t request) {
  Pin* pin = __pinOfLayer(layer);
  if (!pin) return;
  pin->dirty = 1;
  layer->cached[1] = 0;
  if (layer->data) layer->data->ready = 0;
  layer->data = nullptr;
  if (layer->source) __graphServices().proc.chainDataReset(layer->source, request);
}

}  // namespace

Cell* __cell_peerFind(Cell* cell) {
  Cell* found = nullptr;
  DrawLayer* own = __cellCurrentLayer(cell);
  Stream* stream = own && own->source ? own->source->stream : nullptr;
  forEachPeerPin(cell, [&](Pin* p) {
    if (!found && p->consumer != cell && p->data.source && p->data.source->stream == stream)
      found = p->consumer;
  });
  return found;
}

void __cell_pinRender(Cell* cell) {
  if (!cell) return;
  GraphLock lock;
  renderLayer(cell, __cellCurrentLayer(cell));
  renderPeers(cell);
}

void __cell_peersRender(Cell* cell) {
  if (!cell) return;
  GraphLock lock;
  renderPeers(cell);
}

void __cell_pinRenderReset(Cell* cell) {
  if (!cell) return;
  // Held across both steps (the lock is recursive): no render may take the cleared flag between.
  GraphLock lock;
  if (DrawLayer* layer = __cellCurrentLayer(cell)) layer->ready = 0;
  __cell_pinRender(cell);
}

void __cell_pinInvalidate(Cell* cell, int32_t request) {
  if (!cell) return;
  GraphLock lock;
  invalidateLayer(__cellCurrentLayer(cell), request);
  // A peer's own pin from this stream: the layer it shows may come from elsewhere.
  forEachPeerPin(cell, [request](Pin* p) { invalidateLayer(&p->data, request); });
}

int __cell_src_rect_check(Cell* cell, const CellAreaRequest* request, CellDataBlock** out) {
  if (!cell || !request) return 0;
  cell->fill.block = &cell->own.block;
  Cell* src = cell->source;
  const int r = (src && src->process) ? src->process(src, &cell->fill, const_cast<CellAreaRequest*>(request)) : 0;
  if (r < 2 || !cell->fill.block) {
    cell->fill.block = nullptr;
    return 0;
  }
  const CellDataBlock* b = cell->fill.block;
  if (int64_t(request->placeX) > int64_t(b->x0) + b->width ||
      int64_t(request->placeY) > int64_t(b->y0) + b->height)
    return 1;
  if (out) *out = cell->fill.block;
  return r;
}

void __stream_draw_reset(Cell* cell) {
  if (!cell) return;
  for (Pin* p = cell->pins; p; p = p->next) {
    DrawLayer& l = p->data;
    l.data = nullptr;
    l.delivered = nullptr;
    l.cached[0] = l.cached[1] = 0;
    l.ready = 0;
    p->dirty = 1;
    __cellBlockFreeZero(&l.buffer);
    Cell* consumer = p->consumer;
    // Textures live in the windows' GL context, which stands only while the loop runs.
    if (l.type == kPinImage && l.textures && consumer && __graphGuiRunning())
      __graphServices().draw.texRelease(consumer->curPort ? consumer->curPort->view : nullptr, l.textures);
    if (p->port && p->port->view) p->port->view->state = kViewRepaint;
  }
}

void __stream_state_update(Pin* pin) {
  if (!pin) return;
  __cellForEachUp(pin->data.source, [pin](Cell* c) {
    if (c->descriptor) c->descriptor(c, pin->data.kind);
  });
}
