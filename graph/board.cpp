// Board, banks, clts and streams: building, selection, stepping, closing and look-up.
#include "graph/board.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "graph/graph_env.h"
#include "graph/graph_internal.h"
#include "graph/guictrl.h"
#include "graph/services.h"
#include "util/strlist.h"
#include "util/log.h"

static void __cltFree(Clt* clt);

namespace {

// What closing files frees lies all over the heap, and glibc gives memory back to the system
// by itself only from the top of it: without this, a program that opened and closed many
// files keeps their peak for good.
void giveBackHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

template <typename T>
T* allocZero(const char* tag) {
  auto* p = static_cast<T*>(std::calloc(1, sizeof(T)));
  if (!p) __clibError(tag, kClibNoMemory);
  return p;
}

// Node and 1-based position of a record in a data list.
ListNode* findNode(ListNode* first, void* data, int* index) {
  int i = 0;
  for (ListNode* n = first; n; n = n->next) {
    if (!n->data) continue;
    ++i;
    if (n->data == data) {
      if (index) *index = i;
      return n;
    }
  }
  return nullptr;
}

// The neighbour that takes over from a removed node: the next one, else the previous one.
// `index` is the removed node's position and becomes the new current's position.
ListNode* successor(ListNode* node, int* index) {
  for (ListNode* n = node->next; n; n = n->next)
    if (n->data) return n;
  for (ListNode* n = node->prev; n; n = n->prev)
    if (n->data) {
      --*index;
      return n;
    }
  return nullptr;
}

// The node n places from `from` (relative), or the n-th node (absolute); stops at the ends.
ListNode* stepNode(ListNode* first, ListNode* from, int n, int relative) {
  if (!first) return nullptr;
  ListNode* start = first;
  int steps = n - 1;
  if (relative) {
    start = from ? from : first;
    steps = n;
  } else if (n <= 0) {
    steps = 0;
  }
  return ListNodeStep(start, &steps);
}

// The record that a step from the current one reaches, when that is another record; else null.
void* stepTarget(ListNode* list, void* current, int n, int relative) {
  ListNode* cur = findNode(list, current, nullptr);
  ListNode* to = stepNode(list, cur, n, relative);
  return (to && to != cur) ? to->data : nullptr;
}

void drawAreasSelect(Board* board, int code) {
  __listForEach<Cell>(board->cells, [code](Cell* c) {
    if (c->type == kCellDrawArea) __graphServices().area.tabSelect(c, code);
  });
}

void switchToCurrent(Clt* clt, int mode) {
  if (clt && clt->stream) __stream_switch(clt->stream, mode);
}

}  // namespace

// ---------------------------------------------------------------- building

Bank* __bank_create() { return allocZero<Bank>("create [bank]:"); }

namespace {

// Appends a record to its list; the first one becomes current with index 1.
template <typename T>
bool appendRecord(ListNode** list, T* record, T*& current, int32_t& currentIndex, int32_t& count) {
  if (!ListAppendData(list, record)) return false;
  if (!current) {
    __graphStore(current, record);
    currentIndex = 1;
  }
  ++count;
  return true;
}

}  // namespace

int __board_bankAdd(Board* board, Bank* bank) {
  if (!board || !bank || !appendRecord(&board->banks, bank, board->bank, board->bankIndex, board->bankCount))
    return 0;
  bank->board = board;
  return 1;
}

int __bank_cltAdd(Bank* bank, Clt* clt) {
  if (!bank || !clt || !appendRecord(&bank->clts, clt, bank->clt, bank->cltIndex, bank->cltCount)) return 0;
  clt->bank = bank;
  return 1;
}

Clt* __clt_create(const char* url) {
  Clt* clt = allocZero<Clt>("create [clt]:");
  if (!clt) return nullptr;
  const int r = __pathStrSet(&clt->url, url);
  if (r != kPathSet && r != kPathUnchanged) {
    __clibError("clt [url string]:", kClibNoMemory);
    __pathStrClear(&clt->url);
    std::free(clt);
    return nullptr;
  }
  // The "close" command finds the clt by the file's identity; a path that names no file yet
  // keeps {0, 0} and is then matched by its exact text.
  if (plat::fileIdOfPath(url, &clt->fileId) != 0) clt->fileId = plat::FileId{};
  return clt;
}

Clt* __bank_cltAddUrl(Bank* bank, const char* url) {
  Clt* clt = __clt_create(url);
  if (!clt) return nullptr;
  if (!__bank_cltAdd(bank, clt)) {
    __cltFree(clt);
    return nullptr;
  }
  return clt;
}

Stream* __stream_create() {
  Stream* s = allocZero<Stream>("create [stream]:");
  if (!s) return nullptr;
  s->savedState = 1;
  s->syncPending = 1;
  return s;
}

