// The road a save writes by, as another account on the machine would try it: a link planted at
// the name the moment the temporary file appears, the replace question over another account's
// file in a sticky folder, a name too long for its backup, and a save through this user's own
// link, whose side files and question go where the data go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/cell/cellio.h"
#include "io/cell/save.h"
#include "io/registry.h"
#include "io/settings.h"
#include "io/writefile.h"
#include "plat/core/filewrite.h"
#include "plat/dialog.h"
#include "support_iocell.h"
#include "support_log.h"
#include "support_users.h"
#include "util/name_marks.h"

using namespace iocelltest;
namespace fs = std::filesystem;

namespace {

// What the account planting a link at the save's name does the moment the temporary appears.
struct Plant {
  std::string at;  // the save's target
  std::string to;  // what the link points to
  uid_t uid = 0;
  gid_t gid = 0;
  int planted = 0;
};
Plant gPlant;

void plantLink(const char* target, const char*) {
  if (gPlant.at.empty() || gPlant.at != target) return;
  if (symlink(gPlant.to.c_str(), gPlant.at.c_str()) == 0 && lchown(gPlant.at.c_str(), gPlant.uid, gPlant.gid) == 0)
    ++gPlant.planted;
}

struct HookBack {
  ~HookBack() {
    plat::fileTempHookSet(nullptr);
    gPlant = Plant{};
  }
};

struct Shape {
  mode_t mode = 0;
  uid_t uid = 0;
  std::string bytes;
  bool regular = false;
};

Shape shapeOf(const std::string& path) {
  Shape s;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return s;
  s.mode = st.st_mode & 07777;
  s.uid = st.st_uid;
  s.regular = S_ISREG(st.st_mode);
  if (s.regular) s.bytes = readBytes(path);
  return s;
}

// The mode a new file gets: what the umask leaves of 0666.
mode_t freshMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string lastLine(const zolktest::LogCapture& log) {
  const std::vector<std::string> lines = log.lines();
  return lines.empty() ? std::string() : lines.back();
}

class SaveRoad : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    // The dialog makes the chosen folder current: the next test's folder is another.
    cwd_ = fs::current_path();
    fits_ = saveEntry("FITS");
    ASSERT_GT(fits_, 0);
    file("src.%dat", "  2  2\n  0  0\n  BITPIX=16\n");
    stream_ = openOne(file("src.dat", std::string("\x01\0\x02\0\x03\0\x04\0", 8)));
    ASSERT_NE(stream_, nullptr);
    // The input itself is the source: the board of these tests builds no chain behind it.
    __output_Param(__cell_io(stream_->input))->sourceKind = kSourceInput;
  }
  // The program's save of the stream into path as FITS: 1 written.
  int save(const std::string& path) {
    if (!__output_Prepare(stream_)) return 0;
    return __output_SetTarget(stream_, path.c_str(), static_cast<uint32_t>(fits_));
  }
  // A folder of the test's with the mode given.
  std::string folder(const std::string& name, mode_t mode) {
    const std::string p = tempDir() + "/" + name;
    EXPECT_EQ(mkdir(p.c_str(), 0700), 0) << p;
    EXPECT_EQ(chmod(p.c_str(), mode), 0) << p;
    return p;
  }
  void TearDown() override {
    fs::current_path(cwd_);
    RoadTest::TearDown();
  }
  int fits_ = 0;
  Stream* stream_ = nullptr;
  fs::path cwd_;
};

}  // namespace

