// The opening road: format detection, the input I/O cell, validation and the signedness test,
// run in process on the program's board with the scripted dialog provider.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/cmd_groups.h"
#include "app/wgt/ruler.h"
#include "area/player.h"
#include "graph/board.h"
#include "graph/services.h"
#include "util/name_marks.h"
#include "util/strlist.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/cell/open.h"
#include "io/cell/panel_pages.h"
#include "io/registry.h"
#include "io/textline.h"
#include "plat/dialog.h"
#include "plat/platform.h"
#include "support_descriptors.h"
#include "support_iocell.h"
#include "support_log.h"
#include "support_run.h"
#include "util/log.h"

using namespace iocelltest;

namespace {

// The main board window's status line: a label on the null back end, while the shell believes its
// windows run.
class StatusLine {
 public:
  StatusLine() {
    EXPECT_EQ(plat::init(plat::kBackendNull), 1);
    EXPECT_NE(gwInit(nullptr), nullptr);
    win_ = gwWindowCreate(10, 10, 400, 100, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    EXPECT_NE(win_, nullptr);
    EXPECT_EQ(gwWindowOpen(win_, "status", kGwStyleShown), 1);
    line_ = iopanel::add(win_, kGwKindLabel, 300.0f, "");
    EXPECT_NE(line_, nullptr);
    AppState.board.windows[kBoardMain].status = line_;
    GUIBoardStatusReset();
    AppGuiRunning = 1;
  }
  ~StatusLine() {
    AppGuiRunning = 0;
    AppState.board.windows[kBoardMain].status = nullptr;
    gwExit();
    plat::shutdown();
  }
  void clear() {
    gWgtSetText(line_, "");
    gWgtColorReset(line_);
  }
  std::string text() const { return line_ && line_->text.str ? std::string(line_->text.str.c_str()) : std::string(); }
  bool inErrorColour() const { return line_ && line_->color == kStatusColorError; }

 private:
  gwWindow* win_ = nullptr;
  gWgt* line_ = nullptr;
};

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

}  // namespace

// An input takes nothing from upstream and an output or project cell gives nothing downstream:
// those slots hold the shared callback that answers 0.
TEST(IoCellSlots, TheSlotsThatAnswerNothingHoldTheSharedZeroAnswer) {
  using Accept = uint32_t (*)(Cell*, uint32_t);
  using Query = uint32_t (*)(Cell*, Cell*);
  Board board{};
  Stream stream{};
  CellIO* in = __cell_io_create(&board, &stream, kIoModeInput);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->accept, static_cast<Accept>(__cb_return_zero));
  EXPECT_EQ(in->accept(in, 0x100000), 0u);
  for (const uint32_t mode : {kIoModeOutput, kIoModeProject}) {
    CellIO* out = __cell_io_create(&board, nullptr, mode);
    ASSERT_NE(out, nullptr) << mode;
    ASSERT_EQ(out->query, static_cast<Query>(__cb_return_zero)) << mode;
    EXPECT_EQ(out->query(out, in), 0u) << mode;
  }
  __board_free(&board);
}

// A newly opened source takes the player's loop and return defaults, never the live read-outs:
// the value read-out follows played frames only once the player's "V" is turned on.
TEST(IoCellFrames, ANewSourceDoesNotLetTheReadOutsFollowPlayedFrames) {
  const uint32_t saved = AppState.tick.defaultFrameFlags;
  AppState.tick.defaultFrameFlags = kFrameValueLive | kFrameLensLive | kFrameLoop | kFrameReturn;
  Board board{};
  Stream stream{};
  CellIO* in = __cell_io_create(&board, &stream, kIoModeInput);
  AppState.tick.defaultFrameFlags = saved;
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->in.frameFlags, kFrameLoop | kFrameReturn);
  __board_free(&board);
}

