// What the Input, Output and Global pages do to an opened data set, without their widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/cmd.h"
#include "app/tick.h"
#include "graph/graph_env.h"
#include "io/cell/cellio.h"
#include "io/cell/panel_ops.h"
#include "io/cell/save.h"
#include "io/settings.h"
#include "support_iocell.h"

using namespace iocelltest;

// Raw files described by their service files: 64 x 32 16-bit values, 16 x 16 bytes.
class PanelTest : public RoadTest {
 protected:
  CellIO* open16() {
    file("p.%dat", "  64  32\n  0  0\n  BITPIX=16\n");
    Stream* s = openOne(file("p.dat", std::string(64 * 32 * 2, '\x02')));
    return s ? __cell_io(s->input) : nullptr;
  }
  CellIO* open8() {
    file("b.%dat", "  16  16\n  0  0\n  BITPIX=8\n");
    Stream* s = openOne(file("b.dat", std::string(16 * 16, '\x02')));
    return s ? __cell_io(s->input) : nullptr;
  }
};

namespace {

// The shell's own host, noting what the watched cell held whenever the global lock was given back;
// it may stay installed, since it serves as the shell's does.
struct LockSeen {
  DataTypeCode type;
  double max;
};
const CellIO* gWatched = nullptr;
std::vector<LockSeen> gSeen;

constexpr GraphHost kWatchingHost = {
    .changeNotice = [] { AppNotify(0, &AppState.tick, 0); },
    .guiRunning = [] { return static_cast<int>(AppGuiRunning.load()); },
    .lock = [] { AppLock.lock(); },
    .unlock =
        [] {
          if (gWatched) gSeen.push_back({gWatched->in.desc.core.type, gWatched->in.desc.stat.max});
          AppLock.unlock();
        },
    .board = [] { return &AppState.board; },
    .commandsFree = __CmdListFree,
};

}  // namespace

// A re-read stores the new description under the global lock (the player's thread reads the
// frame marks), and scans the file's statistics after it has given the lock back.
TEST_F(PanelTest, RereadHoldsTheLockOnlyToStoreTheDescription) {
  CellIO* in = open16();
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->in.desc.stat.max, 514.0);
  ASSERT_EQ(__graphHostSet(kWatchingHost), 1);
  gSeen.clear();
  gWatched = in;
  const int code = __io_panel_InputSize(in, kDtInt8);
  gWatched = nullptr;
  EXPECT_EQ(code, kIoStatusReady);
  EXPECT_EQ(in->in.desc.core.type & kDtElemMask, kDtInt8);
  EXPECT_EQ(in->in.desc.stat.max, 2.0);
  const LockSeen* stored = nullptr;
  for (const LockSeen& s : gSeen)
    if (!stored && (s.type & kDtElemMask) == kDtInt8) stored = &s;
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->max, 514.0) << "the statistics were scanned while the lock was held";
}

