/*
 * Keeps the file formats in registration order, starting with the built-in table, and builds the
 * open and save dialogs' filter texts from them. Each filter also gets an array mapping its
 * entries to formats. IOFormatInit registers the built-ins and then builds both filters, so
 * lookups by dialog entry depend on that call. Entries that map to no format, and any failed
 * lookup, fall back to the Binary format. IOFormatExit runs each format's plugin exit, empties the
 * list and frees both filters.
 */
#include "io/registry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/formats/readers.h"
#include "io/kinds.h"
#include "io/settings.h"
#include "util/log.h"
#include "util/text.h"

namespace {

// The fallback format of every lookup that fails.
constexpr const char* kBinaryName = "Binary";

// The built-in formats in registration order. A format without a read slot stays out of the
// open filter, one without a write slot out of the save filter.
IOFormatIface g_builtins[] = {
    {kKindFits, 0, "FITS", "fts\0fit\0fits\0mt\0", __frm_ReadFits, nullptr, __frm_WriteFits, __frm_HeaderRelease, nullptr,
     nullptr, 0},
    {kKindFits, 0, "200 [FITS]", "200\0", __frm_ReadFits, nullptr, __frm_WriteFits, __frm_HeaderRelease, nullptr, nullptr, 0},
    {kKindDsv, kFmtNoBlind, "DSV", "dsv\0", __frm_ReadDsv, nullptr, nullptr, __frm_HeaderRelease, nullptr, nullptr, 0},
    {kKindJpeg, 0, "JPEG", "jpg\0jpeg\0jpe\0", __frm_ReadJpeg, __frm_InfoJpeg, nullptr, __frm_HeaderRelease, nullptr,
     nullptr, 0},
    {kKindBmp, 0, "BMP", "bmp\0", __frm_ReadBmp, __frm_InfoBmp, nullptr, __frm_HeaderRelease, nullptr, nullptr, 0},
    {kKindVectors, kFmtNoBlind | kFmtAnyFile, "Vectors [Binary]", "bvc\0bvct\0bvec\0bvect\0bvector\0", __frm_ReadVectors,
     nullptr, __frm_WriteVectors, __frm_HeaderRelease, nullptr, nullptr, 0},
    {kKindRaw, kFmtNoBlind, "Text", "txt\0text\0", __frm_ReadText, nullptr, __frm_WriteText, __frm_HeaderRelease, nullptr,
     nullptr, 0},
    {kKindRaw, kFmtNoBlind | kFmtAnyFile, kBinaryName, "dat\0data\0bin\0raw\0cut\0bt\0i2\0", __frm_ReadBinary, nullptr,
     __frm_WriteBinary, __frm_HeaderRelease, nullptr, nullptr, 0},
};
// Finds the Binary entry by kind and name; IOFormatBinary keeps the answer.
IOFormatIface* binaryFormat() {
  for (IOFormatIface& f : g_builtins)
    if (f.kind == kKindRaw && std::strcmp(f.name, kBinaryName) == 0) return &f;
  return nullptr;
}

// Registered formats in order, built-ins first; IOFormatList hands out its storage directly.
std::vector<IOFormatIface*> g_list;
IOFilterRecord g_open{};
IOFilterRecord g_save{};

// Byte limits of the filter texts: open entries must fit kEntriesMax, save entries kSaveWork - 4,
// and the combined open pattern kAllPatternMax.
constexpr size_t kOpenWork = 5120;
constexpr size_t kOpenEntries = 3072;
constexpr size_t kAllPatternMax = 2047;
constexpr size_t kEntriesMax = 3068;
constexpr size_t kSaveWork = 3072;

// The pattern of a format's extensions: "*.a;*.b" (at most 100, "*"-entries skipped).
std::string patternOf(const IOFormatIface* f) {
  // For example, "fts\0fit\0fits\0mt\0" gives "*.fts;*.fit;*.fits;*.mt". n also counts the skipped
  // "*" entries.
  std::string p;
  if (!f->extensions) return p;
  int n = 0;
  for (const char* e = f->extensions; *e && n < 100; e += std::strlen(e) + 1, ++n) {
    if (*e == '*') continue;
    if (!p.empty()) p += ';';
    p += "*.";
    p += e;
  }
  return p;
}

// Builds the record from scratch: the old one is freed first, and when no format has the needed
// slot the record stays empty. Only the first 200 formats are looked at.
void buildFilter(IOFilterRecord* rec, bool forOpen, const char* who) {
  __FilterFree(rec);
  uint32_t n = 0;
  int count = 0;
  for (IOFormatIface* f : g_list) {
    if (++count > 200) break;
    if (forOpen ? f->read != nullptr : f->write != nullptr) ++n;
  }
  if (!n) return;
  const size_t entriesMax = forOpen ? kEntriesMax : kSaveWork - 4;
  std::string text, all;
  std::vector<const IOFormatIface*> map;
  // Appends NAME\0PATTERN\0 only if it fits; a refusal ends the scan, so later formats get no
  // entry.
  auto addEntry = [&](const std::string& name, const std::string& pattern) -> bool {
    const size_t add = name.size() + 1 + pattern.size() + 1;
    if (text.size() + add > entriesMax) return false;
    text += name;
    text += '\0';
    text += pattern;
    text += '\0';
    return true;
  };
  count = 0;
  for (IOFormatIface* f : g_list) {
    if (++count > 200) break;
    if (!(forOpen ? f->read != nullptr : f->write != nullptr)) continue;
    const std::string name = f->name ? f->name : "noname";
    const std::string pattern = patternOf(f);
    if (!pattern.empty()) {
      if (!addEntry(name, pattern)) break;
      map.push_back(f);
      // Open also gathers every pattern into the All Formats entry. A pattern that would push it
      // past kAllPatternMax is left out, while later, shorter ones may still fit.
      if (forOpen) {
        const size_t add = (all.empty() ? 0 : 1) + pattern.size();
        if (all.size() + add <= kAllPatternMax) {
          if (!all.empty()) all += ';';
          all += pattern;
        }
      }
    }
    // An any-file format gets a second entry matching every file, mapped to the same format.
    if (f->flags & kFmtAnyFile) {
      if (!addEntry(std::string("[*.*]  ") + name, "*.*")) break;
      map.push_back(f);
    }
  }
  // The closing "[*.*] All" and "All Formats" entries are not in map, so they lie past entries and
  // IOFormatByFilterIndex answers them with Binary. With the built-ins alone, the open record maps
  // 10 entries (Vectors and Binary twice each), and these two follow them.
  if (forOpen) {
    if (!addEntry("[*.*] All", "*.*")) {
      __clibError(who, kClibException);
      return;
    }
    if (text.size() > kOpenEntries || all.size() > kOpenWork - kOpenEntries) {
      __clibError(who, kClibException);
      return;
    }
    text += "All Formats";
    text += '\0';
    text += all;
    text += '\0';
  }
  // A second NUL ends the list, so the text ends in \0\0.
  text += '\0';
  rec->text = static_cast<char*>(std::malloc(text.size()));
  // byEntry gets one slot more than map holds, and calloc leaves that slot null.
  rec->byEntry = static_cast<const IOFormatIface**>(std::calloc(map.size() + 1, sizeof(IOFormatIface*)));
  if (!rec->text || !rec->byEntry) {
    __clibError(who, kClibNoMemory);
    __FilterFree(rec);
    return;
  }
  std::memcpy(rec->text, text.data(), text.size());
  rec->textSize = text.size();
  // The entry count is what the array holds: a format of "*"-entries only, counted among the
  // readers, has no entry of its own, and a count from the readers would map a closing "All"
  // entry to no format.
  for (size_t i = 0; i < map.size(); ++i) rec->byEntry[i] = map[i];
  rec->entries = static_cast<uint32_t>(map.size());
  // formats counts the formats that have the slot, which can differ from entries: the built-in
  // save filter has 5 writers but 7 entries.
  rec->formats = n;
}

}  // namespace

