// The format registry, dialog entries, kind names, information texts and the settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/kinds.h"
#include "io/registry.h"
#include "io/settings.h"
#include "support_io.h"
#include "support_log.h"

// Filter indices count from 1, so index 0 finds nothing, and any index past the dialog's entries
// (11, 12, 99) falls back to Binary, as output index 0 does; Binary sits at list position 7 while
// IOFormatIndexOf reports it as 8.
TEST(Registry, EntriesAndSteps) {
  iotest::formatsReady();
  EXPECT_EQ(IOFormatCount(), 8);
  EXPECT_EQ(IOFormatByFilterIndex(0), nullptr);
  EXPECT_STREQ(IOFormatByFilterIndex(1)->name, "FITS");
  EXPECT_STREQ(IOFormatByFilterIndex(7)->name, "Vectors [Binary]");
  for (uint32_t i : {11u, 12u, 99u}) EXPECT_EQ(IOFormatByFilterIndex(i), IOFormatBinary()) << i;
  EXPECT_EQ(IOFormatOutputByIndex(0), IOFormatBinary());
  EXPECT_STREQ(IOFormatOutputByIndex(3)->name, "Vectors [Binary]");
  const IOFormatIface* fits = IOFormatAt(0);
  EXPECT_STREQ(IOFormatWritableStep(fits, 1)->name, "200 [FITS]");
  EXPECT_EQ(IOFormatWritableStep(fits, 0), nullptr);
  EXPECT_EQ(IOFormatWritableStep(IOFormatBinary(), 1), nullptr);
  // The step after FITS is "200 [FITS]"; step 0 and Binary's step give nothing, and a null format
  // gives Binary.
  EXPECT_EQ(IOFormatWritableStep(nullptr, 1), IOFormatBinary());
  EXPECT_EQ(IOFormatIndexOf(IOFormatBinary()), 8);
  IOFormatIface* const* list = IOFormatList();
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < IOFormatCount(); ++i) EXPECT_EQ(list[i], IOFormatAt(i)) << i;
  EXPECT_STREQ(list[7]->name, "Binary");
  // "FITS" counts as one of the FITS format's extensions while the near miss "fitz" does not.
  EXPECT_EQ(__frm_ExtListHas(fits->extensions, "FITS"), 1);
  EXPECT_EQ(__frm_ExtListHas(fits->extensions, "fitz"), 0);
}

namespace {
// Stub callbacks: a reader that reads nothing, and an info callback that writes "abc" for item 1
// only and leaves the buffer untouched for every other item.
int readNothing(IORequest*) { return 0; }
void infoOfFirst(FrmHeader*, int item, char* buffer, size_t size) {
  if (item == 1) std::snprintf(buffer, size, "abc");
}
}  // namespace

