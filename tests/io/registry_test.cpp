// The format registry, dialog entries, kind names, information texts and the settings.
#include <gtest/gtest.h>

#include <cstring>

#include "io/kinds.h"
#include "io/registry.h"
#include "io/settings.h"
#include "support_io.h"
#include "support_log.h"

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
  EXPECT_EQ(IOFormatWritableStep(nullptr, 1), IOFormatBinary());
  EXPECT_EQ(IOFormatIndexOf(IOFormatBinary()), 8);
  EXPECT_EQ(__frm_ExtListHas(fits->extensions, "FITS"), 1);
  EXPECT_EQ(__frm_ExtListHas(fits->extensions, "fitz"), 0);
}

namespace {
int readNothing(IORequest*) { return 0; }
}  // namespace

TEST(Registry, RefusalsAndStarEntries) {
  zolktest::LogCapture log;
  IOFormatIface none{1, 0, "Empty", "\0", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  EXPECT_EQ(IOFormatRegister(&none), 0);
  EXPECT_NE(log.text().find("plug Empty: extension string not defined"), std::string::npos);

  // A format of "*"-entries only gets just its "[*.*]  " entry.
  IOFormatIface star{1, kFmtAnyFile, "Star", "*x\0*y\0", readNothing, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  IOFilterRecord rec{};
  IOFormatExit();
  ASSERT_EQ(IOFormatRegister(&star), 1);
  __InputFilterCreate(&rec);
  ASSERT_NE(rec.text, nullptr);
  EXPECT_STREQ(rec.text, "[*.*]  Star");
  EXPECT_EQ(rec.entries, 1u);
  __FilterFree(&rec);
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
  char small[2] = {};
  EXPECT_EQ(__frm_InfoTextGet(IOFormatAt(4), &h, 1, small, sizeof small), 0);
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
    __io_SettingClick(&rows[3], 0);
    EXPECT_STREQ(__io_SettingLabel(&rows[3]), w);
  }
  __io_SettingClick(&rows[2], 0);
  EXPECT_STREQ(__io_SettingLabel(&rows[2]), "Include");
  __io_SettingsDefaults();
}
