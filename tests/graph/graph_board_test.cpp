// Banks, clts and streams: selection, stepping, closing, the change notice, look-up by file
// identity, connection serials and the status messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graph/board.h"
#include "graph/guictrl.h"
#include "graph/services.h"
#include "util/strlist.h"
#include "support_host.h"
#include "support_log.h"
#include "support_slots.h"
#include "support_tmpdir.h"

namespace {

// Counts the change notices the board sends through the host, which the fixture builds with
// countNotice; SetUp clears it and tests reset it before the step they measure.
int gNotices = 0;
void countNotice() { ++gNotices; }

// Each test gets a fresh Board, a test host wired to countNotice and a log capture; TearDown frees
// the board along with every bank, clt and stream the test added to it.
class GraphBoard : public ::testing::Test {
 protected:
  void SetUp() override { gNotices = 0; }
  void TearDown() override { __board_free(&board_); }
  // The bank is handed to board_ on a successful add (return 1), so the test never frees it
  // itself.
  Bank* addBank() {
    Bank* b = __bank_create();
    EXPECT_EQ(__board_bankAdd(&board_, b), 1);
    return b;
  }
  // Each clt gets exactly one new stream here, because several tests read c->stream and count
  // streams; after a successful __clt_streamAdd the stream belongs to the clt.
  Clt* addClt(Bank* bank, const char* url) {
    Clt* c = __bank_cltAddUrl(bank, url);
    EXPECT_NE(c, nullptr);
    Stream* s = __stream_create();
    EXPECT_EQ(__clt_streamAdd(c, s), 1);
    return c;
  }
  zolktest::GraphTestHost host_{countNotice};
  zolktest::LogCapture log_;
  Board board_;
};

// Anything added to an empty board, bank or clt becomes its current record, and indexes are
// 1-based. A new stream starts with savedState and syncPending set to 1.
TEST_F(GraphBoard, FirstRecordsBecomeCurrent) {
  Bank* b1 = addBank();
  Bank* b2 = addBank();
  EXPECT_EQ(board_.bank, b1);
  EXPECT_EQ(board_.bankIndex, 1);
  EXPECT_EQ(board_.bankCount, 2);
  EXPECT_EQ(b2->board, &board_);
  Clt* c1 = addClt(b1, "/x/one.fits");
  addClt(b1, "/x/two.fits");
  EXPECT_EQ(b1->clt, c1);
  EXPECT_EQ(b1->cltIndex, 1);
  EXPECT_EQ(b1->cltCount, 2);
  EXPECT_STREQ(c1->url.text.c_str(), "/x/one.fits");
  // "/x/" is three characters, so the file name "one.fits" starts at offset 3.
  EXPECT_EQ(c1->url.nameOffset, 3u);
  EXPECT_EQ(__board_cltCount(&board_), 2);
  EXPECT_EQ(__board_streamCount(&board_), 2);
  EXPECT_EQ(c1->stream->savedState, 1);
  EXPECT_EQ(c1->stream->syncPending, 1);
  EXPECT_EQ(c1->stream->clt, c1);
}

// A clt with a single stream keeps it only in c->stream. The streams list is first built at the
// second add, holding the old stream and then the new one, and the current stream does not change.
TEST_F(GraphBoard, StreamListIsMadeWithTheSecondStream) {
  Bank* b = addBank();
  Clt* c = addClt(b, "/x/a.fits");
  Stream* first = c->stream;
  EXPECT_EQ(c->streams, nullptr);
  Stream* second = __stream_create();
  ASSERT_EQ(__clt_streamAdd(c, second), 1);
  ASSERT_NE(c->streams, nullptr);
  EXPECT_EQ(c->streams->data, first);
  EXPECT_EQ(c->streams->next->data, second);
  EXPECT_EQ(c->stream, first);
  EXPECT_EQ(c->streamCount, 2);
  Stream* third = __stream_create();
  ASSERT_EQ(__clt_streamAdd(c, third), 1);

  gNotices = 0;
  // A last argument of 1 makes the count relative: 1 from index 1 gives 2. With 0 it is an
  // absolute 1-based index. Each change of the current stream sends one notice.
  EXPECT_EQ(__clt_streamSelect(c, 1, 1), 1);
  EXPECT_EQ(c->stream, second);
  EXPECT_EQ(c->streamIndex, 2);
  EXPECT_EQ(gNotices, 1);
  EXPECT_EQ(__clt_streamStep(c, 5, 1), 1);  // stops at the last
  EXPECT_EQ(c->stream, third);
  EXPECT_EQ(c->streamIndex, 3);
  EXPECT_EQ(__clt_streamStep(c, 1, 1), 0);  // already there
  EXPECT_EQ(__clt_streamSelect(c, 1, 0), 1);
  EXPECT_EQ(c->stream, first);
  EXPECT_EQ(c->streamIndex, 1);
  EXPECT_EQ(__board_streamCount(&board_), 3);
}

TEST_F(GraphBoard, SelectingAndSteppingBanksAndClts) {
  Bank* b1 = addBank();
  Bank* b2 = addBank();
  Bank* b3 = addBank();
  Clt* c1 = addClt(b2, "/x/1");
  Clt* c2 = addClt(b2, "/x/2");
  Clt* c3 = addClt(b2, "/x/3");
  // Banks use the same convention: (2,0) selects index 2, (1,1) moves from 2 to 3, and (-9,1) from
  // 3 is clamped to 1.
  __board_bankSelect(&board_, 2, 0);
  EXPECT_EQ(board_.bank, b2);
  EXPECT_EQ(board_.bankIndex, 2);
  EXPECT_EQ(gNotices, 1);
  __board_bankSelect(&board_, 1, 1);
  EXPECT_EQ(board_.bank, b3);
  EXPECT_EQ(board_.bankIndex, 3);
  __board_bankSelect(&board_, -9, 1);  // stops at the first
  EXPECT_EQ(board_.bank, b1);
  EXPECT_EQ(board_.bankIndex, 1);
  __board_bankSelect(&board_, 2, 0);

  // Next clt wraps in both directions.
  EXPECT_EQ(b2->clt, c1);
  // This acts on the current bank, b2. An argument of 1 moves back, wrapping from the first clt to
  // the last; 0 moves forward, wrapping from the last to the first.
  __board_cltNext(&board_, 1);
  EXPECT_EQ(b2->clt, c3);
  EXPECT_EQ(b2->cltIndex, 3);
  __board_cltNext(&board_, 0);
  EXPECT_EQ(b2->clt, c1);
  EXPECT_EQ(b2->cltIndex, 1);
  __board_cltNext(&board_, 0);
  EXPECT_EQ(b2->clt, c2);
  EXPECT_EQ(b2->cltIndex, 2);
  __bank_cltSelect(b2, 3, 0);
  EXPECT_EQ(b2->clt, c3);
  // Unlike __board_cltNext, stepping does not wrap: one step past the last clt returns 0 and
  // leaves c3 current.
  EXPECT_EQ(__bank_cltStep(b2, 1, 1), 0);
  EXPECT_EQ(b2->clt, c3);
}

TEST_F(GraphBoard, ClosingACltOfThreeKeepsACurrentOneAndItsIndex) {
  // Positions 1..3 of the clts in their bank.
  struct Case {
    int current, closed, mode;
    int wantCurrent, wantIndex;
  };
  // Each case uses a new bank of three clts. In the third case clt 2 is current and clt 1 is
  // closed: clt 2 stays current, but its index drops from 2 to 1. Both modes send at least one
  // notice.
  const Case cases[] = {
      {3, 3, kGraphRedraw, 2, 2},  // the current last one: the one before it takes over
      {1, 1, kGraphQuiet, 2, 1},   // the current first one: the next takes over
      {2, 1, kGraphQuiet, 2, 1},   // not the current one: the index follows the current one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << ", closed " << c.closed);
    Bank* b = addBank();
    Clt* clts[3] = {addClt(b, "/x/1"), addClt(b, "/x/2"), addClt(b, "/x/3")};
    // Makes the given clt its own bank's current one, which sets the starting index for the case.
    ASSERT_EQ(__bank_cltSet(clts[c.current - 1]), 1);
    EXPECT_EQ(b->cltIndex, c.current);
    gNotices = 0;
    EXPECT_EQ(__clt_close(clts[c.closed - 1], c.mode), 1);
    EXPECT_EQ(b->clt, clts[c.wantCurrent - 1]);
    EXPECT_EQ(b->cltIndex, c.wantIndex);
    EXPECT_EQ(b->cltCount, 2);
    EXPECT_GE(gNotices, 1);
  }
}

// Closing the only clt removes its bank. With no bank left, the board also empties openNames, so
// the name added here must be gone afterwards.
TEST_F(GraphBoard, ClosingTheOnlyCltOfTheOnlyBankClosesEverything) {
  Bank* b = addBank();
  Clt* c = addClt(b, "/x/only");
  ASSERT_NE(__ListDataStringAdd(&board_.openNames, "/x/only", 19, 0), nullptr);
  EXPECT_EQ(__clt_close(c, 0), 1);
  EXPECT_EQ(board_.bankCount, 0);
  EXPECT_EQ(board_.bankIndex, 0);
  EXPECT_EQ(board_.bank, nullptr);
  EXPECT_EQ(board_.banks, nullptr);
  EXPECT_EQ(board_.openNames.first, nullptr);
}

// Removing b3, the current bank at index 3, makes b2 current at index 2. Closing b1's only clt
// then removes b1, so b2 stays current but moves to index 1.
TEST_F(GraphBoard, RemovingBanks) {
  Bank* b1 = addBank();
  Bank* b2 = addBank();
  Bank* b3 = addBank();
  addClt(b3, "/x/1");
  __board_bankSelect(&board_, 3, 0);
  EXPECT_EQ(__board_bankRemove(b3, 0), 1);
  EXPECT_EQ(board_.bank, b2);
  EXPECT_EQ(board_.bankIndex, 2);
  EXPECT_EQ(board_.bankCount, 2);
  // A clt of a bank with one clt closes its bank.
  Clt* c = addClt(b1, "/x/2");
  EXPECT_EQ(__clt_close(c, 0), 1);
  EXPECT_EQ(board_.bankCount, 1);
  EXPECT_EQ(board_.bank, b2);
  EXPECT_EQ(board_.bankIndex, 1);
  // A bank without a board is just freed.
  Bank* loose = __bank_create();
  EXPECT_EQ(__board_bankRemove(loose, 0), 1);
}

// The service stubs are capture-less lambdas or plain functions, so what they record has to live
// in globals.
std::vector<int32_t> gPanelMessages;
void recordPanel(guiCtrl*, gwWindow*, int32_t message) { gPanelMessages.push_back(message); }
std::vector<int> gAreaCodes;
int gRedraws = 0;

// Closing everything while the windows run: every bound panel with a window looks its groups
// up first, and every draw area refreshes its data list after.
TEST_F(GraphBoard, ClearingTellsThePanelsAndTheDrawAreas) {
  zolktest::SlotEdit<GraphServices, __graphServices, __graphServicesSet> services;
  services([](GraphServices& s) {
    s.area.tabSelect = [](Cell*, int code) {
      gAreaCodes.push_back(code);
      return 1;
    };
    s.shell.redrawAll = [] { ++gRedraws; };
  });
  gPanelMessages.clear();
  gAreaCodes.clear();
  gRedraws = 0;
  Cell area;
  area.type = kCellDrawArea;
  ASSERT_NE(ListAppendData(&board_.cells, &area), nullptr);
  Cell cell;
  cell.panel = recordPanel;
  static int fakeWindow;
  // bound has a cell and a window, windowless has only a cell, and unbound has only a window. The
  // expected messages show that only bound is sent kPanelLookUp, once per clear.
  guiCtrl bound, windowless, unbound;
  bound.cell = windowless.cell = &cell;
  bound.head.window = unbound.head.window = reinterpret_cast<gwWindow*>(&fakeWindow);
  for (guiCtrl* g : {&bound, &windowless, &unbound}) ASSERT_NE(ListAppendData(&board_.guiCtrls, g), nullptr);
  // Two rounds, first with repaint 1 and then with repaint 0. In each round every draw area gets
  // code 3, but only repaint 1 leads to redrawAll, so gRedraws ends at 1.
  for (int repaint : {1, 0}) {
    addClt(addBank(), "/x/a");
    host_.guiRunning(true);
    __board_clear(&board_, repaint);
    host_.guiRunning(false);
    EXPECT_EQ(board_.bankCount, 0);
    EXPECT_EQ(board_.bank, nullptr);
  }
  EXPECT_EQ(gPanelMessages, (std::vector<int32_t>{kPanelLookUp, kPanelLookUp}));
  EXPECT_EQ(gAreaCodes, (std::vector<int>{3, 3}));
  EXPECT_EQ(gRedraws, 1);
  // Without the windows, nobody is told.
  addClt(addBank(), "/x/a");
  __board_clear(&board_, 1);
  EXPECT_EQ(gPanelMessages.size(), 2u);
  EXPECT_EQ(gAreaCodes.size(), 2u);
  // The ctrls and the area are stack objects, so they are taken out of the board's lists before
  // TearDown frees the board.
  ListFreeNodes(&board_.guiCtrls);
  ListRemoveData(&board_.cells, &area);
}

TEST_F(GraphBoard, FindsTheCltByFileIdentity) {
  const zolktest::TempDir dir;
  const std::string a = dir.file("a.fits");
  const std::string upper = dir.file("A.fits");
  const std::string link = dir.file("alias.fits");
  for (const std::string& p : {a, upper}) {
    FILE* f = std::fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // A hard link shares a.fits's file identity, so looking it up by the link path finds ca and
  // reports b2 through the out-parameter.
  ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
  Bank* b1 = addBank();
  Bank* b2 = addBank();
  addClt(b1, upper.c_str());
  Clt* ca = addClt(b2, a.c_str());
  // This path cannot be opened, so its clt is matched only by the exact string; the "Z" spelling
  // finds nothing.
  Clt* gone = addClt(b2, "/nonexistent/z.fits");
  Bank* found = nullptr;
  EXPECT_EQ(__board_cltFind(&board_, &found, link.c_str()), ca);
  EXPECT_EQ(found, b2);
  const std::string dotted = dir.file("./a.fits");
  EXPECT_EQ(__board_cltFind(&board_, nullptr, dotted.c_str()), ca);
  // Names that differ only in case are two files.
  EXPECT_NE(__board_cltFind(&board_, nullptr, upper.c_str()), ca);
  // A clt whose file could not be identified is found by its exact path.
  EXPECT_EQ(__board_cltFind(&board_, nullptr, "/nonexistent/z.fits"), gone);
  EXPECT_EQ(__board_cltFind(&board_, nullptr, "/nonexistent/Z.fits"), nullptr);
}

TEST_F(GraphBoard, ConnectionSerialsWrapToOne) {
  // The serial counter is set just below the top. The next serial is 0xFFFFFFFF, and the wrap then
  // skips 0 and continues with 1 and 2. A null name leaves the connection's name null.
  __connection_serialSet(0xFFFFFFFEu);
  Connection* c[3];
  for (auto& x : c) {
    x = static_cast<Connection*>(std::calloc(1, sizeof(Connection)));
    __connection_add(&board_.connections, x, nullptr);
  }
  EXPECT_EQ(c[0]->serial, 0xFFFFFFFFu);
  EXPECT_EQ(c[1]->serial, 1u);
  EXPECT_EQ(c[2]->serial, 2u);
  EXPECT_EQ(c[0]->name, nullptr);
  // Removing the current connection makes its next current, else its previous.
  board_.connections.current = c[1];
  // c[1] has a next, c[2], so c[2] becomes current. c[2] is last when it is removed, so its
  // previous, c[0], takes over.
  __connection_remove(&board_.connections, c[1]);
  EXPECT_EQ(board_.connections.current, c[2]);
  __connection_remove(&board_.connections, c[2]);
  EXPECT_EQ(board_.connections.current, c[0]);
}

// Four cells of types 5, 7, 5 and 5 share one owner. The cursor makes each call resume after the
// previous match, returning the type-5 cells in list order and then null.
TEST_F(GraphBoard, CellFindByTypeOwnerAndPanelFormat) {
  std::vector<Cell*> cells;
  int owner = 0;
  for (uint32_t type : {5u, 7u, 5u, 5u}) {
    auto* c = static_cast<Cell*>(__cell_alloc(sizeof(Cell)));
    c->type = type;
    c->owner = &owner;
    ASSERT_EQ(__cell_add(&board_, c), 1);
    EXPECT_EQ(c->board, &board_);
    cells.push_back(c);
  }
  ListNode* cursor = nullptr;
  EXPECT_EQ(__board_cellFind(&board_, &cursor, 5, 0), cells[0]);
  EXPECT_EQ(__board_cellFind(&board_, &cursor, 5, 0), cells[2]);
  EXPECT_EQ(__board_cellFind(&board_, &cursor, 5, 0), cells[3]);
  EXPECT_EQ(__board_cellFind(&board_, &cursor, 5, 0), nullptr);
  // Index 2 gives cells[2], the second type-5 cell, and 0 gives the first. An index past the end
  // gives null when the fourth argument is 0, and the first match when it is 1. With a null owner
  // no cell is found here.
  EXPECT_EQ(__board_cellFindNth(&board_, &owner, 2, 0, 5, 0), cells[2]);
  EXPECT_EQ(__board_cellFindNth(&board_, &owner, 0, 0, 5, 0), cells[0]);
  EXPECT_EQ(__board_cellFindNth(&board_, &owner, 9, 0, 5, 0), nullptr);
  EXPECT_EQ(__board_cellFindNth(&board_, &owner, 9, 1, 5, 0), cells[0]);
  EXPECT_EQ(__board_cellFindNth(&board_, nullptr, 1, 1, 5, 0), nullptr);
}

// Each result maps to a single log line that quotes the name, or to no line for 2 and 7. Results
// -3 and -100 share the processing-error text, and 1 and 4 share the data-empty text.
TEST_F(GraphBoard, ProcessResultMessages) {
  struct Case {
    int32_t result;
    const char* line;
  };
  const Case cases[] = {
      {-18, "\"d.fits\" - user cancelled..."},
      {-11, "\"d.fits\" - user abort..."},
      {-8, "d.fits: can't alloc memory"},
      {-7, "(d.fits) - unsupported format..."},
      {-4, "Error: \"d.fits\""},
      {-2, "\"d.fits\" - there is no data access"},
      {-1, "\"d.fits\" wrong [not valid]..."},
      {0, "\"d.fits\" - is empty [not processed]..."},
      {1, "\"d.fits\" - data is empty [not processed]..."},
      {4, "\"d.fits\" - data is empty [not processed]..."},
      {3, "Warning: \"d.fits\" data are not completely processed..."},
      {-3, "\"d.fits\" - processing error..."},
      {-100, "\"d.fits\" - processing error..."},
      {2, nullptr},
      {7, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case means lines() holds only that case's output.
    zolktest::LogCapture log;
    ProcessResultReport(c.result, "d.fits");
    const auto lines = log.lines();
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u) << c.result;
      EXPECT_EQ(lines[0], c.line);
    } else {
      EXPECT_TRUE(lines.empty()) << c.result;
    }
  }
  zolktest::LogCapture log;
  ProcessResultReport(0, nullptr);
  // StatusLogError writes its text as given, so "%s" stays literal, while StatusLogPrintf formats
  // its arguments. A null name is printed as "".
  StatusLogError("50% %s done");
  StatusLogPrintf("n=%d", 7);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "\"\" - is empty [not processed]...");
  EXPECT_EQ(lines[1], "50% %s done");
  EXPECT_EQ(lines[2], "n=7");
}

}  // namespace