// In a sticky folder that everybody may write, another account puts a link at the save's name
// the moment the temporary file appears there. The save writes where it looked: the link is
// replaced by this user's file with the mode of a new file; what it pointed to keeps its bytes,
// owner and mode, whether another account's set-id file or one of this user's own that everybody
// may write; with "Backup data" on, no backup copies the private file behind the link, and the
// status line says the backup was not made.
TEST_F(SaveRoad, ALinkPlantedTheMomentTheTemporaryAppearsChangesNothing) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "links another account plants during a save")) GTEST_SKIP() << why;
  HookBack back;
  const std::string shared = folder("shared", 01777), closed = folder("closed", 0700);
  const std::string theirs = shared + "/att", open = tempDir() + "/open", secret = closed + "/secret";
  file("shared/att", "x");
  ASSERT_EQ(chown(theirs.c_str(), other.uid, other.gid), 0);
  ASSERT_EQ(chmod(theirs.c_str(), 06777), 0);
  file("open", "everybody's");
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  file("closed/secret", "private");
  ASSERT_EQ(chmod(secret.c_str(), 0644), 0);
  struct Case {
    const char* label;
    std::string to;
    int backup;
  };
  const Case cases[] = {
      {"another account's set-id file", theirs, 0},
      {"this user's file that everybody may write", open, 0},
      {"a private file, with the backup on", secret, 1},
  };
  const mode_t fresh = freshMode();
  plat::fileTempHookSet(plantLink);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Shape before = shapeOf(c.to);
    const std::string target = shared + "/out" + std::to_string(n++) + ".fits";
    gPlant = Plant{target, c.to, other.uid, other.gid, 0};
    g_ioSettings.backupData = c.backup;
    zolktest::LogCapture log;
    EXPECT_EQ(save(target), 1);
    EXPECT_EQ(gPlant.planted, 1);
    const Shape made = shapeOf(target);
    EXPECT_TRUE(made.regular);
    EXPECT_EQ(made.uid, geteuid());
    EXPECT_EQ(made.mode, fresh) << std::oct << made.mode;
    EXPECT_EQ(made.bytes.rfind("SIMPLE", 0), 0u);
    const Shape after = shapeOf(c.to);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.uid, before.uid);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".bak")));
    if (c.backup) {
      EXPECT_EQ(lastLine(log), "***saved: \"" + target + "\", but no backup of the old file was made (" +
                                   kMsgBackupNotAFile + ")...")
          << log.text();
    }
  }
  // Nothing but the saves' own files (their side files) and the other account's file is left.
  for (const std::string& name : namesIn(shared))
    EXPECT_TRUE(name == "att" || name.rfind("out", 0) == 0) << name;
}

// The replace question over another account's file in a sticky folder: Yes gives the name a
// file of this user's with the mode of a new file. The other account's file is not touched, its
// set-id mode is not carried over, and a backup of it is that file itself, theirs as it was.
TEST_F(SaveRoad, ReplacingAnotherAccountsFileInASharedFolderKeepsNothingOfIts) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "the replace question over another account's file")) GTEST_SKIP() << why;
  const std::string shared = folder("shared", 01777);
  const mode_t fresh = freshMode();
  for (const int backup : {0, 1}) {
    SCOPED_TRACE(backup);
    const std::string target = shared + "/theirs" + std::to_string(backup) + ".fits";
    const std::string held = tempDir() + "/held" + std::to_string(backup);
    file("shared/theirs" + std::to_string(backup) + ".fits", "x");
    ASSERT_EQ(chown(target.c_str(), other.uid, other.gid), 0);
    ASSERT_EQ(chmod(target.c_str(), 06777), 0);
    ASSERT_EQ(link(target.c_str(), held.c_str()), 0);  // their file, whatever the name holds later
    g_ioSettings.backupData = backup;
    dialogs().answerFiles({target}, fits_);
    dialogs().answerBox(plat::kIdYes);
    __cmd_SaveAs(0);
    EXPECT_EQ(dialogs().pending(), 0u);
    ASSERT_FALSE(dialogs().calls().empty());
    EXPECT_EQ(dialogs().calls().back().text, "\"" + __nameMarked(target) + "\"" + plat::kMsgReplaceText);
    const Shape made = shapeOf(target);
    EXPECT_EQ(made.uid, geteuid());
    EXPECT_EQ(made.mode, fresh) << std::oct << made.mode;
    EXPECT_EQ(made.bytes.rfind("SIMPLE", 0), 0u);
    const Shape kept = shapeOf(held);
    EXPECT_EQ(kept.uid, other.uid);
    EXPECT_EQ(kept.mode, 06777u) << std::oct << kept.mode;
    EXPECT_EQ(kept.bytes, "x");
    if (backup) {
      struct stat b, h;
      ASSERT_EQ(lstat((target + ".bak").c_str(), &b), 0);
      ASSERT_EQ(lstat(held.c_str(), &h), 0);
      EXPECT_EQ(b.st_ino, h.st_ino);  // the backup is their file itself, not a copy of this user's
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".bak")));
    }
  }
}

