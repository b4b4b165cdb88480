// zprobe commands over the real opening and saving road of the program: the board, clients,
// streams and input I/O cells, with the scripted dialog provider answering the questions.
//
//   zprobe open FILE [--entry N] [--flags X] [--main] [--answer yes|no] [--set NAME=VALUE]...
//   zprobe save IN OUT FORMAT [--stream N] [--source K] [--type X] [--scale S] [--zero Z]
//                             [--answer ok|cancel] [--set NAME=VALUE]...
//
// FORMAT is a format's name ("FITS", "Binary", "Text", "Vectors [Binary]"). --main stands in
// for the main window, so that the open road may ask "Open as binary?". The settings are
// those of the "Global" page: projectNew, unsignedMinimum, ieeeExclude, dosUnix,
// inputTypesExclude, serviceOldFormat, serviceDosExt, backupData, backupServices.
// The log goes to stderr (ZPROBE_LOG=FILE sends it to a file).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/cell/install.h"
#include "io/cell/open.h"
#include "io/cell/save.h"
#include "io/iofile.h"
#include "io/registry.h"
#include "io/settings.h"
#include "plat/dialog.h"
#include "tools/zprobe/zprobe.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

// With ZPROBE_LOG set and non-empty, the log goes to that file, truncated by mode "w". Otherwise
// it goes to a duplicate of descriptor 2, so closing the returned stream leaves the process's
// stderr open.
FILE* openLog() {
  const char* p = std::getenv("ZPROBE_LOG");
  if (p && *p) return std::fopen(p, "w");
  return fdopen(dup(2), "w");
}

// Pairs a setting's name as typed after --set with a pointer to the int32_t member of
// IOGlobalSettings it writes. kSettings holds the nine names that applySetting accepts.
struct SettingName {
  const char* name;
  int32_t IOGlobalSettings::*field;
};
constexpr SettingName kSettings[] = {
    {"projectNew", &IOGlobalSettings::projectNew},
    {"unsignedMinimum", &IOGlobalSettings::unsignedMinimum},
    {"ieeeExclude", &IOGlobalSettings::ieeeExclude},
    {"dosUnix", &IOGlobalSettings::dosUnix},
    {"inputTypesExclude", &IOGlobalSettings::inputTypesExclude},
    {"serviceOldFormat", &IOGlobalSettings::serviceOldFormat},
    {"serviceDosExt", &IOGlobalSettings::serviceDosExt},
    {"backupData", &IOGlobalSettings::backupData},
    {"backupServices", &IOGlobalSettings::backupServices},
};

// Takes "NAME=VALUE", where VALUE must parse as an integer from 0 to 2. The name matches only when
// its length equals the text before '=' and the bytes agree, so a prefix such as "dos=1" is
// refused. For example, "backupData=2" stores 2 in g_ioSettings.backupData. It returns false on a
// missing '=', a bad value or an unknown name, and then writes nothing.
bool applySetting(const char* text) {
  const char* eq = std::strchr(text, '=');
  long long v = 0;
  if (!eq || !zprobe::parseIntIn(eq + 1, 0, 2, v)) return false;
  for (const SettingName& s : kSettings)
    if (std::strlen(s.name) == static_cast<size_t>(eq - text) && std::strncmp(s.name, text, eq - text) == 0) {
      g_ioSettings.*(s.field) = static_cast<int32_t>(v);
      return true;
    }
  return false;
}

// The program's start as far as the road needs it, and its end.
class Road {
 public:
  // Order matters here. Logging starts first so later steps may log. The formats are registered
  // only when none are registered yet. The cell I/O is installed next, and last the scripted
  // dialogs take over the questions, so every box the road asks is answered from the script.
  Road() {
    __clibInit(nullptr, openLog);
    if (!IOFormatCount()) IOFormatInit();
    IOCellInstall();
    dialogs_.install();
  }
  // The main window is cleared before the board is freed, because cmdOpen may have pointed it at
  // the static gStandInWindow. Then every I/O still open is closed and the formats are
  // unregistered, and only at the end is __clibLog called with null.
  ~Road() {
    AppState.board.mainWindow = nullptr;
    __board_free(&AppState.board);
    __IOCloseAll();
    IOFormatExit();
    __clibLog(nullptr);
  }
  plat::ScriptedDialogs& dialogs() { return dialogs_; }

 private:
  plat::ScriptedDialogs dialogs_;
};

// Only its address is used: with --main, the board's mainWindow points here, so the open road runs
// as if a main window existed.
gwWindow gStandInWindow{};

