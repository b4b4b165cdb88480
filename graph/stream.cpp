// Streams: freeing their cells, switching the views to a stream, and the smoothing switch.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graph/board.h"
#include "graph/graph_env.h"
#include "graph/graph_internal.h"
#include "graph/guictrl.h"
#include "graph/services.h"
#include "util/log.h"

namespace {
Board* boardOf(Stream* stream) {
  Board* b = __streamBoard(stream);
  if (!b && stream && stream->input) b = stream->input->board;
  return b;
}

bool fed(Board* board, const Cell* cell) {
  for (gwIListElem* e = board->connections.list.first; e; e = e->next)
    for (ListNode* n = reinterpret_cast<Connection*>(e)->ports; n; n = n->next)
      if (auto* p = static_cast<Port*>(n->data); p && p->consumer == cell) return true;
  return false;
}

// Draw cells that lost their stream and that no port feeds any more belonged to chains that
// are gone: kept, every file opened and closed would leave its two behind for good.
void freeOrphanViews(Board* board) {
  for (ListNode* n = board->cells; n;) {
    ListNode* next = n->next;
    auto* cell = static_cast<Cell*>(n->data);
    if (cell && cell->type == kCellDraw && !cell->stream && !fed(board, cell)) {
      ListRemoveNode(&board->cells, n);
      __cell_free(cell);
    }
    n = next;
  }
}

// The first pin of a cell's output list that the cell feeds itself: the list is shared with
// the cells further down its chain.
Pin* ownPin(Cell* cell) {
  for (Pin* p = cell->pins; p; p = p->next)
    if (p->data.source == cell) return p;
  return nullptr;
}

// More pins than any cell feeds: a bound against a list that a fault would keep from shrinking.
constexpr int kPinsDetachMax = 1 << 20;

}  // namespace

void __stream_cellsFree(Stream* stream) {
  if (!stream) return;
  Board* board = boardOf(stream);
  if (!board) return;
  try {
    std::vector<Cell*> cells;
    for (ListNode* n = board->cells; n; n = n->next) {
      auto* cell = static_cast<Cell*>(n->data);
      if (cell && cell->stream == stream) cells.push_back(cell);
    }
    for (Cell* cell : cells) cell->stream = nullptr;
    // Every view fed by the stream lets go of it before any of its cells goes: a view that
    // empties itself paints at once, and what it paints (objects over a picture, the
    // picture's geometry, the sizes up the chain) is read from cells that all still stand.
    for (Cell* cell : cells) {
      if (cell->type >= kCellViewFirst) continue;
      int guard = 0;
      for (Pin* p = ownPin(cell); p && guard < kPinsDetachMax; p = ownPin(cell), ++guard) __pin_detach(p, 1);
    }
    for (ListNode* n = board->cells; n;) {
      ListNode* next = n->next;
      auto* cell = static_cast<Cell*>(n->data);
      if (cell && cell->type < kCellViewFirst && std::find(cells.begin(), cells.end(), cell) != cells.end()) {
        ListRemoveNode(&board->cells, n);
        __cell_free(cell);
      }
      n = next;
    }
    freeOrphanViews(board);
  } catch (...) {
    __clibError("cell free", kClibException);
  }
  stream->input = stream->output = stream->conv = stream->bitmap = stream->slice = nullptr;
}

void __stream_listFree(ListNode** streams) {
  if (!streams) return;
  ListNode* list = *streams;
  *streams = nullptr;
  __listForEach<Stream>(list, [](Stream* s) {
    __stream_cellsFree(s);
    std::free(s);
  });
  ListFreeNodes(&list);
}

