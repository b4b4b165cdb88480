#include "io/cell/open.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/board_start.h"
#include "app/cmd_groups.h"
#include "graph/status_codes.h"
#include "graph/graph_env.h"
#include "util/name_marks.h"
#include "util/strlist.h"
#include "io/cell/cellio.h"
#include "io/cell/dialogs.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/registry.h"
#include "io/reserve.h"
#include "io/settings.h"
#include "plat/core/limits.h"
#include "plat/core/syserror.h"
#include "plat/dialog.h"
#include "util/file.h"
#include "util/log.h"
#include "util/path.h"

namespace {

constexpr uint32_t kOpenDialogFlags = 0x1E01;
constexpr size_t kOpenNamesBuffer = 2105606;
constexpr int kOpenNamesMax = 8193;

// A result that failed in a way worth a second try in the blind pass.
bool retryable(int r) {
  switch (r) {
    case kBmpNotBitmap: case kBmpCorrupt: case kBmpBadCompression: case kIoUnsupported: case kIoBadSize:
    case kIoBadArgument: case kIoNothing: case kIoEmpty:
      return false;
    default:
      return true;
  }
}

template <typename T>
void storeWord(T*& word, T* value) {
  std::atomic_ref<T*>(word).store(value);
}

// A client that did not join a bank: its streams (with their cells), its path, the record.
void freeClient(Clt* clt) {
  if (!clt) return;
  if (clt->streams) {
    __stream_listFree(&clt->streams);
  } else if (Stream* s = clt->stream) {
    __stream_cellsFree(s);
    std::free(s);
  }
  clt->stream = nullptr;
  __pathStrClear(&clt->url);
  std::free(clt);
}

void statusReady() {
  GUIBoardStatusSet(kBoardMain, kStatusReady, kStatusModeNow, nullptr);
}

// What the log says already, shown where the user looks.
void statusError(const char* text) {
  GUIBoardStatusSet(kBoardMain, kStatusError, kStatusModeNow, text);
}

// Set when the last open was refused to keep the dialogs' descriptors.
bool gReserveKept = false;

// A path that cannot be opened at all (none there, a folder, a device, no descriptor left). A
// reason other than a missing file follows in the log, and stands on the status line.
void cantOpen(const char* path) {
  const int why = errno;
  const bool reserveKept = std::exchange(gReserveKept, false);
  char line[1024];
  std::snprintf(line, sizeof line, kMsgCantOpenFile, __nameMarked(path).c_str());
  __clibLog("%s", line);
  if (reserveKept) {
    std::snprintf(line, sizeof line, kMsgCantOpenReserve, __nameMarked(path).c_str(), plat::dialogDescriptorReserve());
    __clibLog("%s", line);
  } else if (why && why != ENOENT) {
    std::snprintf(line, sizeof line, kMsgCantOpenWhy, __nameMarked(path).c_str(), plat::sysErrorText(why));
    __clibLog("%s", line);
  }
  statusError(line);
}

// Whether the path names a file that opens, and leaves the dialogs the descriptors they need
// (GTK ends the program when it runs out: a source that took the last ones would take the
// session with it at the next Open File); errno says why not.
bool opens(const char* path) {
  gReserveKept = !plat::descriptorsFreeAtLeast(static_cast<uint64_t>(plat::dialogDescriptorReserve()) + 1);
  if (gReserveKept) {
    errno = EMFILE;
    return false;
  }
  // The count's own calls leave their errno behind.
  errno = 0;
  return __fileExists(path) != 0;
}

// Whether the picture of the request's data set fits in the memory the process has left, the
// GL driver's own share included; when not, the open is refused with the reason (logged).
bool roomForPicture(const IORequest* req) {
  const FrmDescCore& core = req->desc->core;
  const uint64_t need = ioOpenReserveBytes(core.sizeX, core.sizeY, core.channels) + kOpenDriverReserve;
  const plat::MemoryRoom room = plat::memoryRoom();
  if (need <= room.bytes) return true;
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  __cell_input_Refuse(kMsgNotEnoughMemory, __nameMarked(req->path ? req->path : "").c_str(),
                      static_cast<unsigned long long>(need / kMiB), plat::memoryBoundName(room.bound),
                      static_cast<unsigned long long>(room.bytes / kMiB));
  return false;
}

// The bank a new open goes into: none when each open makes a bank of its own.
Bank* openBank(Board* board) { return g_ioSettings.projectNew ? nullptr : board->bank; }

int32_t gOpenEntry = 0;  // the open dialog's entry used last (0: not worked out yet)
int32_t gOpenGuard = 0;

}  // namespace