// A name of 252 to 255 bytes has no ".bak" name: with "Backup data" on, the save goes on without
// a backup and says so, each time; a shorter one is backed up.
TEST_F(SaveRoad, ANameTooLongForItsBackupIsSavedWithoutOneAndSaysSo) {
  const std::string dir = folder("long", 0700);
  g_ioSettings.backupData = 1;
  for (const size_t length : {251u, 252u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 5, 'n') + ".fits";
    const std::string target = dir + "/" + name;
    file("long/" + name, "old");
    for (int round = 0; round < 2; ++round) {
      const std::string before = readBytes(target);
      zolktest::LogCapture log;
      ASSERT_EQ(save(target), 1) << log.text();
      EXPECT_EQ(readBytes(target).rfind("SIMPLE", 0), 0u);
      if (length + 4 <= 255) {
        EXPECT_EQ(readBytes(target + ".bak"), before);
        EXPECT_EQ(lastLine(log).find("***"), std::string::npos) << log.text();
      } else {
        EXPECT_EQ(lastLine(log), "***saved: \"" + target + "\", but no backup of the old file was made (" +
                                     kMsgBackupNameTooLong + ")...")
            << log.text();
      }
    }
  }
  for (const std::string& name : namesIn(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

namespace {

// A provider whose question is answered Yes while the link the save goes through is pointed
// elsewhere, as another program might in that moment.
struct Repointing {
  std::string answer, link, to;
  int asked = 0;
  std::string text;
  static int box(void* self, void*, const char* text, const char*, unsigned) {
    auto* r = static_cast<Repointing*>(self);
    ++r->asked;
    r->text = text;
    fs::remove(r->link);
    fs::create_symlink(r->to, r->link);
    return plat::kIdYes;
  }
  static int files(void* self, const plat::FileDialogRequest&, plat::FileDialogResult& out) {
    out.status = 1;
    out.paths = {static_cast<Repointing*>(self)->answer};
    return 1;
  }
};

}  // namespace

// A save through this user's own link writes the file it leads to, and the side files go beside
// that file, named after it. The question names that file, and the save writes where the
// question looked, even when the link is pointed elsewhere while the question stands.
TEST_F(SaveRoad, ThroughOnesOwnLinkTheDataTheirSideFilesAndTheQuestionGoTogether) {
  folder("links", 0700);
  folder("real", 0700);
  folder("elsewhere", 0700);
  const std::string data = file("real/data.fits", "old"), decoy = file("elsewhere/decoy.fits", "decoy");
  const std::string link = tempDir() + "/links/link.fits";
  ASSERT_EQ(symlink("../real/data.fits", link.c_str()), 0);
  Repointing r;
  r.answer = r.link = link;
  r.to = "../elsewhere/decoy.fits";
  const plat::DialogProvider provider{"repointing", Repointing::box, Repointing::files, &r};
  plat::dialogSetProvider(&provider);
  struct Back {
    plat::ScriptedDialogs& d;
    ~Back() { d.install(); }
  } back{dialogs()};
  __output_SetLastFilter(fits_);
  __cmd_SaveAs(0);
  EXPECT_EQ(r.asked, 1);
  EXPECT_EQ(r.text, "\"" + __nameMarked(data) + "\"" + plat::kMsgReplaceText);
  EXPECT_EQ(readBytes(data).rfind("SIMPLE", 0), 0u);
  EXPECT_EQ(readBytes(decoy), "decoy");
  EXPECT_EQ(namesIn(tempDir() + "/real"), (std::vector<std::string>{"data.%fi", "data.fits", "data.fs"}));
  EXPECT_NE(readBytes(tempDir() + "/real/data.fs").find("SELECT ( URL = \"data.fits\" )"), std::string::npos);
  EXPECT_EQ(namesIn(tempDir() + "/links"), std::vector<std::string>{"link.fits"});
  EXPECT_EQ(namesIn(tempDir() + "/elsewhere"), std::vector<std::string>{"decoy.fits"});
}