TEST_F(RoadTest, RawDataAndItsDescriptions) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* sideName;  // a side file beside it, or null
    const char* side;
    int32_t sizeX, sizeY, frames;
    const char* line;  // a log line the open writes, or null
  };
  std::string ramp127, ramp255;
  for (int i = 0; i < 128; ++i) ramp127 += static_cast<char>(i);
  for (int i = 0; i < 256; ++i) ramp255 += static_cast<char>(i);
  const Case cases[] = {
      {"zeros.dat", std::string(131072, '\0'), nullptr, nullptr, 256, 256, 1, nullptr},
      {"twenty.dat", std::string(20, '\x01'), nullptr, nullptr, 3, 3, 1, nullptr},
      {"three.dat", std::string(393216, '\0'), "three.fs",
       "SELECT ( URL = \"three.dat\" )\n{\n  BITPIX=16; SIZEX=256; SIZEY=256;\n}\n", 256, 256, 3, nullptr},
      {"ramp.dat", ramp127, "ramp.%dat", "  128  1\n  0  0\n  BITPIX=8\n", 128, 1, 1,
       "\tfile %s - probably 90% : type unsigned (changed)..."},
      {"ramp2.dat", ramp255, "ramp2.%dat", "  256  1\n  0  0\n  BITPIX=8\n", 256, 1, 1,
       "\tfile %s - probably 55% : type unsigned (changed)..."},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    const std::string path = file(c.name, c.bytes);
    if (c.sideName) file(c.sideName, c.side);
    Stream* s = openOne(path);
    ASSERT_NE(s, nullptr) << c.name;
    const CellIO* in = __cell_io(s->input);
    ASSERT_NE(in, nullptr) << c.name;
    EXPECT_EQ(in->in.desc.core.sizeX, c.sizeX) << c.name;
    EXPECT_EQ(in->in.desc.core.sizeY, c.sizeY) << c.name;
    EXPECT_EQ(in->in.desc.core.frames, c.frames) << c.name;
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(hasLine(lines, "Input: \"Binary\".")) << c.name;
    if (c.line) {
      std::string want = c.line;
      want.replace(want.find("%s"), 2, path);
      const auto at = std::find(lines.begin(), lines.end(), want);
      ASSERT_NE(at, lines.end()) << c.name;
      EXPECT_EQ(*(at - 1), "Test type data:") << c.name;
    }
  }
}

TEST_F(RoadTest, SignedFieldJudgedSignedAndReadLikeNumpy) {
  const std::string dir = tempDir();
  ASSERT_EQ(peer("make_signed " + dir), 0);
  zolktest::LogCapture log;
  Stream* s = openOne(dir + "/field.dat");
  ASSERT_NE(s, nullptr);
  CellIO* in = __cell_io(s->input);
  EXPECT_EQ(in->in.desc.core.type & (kDtInt16 | kDtUnsigned), kDtInt16);
  EXPECT_EQ(in->in.desc.verdict & kDtUnsigned, 0u);
  EXPECT_GE(in->in.desc.verdictProb, 70);
  // The input cell serves the rows as numpy reads them.
  const std::vector<double> want = readDoubles(dir + "/field.f64");
  const int32_t w = in->in.desc.core.sizeX, h = in->in.desc.core.sizeY;
  ASSERT_EQ(want.size(), static_cast<size_t>(w) * h);
  CellDataBlock block;
  CellTarget target{&block, nullptr};
  CellAreaRequest req{0, 0, 0, 0, w, h, 0};
  ASSERT_EQ(in->process(in, &target, &req), 3);
  const auto* got = static_cast<const double*>(block.data);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << i;
  __BlockFree(&block);
}

