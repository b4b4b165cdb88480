// Writing the side files and putting a saved file in place: the texts, the script rewrite
// that keeps every other block, the backup, the failures that leave the old file alone. Also
// the FITS cards as the reader keeps them for the writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/formats/fits.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/settings.h"
#include "io/sidefiles.h"
#include "io/writefile.h"
#include "support_io.h"
#include "support_log.h"
#include "support_tmpdir.h"
#include "support_users.h"
#include "util/file.h"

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

// Names a file may have here: '?', '*', '<' and '>' stand in a script's URL and its block
// reads back, written twice it is there once; a name with a quote can't stand in a quoted URL,
// and its block is not written at all (a block no reading finds would pile up at each save).
TEST(SideFiles, ScriptBlocksOfNamesWithAnyCharacter) {
  const FrmServisRec r = record();
  struct Case {
    const char* name;
    int written;
  };
  const Case cases[] = {{"what?.dat", kSideWritten}, {"a*b<c>.dat", kSideWritten}, {"q\"uote.dat", kSideScriptNoUrl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = writeFile(c.name, "x");
    for (int round = 0; round < 2; ++round) EXPECT_EQ(__frm_WriteScriptFile(data.c_str(), &r), c.written);
    const std::string script = __frm_ScriptName(data.c_str());
    RawKeys* k = nullptr;
    if (c.written == kSideWritten) {
      EXPECT_EQ(readFile(script), __frm_ScriptBlockText(c.name, &r));
      ASSERT_EQ(__frm_ReadScriptFile(data.c_str(), &k), kSideRead);
      EXPECT_EQ(k->sizeX, 256);
      EXPECT_EQ(k->sizeY, 128);
    } else {
      EXPECT_FALSE(std::filesystem::exists(script));
    }
    __rawkeys_Free(k);
  }
}

// Data saved under a ".fs" name have their script file's name: no block goes into them.
TEST(SideFiles, DataUnderTheScriptsNameStayAsWritten) {
  const FrmServisRec r = record();
  const std::string data = writeFile("t.fs", "1\n2\n3\n");
  zolktest::LogCapture log;
  EXPECT_EQ(__frm_WriteScriptFile(data.c_str(), &r), kSideScriptIsData);
  EXPECT_EQ(readFile(data), "1\n2\n3\n");
  EXPECT_NE(log.text().find("is the data file itself"), std::string::npos) << log.text();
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
  // A backup asked for and not made (a folder holds its name): the old file is not replaced
  // without it, the temporary goes, and the system's reason comes back.
  const std::string held = writeFile("held.fits", "kept"), heldTemp = writeFile("th.tmp", "new");
  ASSERT_EQ(mkdir((held + ".bak").c_str(), 0700), 0);
  int why = 0;
  EXPECT_EQ(__io_ReplaceTarget(heldTemp.c_str(), held.c_str(), 1, &why), kReplaceNoBackup);
  EXPECT_EQ(readFile(held), "kept");
  EXPECT_EQ(access(heldTemp.c_str(), F_OK), -1);
  EXPECT_EQ(why, EISDIR);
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

// A save's temporary file is named after its target and locked while it is written; the next
// save of that target removes what a killed one left, and nothing else.
TEST(SaveInPlace, TemporariesBesideTheTargetAndWhatASweepTakes) {
  zolktest::TempDir dir;
  const std::string target = dir.file("keep.fits");
  const std::string prefix = ".keep.fits.zod";
  EXPECT_EQ(__io_TempPrefix(target.c_str()), prefix);
  auto make = [&](const std::string& name) {
    const std::string p = dir.file(name);
    FILE* f = std::fopen(p.c_str(), "w");
    std::fputs("left\n", f);
    std::fclose(f);
    return p;
  };
  struct Case {
    const char* name;
    bool goes;
  };
  const Case cases[] = {
      {".keep.fits.zodAbC123.tmp", true},     // what a killed save of this target left
      {".keep.fits.zodzzzzzz.tmp", true},
      {".keep.fits.zodAbC12.tmp", false},     // not the pattern: the random part has 6 characters
      {".keep.fits.zodAbC1234.tmp", false},
      {".keep.fits.zodAb-123.tmp", false},
      {".keep.fits.zodAbC123.tmp~", false},
      {"keep.fits.zodAbC123.tmp", false},
      {".other.fits.zodAbC123.tmp", true},    // another target's, in the same folder
      {".zodAbC123.tmp", false},              // no name before the mark
      {".keep.fitszodAbC123.tmp", false},
  };
  for (const Case& c : cases) make(c.name);
  // A file that a running save holds, a link, a folder: never taken.
  const std::string held = make(".keep.fits.zodHeld01.tmp");
  const int hfd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(hfd, 0);
  ASSERT_EQ(flock(hfd, LOCK_EX), 0);
  const std::string elsewhere = make("elsewhere.dat");
  ASSERT_EQ(symlink(elsewhere.c_str(), dir.file(".keep.fits.zodLink01.tmp").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file(".keep.fits.zodDir001.tmp").c_str(), 0700), 0);
  std::vector<std::string> stay = {".keep.fits.zodHeld01.tmp", "elsewhere.dat", ".keep.fits.zodLink01.tmp",
                                   ".keep.fits.zodDir001.tmp"};
  if (geteuid() == 0) {
    // Another user's file of the pattern stays too.
    const std::string theirs = make(".keep.fits.zodTheirs.tmp");
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    stay.push_back(".keep.fits.zodTheirs.tmp");
  }
  for (const Case& c : cases)
    if (!c.goes) stay.push_back(c.name);
  EXPECT_EQ(__io_TempSweep(target.c_str()), 3);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  std::sort(stay.begin(), stay.end());
  EXPECT_EQ(left, stay);
  EXPECT_EQ(readFile(elsewhere), "left\n");
  close(hfd);
  // Unheld now: the next sweep takes it.
  EXPECT_EQ(__io_TempSweep(target.c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(held));

  // A new temporary: the pattern, the owner's mode, locked while it lives, gone with it unless kept.
  std::string made;
  {
    IOTempBeside t;
    ASSERT_TRUE(t.make(target.c_str())) << std::strerror(t.error());
    made = t.path();
    const std::string name = std::filesystem::path(made).filename();
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_EQ(name.size(), prefix.size() + 10);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const int other = open(made.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
    EXPECT_EQ(__io_TempSweep(target.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(made));
  }
  EXPECT_FALSE(std::filesystem::exists(made));
  {
    IOTempBeside t;
    ASSERT_TRUE(t.make(target.c_str()));
    made = t.path();
    t.keep();
  }
  EXPECT_TRUE(std::filesystem::exists(made));
  EXPECT_EQ(__io_TempSweep(target.c_str()), 1);

  // A name too long for the pattern is cut, and the cut name is what the sweep looks for.
  const std::string longTarget = dir.file(std::string(250, 'n') + ".fits");
  {
    IOTempBeside t;
    ASSERT_TRUE(t.make(longTarget.c_str())) << std::strerror(t.error());
    EXPECT_EQ(std::filesystem::path(t.path()).filename().string().size(), 255u);
    t.keep();
  }
  EXPECT_EQ(__io_TempSweep(longTarget.c_str()), 1);
  // No folder: the reason is the system's.
  IOTempBeside none;
  EXPECT_FALSE(none.make(dir.file("missing/x.fits").c_str()));
  EXPECT_EQ(none.error(), ENOENT);
}

// A new file gets what the umask leaves of 0666; a replaced one keeps its mode only where it was
// this user's own regular file, and never its set-user-ID, set-group-ID or sticky bit: another
// account's mode on a file of this user's would be theirs to use. (The umask itself is read once
// per process: Zprobe.HelpAndTheModesOfDumps runs saves under several.)
TEST(SaveInPlace, ModesOfNewAndReplacedFiles) {
  zolktest::TempDir dir;
  // The test's own look at the umask, beside the one the road reads.
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t fresh = 0666 & ~mask;
  zolktest::OtherUser other;
  std::string why;
  const bool haveOther = zolktest::otherUser(&other, &why, "modes of another account's files");
  struct Case {
    mode_t old;  // 0: no old file
    bool theirs;  // the old file is another account's
    mode_t want;
  };
  const Case cases[] = {
      {0, false, fresh},     {0644, false, 0644},  {0600, false, 0600}, {0751, false, 0751},
      {04755, false, 0755},  {02750, false, 0750}, {01644, false, 0644}, {06777, false, 0777},
      {0640, true, fresh},   {06777, true, fresh}, {0600, true, fresh},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.old << (c.theirs ? " theirs" : " own"));
    if (c.theirs && !haveOther) {
      std::printf("%s\n", why.c_str());
      continue;
    }
    const std::string target = dir.file("m" + std::to_string(i++));
    if (c.old) {
      writeFile("x", "old");
      std::filesystem::copy_file(tempDir() + "/x", target);
      if (c.theirs) {
        ASSERT_EQ(chown(target.c_str(), other.uid, other.gid), 0);
      }
      ASSERT_EQ(chmod(target.c_str(), c.old), 0);
    }
    IOTempBeside t;
    ASSERT_TRUE(t.make(target.c_str()));
    ASSERT_EQ(__io_ReplaceTarget(t.path(), target.c_str(), 0), kReplaceDone);
    t.keep();
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want);
    EXPECT_EQ(st.st_uid, geteuid());
  }
}

// One rule for every temporary file the program removes (a writer's abandoned file, a save's
// temporary, a decoded picture's scratch file): it goes only while its name still holds the file
// made. What another process put at that name meanwhile stays.
TEST(SaveInPlace, TemporaryFilesGoOnlyWhileTheirNameHoldsThem) {
  zolktest::TempDir dir;
  const std::string target = dir.file("t.fits");
  struct Made {
    std::string path;
    std::function<void()> remove;
  };
  std::unique_ptr<IOFileWriter> writer;
  std::unique_ptr<IOTempBeside> temp;
  const std::vector<std::pair<const char*, std::function<Made()>>> removers = {
      {"a writer's abandoned file",
       [&] {
         writer = std::make_unique<IOFileWriter>();
         EXPECT_TRUE(writer->create(dir.file("w.raw").c_str()));
         return Made{dir.file("w.raw"), [&] { writer->abandon(); }};
       }},
      {"a save's temporary",
       [&] {
         temp = std::make_unique<IOTempBeside>();
         EXPECT_TRUE(temp->make(target.c_str()));
         return Made{temp->path(), [&] { temp->remove(); }};
       }},
      {"a scratch file made by name",
       [&] {
         char name[PATH_MAX];
         plat::FileId id;
         EXPECT_EQ(__fileTempName(name, target.c_str(), "zod", &id), 1);
         const std::string made = name;
         return Made{made, [made, id] { plat::fileRemoveMade(made.c_str(), id); }};
       }},
  };
  for (const auto& [label, make] : removers) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(std::string(label) + (swapped ? ", another file at its name" : ""));
      const Made m = make();
      if (swapped) {
        const std::string other = dir.file("other");
        std::FILE* f = std::fopen(other.c_str(), "w");
        std::fputs("another process's", f);
        std::fclose(f);
        ASSERT_EQ(std::rename(other.c_str(), m.path.c_str()), 0);
      }
      m.remove();
      EXPECT_EQ(std::filesystem::exists(m.path), swapped);
      if (swapped) {
        EXPECT_EQ(readFile(m.path), "another process's");
      }
      std::filesystem::remove(m.path);
    }
  }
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