TEST_F(PanelTest, InputPageButtonsAndFields) {
  CellIO* in = open16();
  ASSERT_NE(in, nullptr);
  const FrmDescCore before = in->in.desc.core;
  // "16 Bit" on 16-bit data: nothing is read again.
  EXPECT_EQ(__io_panel_InputSize(in, kDtInt16), kIoStatusReady);
  EXPECT_EQ(in->in.desc.edited, 0);
  // "32 Bit": half as many elements; the keyed sizes shrink by the square root of a half.
  EXPECT_EQ(__io_panel_InputSize(in, kDtInt32), kIoStatusReady);
  EXPECT_EQ(in->in.desc.core.type & kDtElemMask, kDtInt32);
  EXPECT_EQ(in->in.desc.core.sizeX, 45);
  EXPECT_EQ(in->in.desc.core.sizeY, 22);
  EXPECT_EQ(__io_panel_SizeIndex(in->in.desc.core.type), 2);
  // "Axis X:": 0 and a text that is no number are bad values; the size stays.
  const int32_t x = in->in.desc.core.sizeX;
  EXPECT_EQ(__io_panel_InputAxis(in, 0, 1, 0.0), kIoStatusBadValue);
  EXPECT_EQ(__io_panel_InputAxis(in, 0, 0, 0.0), kIoStatusBadValue);
  EXPECT_EQ(in->in.desc.core.sizeX, x);
  // A new width keeps X and fits Y to the data.
  EXPECT_EQ(__io_panel_InputAxis(in, 0, 1, 16.0), kIoStatusReady);
  EXPECT_EQ(in->in.desc.core.sizeX, 16);
  EXPECT_EQ(in->in.desc.core.sizeY, 64);
  EXPECT_EQ(in->in.desc.edited, 1);
  // "Default" reads the description as it was validated.
  EXPECT_EQ(__io_panel_InputReread(in, 7), kIoStatusReady);
  EXPECT_EQ(in->in.desc.core.sizeX, before.sizeX);
  EXPECT_EQ(in->in.desc.core.type & kDtElemMask, kDtInt16);
  // Scaling factor: 0 is a bad value and keeps the factor; a new one is taken.
  EXPECT_EQ(__io_panel_InputScale(in, 1, 0.0), kIoStatusBadValue);
  EXPECT_EQ(in->in.desc.core.scale, 1.0);
  EXPECT_EQ(__io_panel_InputScale(in, 1, 2.0), kIoStatusReady);
  EXPECT_EQ(in->in.desc.stat.max, 2.0 * 514);  // bytes 02 02, little-endian, read as 2 x 514
  EXPECT_EQ(__io_panel_InputZero(in, 0, 0.0), kIoStatusBadValue);
  char text[32];
  __io_panel_Number(2.0, text, sizeof text);
  EXPECT_STREQ(text, "2");
  __io_panel_Number(-1.7976931348623157e308, text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(PanelTest, InputSwitchesAndLock) {
  CellIO* b = open8();
  ASSERT_NE(b, nullptr);
  // "Byteswap" on 8-bit data does nothing and stays released.
  EXPECT_EQ(__io_panel_InputByteswap(b, 1), 0);
  EXPECT_EQ(b->in.desc.core.type & kDtSwapped, 0u);
  int status = -1;
  EXPECT_EQ(__io_panel_InputUnsigned(b, 0, &status), 0);
  EXPECT_EQ(status, kIoStatusReady);
  EXPECT_EQ(b->in.desc.core.type & kDtUnsigned, 0u);
  // With "Lock known" pressed exactly the widgets of the flags the description has go off.
  __io_panel_InputLock(b, 1);
  const uint32_t flags = b->in.desc.setFlags;
  for (uint32_t bit : {kSetType, kSetByteOrder, kSetChannels, kSetSizeX, kSetSizeY, kSetBscale}) {
    const bool off = (flags & bit) || (bit == kSetByteOrder);
    EXPECT_EQ(__io_panel_InputWidgetOn(b, bit), off ? 0 : 1) << bit;
  }
  __io_panel_InputLock(b, 0);
  EXPECT_EQ(__io_panel_InputWidgetOn(b, kSetSizeX), 1);
  EXPECT_EQ(__io_panel_InputWidgetOn(b, kSetByteOrder), 0);  // 8-bit: never
}

// Under "Lock known", as a source opens, Axis Z is locked only where a key gave the depth: a
// raw file's or a text table's depth of 1 is otherwise the reader's default, and the field
// takes a new one.
TEST_F(PanelTest, AxisZIsLockedOnlyWhereAKeyGaveIt) {
  struct Case {
    const char* name;
    const char* service;  // the service file's text, or none
    int zOn;
  };
  const Case cases[] = {
      {"bare.dat", nullptr, 1},
      {"keyed.dat", "  64  16\n  0  0\n  BITPIX=16\n", 1},
      {"deep.dat", "  64  16\n  0  0\n  BITPIX=16\n  SIZEZ=2\n", 0},
      {"table.txt", nullptr, 1},
  };
  std::string table;
  for (int row = 0; row < 32; ++row) table += "1 2 3 4 5 6 7 8\n";
  for (const Case& c : cases) {
    const std::string name = c.name;
    const bool text = name.ends_with(".txt");
    if (c.service) file(name.substr(0, name.size() - 4) + ".%dat", c.service);
    Stream* s = openOne(file(name, text ? table : std::string(64 * 32 * 2, '\x02')));
    CellIO* in = s ? __cell_io(s->input) : nullptr;
    ASSERT_NE(in, nullptr) << c.name;
    ASSERT_EQ(in->in.desc.validated, 1) << c.name;
    EXPECT_EQ(__io_panel_InputWidgetOn(in, kSetSizeZ), c.zOn) << c.name;
    if (!c.zOn) continue;
    // The depth typed in stays; the other axes are fitted to the data around it.
    const int64_t elements = text ? 8 * 32 : 64 * 32;
    EXPECT_EQ(__io_panel_InputAxis(in, 2, 1, 2.0), kIoStatusReady) << c.name;
    EXPECT_EQ(in->in.desc.core.sizeZ, 2) << c.name;
    EXPECT_LE(int64_t{in->in.desc.core.sizeX} * in->in.desc.core.sizeY * 2, elements) << c.name;
  }
}

TEST_F(PanelTest, OutputPageTypesScalingAndFormats) {
  CellIO* in = open16();
  ASSERT_NE(in, nullptr);
  // "64-IEEE" releases "Unsigned" and switches it off; "8 Bit" then switches "Byteswap" off.
  IOOutputTypeView v = __io_panel_OutputUnsigned(in, 1);
  EXPECT_TRUE(v.unsignedShown);
  v = __io_panel_OutputSize(in, kDtFloat64);
  EXPECT_EQ(v.sizeIndex, 5);
  EXPECT_FALSE(v.unsignedOn);
  EXPECT_FALSE(v.unsignedShown);
  v = __io_panel_OutputSize(in, kDtInt8);
  EXPECT_FALSE(v.swapOn);
  EXPECT_TRUE(v.unsignedOn);
  // Scaling factor 0 is a bad value and keeps the old factor.
  const double scale = in->rec.scale;
  EXPECT_EQ(__io_panel_OutputScale(in, 1, 0.0), kIoStatusBadValue);
  EXPECT_EQ(in->rec.scale, scale);
  EXPECT_EQ(__io_panel_OutputScale(in, 1, 4.0), kIoStatusReady);
  EXPECT_EQ(__output_Param(in)->autoRecomputed, 0);
  // "User" pressed: "Auto", the scaling from the input's BSCALE (1 here).
  EXPECT_STREQ(__io_panel_OutputAuto(in, 1, 1), "Auto");
  EXPECT_EQ(in->rec.scale, 1.0);
  EXPECT_STREQ(__io_panel_OutputAuto(in, 1, 0), "User");
  // The format buttons step through the formats that write, and stop at the ends.
  in->rec.outFormat = IOFormatAt(0);
  EXPECT_EQ(__io_panel_OutputFormatStep(in, 0), IOFormatAt(0));
  EXPECT_STREQ(__io_panel_OutputFormatStep(in, 1)->name, "200 [FITS]");
  EXPECT_STREQ(__io_panel_OutputFormatStep(in, 1)->name, "Vectors [Binary]");
  char text[128];
  __io_panel_OutputSourceText(in, text, sizeof text);
  EXPECT_STREQ(text, "[--inf--]");
  EXPECT_EQ(__output_SetSource(in->stream, kSourceInput, 0), kSourceInput);
  __io_panel_OutputSourceText(in, text, sizeof text);
  EXPECT_STREQ(text, "64Bits IEEE-754, Channels 1, Layers 1");
}

TEST_F(PanelTest, GlobalPageDosUnixCycles) {
  int count = 0;
  const IOSettingRow* rows = __io_SettingsRows(&count);
  const IOSettingRow* dos = nullptr;
  for (int i = 0; i < count; ++i)
    if (rows[i].values == 3) dos = &rows[i];
  ASSERT_NE(dos, nullptr);
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    __io_SettingClick(dos, 0);
    seen += std::string(__io_SettingLabel(dos)) + ";";
  }
  EXPECT_EQ(seen, "DOS;UNIX;As input;");
}