// A consumer's block that holds a reduced picture (a view zoomed out) is no cache of the
// file's pixels: a request inside its area is read from the file again.
TEST_F(RoadTest, ABlockHoldingAReducedPictureIsReadAgain) {
  const std::string dir = tempDir();
  ASSERT_EQ(peer("make_signed " + dir), 0);
  Stream* s = openOne(dir + "/field.dat");
  ASSERT_NE(s, nullptr);
  CellIO* in = __cell_io(s->input);
  const std::vector<double> want = readDoubles(dir + "/field.f64");
  const int32_t w = in->in.desc.core.sizeX, h = in->in.desc.core.sizeY;
  ASSERT_GE(w, 4);
  ASSERT_GE(h, 4);
  CellDataBlock block;
  CellTarget target{&block, nullptr};
  CellAreaRequest all{0, 0, 0, 0, w, h, 0};
  ASSERT_GE(in->process(in, &target, &all), 2);
  // What a reduction leaves in the block: other samples, each standing for 2 x 2 pixels.
  auto* d = static_cast<double*>(block.data);
  for (int64_t i = 0; i < int64_t{w} * h; ++i) d[i] = -1.0;
  block.stepX = block.stepY = 2;
  CellAreaRequest part{1, 1, 1, 1, 2, 2, 0};
  ASSERT_GE(in->process(in, &target, &part), 2);
  EXPECT_EQ(block.stepX, 1);
  EXPECT_EQ(block.stepY, 1);
  const auto* got = static_cast<const double*>(block.data);
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 2; ++i) {
      const int64_t at = int64_t{block.regionY + j} * block.fullW + block.regionX + i;
      EXPECT_EQ(got[at], want[size_t(1 + j) * w + 1 + i]) << i << "," << j;
    }
  __BlockFree(&block);
}

TEST_F(RoadTest, UnknownExtensionWithAndWithoutMainWindow) {
  const std::string path = file("mystery.xyz", "hello world, who am I?");
  {
    zolktest::LogCapture log;
    EXPECT_EQ(openOne(path), nullptr);
    EXPECT_TRUE(hasLine(log.lines(), "***file " + path + " not opening (select \"Binary\" format)..."));
    EXPECT_TRUE(dialogs().calls().empty());
  }
  gwWindow main{};
  AppState.board.mainWindow = &main;
  dialogs().answerBox(plat::kIdNo);
  {
    zolktest::LogCapture log;
    EXPECT_EQ(openOne(path), nullptr);
    EXPECT_TRUE(hasLine(log.lines(), "\"" + path + "\" - user abort..."));
  }
  dialogs().answerBox(plat::kIdYes);
  Stream* s = openOne(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(__cell_io(s->input)->in.format->name, std::string("Binary"));
  ASSERT_EQ(dialogs().calls().size(), 2u);
  EXPECT_EQ(dialogs().calls()[1].caption, "Cannot detect the type of file... Open as binary?");
  EXPECT_EQ(dialogs().calls()[1].text, __nameMarked(path));
  AppState.board.mainWindow = nullptr;
}

TEST_F(RoadTest, FitsGivesAStreamPerImageAndTheClientAStreamList) {
  const std::string dir = tempDir();
  ASSERT_EQ(peer("make_two " + dir), 0);
  Stream* s = openOne(dir + "/two.fits");
  ASSERT_NE(s, nullptr);
  Clt* clt = s->clt;
  ASSERT_NE(clt, nullptr);
  EXPECT_EQ(clt->streamCount, 2);
  EXPECT_EQ(std::string(clt->format->name), "FITS");
  // The open list opens from the last name queued back to the first.
  const std::string a = file("la.dat", std::string(8, '\0')), b = file("lb.dat", std::string(8, '\0'));
  __ListDataStringAdd(&AppState.board.openNames, a.c_str(), 0, 0);
  __ListDataStringAdd(&AppState.board.openNames, b.c_str(), 0, 0);
  Bank* bank = __cell_input_OpenList(&AppState.board, nullptr);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->cltCount, 2);
  EXPECT_STREQ(bank->clt->url.text.c_str(), a.c_str());
  EXPECT_EQ(AppState.board.openNames.first, nullptr);
}

