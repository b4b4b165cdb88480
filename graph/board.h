// The data-flow board: banks of clients (one per opened source), streams (one per data set)
// and the registry of connections that the default chains make; selection, stepping and
// closing; the status messages of processing results.
#pragma once

#include <cstdint>

#include "graph/cmdctx.h"
#include "graph/cell.h"
#include "util/list.h"
#include "plat/core/file.h"
#include "util/path.h"

struct Bank;
struct Clt;
struct Stream;
struct Board;
struct gWgt;
struct gwWindow;
struct IOFormatIface;

// Mode of the closing and switching operations.
constexpr int kGraphQuiet = 0;
constexpr int kGraphNotify = 3;
constexpr int kGraphRedraw = 6;

// One of the four window records of the board (kinds 0 main, 1 "Tools", 3 "Scematic Tools").
struct BoardWindow {
  Board* board = nullptr;
  gwWindow* window = nullptr;
  gwWindow* areaWindow = nullptr;  // the draw area's child window
  gWgt* tab = nullptr;
  gWgt* status = nullptr;
  gWgt* logButton = nullptr;
  int32_t leftWidth = 0;
  int32_t bottomHeight = 0;
};
constexpr int kBoardWindows = 4;

// A connection made by a default chain: the ports it made, a name and a serial.
struct ConnRegistry;
struct Connection {
  gwIListElem link;               // registry list links
  ListNode* ports = nullptr;      // Port*
  char* name = nullptr;           // heap copy
  uint32_t serial = 0;
  ConnRegistry* registry = nullptr;
};

struct ConnRegistry {
  Connection* current = nullptr;
  gwIList list{};
};

struct Board {
  CmdContext commands{};          // the board is a command context: the "dsp" commands
  ConnRegistry connections;
  Bank* bank = nullptr;           // current bank
  ListNode* banks = nullptr;      // Bank*
  ListHT openNames{};             // StrListItem* (opened-file names)
  ListNode* cells = nullptr;      // Cell*: every cell of the program
  ListNode* guiCtrls = nullptr;   // guiCtrl*
  gwWindow* mainWindow = nullptr;
  BoardWindow windows[kBoardWindows];
  Cell* projectCell = nullptr;    // created on demand
  int32_t bankIndex = 0;          // 1-based
  int32_t bankCount = 0;
};

struct Bank {
  Clt* clt = nullptr;             // current clt
  ListNode* clts = nullptr;       // Clt*
  Board* board = nullptr;
  int32_t cltIndex = 0;           // 1-based
  int32_t cltCount = 0;
};

struct Clt {
  Stream* stream = nullptr;       // current stream
  ListNode* streams = nullptr;    // Stream*; made when the second stream joins
  Bank* bank = nullptr;
  int32_t streamIndex = 0;        // 1-based
  int32_t streamCount = 0;
  PathStr url;                    // the full path and the offset of its name
  const IOFormatIface* format = nullptr;
  uint32_t openFlags = 0;
  int32_t openResult = 0;
  plat::FileId fileId;              // identity of the file when the clt was made ({0,0}: none)
};

struct Stream {
  int32_t filter = 0;             // texture-filter (processing) switch: the connection state
  int32_t filterCopy = 0;         // the state asked for
  int32_t lock = 0;               // non-zero: the switch cannot be toggled
  // Kept by the I/O services: the connection state a save holds and gives back, and the
  // pending word their enable sync clears. Both 1 at creation.
  int32_t savedState = 1;
  int32_t syncPending = 1;
  Cell* input = nullptr;          // input I/O cell
  Cell* slice = nullptr;
  Cell* conv = nullptr;           // the two further cell words: convertor and bitmap convertor
  Cell* bitmap = nullptr;
  Cell* output = nullptr;         // output I/O cell
  Clt* clt = nullptr;
  Cell* draw = nullptr;           // the draw cell of "Bind src"
  int32_t state = 0;
  uint32_t resampled = 0;
  int32_t layerWord = 0;
  int32_t transformOff = 0;
};

// --- building ---
Bank* __bank_create();
int __board_bankAdd(Board* board, Bank* bank);
int __bank_cltAdd(Bank* bank, Clt* clt);
Clt* __clt_create(const char* url);
Clt* __bank_cltAddUrl(Bank* bank, const char* url);
Stream* __stream_create();
int __clt_streamAdd(Clt* clt, Stream* stream);

// --- selection ---
// Each makes its record current (index updated), gives the change notice and switches the
// views to the new current stream with mode 6. 1 done, 0 not in its list.
int __bank_set(Bank* bank);
int __bank_cltSet(Clt* clt);
int __clt_streamSet(Stream* stream);
// The n-th (1-based) record, or the one n places from the current one when relative; the
// walk stops at either end of the list. 1 when another record became current, else 0.
int __board_bankStep(Board* board, int n, int relative);
void __board_bankSelect(Board* board, int n, int relative);
int __bank_cltStep(Bank* bank, int n, int relative);
void __bank_cltSelect(Bank* bank, int n, int relative);
int __clt_streamStep(Clt* clt, int n, int relative);
int __clt_streamSelect(Clt* clt, int n, int relative);
// The next clt of the current bank (the previous one when backwards), wrapping at both ends.
void __board_cltNext(Board* board, int backwards);

// --- closing ---
int __clt_close(Clt* clt, int mode);
void __clt_closeCurrent(Bank* bank, Clt* clt, int mode);
int __board_bankRemove(Bank* bank, int mode);
void __board_clear(Board* board, int repaint);
void __board_closeAll(Board* board);
void __board_free(Board* board);

// --- lookup ---
// The first clt whose file is the named one (same device and inode; a clt whose file could
// not be identified matches its exact path), with its bank.
Clt* __board_cltFind(Board* board, Bank** bank, const char* text);
Cell* __board_cellFind(Board* board, ListNode** cursor, uint32_t type, uint32_t format);
Cell* __board_cellFindNth(Board* board, void* owner, int n, int firstOnShortfall, uint32_t type,
                          uint32_t format);
int __board_cltCount(Board* board);
int __board_streamCount(Board* board);
void __board_descSaveAll(Board* board);
void __bank_descSave(Bank* bank);
void __clt_descSave(Clt* clt);
Cell* __board_projectCell(Board* board);
Cell* __stream_outputCell(Stream* stream);
int __board_wndToggle(Board* board);
void __board_wndShow(Board* board, int show);

// --- streams ---
void __stream_cellsFree(Stream* stream);
void __stream_listFree(ListNode** streams);
void __stream_switch(Stream* stream, int mode);
void __stream_relink(Stream* stream, Connection* connection);

// --- connection registry ---
void __connection_add(ConnRegistry* registry, Connection* connection, const char* name);
void __connection_remove(ConnRegistry* registry, Connection* connection);
void __connection_clear(ConnRegistry* registry);
// The global serial counter (the last serial given); tests set it to check the wrap.
void __connection_serialSet(uint32_t last);

// --- messages ---
void StatusLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void StatusLogError(const char* text);
// A message about the work in progress (a reader's warning) that stays on the status line
// until the user acts again, over the "Ready" the work ends with.
void StatusLogKeep(const char* text);
void ProcessResultReport(int32_t result, const char* name);
