// Cells, ports and pins: the common head of every cell, the connection records between a
// source cell and its consumers, and change notification down the graph.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flow/cellblock.h"
#include "graph/drawlayer.h"
#include "util/dtype.h"
#include "util/list.h"

struct Board;
struct Stream;
struct Cell;
struct Port;
struct Pin;
struct guiCtrl;
struct gwWindow;
struct FrmDataDesc;
struct Connection;

// Cell type codes. Below 512: processing cells that belong to a stream; 512 and above: views.
constexpr uint32_t kCellControl = 1;
constexpr uint32_t kCellInput = 2;
constexpr uint32_t kCellOutput = 3;
constexpr uint32_t kCellProject = 4;
constexpr uint32_t kCellConv = 5;
constexpr uint32_t kCellBitmap = 7;
constexpr uint32_t kCellSlice = 8;
constexpr uint32_t kCellDraw = 512;
constexpr uint32_t kCellDrawArea = 513;
constexpr uint32_t kCellViewFirst = 512;

// Cell flags.
constexpr uint32_t kCellPeer = 1;  // notified after the other consumers of its source

// Format flags that decide whether a pin may be made and which kind it gets.
constexpr uint32_t kFmtImageKind = kDtPixel | kDtSpectrogram;  // pin type 2
constexpr uint32_t kFmtPixelElem = kDtInt8 | kDtInt16;         // PIXEL needs one of these element bits

constexpr uint32_t kPortPinMax = 256;
constexpr const char* kMsgConnectsLimit = "connects limit %d";
constexpr const char* kMsgCantConnect = "can`t create connect...";

// Update levels passed with notify.
constexpr int32_t kNotifyLevel = 3;  // downstream notice
constexpr int32_t kRepaintLevel = 6;  // a draw cell to itself: also repaint pending windows

// Event codes: the first word of the record a changed cell hands to the notify operation of
// its consumers, and a draw cell to its own. The draw cell ignores 8, 23, 27 and 28.
enum class CellEventCode : int32_t {
  None = 0,
  PortReleased = 1,    // the consumer's port lost its pins: empty the view
  PinDetached = 2,     // a pin goes: the layer beside it becomes active
  StreamSwitch = 3,    // the given layer becomes active
  ObjectsDetach = 4,   // the objects of the set are detached
  PointsDelete = 5,    // the selected vertices are deleted
  ScaleX = 6,          // X scale changed; the value is new / old
  ScaleY = 7,          // Y scale changed; the value is new / old
  Reload = 9,          // the data are pulled again while the stream runs
  Stale = 10,          // the delivered block is stale
  Centre = 11,         // centre the image, then as Relayout
  Relayout = 12,       // the image geometry is recomputed
  Geometry = 13,       // the image geometry changed
  ScaleReset = 14,     // a scale went back to 1
  DescChanged = 15,    // the data description changed
  Reread = 16,         // the data were read again
  DataChanged = 17,    // the delivered data changed
  Flip = 18,           // a flip changed
  Smoothing = 19,      // the texture filter and the data changed
  Dirty = 20,          // the pin's render is stale, then as Bitmap
  Bitmap = 21,         // range, transfer function, palette or depth changed
  Refresh = 22,        // the layer is refreshed
  PaletteSwitch = 24,  // palette switch "I" or "B"
  GeomIdle = 25,       // geometry changed while the processing switch is off
  ChannelMask = 26,    // channel mask changed
  Saved = 29,          // the source was saved
  Statistics = -1024,  // a slice cell's statistics, handed over with its data
};

// The code as the word it travels in where a slot passes a plain integer.
constexpr int32_t cellEventWord(CellEventCode code) { return static_cast<int32_t>(code); }

// An event record: the code, and for some codes a value (the scale ratio of ScaleX and ScaleY).
struct CellEvent {
  CellEventCode code = CellEventCode::None;
  double value = 0.0;
};

struct SliceStat;