namespace {
struct RangeHooksSeen {
  int rangeSet = 0;
  Cell* refreshed = nullptr;
};
RangeHooksSeen gSeen;

// Gives the stream stand-in convertor cells and counts what the input cell tells the range
// stage and the geometry panel; the hooks and the stream are given back as found.
class RangeHooksWatch {
 public:
  RangeHooksWatch(Stream* s, Cell* conv, Cell* bitmap) : s_(s), saved_(IOCellProcHooksGet()) {
    s->conv = conv;
    s->bitmap = bitmap;
    gSeen = {};
    IOCellProcHooks h = saved_;
    h.rangeSet = [](Cell*, const FrmDataDesc*) { ++gSeen.rangeSet; };
    h.convPlugRefresh = [](Cell* c) { gSeen.refreshed = c; };
    EXPECT_EQ(IOCellProcHooksSet(h), 1);
  }
  ~RangeHooksWatch() {
    IOCellProcHooksSet(saved_);
    s_->conv = s_->bitmap = nullptr;
  }
  RangeHooksWatch(const RangeHooksWatch&) = delete;
  RangeHooksWatch& operator=(const RangeHooksWatch&) = delete;

 private:
  Stream* s_;
  IOCellProcHooks saved_;
};
}  // namespace

// The range stage hands its (minimum, maximum) back: the input cell takes the pair and refreshes
// the convertor's geometry panel, and does not hand the pair on to the range again.
TEST_F(RoadTest, TheInputCellTakesARangeWithoutHandingItBack) {
  Stream* s = openOne(file("r.dat", std::string(64, '\x02')));
  ASSERT_NE(s, nullptr);
  CellIO* io = __cell_io(s->input);
  ASSERT_NE(io, nullptr);
  Cell conv{}, bitmap{};
  RangeHooksWatch watch(s, &conv, &bitmap);
  const double pair[2] = {-3.5, 12.25};
  __cell_input_SetRange(io, pair);
  EXPECT_EQ(io->in.desc.displayLow, -3.5);
  EXPECT_EQ(io->in.desc.displayHigh, 12.25);
  EXPECT_EQ(gSeen.refreshed, &conv);
  EXPECT_EQ(gSeen.rangeSet, 0);
}

// A path that is not there or is a folder, and files a reader knew and refused: the reason goes
// to the log and to the status line in the error colour, and nobody is asked to open the file as
// binary.
TEST_F(RoadTest, RefusalsAreShownOnTheStatusLineWithoutTheBinaryQuestion) {
  const std::string dir = tempDir();
  int rc = -1;
  zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_kinds_peer.py " + dir, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(mkdir((dir + "/folder.fits").c_str(), 0700), 0);
  // An 8-bit RLE bitmap of 16384 x 16384 that ends at once.
  const uint32_t off = 14 + 40 + 1024;
  const std::string codes("\0\1", 2);
  const std::string bomb = "BM" + le32(off + 2) + le32(0) + le32(off) + le32(40) + le32(16384) + le32(16384) + le16(1) +
                           le16(8) + le32(1) + le32(2) + le32(0) + le32(0) + le32(0) + le32(0) + std::string(1024, '\0') +
                           codes;
  std::string header;
  for (std::string k : {"SIMPLE  =                    T", "BITPIX  =                   16",
                        "NAXIS   =                    2", "NAXIS1  =                  -10",
                        "NAXIS2  =                  144", "END"}) {
    k.resize(80, ' ');
    header += k;
  }
  header.resize(2880 * 2, ' ');
  struct Case {
    std::string path;
    std::string said;  // after the path
  };
  const Case cases[] = {
      {dir + "/missing.fits", ""},
      {dir + "/folder.fits", ""},
      {dir + "/bintable.fits",
       ": no image in this FITS file: its primary HDU holds no data and the extension after it is a table (BINTABLE)"},
      {dir + "/compressed.fits",
       ": no image in this FITS file: its primary HDU holds no data and the extension after it is a compressed "
       "image, which is not read"},
      {dir + "/groups.fits", ": random-groups FITS data (GROUPS = T, NAXIS1 = 0) are not read"},
      {file("bomb.bmp", bomb), ": Not supported size [16384 x 16384] of the data"},
      {file("negative.fits", header), ": broken FITS header: NAXIS1 = -10 is negative"},
      {file("large.txt", "1e308 2e308\n"), ": row 1, column 2: \"2e308\" is no number that fits: the table is not read"},
      {file("longrow.txt", "1 2\n" + std::string(kIoLineMax + 10, '7') + "\n"),
       ": row 2 has more than 1048576 bytes without a line end: the table is not read"},
  };
  gwWindow main{};
  AppState.board.mainWindow = &main;
  StatusLine status;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    zolktest::LogCapture log;
    status.clear();
    EXPECT_EQ(openOne(c.path), nullptr);
    const std::string line = c.said.empty() ? "Can`t open (" + c.path + ")" : "\"" + c.path + "\"" + c.said;
    EXPECT_TRUE(hasLine(log.lines(), line)) << log.text();
    // The status line carries the name between its marks, to be shown decoded as UTF-8.
    const std::string name = __nameMarked(c.path);
    EXPECT_EQ(status.text(), c.said.empty() ? "Can`t open (" + name + ")" : "\"" + name + "\"" + c.said);
    EXPECT_TRUE(status.inErrorColour());
    EXPECT_TRUE(dialogs().calls().empty()) << dialogs().calls().front().caption;
  }
  AppState.board.mainWindow = nullptr;
}