TEST(Registry, RefusalsAndStarEntries) {
  zolktest::LogCapture log;
  // An empty extension string makes registration return 0 and write the logged reason.
  IOFormatIface none{1, 0, "Empty", "\0", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  EXPECT_EQ(IOFormatRegister(&none), 0);
  EXPECT_NE(log.text().find("plug Empty: extension string not defined"), std::string::npos);

  // A format of "*"-entries only gets just its "[*.*]  " entry.
  IOFormatIface star{1, kFmtAnyFile, "Star", "*x\0*y\0", readNothing, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  IOFilterRecord rec{};
  // Exit empties the registry, so the star format is the only entry the filter record is built
  // from.
  IOFormatExit();
  ASSERT_EQ(IOFormatRegister(&star), 1);
  __InputFilterCreate(&rec);
  ASSERT_NE(rec.text, nullptr);
  EXPECT_STREQ(rec.text, "[*.*]  Star");
  EXPECT_EQ(rec.entries, 1u);
  __FilterFree(&rec);
  // Exit, then Init, puts the built-in formats back for the tests that follow.
  IOFormatExit();
  IOFormatInit();
}

TEST(Registry, KindNamesAndInfo) {
  iotest::formatsReady();
  EXPECT_STREQ(__frm_KindName(7), "BMP");
  EXPECT_STREQ(__frm_KindName(18), "Poligon");
  EXPECT_EQ(__frm_KindName(12), nullptr);
  FrmDataDesc d{};
  d.kind = 12;
  EXPECT_STREQ(__frm_KindNameFor(nullptr, &d, IOFormatAt(6)), "Text");
  FrmHeader h{};
  h.kind = 0;
  d.kind = 2;
  EXPECT_STREQ(__frm_KindNameFor(&h, &d, nullptr), "Fits");
  // Format 4's item 1 does not fit a two-byte buffer, so the call reports 0.
  char small[2] = {};
  EXPECT_EQ(__frm_InfoTextGet(IOFormatAt(4), &h, 1, small, sizeof small), 0);
  // Text already there gets a blank before what the format appends; nothing appended, no blank.
  IOFormatIface info{1, 0, "Info", "inf\0", readNothing, infoOfFirst, nullptr, nullptr, nullptr, nullptr, 0};
  // "x", a blank and "abc" take 6 bytes of 16, so the text is appended and 1 comes back.
  char text[16] = "x";
  EXPECT_EQ(__frm_InfoTextGet(&info, &h, 1, text, sizeof text), 1);
  EXPECT_STREQ(text, "x abc");
  char none[16] = "x";
  EXPECT_EQ(__frm_InfoTextGet(&info, &h, 2, none, sizeof none), 0);
  EXPECT_STREQ(none, "x");
  // "xyz" already fills all four bytes, so nothing is appended and 0 comes back.
  char full[4] = "xyz";
  EXPECT_EQ(__frm_InfoTextGet(&info, &h, 1, full, sizeof full), 0);
  EXPECT_STREQ(full, "xyz");
}

// The formats' output parameter blocks: the default type by the DOS/UNIX setting, a block of an
// unknown source kind at registration, and a plug-in state that no exit clears.
TEST(Registry, OutputParameterBlocksAndPluginExit) {
  // A dosUnix of 0 gives plain float64, while 1 and 2 give swapped float64.
  const DataTypeCode want[] = {kDtFloat64, kDtFloat64 | kDtSwapped, kDtFloat64 | kDtSwapped};
  for (int dosUnix = 0; dosUnix < 3; ++dosUnix) {
    g_ioSettings.dosUnix = dosUnix;
    IOOutParamBlock* b = __output_ParamGlobalCreate();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->params.sourceKind, 5);
    EXPECT_EQ(b->params.outType, want[dosUnix]) << dosUnix;
    EXPECT_EQ(b->owned, 1);
    // The block comes from ParamGlobalCreate and is released with std::free here.
    std::free(b);
  }
  __io_SettingsDefaults();

  zolktest::LogCapture log;
  // A calloc'd block that the format owns; registering a format whose class is 0 sets sourceKind
  // to 2 and logs "unkn. class".
  auto* block = static_cast<IOOutParamBlock*>(std::calloc(1, sizeof(IOOutParamBlock)));
  ASSERT_NE(block, nullptr);
  block->params.outType = kDtInt16;
  block->owned = 1;
  IOFormatIface plug{1, 0, "Plug", "plg\0", readNothing, nullptr, nullptr, nullptr, nullptr, block, 1};
  IOFormatExit();
  ASSERT_EQ(IOFormatRegister(&plug), 1);
  EXPECT_EQ(block->params.sourceKind, 2);
  EXPECT_NE(log.text().find("plug Plug: unkn. class"), std::string::npos);
  // Exit clears the plug-in's params pointer and logs the leak lines for both the format and the
  // plug-in exit.
  IOFormatExit();
  EXPECT_EQ(plug.params, nullptr);
  EXPECT_NE(log.text().find("@ Plug(): memory leak"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("@ IOFormatIface::plugin::exit()(): memory leak"), std::string::npos) << log.text();
  IOFormatInit();
}

TEST(IoSettings, DefaultsAndDosUnixCycle) {
  __io_SettingsDefaults();
  EXPECT_EQ(g_ioSettings.ieeeExclude, 1);
  EXPECT_EQ(g_ioSettings.dosUnix, 2);
  EXPECT_EQ(g_ioSettings.serviceDosExt, 1);
  int n = 0;
  const IOSettingRow* rows = __io_SettingsRows(&n);
  ASSERT_EQ(n, 9);
  EXPECT_STREQ(rows[3].caption, "[If saving]: [Default] DOS/UNIX format:");
  const char* want[] = {"DOS", "UNIX", "As input"};
  for (const char* w : want) {
    // From the default of 2 each click moves on and wraps: 2 to 0 (DOS), 0 to 1 (UNIX), 1 to 2 (As
    // input).
    __io_SettingClick(&rows[3], 0);
    EXPECT_STREQ(__io_SettingLabel(&rows[3]), w);
  }
  __io_SettingClick(&rows[2], 0);
  EXPECT_STREQ(__io_SettingLabel(&rows[2]), "Include");
  // g_ioSettings is global, so the defaults are restored for the other tests.
  __io_SettingsDefaults();
}