// 1 only when both strings exist and __strListFind reports 0 for the extension.
int __frm_ExtListHas(const char* list, const char* ext) {
  return (list && ext && __strListFind(ext, list) == 0) ? 1 : 0;
}

// Leaves the record zeroed, so a second call frees nothing and lookups find no entries.
void __FilterFree(IOFilterRecord* rec) {
  std::free(rec->text);
  std::free(rec->byEntry);
  *rec = IOFilterRecord{};
}

void __InputFilterCreate(IOFilterRecord* rec) { buildFilter(rec, true, "__InputFilterCreate"); }
void __OutputFilterCreate(IOFilterRecord* rec) { buildFilter(rec, false, "__OutputFilterCreate"); }

// A zeroed block with source kind 5 and a 64-bit float output, byte-swapped when the dosUnix
// setting is nonzero. owned tells IOFormatPluginExit to free it.
IOOutParamBlock* __output_ParamGlobalCreate() {
  auto* b = static_cast<IOOutParamBlock*>(std::calloc(1, sizeof(IOOutParamBlock)));
  if (!b) {
    __clibError("out:param global", kClibNoMemory);
    return nullptr;
  }
  b->params.sourceKind = 5;
  b->params.outType = g_ioSettings.dosUnix == 0 ? kDtFloat64 : (kDtFloat64 | kDtSwapped);
  b->owned = 1;
  return b;
}