namespace {

// Every registered format reads through one scripted operation while an instance lives: each
// answers the code given for its name (-3 when none is given) and the trials are recorded.
std::vector<std::string> gTried;
std::vector<std::pair<std::string, int>> gCodes;

int scriptedRead(IORequest* req) {
  const std::string name = req->format->name;
  gTried.push_back(name);
  for (const auto& [n, code] : gCodes)
    if (n == name) return code;
  return -3;
}

class ScriptedReads {
 public:
  ScriptedReads() {
    for (int i = 0; i < IOFormatCount(); ++i) {
      saved_.push_back(IOFormatAt(i)->read);
      IOFormatAt(i)->read = scriptedRead;
    }
    gTried.clear();
  }
  ~ScriptedReads() {
    for (size_t i = 0; i < saved_.size(); ++i) IOFormatAt(static_cast<int>(i))->read = saved_[i];
  }

 private:
  std::vector<IOReadFn> saved_;
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

}  // namespace

// The three passes of detection: the dialog's format, the formats that list the extension, then
// a second try of those that failed for a reason other than a refusal, when they allow it.
// Entries of the open dialog: 1 FITS, 2 "200 [FITS]", 3 DSV, 4 JPEG, 5 BMP, 9 Binary.
TEST_F(RoadTest, DetectionPassesAndTheirRetries) {
  struct Case {
    const char* what;
    const char* name;
    uint32_t entry;
    std::vector<std::pair<std::string, int>> codes;
    const char* tried;
    int result;
    bool unknown;  // ends with the "select Binary" line (no main window to ask in)
    uint32_t flags = 0;
  };
  const Case cases[] = {
      {"a refusal is not tried again", "a.fits", 0, {{"FITS", -16}}, "FITS", -16, true},
      {"another failure is", "a.fits", 0, {{"FITS", -3}}, "FITS, FITS", -3, true},
      {"no format (-1) is not", "a.fits", 0, {{"FITS", -1}}, "FITS", -1, true},
      {"an empty file is not", "a.fits", 0, {{"FITS", 1}}, "FITS", 1, true},
      {"nothing opened ends", "a.fits", 0, {{"FITS", 0}}, "FITS", 0, false},
      {"no access ends", "a.fits", 0, {{"FITS", -2}}, "FITS", -2, false},
      {"unsupported ends", "a.fits", 0, {{"FITS", -7}}, "FITS", -7, false},
      {"a size refused ends", "a.fits", 0, {{"FITS", -6}}, "FITS", -6, false},
      {"success without data ends", "a.fits", 0, {{"FITS", 2}}, "FITS", 2, false},
      {"the chosen one first and never again", "a.jpg", 1, {}, "FITS, JPEG, JPEG", -3, true},
      {"the chosen one is skipped in the extension pass", "a.jpg", 4, {}, "JPEG", -3, true},
      {"the chosen one ends at once", "a.fits", 5, {{"BMP", -2}}, "BMP", -2, false},
      {"not retried: flag bit 0", "a.dat", 0, {}, "Binary", -3, true},
      {"not retried: flag bit 0 (DSV)", "a.dsv", 0, {}, "DSV", -3, true},
      {"no extension listed, no format chosen", "a.xyz", 0, {}, "", -4, true},
      {"case of the extension", "A.JPEG", 0, {}, "JPEG, JPEG", -3, true},
      {"as binary only", "a.fits", 1, {}, "Binary", -3, false, kOpenAsBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tempDir() + "/" + c.name;
    ScriptedReads reads;
    gCodes = c.codes;
    zolktest::LogCapture log;
    Bank* slot = nullptr;
    EXPECT_EQ(__cell_input_OpenUrl(&AppState.board, &slot, path.c_str(), c.flags, c.entry), c.result);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(joined(gTried), c.tried);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(hasLine(lines, "***file " + path + " not opening (select \"Binary\" format)..."), c.unknown);
    // A reader that said 2 without attaching leaves no reading format: no "Input:" line, no report.
    if (c.result == 2) {
      EXPECT_EQ(lines.back(), "Opening file: \"" + path + "\"");
    }
  }
  EXPECT_TRUE(dialogs().calls().empty());
}

// "Open data" with the "All Formats" entry: the names come back from the last chosen to the
// first, the first ends as the current one, a missing one is logged, and detection starts with
// the extension pass (a ".fits" file that is no FITS is not taken as Binary).
TEST_F(RoadTest, OpenDataDialogWithManyFiles) {
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "o%02d.dat", i);
    paths.push_back(i == 7 ? tempDir() + "/" + name : file(name, std::string(8, static_cast<char>(i))));
  }
  paths[12] = file("odd.fits", std::string(64, 'x'));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  dialogs().answerFiles(paths, 12);
  zolktest::LogCapture log;
  __cmd_OpenData();
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(dialogs().calls().size(), 1u);
  const plat::FileDialogRequest& asked = dialogs().calls()[0].request;
  EXPECT_EQ(asked.title, "Open data");
  EXPECT_EQ(asked.filterIndex, 12);  // "All Formats" the first time
  EXPECT_TRUE(asked.flags & plat::kOfnAllowMultiSelect);
  const std::vector<std::string> lines = log.lines();
  EXPECT_TRUE(hasLine(lines, "Can`t open (" + paths[7] + ")"));
  EXPECT_TRUE(hasLine(lines, "***file " + paths[12] + " not opening (select \"Binary\" format)..."));
  Bank* bank = AppState.board.bank;
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(AppState.board.bankCount, 1);
  EXPECT_EQ(bank->cltCount, 18);
  ASSERT_NE(bank->clt, nullptr);
  EXPECT_STREQ(bank->clt->url.text.c_str(), paths[0].c_str());
  // Opened from the last name back to the first.
  ASSERT_NE(bank->clts, nullptr);
  EXPECT_STREQ(static_cast<Clt*>(bank->clts->data)->url.text.c_str(), paths[19].c_str());
  EXPECT_EQ(AppState.board.openNames.first, nullptr);
}