void __stream_relink(Stream* stream, Connection* conn) {
  if (!conn) return;
  if (conn->registry) conn->registry->current = conn;
  const bool gui = __graphGuiRunning();  // panels and views are rebound only while their windows run
  int changed = 0;
  __listForEach<Port>(conn->ports, [&](Port* port) {
    Cell* consumer = port->consumer;
    if (!consumer || consumer->curPort == port) return;
    DrawLayer* old = __cellCurrentLayer(consumer);
    DrawLayer* want = port->view ? port->view->active : nullptr;
    if (gui && old && want && old->type != want->type) {
      // The panels of the chain the consumer leaves no longer belong to what it shows.
      __cellForEachUp(old->source, [](Cell* c) {
        if (c->gui) {
          c->gui->cell = nullptr;
          __graphServices().shell.panelRefresh(c);
        }
      });
    }
    if (!__port_connect(port, consumer)) return;
    changed = 1;
    if (!gui) return;
    DrawLayer* now = __cellCurrentLayer(consumer);
    __cellForEachUp(now ? now->source : nullptr, [](Cell* c) {
      guiCtrl* g = c->gui;
      if (!c->panel || !g) return;
      if (g->cell != c) {
        g->cell = c;
        __graphServices().shell.panelRefresh(c);
      } else if (g->flags & kGuiCtrlRebuild) {
        __graphServices().shell.panelRefresh(c);
      }
      g->flags &= ~kGuiCtrlRebuild;
    });
  });
  (void)stream;
  if (changed) __graphRedrawAll();
}

void __stream_switch(Stream* stream, int mode) {
  Board* board = __streamBoard(stream);
  if (!board || !stream->input || !stream->input->pins) return;
  Connection* current = board->connections.current;
  Connection* differing = nullptr;
  for (Pin* p = stream->input->pins; p; p = p->next) {
    if (p->data.disabled || !p->port || !p->tag) continue;
    if (!differing && p->tag != current) differing = p->tag;
    Port* port = p->port;
    DrawViewState* view = port->view ? port->view : &port->own;
    DrawLayer* a = view->active;
    if (!a || a->disabled || (a->source && a->source->stream != stream)) view->active = &p->data;
    if (__port_streamPinsMany(port, stream) >= 2) break;
  }
  if (differing) {
    __stream_relink(stream, differing);
    return;
  }
  if (!current) return;
  int notified = 0;
  for (Pin* p = stream->input->pins; p;) {
    Pin* next = p->next;
    Cell* consumer = p->consumer;
    if (!p->data.disabled && p->tag == current && consumer && consumer->notify &&
        __cellCurrentLayer(consumer) != &p->data) {
      CellEvent ev{CellEventCode::StreamSwitch};
      consumer->notify(consumer, &p->data, &ev, kNotifyLevel);
      ++notified;
    }
    p = next;
  }
  if (notified && mode == kGraphRedraw) __graphRedrawAll();
}

namespace {
Stream* shownStream(Cell* drawCell) {
  DrawLayer* l = __cellCurrentLayer(drawCell);
  if (l && l->source && l->source->stream) return l->source->stream;
  return drawCell ? drawCell->stream : nullptr;
}
}  // namespace

void __stream_connectsToggle(Cell* drawCell) {
  Stream* stream = shownStream(drawCell);
  if (!stream || stream->lock) return;
  stream->filter = stream->filter ? 0 : 1;
  __cell_connectsEnable(stream);
}

void __cell_connectsEnable(Stream* stream) {
  if (!stream || !stream->input) return;
  Cell* input = stream->input;
  const bool gui = __graphGuiRunning();  // textures and mode pages stand only while the loop runs
  for (Pin* p = input->pins; p; p = p->next) {
    if (p->data.disabled) continue;
    p->data.cached[0] = p->data.cached[1] = 0;
    Cell* consumer = p->consumer;
    if (p->data.type == kPinImage && consumer && gui) {
      __graphServices().draw.texFilterAll(consumer->curPort ? consumer->curPort->view : nullptr,
                                    stream->filter);
      __graphServices().area.modePageRefresh(consumer);
    }
  }
  input->fill.block = nullptr;
  CellEvent ev{CellEventCode::Smoothing};
  __cell_notify(input, &ev);
  __graphRedrawAll();
}