static int __cell_input_HasMainWindow() {
  Board* b = __graphBoard();
  return (b && b->mainWindow) || AppState.mainNative ? 1 : 0;
}

int __cell_input_AttachGraph(void*, IORequest* req) {
  if (req && req->desc && req->file && (req->flags & kOpenTestOnly)) return kIoDone;
  Clt* clt = req ? req->client : nullptr;
  if (!clt) return kIoBadRequest;
  if (!req->desc || !req->file) {
    clt->openResult = kIoBadRequest;
    return kIoBadRequest;
  }
  // What the picture will reserve is known before any of it is: an open that would not fit is
  // refused with its reason, not left to fail half-way or inside the GL driver.
  if (!roomForPicture(req)) {
    clt->openResult = kIoNoMemory;
    return kIoNoMemory;
  }
  Board* board = __graphBoard();
  Stream* stream = __stream_create();
  CellIO* cell = stream ? __cell_io_create(board, stream, kIoModeInput) : nullptr;
  if (!cell || !__clt_streamAdd(clt, stream)) {
    if (stream) {
      __stream_cellsFree(stream);
      std::free(stream);
    }
    clt->openResult = kIoNoMemory;
    return kIoNoMemory;
  }
  if (__cell_io_Fill(cell, req) < kIoDone) {
    clt->openResult = kIoNoMemory;
    return kIoNoMemory;
  }
  cell->in.format = clt->format ? clt->format : req->format;
  if (__cell_input_SampleSize(&cell->in)) __io_InputSelectConv(&cell->in);
  else __DConvSelectDefault(&cell->in.conv);
  __cell_input_ImageValidate(cell);
  if (!cell->in.conv.convSrcType) __clibLog("%s", kMsgSelectDefaultConv);
  clt->openResult = kIoDone;
  // The default chain shows an image through the bitmap convertor when the input cell's flags
  // carry its data kind.
  cell->flags |= cell->in.desc.core.type & kFmtImageKind;
  CellChainRequest chain;
  chain.name = req->path;
  chain.board = board;
  chain.views = 1;
  chain.connect = 1;
  __cell_chainCreate(cell, &chain);
  return kIoDone;
}

int __cell_input_TryFormat(const IOFormatIface* f, IORequest* req) {
  if (!f || !f->read) return kIoBadArgument;
  Clt* clt = req->client;
  clt->format = f;
  req->format = f;
  req->desc = nullptr;
  req->header = nullptr;
  __cell_input_RefusalTake(nullptr, 0);
  const int r = f->read(req);
  if (clt->stream && (r >= kIoDone || r == kIoNothing)) {
    IOFile* file = req->file;
    if (file && file->handle >= 0 && file->length > 0) {
      __cell_input_OpenCtxReset(req);
      return kIoDone;
    }
    if (file && file->handle >= 0 && (file->flags & kIoWriteMask)) return __frm_RawDataOpen(req, nullptr, 0);
    if (file && file->handle >= 0) {
      __IOFileRelease(&req->file);
      return r;
    }
    if (file) {
      __IOFileRelease(&req->file);
      return kIoNoAccess;
    }
    return kIoNoFileLeft;
  }
  __cell_input_OpenCtxReset(req);
  clt->format = nullptr;
  return r;
}