// A source keeps its descriptor for as long as it is open, and GTK ends the process when it runs out
// of them: an open that would leave the dialogs fewer than their reserve is refused with the
// reason, on the status line and in the log; with one more free the source opens and the reserve
// is left.
TEST_F(RoadTest, ASourceOpenThatWouldTakeTheDialogsDescriptorsIsRefused) {
  const std::string path = file("kept.dat", std::string(8, '\1'));
  const int reserve = plat::dialogDescriptorReserve();
  StatusLine status;
  zolktest::LogCapture log;
  __clibLog("%s", "before");  // the log's file is open before the count
  Stream* refused = nullptr;
  Stream* opened = nullptr;
  bool set = false;
  int left = -1;
  {
    const zolktest::FreeDescriptors free(reserve);
    set = free.set();
    refused = openOne(path);
  }
  ASSERT_TRUE(set);
  EXPECT_EQ(refused, nullptr);
  const std::string why =
      ": too many open files: the last " + std::to_string(reserve) + " descriptors are kept for the dialogs";
  EXPECT_TRUE(hasLine(log.lines(), "Can`t open (" + path + ")")) << log.text();
  EXPECT_TRUE(hasLine(log.lines(), "\"" + path + "\"" + why)) << log.text();
  EXPECT_EQ(status.text(), "\"" + __nameMarked(path) + "\"" + why);
  EXPECT_TRUE(status.inErrorColour());
  {
    const zolktest::FreeDescriptors free(reserve + 1);
    set = free.set();
    opened = openOne(path);
    left = zolktest::opensLeft();
  }
  ASSERT_TRUE(set);
  EXPECT_NE(opened, nullptr) << log.text();
  EXPECT_EQ(left, reserve);
}