// Prints the input descriptor of one stream as "index.key=value" lines. It prints nothing when the
// stream or its cell I/O is null. Reals use %.17g, so each double reads back exactly, and a
// missing format name prints as empty.
void printStream(int index, Stream* s) {
  CellIO* c = __cell_io(s ? s->input : nullptr);
  if (!c) return;
  const FrmDataDesc& d = c->in.desc;
  const FrmDescCore& k = d.core;
  std::printf("%d.sizex=%d\n%d.sizey=%d\n%d.sizez=%d\n%d.frames=%d\n", index, k.sizeX, index, k.sizeY, index, k.sizeZ,
              index, k.frames);
  std::printf("%d.type=0x%X\n%d.bits=%d\n%d.verdict=0x%X\n%d.prob=%d\n", index, k.type, index, k.bits, index, d.verdict,
              index, d.verdictProb);
  std::printf("%d.scale=%.17g\n%d.zero=%.17g\n", index, k.scale, index, k.zero);
  std::printf("%d.min=%.17g\n%d.max=%.17g\n%d.mean=%.17g\n%d.count=%u\n", index, d.stat.min, index, d.stat.max, index,
              d.stat.mean, index, d.sampleCount);
  std::printf("%d.rangemode=%d\n%d.low=%.17g\n%d.high=%.17g\n", index, d.rangeMode, index, d.displayLow, index,
              d.displayHigh);
  std::printf("%d.format=%s\n", index, c->in.format && c->in.format->name ? c->in.format->name : "");
}

// Every stream of the board's current client, in order.
std::vector<Stream*> currentStreams() {
  std::vector<Stream*> out;
  Board* b = &AppState.board;
  // The client is reached through the board's bank; without a bank or a client the list is empty.
  Clt* clt = b->bank ? b->bank->clt : nullptr;
  if (!clt) return out;
  // The streams list wins over the single stream field when both are set, and list nodes with null
  // data are skipped.
  if (clt->streams) {
    for (ListNode* n = clt->streams; n; n = n->next)
      if (n->data) out.push_back(static_cast<Stream*>(n->data));
  } else if (clt->stream) {
    out.push_back(clt->stream);
  }
  return out;
}

int cmdOpen(int argc, char** argv) {
  const char* file = nullptr;
  long long entry = 0, flags = 0;
  std::vector<int> answers;
  bool main = false;
  std::vector<const char*> sets;
  // Any word that matches no branch ends the loop with file null, which leads to the usage line.
  // For example, "--entry 2000" fails the range check, and since it starts with '-' it falls to
  // the last branch. A second non-option word does the same. Any --answer word other than "yes"
  // counts as no.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--entry") && i + 1 < argc && zprobe::parseIntIn(argv[i + 1], 0, 1000, entry)) ++i;
    else if (!std::strcmp(a, "--flags") && i + 1 < argc && zprobe::parseIntIn(argv[i + 1], 0, 0xFFFFFFFFll, flags)) ++i;
    else if (!std::strcmp(a, "--main")) main = true;
    else if (!std::strcmp(a, "--answer") && i + 1 < argc) answers.push_back(!std::strcmp(argv[++i], "yes") ? plat::kIdYes : plat::kIdNo);
    else if (!std::strcmp(a, "--set") && i + 1 < argc) sets.push_back(argv[++i]);
    else if (!file && a[0] != '-') file = a;
    else file = nullptr, i = argc;
  }
  if (!file) {
    std::fprintf(stderr, "usage: zprobe open FILE [--entry N] [--flags X] [--main] [--answer yes|no] [--set NAME=VALUE]\n");
    return 2;
  }
  // Settings go into the global g_ioSettings before the road is built; an unknown one exits with 2
  // before anything starts.
  for (const char* s : sets)
    if (!applySetting(s)) return std::fprintf(stderr, "zprobe: unknown setting '%s'\n", s), 2;
  Road road;
  // Each --answer is handed to the scripted dialogs, in the order given on the command line.
  for (int a : answers) road.dialogs().answerBox(a);
  if (main) AppState.board.mainWindow = &gStandInWindow;
  Stream* s = __cell_input_OpenOne(&AppState.board, AppState.board.bank, file, static_cast<uint32_t>(flags),
                                   static_cast<uint32_t>(entry));
  const std::vector<Stream*> streams = currentStreams();
  // When the open fails, the stream count prints as 0, whatever the board's current client still
  // holds.
  std::printf("opened=%d\nstreams=%zu\n", s ? 1 : 0, s ? streams.size() : size_t{0});
  // Only message-box calls are printed, with their text's name marks resolved, and they are
  // printed even after a failed open.
  for (const plat::ScriptCall& c : road.dialogs().calls())
    if (c.isBox) std::printf("asked=%s|%s\n", c.caption.c_str(), __nameMarksResolved(c.text).c_str());
  if (s)
    for (size_t i = 0; i < streams.size(); ++i) printStream(static_cast<int>(i), streams[i]);
  return s ? 0 : 1;
}

// Looks the name up among the save filter's entries, case-sensitively, skipping null entries. The
// index it reports is one-based: a match in byEntry[0] gives 1, which is the form
// __output_SetTarget receives. On no match it returns null and leaves *index as it was.
const IOFormatIface* saveFormat(const char* name, uint32_t* index) {
  const IOFilterRecord* f = IOFormatSaveFilter();
  for (uint32_t i = 0; i < f->entries; ++i)
    if (f->byEntry[i] && f->byEntry[i]->name && !std::strcmp(f->byEntry[i]->name, name)) {
      *index = i + 1;
      return f->byEntry[i];
    }
  return nullptr;
}

