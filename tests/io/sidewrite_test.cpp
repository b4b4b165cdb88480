// Writing the side files and putting a saved file in place: the texts, the script rewrite
// that keeps every other block, the backup, the failures that leave the old file alone. Also
// the FITS cards as the reader keeps them for the writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "io/formats/fits.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/settings.h"
#include "io/sidefiles.h"
#include "io/writefile.h"
#include "support_io.h"
#include "support_log.h"

using namespace iotest;

namespace {

FrmServisRec record() {
  FrmServisRec r;
  r.width = 256, r.height = 128;
  r.type = kDtInt16 | kDtUnsigned | kDtSwapped;
  r.mean = 100, r.dev = 10, r.min = 80, r.max = 140;
  r.bscale = 0.5, r.bzero = -3;
  return r;
}

struct Settings {
  IOGlobalSettings saved = g_ioSettings;
  ~Settings() { g_ioSettings = saved; }
};

ino_t inode(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(SideFiles, ServiceFileTextAndItsReading) {
  const FrmServisRec r = record();
  EXPECT_EQ(__frm_ServisText(&r),
            "  256  128  \n  100.000000000000000  10.000000000000000 \n  BSCALE=5.000000000000000E-01 \n"
            "  BZERO=-3.000000000000000E+00 \n  CHANNELS=1 \n  LAYERS=1 \n  FRAMES=1 \n  FRAMECUR=0 \n"
            "  BYTESWAP=1 \n  BITPIX=16 \n  UNSIGNED=1 \n");
  // Mean 100 and deviation 10 read back as MIN 80 and MAX 140; the DOS name by default.
  const std::string data = writeFile("svc.raw", std::string(256 * 128 * 2, '\0'));
  ASSERT_EQ(__frm_WriteServisFile(data.c_str(), &r, 1), kSideWritten);
  EXPECT_FALSE(readFile(tempDir() + "/svc.%ra").empty());
  RawKeys* k = nullptr;
  ASSERT_EQ(__frm_ReadServisFile(data.c_str(), &k), kSideRead);
  EXPECT_EQ(k->min, 80.0);
  EXPECT_EQ(k->max, 140.0);
  EXPECT_EQ(k->bscale, 0.5);
  EXPECT_EQ(k->type & (kDtInt16 | kDtUnsigned | kDtSwapped), kDtInt16 | kDtUnsigned | kDtSwapped);
  __rawkeys_Free(k);
}

TEST(SideFiles, ScriptRewriteKeepsOtherBlocksAndComments) {
  // a.dat and a.bin share the script a.fs.
  const std::string a = writeFile("a.dat", "x"), b = writeFile("a.bin", "y");
  const std::string other =
      "// made by hand\nSELECT ( URL = \"a.bin\" ) // its own\n{\n  BITPIX=8; SIZEX=3\n}\n";
  writeFile("a.fs", "\nSELECT ( URL = \"A.DAT\" )\n{\n  BITPIX=32\n}\n\n" + other);
  const FrmServisRec r = record();
  ASSERT_EQ(__frm_WriteScriptFile(a.c_str(), &r), kSideWritten);
  const std::string once = readFile(tempDir() + "/a.fs");
  EXPECT_EQ(once, other + __frm_ScriptBlockText("a.dat", &r));
  // Written again: a.bin's block stays byte for byte, a.dat's is written anew at the end.
  ASSERT_EQ(__frm_WriteScriptFile(a.c_str(), &r), kSideWritten);
  EXPECT_EQ(readFile(tempDir() + "/a.fs"), once);
  RawKeys* k = nullptr;
  ASSERT_EQ(__frm_ReadScriptFile(b.c_str(), &k), kSideRead);
  EXPECT_EQ(k->sizeX, 3);
  __rawkeys_Free(k);
  k = nullptr;
  ASSERT_EQ(__frm_ReadScriptFile(a.c_str(), &k), kSideRead);
  EXPECT_EQ(k->sizeX, 256);
  EXPECT_EQ(k->min, 80.0);
  __rawkeys_Free(k);

  // A script that does not parse is left as it stands and the failure is reported.
  zolktest::LogCapture log;
  const std::string broken = "SELECT ( URL = \"c.dat\" )\n{\n  BITPIX=8\n";
  writeFile("c.fs", broken);
  const std::string c = writeFile("c.dat", "z");
  EXPECT_EQ(__frm_WriteScriptFile(c.c_str(), &r), kSideScriptUnreadable);
  EXPECT_EQ(readFile(tempDir() + "/c.fs"), broken);
  EXPECT_NE(log.text().find("$bad script file"), std::string::npos);
}

TEST(SaveInPlace, BackupAndFailuresKeepTheOldFile) {
  Settings keep;
  const std::string target = writeFile("keep.fits", "first");
  const std::string bak = target + ".bak";
  // With a backup: the old file becomes the backup (the same file), an old backup replaced.
  writeFile("keep.fits.bak", "ancient");
  const ino_t old = inode(target);
  ASSERT_EQ(__io_ReplaceTarget(writeFile("t1.tmp", "second").c_str(), target.c_str(), 1), kReplaceDone);
  EXPECT_EQ(readFile(target), "second");
  EXPECT_EQ(readFile(bak), "first");
  EXPECT_EQ(inode(bak), old);
  // Without one the backup stays as it was.
  ASSERT_EQ(__io_ReplaceTarget(writeFile("t2.tmp", "third").c_str(), target.c_str(), 0), kReplaceDone);
  EXPECT_EQ(readFile(target), "third");
  EXPECT_EQ(readFile(bak), "first");
  // A folder in the target's place is never replaced; the temporary goes.
  const std::string folder = tempDir() + "/afolder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string t3 = writeFile("t3.tmp", "x");
  EXPECT_EQ(__io_ReplaceTarget(t3.c_str(), folder.c_str(), 1), kReplaceFailed);
  EXPECT_EQ(access(t3.c_str(), F_OK), -1);

  // A reader of the file keeps reading the old data after the new file took its name.
  formatsReady();
  IOFile* f = nullptr;
  ASSERT_EQ(__IOCreate(&f, kIoBinary, target.c_str()), kIoDone);
  ASSERT_EQ(__IOSwitchTemp(target.c_str()), 1);
  EXPECT_EQ(std::string(f->path).rfind(kIoCopyMark, 0), 0u);
  ASSERT_EQ(__io_ReplaceTarget(writeFile("t4.tmp", "fourth!").c_str(), target.c_str(), 0), kReplaceDone);
  char back[8] = {};
  EXPECT_EQ(__IOReadAt(f, back, 5, 0), 5);
  EXPECT_STREQ(back, "third");
  // A new open sees the new file in a record of its own.
  IOFile* g = nullptr;
  ASSERT_EQ(__IOCreate(&g, kIoBinary, target.c_str()), kIoDone);
  EXPECT_NE(g, f);
  __IOFileRelease(&f);
  __IOFileRelease(&g);
}

TEST(FitsCards, ValuesKeptWholeCommentaryKeptAsText) {
  const std::string p = writeFile(
      "cards.fits", fitsFile({"SIMPLE  =                    T", "BITPIX  =                    8",
                              "NAXIS   =                    2", "NAXIS1  =                    2",
                              "NAXIS2  =                    1", "DATE-OBS= '2024-01-02T03:04:05' / start",
                              "OBJECT  = 'it''s a name that runs past column thirty' / a / slash",
                              "COMMENT   free text / with a slash", "HISTORY made here", "        blank keyword text",
                              "EXPTIME =                 12.5"},
                             2));
  Opened o;
  open(p, o);
  ASSERT_EQ(o.sets.size(), 1u) << o.result;
  const HdrCardList* cards = &o.sets[0].header->cards;
  struct Want {
    const char* key;
    const char* value;
    const char* comment;
  };
  const Want wants[] = {
      {"DATE-OBS", "'2024-01-02T03:04:05'", "start"},
      {"OBJECT", "'it''s a name that runs past column thirty'", "a / slash"},
      {"COMMENT", nullptr, "  free text / with a slash"},
      {"HISTORY", nullptr, "made here"},
      {"EXPTIME", "12.5", nullptr},
  };
  for (const Want& w : wants) {
    const HdrCard* c = __hdr_Find(cards, w.key);
    ASSERT_NE(c, nullptr) << w.key;
    EXPECT_STREQ(c->value ? c->value.c_str() : nullptr, w.value) << w.key;
    EXPECT_STREQ(c->comment ? c->comment.c_str() : nullptr, w.comment) << w.key;
  }
  bool blank = false;
  for (const HdrCard* c = cards->head; c; c = c->next)
    if (!c->keyword && c->comment && std::string(c->comment.c_str()) == "blank keyword text") blank = true;
  EXPECT_TRUE(blank);
}