// The record a source hands its consumer with the data it delivers: a slice cell's statistics.
struct CellHandover {
  CellEventCode code = CellEventCode::None;
  const SliceStat* stat = nullptr;
};

// The two consumer words a source's process operation writes through: the block to fill,
// which the source may replace by a block of its own, and the consumer-event word through
// which a source hands its consumer a record with the data.
struct CellTarget {
  CellDataBlock* block = nullptr;
  const CellHandover* event = nullptr;
};

// process(cell, target, request) -> 2 or more delivered, 1 nothing to deliver, negative error.
using CellProcessFn = int (*)(Cell* cell, CellTarget* target, void* request);
// accept(cell, offered flags) -> the accepted flags or 0.
using CellAcceptFn = uint32_t (*)(Cell* cell, uint32_t flags);
// descriptor(cell, record): writes the cell's output description into the record.
using CellDescriptorFn = int (*)(Cell* cell, void* record);
// panel builder(guiCtrl, window, message).
using CellPanelFn = void (*)(guiCtrl* ctrl, gwWindow* window, int32_t message);
// query upstream(source, consumer) -> the flags the source can deliver to that consumer, 0 none.
using CellQueryFn = uint32_t (*)(Cell* source, Cell* consumer);
using CellDestroyFn = void (*)(Cell* cell);
using CellExtraFn = intptr_t (*)(Cell* cell, intptr_t question);
// notify(cell, pin data or null, event record, update level).
using CellNotifyFn = int (*)(Cell* cell, DrawLayer* layer, const CellEvent* event, int32_t level);
// port switch(cell, port or null) -> non-zero when the cell takes the port as its current port.
using CellViewSwitchFn = int (*)(Cell* cell, Port* port);
using CellChannelsFn = int (*)(Cell* source, void* zero);
using CellViewResetFn = void (*)(Cell* cell);

// The head every cell record begins with. Heap, zero-filled by its creator.
struct Cell {
  uint32_t type = 0;
  uint32_t flags = 0;
  CellProcessFn process = nullptr;
  CellTarget fill;            // the block being filled (cleared to mark data stale)
  CellBlockPair own;          // the cell's own block and its second block (owned)
  uint32_t acceptType = 0;    // the flags the accept slot took last
  Cell* source = nullptr;     // upstream
  CellAcceptFn accept = nullptr;
  CellDescriptorFn descriptor = nullptr;
  void* owner = nullptr;      // owner word that __board_cellFindNth matches
  Pin* pins = nullptr;        // output pins: shared by a chain of sources
  Stream* stream = nullptr;   // processing cells
  Board* board = nullptr;
  CellPanelFn panel = nullptr;
  int32_t panelCount = 0;
  guiCtrl* gui = nullptr;
  CellQueryFn query = nullptr;
  CellDestroyFn destroy = nullptr;
  const char* title = nullptr;
  CellNotifyFn notify = nullptr;
  CellViewSwitchFn viewSwitch = nullptr;
  CellExtraFn extra = nullptr;
  CellChannelsFn channelsOf = nullptr;  // optional
  CellViewResetFn viewReset = nullptr;  // draw cells only
  FrmDataDesc* desc = nullptr;  // description of the active source, shared along a chain
  uint32_t pending = 0;         // pending-data flag
  uint32_t channels = 0;
  uint32_t elemSize = 0;
  gwWindow* panelWindow = nullptr;
  // Consumers (draw cells): the port they show and their live view state.
  Port* curPort = nullptr;
  DrawViewState* liveView = nullptr;
  void** backRef = nullptr;     // a record's word that refers to this cell; cleared on free
};

// One connection from a source cell to a consumer, held in the consumer's port.
struct Pin {
  Pin* next = nullptr;  // in the source's output-pin list
  Pin* prev = nullptr;
  Cell* consumer = nullptr;
  DrawLayer data;       // the consumer's view of the source
  uint32_t dirty = 0;   // cached render is stale
  uint32_t serial = 0;  // the port's pin count after adding
  DrawLayer* headData = nullptr;  // data of the port's previous head pin
  Pin* backLink = nullptr;        // the pin whose headData is this pin's data
  Port* port = nullptr;
  Connection* tag = nullptr;      // the port's tag
  Pin* portNext = nullptr;        // next pin of the port (older)
  uint32_t linked = 0;            // in its source's output-pin list
};