// A format needs a nonempty extension list. If it has a parameter block, the fixed type request is
// merged into its output type, and a source kind below 2 is logged and raised to 2. Nothing checks
// for duplicates: registering a format twice lists it twice.
int IOFormatRegister(IOFormatIface* f) {
  if (!f) return 0;
  if (!f->extensions || !*f->extensions) {
    __clibLog("plug %s: extension string not defined", f->name ? f->name : "");
    return 0;
  }
  if (f->params) {
    __dtypeMerge(&f->params->params.outType, &f->params->fixed);
    if (f->params->params.sourceKind < 2) {
      __clibLog("plug %s: unkn. class", f->name ? f->name : "");
      f->params->params.sourceKind = 2;
    }
  }
  // A failed push_back runs the format's exit, as for any registered format, and reports 0.
  try {
    g_list.push_back(f);
  } catch (...) {
    IOFormatPluginExit(f);
    return 0;
  }
  return 1;
}

// Returns how many formats registered. A format registered later joins the filters only when they
// are built again.
int IOFormatInit() {
  int n = 0;
  for (auto& f : g_builtins) n += IOFormatRegister(&f);
  if (!n) {
    __clibError("IOFormatInit", kClibNoMemory);
    return 0;
  }
  __InputFilterCreate(&g_open);
  __OutputFilterCreate(&g_save);
  return n;
}

// Counts past kIoFormatMax are reported as kIoFormatMax, so index lookups never reach further
// formats.
int IOFormatCount() { return static_cast<int>(g_list.size() > kIoFormatMax ? kIoFormatMax : g_list.size()); }

// Returns the 1-based position, or 0 when f is not among the counted formats.
int IOFormatIndexOf(const IOFormatIface* f) {
  for (int i = 0; i < IOFormatCount(); ++i)
    if (g_list[static_cast<size_t>(i)] == f) return i + 1;
  return 0;
}

IOFormatIface* IOFormatAt(int i) {
  return (i >= 0 && i < IOFormatCount()) ? g_list[static_cast<size_t>(i)] : nullptr;
}

IOFormatIface* const* IOFormatList() { return g_list.empty() ? nullptr : g_list.data(); }

IOFormatIface* IOFormatBinary() {
  // Looked up once, on the first call.
  static IOFormatIface* const binary = binaryFormat();
  return binary;
}

// entry is 1-based as in the record, and 0 gives null. An entry past the mapped ones, or a filter
// that was never built, gives the Binary format.
IOFormatIface* IOFormatByFilterIndex(uint32_t entry) {
  if (entry == 0) return nullptr;
  if (!g_open.byEntry || entry > g_open.entries) return IOFormatBinary();
  return const_cast<IOFormatIface*>(g_open.byEntry[entry - 1]);
}

// Unlike the open lookup, entry 0 here also gives Binary.
IOFormatIface* IOFormatOutputByIndex(uint32_t entry) {
  if (entry == 0 || !g_save.byEntry || entry > g_save.entries) return IOFormatBinary();
  return const_cast<IOFormatIface*>(g_save.byEntry[entry - 1]);
}

// idx is 1-based, so forward starts at the format after f and backward at the one before it, with
// no wrapping. From DSV (the 3rd built-in) a forward step reaches Vectors and a backward step
// reaches "200 [FITS]".
IOFormatIface* IOFormatWritableStep(const IOFormatIface* f, int forward) {
  if (!f) return IOFormatBinary();
  const int idx = IOFormatIndexOf(f);
  if (!idx) return nullptr;
  if (forward) {
    for (int i = idx; i < IOFormatCount(); ++i)
      if (g_list[static_cast<size_t>(i)]->write) return g_list[static_cast<size_t>(i)];
  } else {
    for (int i = idx - 2; i >= 0; --i)
      if (g_list[static_cast<size_t>(i)]->write) return g_list[static_cast<size_t>(i)];
  }
  return nullptr;
}

// plugState is cleared before exit runs, and exit is called only while plugState is nonzero. A
// state still set afterwards (no exit slot, or an exit that set it again) is logged as a leak. An
// owned parameter block is freed, and params is cleared either way.
void IOFormatPluginExit(IOFormatIface* f) {
  if (!f) return;
  if (f->exit && f->plugState) {
    f->plugState = 0;
    try {
      f->exit();
    } catch (...) {
      __clibError(f->name, kClibException);
    }
  }
  if (f->plugState) {
    __clibError(f->name, kClibLeak);
    __clibError("IOFormatIface::plugin::exit()", kClibLeak);
  }
  if (f->params && f->params->owned) std::free(f->params);
  f->params = nullptr;
}

// After this the list is empty and both filters are zeroed; lookups return null, or Binary where
// they fall back to it, until IOFormatInit runs again.
void IOFormatExit() {
  for (IOFormatIface* f : g_list) IOFormatPluginExit(f);
  g_list.clear();
  __FilterFree(&g_open);
  __FilterFree(&g_save);
}

const IOFilterRecord* IOFormatOpenFilter() { return &g_open; }
const IOFilterRecord* IOFormatSaveFilter() { return &g_save; }