int __clt_streamAdd(Clt* clt, Stream* stream) {
  if (!clt || !stream) return 0;
  if (!clt->stream && !clt->streams) {
    __graphStore(clt->stream, stream);
    clt->streamIndex = 1;
  } else {
    // The list is made when the second stream joins: the first stream, then the new one.
    const bool made = !clt->streams;
    if (made && !ListAppendData(&clt->streams, clt->stream)) return 0;
    if (!ListAppendData(&clt->streams, stream)) {
      if (made) ListFreeNodes(&clt->streams);
      return 0;
    }
  }
  stream->clt = clt;
  ++clt->streamCount;
  return 1;
}

// ---------------------------------------------------------------- selection

namespace {

// Makes the record the current one of its list (index updated) after the change notice;
// false when the list does not hold it.
template <typename T>
bool makeCurrent(ListNode* list, T*& current, int32_t& currentIndex, T* record) {
  int index = 0;
  if (!findNode(list, record, &index)) return false;
  __graphChangeNotice();
  __graphStore(current, record);
  currentIndex = index;
  return true;
}

}  // namespace

int __bank_set(Bank* bank) {
  Board* board = bank ? bank->board : nullptr;
  if (!board || !makeCurrent(board->banks, board->bank, board->bankIndex, bank)) return 0;
  switchToCurrent(bank->clt, kGraphRedraw);
  return 1;
}

int __bank_cltSet(Clt* clt) {
  Bank* bank = clt ? clt->bank : nullptr;
  if (!bank || !makeCurrent(bank->clts, bank->clt, bank->cltIndex, clt)) return 0;
  switchToCurrent(clt, kGraphRedraw);
  return 1;
}

int __clt_streamSet(Stream* stream) {
  Clt* clt = stream ? stream->clt : nullptr;
  if (!clt) return 0;
  int index = 1;
  if (clt->streams ? !findNode(clt->streams, stream, &index) : clt->stream != stream) return 0;
  __graphChangeNotice();
  __graphStore(clt->stream, stream);
  clt->streamIndex = index;
  __stream_switch(stream, kGraphRedraw);
  return 1;
}

int __board_bankStep(Board* board, int n, int relative) {
  if (!board) return 0;
  auto* to = static_cast<Bank*>(stepTarget(board->banks, board->bank, n, relative));
  return to ? __bank_set(to) : 0;
}

void __board_bankSelect(Board* board, int n, int relative) { __board_bankStep(board, n, relative); }

int __bank_cltStep(Bank* bank, int n, int relative) {
  if (!bank) return 0;
  auto* to = static_cast<Clt*>(stepTarget(bank->clts, bank->clt, n, relative));
  return to ? __bank_cltSet(to) : 0;
}

void __bank_cltSelect(Bank* bank, int n, int relative) { __bank_cltStep(bank, n, relative); }

int __clt_streamStep(Clt* clt, int n, int relative) {
  if (!clt || !clt->streams) return 0;  // a single stream is always current
  auto* to = static_cast<Stream*>(stepTarget(clt->streams, clt->stream, n, relative));
  return to ? __clt_streamSet(to) : 0;
}

int __clt_streamSelect(Clt* clt, int n, int relative) { return __clt_streamStep(clt, n, relative); }

void __board_cltNext(Board* board, int backwards) {
  Bank* bank = board ? board->bank : nullptr;
  if (!bank || !bank->clts) return;
  ListNode* cur = findNode(bank->clts, bank->clt, nullptr);
  ListNode* to = nullptr;
  if (cur) to = backwards ? cur->prev : cur->next;
  if (!to) to = backwards ? ListLast(bank->clts) : bank->clts;
  if (to && to != cur && to->data) __bank_cltSet(static_cast<Clt*>(to->data));
}

// ---------------------------------------------------------------- closing

// Tells every draw area of the board that the clt's data-list entry is gone; 1 when any
// area's list changed.
static int __graphTabRemove(Board* board, Clt* clt, int code) {
  int changed = 0;
  if (!board) return 0;
  __listForEach<Cell>(board->cells, [&](Cell* c) {
    if (c->type == kCellDrawArea) changed |= __graphServices().area.tabRemove(c, clt, code) != 0;
  });
  return changed;
}

void __graphRedrawAll() {
  // Windows are painted by the running loop only: not before it shows them nor after it ends.
  if (__graphGuiRunning()) __graphServices().shell.redrawAll();
}

static void __cltFree(Clt* clt) {
  if (!clt) return;
  if (clt->streams) {
    __graphStore(clt->stream, static_cast<Stream*>(nullptr));
    __stream_listFree(&clt->streams);
  } else if (clt->stream) {
    Stream* s = clt->stream;
    __graphStore(clt->stream, static_cast<Stream*>(nullptr));
    __stream_cellsFree(s);
    std::free(s);
  }
  __pathStrClear(&clt->url);
  std::free(clt);
}