int __cell_input_OpenFile(Clt* clt, uint32_t flags, const char* path, uint32_t entry) {
  __clibLog("%s", kMsgOpenRule);
  __clibLog(kMsgOpening, __nameMarked(path).c_str());
  clt->format = nullptr;
  IORequest req{};
  req.client = clt;
  req.flags = flags;
  req.path = path;
  int result = kIoNoFormat;
  // A reader that knew the file and refused it says why; that ends the probing.
  char refusal[kIoRefusalMax] = "";
  bool unasked = false;
  if (flags & kOpenAsBinary) {
    result = __cell_input_TryFormat(IOFormatBinary(), &req);
  } else if (!IOFormatCount()) {
    result = kIoUnsupported;
  } else {
    const int count = IOFormatCount();
    std::vector<int> tried(static_cast<size_t>(count), 0);
    const IOFormatIface* chosen = IOFormatByFilterIndex(entry);
    bool ended = false;
    auto attempt = [&](const IOFormatIface* f) {
      result = __cell_input_TryFormat(f, &req);
      if (__cell_input_RefusalTake(refusal, sizeof refusal) && result < kIoDone) ended = true;
      else refusal[0] = 0;
      if (ioEndsProbing(result)) ended = true;
      else if (const int i = IOFormatIndexOf(f)) tried[static_cast<size_t>(i - 1)] = result;
    };
    if (chosen) attempt(chosen);
    if (!ended) {
      int len = 0;
      const int at = __pathNameOffset(path, &len);
      const char* dot = at >= 0 ? std::strrchr(path + at, '.') : nullptr;
      const char* ext = dot ? dot + 1 : "";
      for (int i = 0; i < count && !ended; ++i) {
        const IOFormatIface* f = IOFormatAt(i);
        if (f != chosen && *ext && __frm_ExtListHas(f->extensions, ext)) attempt(f);
      }
    }
    for (int i = 0; i < count && !ended; ++i) {
      const IOFormatIface* f = IOFormatAt(i);
      const int r = tried[static_cast<size_t>(i)];
      if (f != chosen && r && retryable(r) && !(f->flags & kFmtNoBlind)) attempt(f);
    }
    if (!ended) {
      if (__cell_input_HasMainWindow()) {
        const int answer =
            GUIMessageBox(AppState.mainNative, __nameMarked(path).c_str(), kMsgAskBinary, plat::kMbYesNo);
        result = answer == plat::kIdYes ? __cell_input_TryFormat(IOFormatBinary(), &req) : kIoUserRefused;
        // Nobody was asked: the status line keeps why, not a refusal the user did not make.
        if (!plat::messageBoxNotShown().empty()) unasked = true;
      } else {
        __clibLog(kMsgNotOpening, __nameMarked(path).c_str());
      }
    }
  }
  __IOFileRelease(&req.file);
  if (clt->format && clt->format->name) __clibLog(kMsgInput, clt->format->name);
  if (result >= kIoDone && clt->format) {
    statusReady();
    return result;
  }
  if (refusal[0]) statusError(refusal);
  else if (!unasked) ProcessResultReport(result, __nameMarked(path).c_str());
  return result;
}

int __cell_input_OpenUrl(Board* board, Bank** slot, const char* path, uint32_t flags, uint32_t entry) {
  if (!path || !*path || !board || !slot) return kIoNothing;
  if (!flags) flags = kOpenDefault;
  const bool testOnly = (flags & kOpenTestOnly) != 0;
  Clt* clt = nullptr;
  int result = kIoNothing;
  if (!testOnly || (flags & kOpenProbeTestOnly)) {
    clt = __clt_create(path);
    if (!clt) return kIoNoMemory;
    result = __cell_input_OpenFile(clt, flags, path, entry);
    if (!clt->stream || result != kIoDone || testOnly) {
      freeClient(clt);
      return result;
    }
  }
  Bank* bank = *slot;
  *slot = nullptr;
  const bool made = !bank;
  if (made && !(bank = __bank_create())) {
    freeClient(clt);
    return kIoNoMemory;
  }
  bool ok;
  if (clt) {
    ok = __bank_cltAdd(bank, clt) != 0;
  } else {
    clt = __bank_cltAddUrl(bank, path);
    ok = clt != nullptr;
  }
  if (ok) {
    if (!clt->openResult) clt->openResult = result;
    clt->openFlags = flags;
  }
  if (ok && made) ok = __board_bankAdd(board, bank) != 0;
  if (!ok) {
    // Only what was made here goes: a new bank with its client, or the client alone.
    if (made) {
      ListFreeNodes(&bank->clts);
      std::free(bank);
    }
    freeClient(clt);
    return kIoNoMemory;
  }
  storeWord(bank->clt, clt);
  bank->cltIndex = bank->cltCount;
  *slot = bank;
  return result;
}