int cmdSave(int argc, char** argv) {
  const char* pos[3] = {};
  int npos = 0;
  long long stream = 0, source = kSourceInput, type = -1;
  double scale = 0, zero = 0;
  bool haveScale = false, haveZero = false;
  std::vector<int> answers;
  std::vector<const char*> sets;
  bool bad = false;
  // The loop stops at the first bad option. A failed --scale or --zero parse also sets bad through
  // the have flag. A --type of -1, the default, keeps the output type, and any --answer word other
  // than "ok" counts as cancel.
  for (int i = 1; i < argc && !bad; ++i) {
    const char* a = argv[i];
    const bool more = i + 1 < argc;
    if (!std::strcmp(a, "--stream") && more) bad = !zprobe::parseIntIn(argv[++i], 0, 1000, stream);
    else if (!std::strcmp(a, "--source") && more) bad = !zprobe::parseIntIn(argv[++i], 0, 1000, source);
    else if (!std::strcmp(a, "--type") && more) bad = !zprobe::parseIntIn(argv[++i], 0, 0xFFFFFFFFll, type);
    else if (!std::strcmp(a, "--scale") && more) bad = !(haveScale = zprobe::parseReal(argv[++i], scale, true));
    else if (!std::strcmp(a, "--zero") && more) bad = !(haveZero = zprobe::parseReal(argv[++i], zero, true));
    else if (!std::strcmp(a, "--answer") && more) answers.push_back(!std::strcmp(argv[++i], "ok") ? plat::kIdOk : plat::kIdCancel);
    else if (!std::strcmp(a, "--set") && more) sets.push_back(argv[++i]);
    else if (npos < 3 && a[0] != '-') pos[npos++] = a;
    else bad = true;
  }
  // Exactly three positional words are required: input, output and format name.
  if (bad || npos != 3) {
    std::fprintf(stderr,
                 "usage: zprobe save IN OUT FORMAT [--stream N] [--source K] [--type X] [--scale S] [--zero Z] "
                 "[--answer ok|cancel] [--set NAME=VALUE]\n");
    return 2;
  }
  for (const char* s : sets)
    if (!applySetting(s)) return std::fprintf(stderr, "zprobe: unknown setting '%s'\n", s), 2;
  Road road;
  uint32_t index = 0;
  // The format is looked up only after Road exists, because the save filter comes from the formats
  // that Road's constructor registers.
  if (!saveFormat(pos[2], &index)) return std::fprintf(stderr, "zprobe: no format '%s' saves\n", pos[2]), 2;
  for (int a : answers) road.dialogs().answerBox(a);
  // The input is always opened with zero flags and entry 0.
  if (!__cell_input_OpenOne(&AppState.board, AppState.board.bank, pos[0], 0, 0)) {
    std::printf("opened=0\n");
    return 1;
  }
  const std::vector<Stream*> streams = currentStreams();
  // The index counts the current client's streams from 0; a file that opens as two streams accepts
  // 0 and 1.
  if (static_cast<size_t>(stream) >= streams.size()) return std::fprintf(stderr, "zprobe: no stream %lld\n", stream), 1;
  Stream* s = streams[static_cast<size_t>(stream)];
  CellIO* in = __cell_io(s->input);
  // The source is set first so that __output_Param reads the parameters for it, and the type is
  // overridden before __output_Prepare so that the preparation sees it.
  __output_SetSource(s, static_cast<int32_t>(source), 0);
  IOOutParams* p = __output_Param(in);
  if (type >= 0 && p) p->outType = static_cast<DataTypeCode>(type);
  if (!__output_Prepare(s)) {
    std::printf("written=0\n");
    return 1;
  }
  // Explicit scaling is the user's: the automatic one no longer applies.
  if ((haveScale || haveZero) && p) {
    p->autoRecomputed = 0;
    p->autoFixed = 0;
    if (haveScale) in->rec.scale = scale;
    if (haveZero) in->rec.zero = zero;
  }
  // The target gets the one-based filter index. The dialog calls are printed after the write, so
  // they include any question the write asked.
  const int written = __output_SetTarget(s, pos[1], index);
  std::printf("written=%d\n", written);
  for (const plat::ScriptCall& c : road.dialogs().calls())
    if (c.isBox) std::printf("asked=%s|%s\n", c.caption.c_str(), __nameMarksResolved(c.text).c_str());
  return written ? 0 : 1;
}

}  // namespace

ZPROBE_COMMAND("open", "FILE [--entry N] [--flags X] [--main] [--answer yes|no] [--set NAME=VALUE]", cmdOpen);
ZPROBE_COMMAND("save",
               "IN OUT FORMAT [--stream N] [--source K] [--type X] [--scale S] [--zero Z] [--answer ok|cancel] "
               "[--set NAME=VALUE]",
               cmdSave);
