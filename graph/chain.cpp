// The default chain of cells behind a new input cell, and the panels it attaches.
#include <cstdlib>

#include "graph/board.h"
#include "graph/graph_env.h"
#include "graph/guictrl.h"
#include "graph/services.h"
#include "util/log.h"

namespace {

constexpr uint32_t kPanelMain = 0x82800;    // panels of the input and the convertors
constexpr uint32_t kPanelSlice = 0x102800;  // the slice cell's panel
constexpr int kAreaMode = 2;

// A stage of the chain must take what its source offers: an element type.
bool accepts(Cell* source, Cell* consumer) {
  return source && consumer && source->query &&
         (source->query(source, consumer) & kDtElemMask) != 0;
}

Cell* stage(Cell* made, Cell* source) {
  if (!made) return nullptr;
  if (!accepts(source, made)) return nullptr;
  if (!made->panelWindow) made->panelWindow = source->panelWindow;
  made->source = source;
  return made;
}

}  // namespace

Cell* __cell_drawCreate(Board* board, int kind) {
  // The image view goes to the first draw area, the graph view to the second; a missing
  // area is made in the board window of that number. The area gives back the draw cell it
  // already has: every chain adds its own port to that one cell, so that switching streams
  // changes what it shows (with a cell per chain each port would stay its cell's current
  // one, and every opened source would lie on the canvas over the others).
  Cell* area = nullptr;
  int seen = 0;
  for (ListNode* n = board ? board->cells : nullptr; n && !area; n = n->next) {
    auto* c = static_cast<Cell*>(n->data);
    if (c && c->type == kCellDrawArea && seen++ == kind) area = c;
  }
  if (!area) area = __graphServices().area.create(board, kind, kAreaMode);
  if (!area) return nullptr;
  return __graphServices().draw.create(board, area, kind);
}

Cell* __cell_panelAttach(Board* board, Cell* cell, int kind, uint32_t flags, int shared) {
  if (!board || !cell || !cell->panel) return nullptr;
  gwWindow* window = kind >= 0 && kind < kBoardWindows && board->windows[kind].window ? board->windows[kind].window
                                                                                     : board->mainWindow;
  if (!shared) {
    __graphServices().shell.ctrlAttach(board, cell, window, flags);
    return nullptr;
  }
  return __graphServices().shell.ctrlPanelHost(board, cell, window, flags);
}

int __cell_chainCreate(Cell* input, const CellChainRequest* request) {
  if (!input || (request && !request->connect)) {
    __clibLog("%s", kMsgCantConnect);
    return 0;
  }
  Board* board = (request && request->board) ? request->board : __graphBoard();
  Stream* stream = input->stream;
  if (stream && !stream->input) stream->input = input;
  const bool views = (!request || request->views) && board->mainWindow;

  Cell* conv = stage(__graphServices().proc.convCreate(board, stream), input);
  Cell* bitmap = conv ? stage(__graphServices().proc.bitmapCreate(board, stream), conv) : nullptr;
  Cell* slice = bitmap ? stage(__graphServices().proc.sliceCreate(board, stream), conv) : nullptr;
  if (!slice) {
    __clibLog("%s", kMsgCantConnect);
    return 0;
  }
  auto* conn = static_cast<Connection*>(std::calloc(1, sizeof(Connection)));
  if (!conn) {
    __clibError("__cell_chainCreate", kClibNoMemory);
    return 0;
  }
  if (views) {
    __cell_panelAttach(board, input, 0, kPanelMain, 1);
    __cell_panelAttach(board, conv, 0, kPanelMain, 1);
    Cell* ctrl = __cell_panelAttach(board, bitmap, 0, kPanelMain, 1);
    if (Cell* d2 = __cell_drawCreate(board, 0)) {
      // One of the two pins shows: the bitmap convertor's when the input's flags carry the
      // pixel kind (the reader found a picture), else the input's own.
      const uint32_t bitmapOff = (input->flags & kDtPixel) ? 0 : 1;
      Port* port = nullptr;
      if (bitmap->query && bitmap->query(bitmap, d2))
        port = __port_createAndPinAdd(conn, nullptr, bitmap, d2, bitmapOff);
      if (input->query && input->query(input, d2)) {
        Port* p = __port_createAndPinAdd(conn, port, input, d2, bitmapOff ? 0 : 1);
        if (!port) port = p;
      }
      d2->flags &= ~kCellPeer;
    }
    __graphServices().shell.layout(board, 0);
    // The next source's options windows start again from the first place.
    __graphServices().shell.ctrlPosSet(ctrl, 0, -180);
    __cell_panelAttach(board, slice, 1, kPanelSlice, 1);
    if (Cell* d1 = __cell_drawCreate(board, 1)) {
      if (slice->query && slice->query(slice, d1)) __port_createAndPinAdd(conn, nullptr, slice, d1, 0);
      d1->flags |= kCellPeer;
    }
    __graphServices().shell.layout(board, 1);
  } else {
    __port_createAndPinAdd(conn, nullptr, bitmap, nullptr, 0);
    __port_createAndPinAdd(conn, nullptr, slice, nullptr, 0);
  }
  __connection_add(&board->connections, conn, request ? request->name : nullptr);
  return 1;
}