// A consumer's set of up to 256 pins. Heap, zero-filled; listed in its connection.
struct Port {
  Cell* consumer = nullptr;
  DrawViewState* view = nullptr;  // the consumer's live view while current, else &own
  DrawViewState own;              // the port's own copy
  Pin* pins = nullptr;            // newest first
  uint32_t count = 0;
  Connection* tag = nullptr;
};

// --- cells ---
// The shared callback that does nothing and answers 0, whatever the slot's arguments: the
// query slot of a cell that feeds nobody, the accept slot of one that takes nothing.
template <typename R, typename... A>
R __cb_return_zero(A...) {
  return R{};
}
// Lists the cell on the board: 1, or 0 after freeing the cell.
int __cell_add(Board* board, Cell* cell);
void __cell_free(Cell* cell);
// Frees every cell of a cell list and the list.
void __cell_list_free(ListNode** cells);
// Tells the downstream consumers (level 3); peers last.
void __cell_notify(Cell* cell, const CellEvent* event);
// Another peer consumer of the same source on the same stream and tag, or null.
Cell* __cell_peerFind(Cell* cell);
void __cell_pinRender(Cell* cell);
void __cell_peersRender(Cell* cell);
void __cell_pinRenderReset(Cell* cell);
void __cell_pinInvalidate(Cell* cell, int32_t request);
// Has the source fill the cell's own block for the request: the process result when the
// block covers the request's corner, 1 when it does not, 0 when nothing came.
int __cell_src_rect_check(Cell* cell, const CellAreaRequest* request, CellDataBlock** out);
// For every output pin: drop its consumer link and caches and mark the view for repaint.
void __stream_draw_reset(Cell* cell);
// Fills the layer's view state from the descriptor slots up the source chain.
void __stream_state_update(Pin* pin);

// --- ports and pins ---
// With no port a new one is made with the consumer and the tag. Returns the port or null.
Port* __port_createAndPinAdd(Connection* tag, Port* port, Cell* source, Cell* consumer,
                             uint32_t disabled);
// 1 added, 0 refused (limit, no accepted format).
int __port_pinAdd(Port* port, Cell* source, Cell* consumer, uint32_t disabled);
// In each port of the registry's connections whose consumer is the cell: clear the consumer.
struct ConnRegistry;
void __port_detach(ConnRegistry* registry, Cell* cell);
void __port_free(Port* port);
int __port_connect(Port* port, Cell* cell);
void __port_stream_reset(Pin* pin);
// Enabled pins from this stream in the port; stops counting at two.
int __port_streamPinsMany(Port* port, Stream* stream);
void __pin_free(Pin* pin, int mode);
void __pin_detach(Pin* pin, int mode);

// --- default chain ---
// The open request fields the chain reads.
struct CellChainRequest {
  const char* name = nullptr;
  Board* board = nullptr;
  uint32_t views = 0;    // views wanted
  uint32_t connect = 1;  // 0: no connection may be made
};
int __cell_chainCreate(Cell* input, const CellChainRequest* request);
// Draw cell of the given kind (0 image, 1 graph) in the draw area of that number (made
// when missing).
Cell* __cell_drawCreate(Board* board, int kind);
// Attaches the cell's panel; shared: into a control cell that shows the same builder (made
// when there is none). Returns that control cell, or null.
Cell* __cell_panelAttach(Board* board, Cell* cell, int kind, uint32_t flags, int shared);
// Allocation of cell records: zero-filled, 32-byte aligned; __cell_free releases them.
void* __cell_alloc(size_t bytes);
// Smoothing switch of the stream a draw cell shows.
void __stream_connectsToggle(Cell* drawCell);
void __cell_connectsEnable(Stream* stream);