static void __bankFree(Bank* bank) {
  if (!bank) return;
  __graphStore(bank->clt, static_cast<Clt*>(nullptr));
  __listForEach<Clt>(bank->clts, [](Clt* c) { __cltFree(c); });
  ListFreeNodes(&bank->clts);
  std::free(bank);
}

namespace {

// Takes a record's node (at 1-based `index`) out of its list after the change notice. When the
// record was the current one, its successor becomes current and is returned; otherwise the
// current one keeps its place, its index moving down when it stood behind the record.
template <typename T>
T* unlinkRecord(ListNode** list, ListNode* node, int index, T*& current, int32_t& currentIndex, int32_t& count) {
  __graphChangeNotice();
  T* newCur = nullptr;
  if (current == static_cast<T*>(node->data)) {
    ListNode* next = successor(node, &index);
    newCur = next ? static_cast<T*>(next->data) : nullptr;
    __graphStore(current, newCur);
    currentIndex = index;
  } else if (index < currentIndex) {
    --currentIndex;
  }
  ListRemoveNode(list, node);
  --count;
  return newCur;
}

}  // namespace

int __clt_close(Clt* clt, int mode) {
  if (!clt) return 0;
  Bank* bank = clt->bank;
  if (!bank) return 0;
  if (bank->cltCount < 2) return __board_bankRemove(bank, mode);
  int index = 0;
  ListNode* node = findNode(bank->clts, clt, &index);
  if (!node) return 0;
  Clt* newCur = unlinkRecord(&bank->clts, node, index, bank->clt, bank->cltIndex, bank->cltCount);
  Board* board = bank->board;
  if (newCur) {
    // The draw areas' tabs stand only while the windows run; the new current one is shown next.
    if (__graphGuiRunning()) __graphTabRemove(board, clt, 0);
    switchToCurrent(newCur, mode);
  } else {
    const int changed = __graphTabRemove(board, clt, mode >= kGraphNotify ? 3 : 0);
    if (mode == kGraphRedraw && changed) __graphRedrawAll();
  }
  clt->bank = nullptr;
  __cltFree(clt);
  giveBackHeap();
  return 1;
}

void __clt_closeCurrent(Bank* bank, Clt* clt, int mode) {
  if (!clt) clt = bank ? bank->clt : nullptr;
  if (clt) __clt_close(clt, mode);
}

int __board_bankRemove(Bank* bank, int mode) {
  if (!bank) return 0;
  Board* board = bank->board;
  if (!board) {
    __bankFree(bank);
    return 1;
  }
  int index = 0;
  ListNode* node = findNode(board->banks, bank, &index);
  if (!node) return 0;
  if (board->bankCount < 2) {
    __board_closeAll(board);
    return 1;
  }
  Bank* newCur = unlinkRecord(&board->banks, node, index, board->bank, board->bankIndex, board->bankCount);
  int changed = 0;
  const int code = newCur ? 0 : (mode >= kGraphNotify ? 3 : 0);
  // Tabs stand only while the windows run; without a next bank the areas are told all the same.
  if (!newCur || __graphGuiRunning())
    __listForEach<Clt>(bank->clts, [&](Clt* c) { changed |= __graphTabRemove(board, c, code); });
  if (newCur) switchToCurrent(newCur->clt, mode);
  bank->board = nullptr;
  __bankFree(bank);
  giveBackHeap();
  if (mode == kGraphRedraw) __graphRedrawAll();
  return 1;
}

// Calls the builder of every panel slot that has a window and a cell with the look-up message.
static void __board_panelsNotify(Board* board) {
  if (!board) return;
  __listForEach<guiCtrl>(board->guiCtrls, [](guiCtrl* g) {
    if (g->head.window && g->cell && g->cell->panel) g->cell->panel(g, g->head.window, kPanelLookUp);
  });
}

void __board_clear(Board* board, int repaint) {
  if (!board) return;
  // Every bound panel looks its groups up before the data goes.
  // Panels have groups to look up only while their windows run.
  if (__graphGuiRunning()) __board_panelsNotify(board);
  __graphChangeNotice();
  board->bankIndex = 0;
  board->bankCount = 0;
  __graphStore(board->bank, static_cast<Bank*>(nullptr));
  ListNode* banks = board->banks;
  board->banks = nullptr;
  __listForEach<Bank>(banks, [](Bank* b) {
    b->board = nullptr;
    __bankFree(b);
  });
  ListFreeNodes(&banks);
  giveBackHeap();
  if (__graphGuiRunning()) {  // the draw areas and their windows stand only while the loop runs
    drawAreasSelect(board, 3);
    if (repaint) __graphRedrawAll();
  }
}

void __board_closeAll(Board* board) {
  if (!board) return;
  __graphChangeNotice();
  __board_clear(board, 1);
  ListBeginFree(&board->openNames, ListDataStringFree);
}