namespace {

// The "open" command as a line gives it: its words, each a file name.
int openCommand(const std::vector<std::string>& words) {
  std::vector<CmdArgNode> nodes(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    nodes[i].kind = kCmdArgString;
    nodes[i].value = const_cast<char*>(words[i].c_str());
    nodes[i].next = i + 1 < words.size() ? &nodes[i + 1] : nullptr;
  }
  CmdArgs args{static_cast<int32_t>(words.size()), nodes.empty() ? nullptr : nodes.data()};
  CmdEnv env{};
  CmdHandlerIO io{nullptr, &env};
  CmdRecord cmd{};
  return __dsp_cmdOpen(&cmd, &args, &io);
}

}  // namespace

// Every file of one "open" that fails counts, a name that is not there as much as a file no
// reader takes: each is named in the log, and when more than one file was given the status line
// counts them, rather than leave one failure under the "Ready" of the files opened after it.
TEST_F(RoadTest, EveryFileOfAnOpenThatFailsIsNamedAndCountedMissingOnesToo) {
  const std::string a = file("a.dat", std::string(8, '\1')), b = file("b.dat", std::string(8, '\2'));
  const std::string odd = file("odd.fits", std::string(64, 'x'));
  const std::string gone = tempDir() + "/gone.fits", lost = tempDir() + "/lost.fits";
  struct Case {
    std::vector<std::string> words;
    const char* counted;  // the status line's count; null: none
  };
  const Case cases[] = {
      {{a, gone}, "1 of 2 files not opened: the log names each..."},
      {{gone, a}, "1 of 2 files not opened: the log names each..."},
      {{gone, lost}, "2 of 2 files not opened: the log names each..."},
      {{a, gone, b, odd, lost}, "3 of 5 files not opened: the log names each..."},
      {{gone}, nullptr},
      {{a, b}, nullptr},
  };
  StatusLine status;
  // The board's status services, as the program has them: the count goes the shell's way.
  const GraphShellServices saved = __graphServices().shell;
  GUIBoardServicesInstall();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    zolktest::LogCapture log;
    status.clear();
    openCommand(c.words);
    const std::vector<std::string> lines = log.lines();
    auto given = [&](const std::string& name) {
      return std::find(c.words.begin(), c.words.end(), name) != c.words.end();
    };
    for (const std::string& name : {gone, lost}) {
      if (given(name)) {
        EXPECT_TRUE(hasLine(lines, "***can`t open " + name)) << log.text();
      }
    }
    if (given(odd)) {
      EXPECT_TRUE(hasLine(lines, "***file " + odd + " not opening (select \"Binary\" format)...")) << log.text();
    }
    int counts = 0;
    for (const std::string& l : lines) counts += l.find("files not opened") != std::string::npos;
    if (c.counted) {
      EXPECT_EQ(counts, 1) << log.text();
      EXPECT_TRUE(hasLine(lines, c.counted)) << log.text();
      EXPECT_EQ(status.text(), c.counted);
      EXPECT_TRUE(status.inErrorColour());
    } else {
      EXPECT_EQ(counts, 0) << log.text();
    }
  }
  __graphServicesSet(saved);
}