Stream* __cell_input_OpenOne(Board* board, Bank* bank, const char* path, uint32_t flags, uint32_t entry) {
  if (!path || !opens(path)) {
    cantOpen(path ? path : "");
    return nullptr;
  }
  Bank* slot = bank;
  const int r = __cell_input_OpenUrl(board, &slot, path, flags, entry);
  if (r < kIoDone || !slot || !slot->clt) return nullptr;
  // The bank's index is its place in the board's list (as every bank selection sets it), not the
  // bank count: the two differ when the file goes into a current bank that is not the last one.
  __bank_set(slot);
  return slot->clt->stream;
}

Bank* __cell_input_OpenList(Board* board, Bank* bank, int refused) {
  if (!board) return nullptr;
  Bank* last = nullptr;
  bool any = false;
  // Each file that fails is named in the log as it fails; with more than one, the status line
  // says how many, rather than only the last.
  int tried = refused, failed = refused;
  for (ListNode* n = board->openNames.last; n; n = n->prev) {
    auto* item = static_cast<StrListItem*>(n->data);
    if (!item || !item->text) continue;
    ++tried;
    if (!opens(item->text)) {
      cantOpen(item->text);
      ++failed;
      continue;
    }
    Bank* slot = bank ? bank : last;
    const int r = __cell_input_OpenUrl(board, &slot, item->text, item->flags ? item->flags : kOpenDefault, item->extra);
    if (r < kIoDone || !slot || !slot->clt) ++failed;
    if (r >= kIoDone && slot && slot->clt) {
      __graphChangeNotice();
      // The bank's place in the list, not the bank count (see __cell_input_OpenOne).
      int index = 0;
      int i = 0;
      for (ListNode* b = board->banks; b; b = b->next)
        if (b->data && (++i, b->data == slot)) index = i;
      storeWord(board->bank, slot);
      board->bankIndex = index;
      __stream_switch(slot->clt->stream, kGraphNotify);
      last = slot;
      any = true;
    }
  }
  if (any) {
    __graphChangeNotice();
    __io_cell_RedrawAll();
  }
  __dsp_notOpenedReport(failed, tried);
  ListBeginFree(&board->openNames, ListDataStringFree);
  return last;
}

void __cmd_OpenData() {
  const IOFilterRecord* filter = IOFormatOpenFilter();
  if (!gOpenEntry) gOpenEntry = filter->entries ? static_cast<int32_t>(filter->entries) + 2 : 1;
  if (gOpenGuard || AppState.GUIMessageBoxActive) return;
  gOpenGuard = 1;
  Board* board = __graphBoard();
  char* buffer = static_cast<char*>(std::calloc(kOpenNamesBuffer, 1));
  if (!buffer) {
    __clibError("open", kClibNoMemory);
    gOpenGuard = 0;
    return;
  }
  unsigned flags = kOpenDialogFlags;
  const long r = GUIFileDialog(AppState.mainNative, buffer, kOpenNamesBuffer - 1, kOpenDialogTitle, &flags,
                               filter->text, 0, &gOpenEntry, kIoDialogOpen);
  const uint32_t entry = gOpenEntry <= static_cast<int32_t>(filter->entries) ? static_cast<uint32_t>(gOpenEntry) : 0;
  if (r == -1) {
    __cell_input_OpenOne(board, openBank(board), buffer, kOpenDialog, entry);
  } else if (r > 0) {
    const std::string folder = buffer;
    int count = 0;
    for (const char* name = buffer + r; *name && count < kOpenNamesMax; name += std::strlen(name) + 1, ++count) {
      const std::string full = folder + "/" + name;
      if (full.size() >= static_cast<size_t>(kPathMax)) continue;
      __ListDataStringAdd(&board->openNames, full.c_str(), kOpenDialog, entry);
    }
    __cell_input_OpenList(board, openBank(board));
  }
  std::free(buffer);
  gOpenGuard = 0;
}