void __board_free(Board* board) {
  if (!board) return;
  __cell_list_free(&board->cells);
  __board_clear(board, 0);
  __connection_clear(&board->connections);
  if (board->guiCtrls) __graphServices().shell.ctrlListFree(board);
  __graphRedrawAll();
  ListBeginFree(&board->openNames, ListDataStringFree);
  __graphCommandsFree(&board->commands);
  board->projectCell = nullptr;
}

// ---------------------------------------------------------------- look-up

// Files are told apart by their identity rather than by a path compare that ignores case: here
// names that differ only in case are different files, and one file has many spellings.
Clt* __board_cltFind(Board* board, Bank** bankOut, const char* text) {
  if (bankOut) *bankOut = nullptr;
  if (!board || !text || !*text) return nullptr;
  plat::FileId id;
  const bool known = plat::fileIdOfPath(text, &id) == 0;
  for (ListNode* bn = board->banks; bn; bn = bn->next) {
    auto* bank = static_cast<Bank*>(bn->data);
    if (!bank) continue;
    for (ListNode* cn = bank->clts; cn; cn = cn->next) {
      auto* clt = static_cast<Clt*>(cn->data);
      if (!clt) continue;
      const bool hasId = clt->fileId.dev || clt->fileId.ino;
      const bool match = hasId ? (known && clt->fileId == id)
                               : (clt->url.text && std::strcmp(clt->url.text.c_str(), text) == 0);
      if (match) {
        if (bankOut) *bankOut = bank;
        return clt;
      }
    }
  }
  return nullptr;
}

namespace {
bool formatMatches(Cell* c, uint32_t format) {
  return !c->gui || (c->gui->flags & kGuiCtrlGroupBits) == (format & kGuiCtrlGroupBits);
}
}  // namespace

Cell* __board_cellFind(Board* board, ListNode** cursor, uint32_t type, uint32_t format) {
  if (!board) return nullptr;
  ListNode* n = (cursor && *cursor) ? (*cursor)->next : board->cells;
  for (; n; n = n->next) {
    auto* c = static_cast<Cell*>(n->data);
    if (c && c->type == type && formatMatches(c, format)) {
      if (cursor) *cursor = n;
      return c;
    }
  }
  if (cursor) *cursor = nullptr;
  return nullptr;
}

Cell* __board_cellFindNth(Board* board, void* owner, int n, int firstOnShortfall, uint32_t type,
                          uint32_t format) {
  if (!board) return nullptr;
  Cell* first = nullptr;
  int seen = 0;
  for (ListNode* node = board->cells; node; node = node->next) {
    auto* c = static_cast<Cell*>(node->data);
    if (!c || c->type != type || c->owner != owner || !formatMatches(c, format)) continue;
    if (!first) first = c;
    if (++seen >= n) return c;
  }
  return firstOnShortfall ? first : nullptr;
}

int __board_cltCount(Board* board) {
  int count = 0;
  if (board) __listForEach<Bank>(board->banks, [&](Bank* b) { count += b->cltCount; });
  return count;
}

int __board_streamCount(Board* board) {
  int count = 0;
  if (!board) return 0;
  __listForEach<Bank>(board->banks, [&](Bank* b) {
    __listForEach<Clt>(b->clts, [&](Clt* c) { count += c->streamCount; });
  });
  return count;
}

void __clt_descSave(Clt* clt) {
  __cltForEachStream(clt, [](Stream* s) {
    if (s->input) __graphServices().io.descSave(s->input);
  });
}

void __bank_descSave(Bank* bank) {
  if (bank) __listForEach<Clt>(bank->clts, [](Clt* c) { __clt_descSave(c); });
}

void __board_descSaveAll(Board* board) {
  if (board) __listForEach<Bank>(board->banks, [](Bank* b) { __bank_descSave(b); });
}

Cell* __board_projectCell(Board* board) {
  if (!board) return nullptr;
  if (!board->projectCell) board->projectCell = __graphServices().io.create(board, nullptr, kCellProject);
  return board->projectCell;
}

Board* __streamBoard(Stream* stream) {
  if (!stream || !stream->clt || !stream->clt->bank) return nullptr;
  return stream->clt->bank->board;
}

Cell* __stream_outputCell(Stream* stream) {
  if (!stream) return nullptr;
  if (stream->output) return stream->output;
  Board* board = __streamBoard(stream);
  return __board_projectCell(board ? board : __graphBoard());
}

int __board_wndToggle(Board* board) {
  if (!board) return 0;
  return __graphServices().shell.windowShow(&board->windows[1], -1);
}

void __board_wndShow(Board* board, int show) {
  if (board) __graphServices().shell.windowShow(&board->windows[1], show ? 1 : 0);
}