// An open into the current bank when that is not the last one: the board's index follows the
// bank's place in the list.
TEST_F(RoadTest, OpeningIntoAnEarlierBankKeepsItsIndex) {
  Board* board = &AppState.board;
  for (const char* n : {"b1.dat", "b2.dat", "b3.dat"})
    ASSERT_NE(__cell_input_OpenOne(board, nullptr, file(n, std::string(8, '\0')).c_str(), 0, 0), nullptr) << n;
  ASSERT_EQ(board->bankCount, 3);
  EXPECT_EQ(board->bankIndex, 3);
  auto* first = static_cast<Bank*>(board->banks->data);
  auto* second = static_cast<Bank*>(board->banks->next->data);
  ASSERT_EQ(__bank_set(first), 1);
  ASSERT_NE(__cell_input_OpenOne(board, board->bank, file("b4.dat", std::string(8, '\0')).c_str(), 0, 0), nullptr);
  EXPECT_EQ(board->bank, first);
  EXPECT_EQ(board->bankIndex, 1);
  EXPECT_EQ(first->cltCount, 2);
  ASSERT_EQ(__bank_set(second), 1);
  __ListDataStringAdd(&board->openNames, file("b5.dat", std::string(8, '\0')).c_str(), 0, 0);
  EXPECT_EQ(__cell_input_OpenList(board, board->bank), second);
  EXPECT_EQ(board->bank, second);
  EXPECT_EQ(board->bankIndex, 2);
  EXPECT_EQ(second->cltCount, 2);
  EXPECT_EQ(board->bankCount, 3);
}

// The kind name of a stream's input: the header copy's kind, else the descriptor's; the reading
// format's name for a kind without a name.
TEST_F(RoadTest, KindNamesOfAStream) {
  Stream* s = openOne(file("k.dat", std::string(16, '\0')));
  ASSERT_NE(s, nullptr);
  CellIO* io = __cell_io(s->input);
  ASSERT_NE(io, nullptr);
  EXPECT_STREQ(__frm_KindNameGet(s), "Bin");
  EXPECT_STREQ(__frm_DescKindNameGet(s), "Bin");
  io->in.desc.kind = 12;
  EXPECT_STREQ(__frm_KindNameGet(s), "Binary");
  FrmHeader header{};
  header.kind = 7;
  FrmHeader* saved = io->in.header;
  io->in.header = &header;
  EXPECT_STREQ(__frm_KindNameGet(s), "BMP");
  EXPECT_STREQ(__frm_DescKindNameGet(s), "Binary");
  header.kind = 0;
  EXPECT_STREQ(__frm_KindNameGet(s), "Binary");
  io->in.header = saved;
  EXPECT_EQ(__frm_KindNameGet(nullptr), nullptr);
}

// The validation hands the stream's range stage the display range and has the convertor's
// geometry panel show what it changed.
TEST_F(RoadTest, ValidationTellsTheRangeAndTheGeometryPanel) {
  Stream* s = openOne(file("v.dat", std::string(64, '\x03')));
  ASSERT_NE(s, nullptr);
  CellIO* io = __cell_io(s->input);
  ASSERT_NE(io, nullptr);
  Cell conv{}, bitmap{};
  RangeHooksWatch watch(s, &conv, &bitmap);
  EXPECT_EQ(__cell_input_ImageValidate(io), 1);
  EXPECT_EQ(gSeen.rangeSet, 1);
  EXPECT_EQ(gSeen.refreshed, &conv);
}
