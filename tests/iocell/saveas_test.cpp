// "Save As" on the program's board with the scripted dialogs: which file type the dialog
// proposes, how a type picked in the dialog reaches the output format, and a save through it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "io/cell/cellio.h"
#include "io/cell/save.h"
#include "io/registry.h"
#include "support_iocell.h"
#include "support_log.h"

using namespace iocelltest;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// One allocation of a given size can be made to fail (the sanitizers keep their own allocator:
// there the test that uses it is skipped). The library's operator delete releases with free.
namespace {
std::atomic<size_t> gFailNewOf{0};
}  // namespace

void* operator new(std::size_t n) {
  size_t armed = n;
  if (n && gFailNewOf.compare_exchange_strong(armed, 0)) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
#endif

TEST_F(RoadTest, SaveAsProposesFitsOrVectorsThenTheTypeLastPicked) {
  const int fits = saveEntry("FITS"), text = saveEntry("Text"), vectors = saveEntry("Vectors [Binary]");
  ASSERT_GT(fits, 0);
  ASSERT_GT(text, 0);
  ASSERT_GT(vectors, 0);
  file("a.%dat", "  4  2\n  0  0\n  BITPIX=16\n");
  Stream* s = openOne(file("a.dat", std::string(16, '\x01')));
  ASSERT_NE(s, nullptr);
  CellIO* in = __cell_io(s->input);
  ASSERT_NE(in, nullptr);
  __output_SetLastFilter(-1);
  // The input itself is the source here: the board of these tests builds no chain behind it.
  __output_Param(in)->sourceKind = kSourceInput;

  // The first save of the run proposes FITS; picking Text in the dialog makes Text the output
  // format at once, and a cancel keeps that pick for the next save.
  plat::ScriptAnswer pick;
  pick.kind = plat::ScriptAnswer::kCancel;
  pick.filterChanges = {text};
  dialogs().answer(pick);
  __cmd_SaveAs(0);
  ASSERT_EQ(dialogs().calls().size(), 1u);
  EXPECT_EQ(dialogs().calls()[0].request.title, "Save As");
  EXPECT_EQ(dialogs().calls()[0].request.filterIndex, fits);
  ASSERT_NE(in->rec.outFormat, nullptr);
  EXPECT_STREQ(in->rec.outFormat->name, "Text");
  EXPECT_EQ(in->saveInProgress, 0);
  EXPECT_EQ(s->lock, 0);

  const std::string target = tempDir() + "/out.txt";
  dialogs().answerFiles({target});
  __cmd_SaveAs(0);
  ASSERT_EQ(dialogs().calls().size(), 2u);
  EXPECT_EQ(dialogs().calls()[1].request.filterIndex, text);
  EXPECT_EQ(readBytes(target), "257\n257\n257\n257\n257\n257\n257\n257\n");

  // A save that names its source proposes again: binary vectors for the slice cell's output.
  s->slice = s->input;
  dialogs().answerCancel();
  __cmd_SaveAs(8);
  s->slice = nullptr;
  ASSERT_EQ(dialogs().calls().size(), 3u);
  EXPECT_EQ(dialogs().calls()[2].request.filterIndex, vectors);
  EXPECT_EQ(__output_LastFilter(), vectors);
}

// Without memory for the dialog's name buffer "Save As" says so and lets the stream go: the
// next "Save As" asks again.
TEST_F(RoadTest, SaveAsWithoutMemoryForTheNameLetsTheStreamGo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
  file("c.%dat", "  2  1\n  0  0\n  BITPIX=16\n");
  Stream* s = openOne(file("c.dat", std::string("\x02\0\x03\0", 4)));
  ASSERT_NE(s, nullptr);
  CellIO* in = __cell_io(s->input);
  __output_Param(in)->sourceKind = kSourceInput;
  zolktest::LogCapture log;
  gFailNewOf = kSaveNameBytes;
  __cmd_SaveAs(0);
  const bool failed = gFailNewOf == 0;
  gFailNewOf = 0;
  EXPECT_TRUE(failed);
  EXPECT_TRUE(hasLine(log.lines(), "@ output(): can`t alloc memory")) << log.text();
  EXPECT_EQ(dialogs().calls().size(), 0u);
  EXPECT_EQ(s->lock, 0);
  EXPECT_EQ(in->saveInProgress, 0);
  EXPECT_EQ(AppState.modalDepth, 0);
  dialogs().answerCancel();
  __cmd_SaveAs(0);
  EXPECT_EQ(dialogs().calls().size(), 1u);
  EXPECT_EQ(dialogs().calls()[0].request.initialName, "c");
#endif
}

// A name given without its extension is completed after the dialog: a file of the completed
// name is replaced only when the user says so.
TEST_F(RoadTest, SaveAsAsksBeforeReplacingTheFileOfTheCompletedName) {
  // The dialog makes the chosen folder current: the next test's folder is another.
  const std::filesystem::path cwd = std::filesystem::current_path();
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{cwd};
  const int text = saveEntry("Text");
  ASSERT_GT(text, 0);
  file("b.%dat", "  2  1\n  0  0\n  BITPIX=16\n");
  Stream* s = openOne(file("b.dat", std::string("\x02\0\x03\0", 4)));
  ASSERT_NE(s, nullptr);
  __output_Param(__cell_io(s->input))->sourceKind = kSourceInput;
  __output_SetLastFilter(text);
  const std::string target = file("out.txt", "the old file\n");
  struct Case {
    int answer;
    const char* left;
  };
  const Case cases[] = {{plat::kIdNo, "the old file\n"}, {plat::kIdYes, "2\n3\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs().answerFiles({tempDir() + "/out"}, text);
    dialogs().answerBox(c.answer);
    // After a No the dialog comes again: cancelled.
    __cmd_SaveAs(0);
    EXPECT_EQ(readBytes(target), c.left);
    EXPECT_EQ(dialogs().pending(), 0u);
    EXPECT_EQ(s->lock, 0);
  }
}

namespace {

// A FITS file of 16-bit values with the cards given after NAXIS2; its bytes.
std::string fits16(const std::vector<std::string>& cards, const std::vector<int16_t>& values, int w, int h) {
  std::string head;
  auto card = [&head](const std::string& text) { head += text + std::string(80 - text.size(), ' '); };
  card("SIMPLE  =                    T");
  card("BITPIX  =                   16");
  card("NAXIS   =                    2");
  card("NAXIS1  = " + std::string(20 - std::to_string(w).size(), ' ') + std::to_string(w));
  card("NAXIS2  = " + std::string(20 - std::to_string(h).size(), ' ') + std::to_string(h));
  for (const std::string& c : cards) card(c);
  card("END");
  head.resize(2880, ' ');
  std::string data(2880, '\0');
  for (size_t i = 0; i < values.size(); ++i) {
    data[2 * i] = static_cast<char>((values[i] >> 8) & 0xff);
    data[2 * i + 1] = static_cast<char>(values[i] & 0xff);
  }
  return head + data;
}

}  // namespace

// The coloured picture's levels are no values of the source: its BLANK, which marks the data's
// undefined pixels, does not go with them, while a save of the data keeps it.
TEST_F(RoadTest, TheSourcesBlankGoesWithItsDataNotWithTheLevelsShown) {
  const int fits = saveEntry("FITS");
  ASSERT_GT(fits, 0);
  Stream* s = openOne(file("b.fits", fits16({"BLANK   =                    0"}, {0, 5, 7, 9}, 2, 2)));
  ASSERT_NE(s, nullptr);
  // The input stands in for the coloured picture: the board of these tests builds no chain.
  s->bitmap = s->input;
  struct Case {
    int32_t kind;
    const char* name;
    bool blank;
  };
  const Case cases[] = {{kSourceInput, "data.fits", true}, {kSourceBitmap, "levels.fits", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(__output_SetSource(s, c.kind, 0), c.kind);
    ASSERT_NE(__output_Prepare(s), 0);
    const std::string target = tempDir() + "/" + c.name;
    ASSERT_EQ(__output_SetTarget(s, target.c_str(), static_cast<uint32_t>(fits)), 1);
    const std::string header = readBytes(target).substr(0, 2880);
    EXPECT_EQ(header.find("BLANK   =                    0") != std::string::npos, c.blank) << header;
  }
  s->bitmap = nullptr;
}

// What the writing cell takes from its source, and the size of the elements it then reads: a
// complex element is its two doubles.
TEST(OutputAcceptTypes, TakenTypesAndTheirElementSizes) {
  struct Case {
    uint32_t offered, taken, elemSize;
  };
  const Case cases[] = {
      {kDtInt8 | kDtUnsigned, kDtInt8 | kDtUnsigned, 1},
      {kDtInt8 | kDtSwapped, kDtInt8, 1},  // a byte has no order to swap
      {kDtInt16, kDtInt16, 2},
      {kDtFloat32 | kDtUnsigned, kDtFloat32, 4},
      {kDtInt64, kDtInt64, 8},
      {kDtFloat64, kDtFloat64, 8},
      {kDtFloat64 | kDtComplex, kDtFloat64 | kDtComplex, 16},
      {kDtFloat32 | kDtComplex, kDtFloat32, 4},  // complex only with 64-bit floats
      {kDtInt16 | kDtSwapped, 0, 0},
      {kDtInt24, 0, 0},
      {kDtComplex, 0, 0},
  };
  for (const Case& c : cases) {
    Cell cell;
    EXPECT_EQ(__cell_output_AcceptTypes(&cell, c.offered), c.taken) << std::hex << c.offered;
    EXPECT_EQ(cell.elemSize, c.elemSize) << std::hex << c.offered;
  }
}
