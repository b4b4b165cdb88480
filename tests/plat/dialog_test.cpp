// Dialogs: filter lists, the completion of answers, the classic buffer form, the scripted
// provider, the log-hook shape and the GTK provider without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/dialog.h"
#include "support_descriptors.h"
#include "support_tmpdir.h"
#include "support_users.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

namespace fs = std::filesystem;
using plat::FileDialogRequest;
using plat::FileDialogResult;
using plat::ScriptedDialogs;

// Keeps the current folder across a test that lets the dialog move it.
struct CwdKeeper {
  fs::path saved = fs::current_path();
  ~CwdKeeper() { fs::current_path(saved); }
};

// The dialogs answer canonical paths: the folder is named that way too.
std::string canonical(const zolktest::TempDir& tmp) { return tmp.path().empty() ? "" : fs::canonical(tmp.path()).string(); }

TEST(DialogFilters, ParseClassicForm) {
  struct Case {
    const char* classic;  // given with its double NUL
    size_t bytes;
    std::vector<std::pair<std::string, std::vector<std::string>>> want;
  };
  static const char k1[] = "FITS\0*.fts;*.fit;*.fits\0All\0*.*\0";
  static const char k2[] = "Text\0 *.txt ; ;*.csv\0Dangling\0";
  static const char k3[] = "";
  const Case cases[] = {
      {k1, sizeof k1, {{"FITS", {"*.fts", "*.fit", "*.fits"}}, {"All", {"*.*"}}}},
      {k2, sizeof k2, {{"Text", {"*.txt", "*.csv"}}}},  // blanks trimmed, empty dropped, name without pattern dropped
      {k3, sizeof k3, {}},
  };
  for (const Case& c : cases) {
    std::vector<plat::FileFilter> got = plat::fileFilterParse(c.classic);
    ASSERT_EQ(got.size(), c.want.size()) << c.classic;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.want[i].first);
      EXPECT_EQ(got[i].patterns, c.want[i].second);
    }
  }
  EXPECT_TRUE(plat::fileFilterParse(nullptr).empty());
}

FileDialogRequest openRequest() {
  FileDialogRequest r;
  r.mode = plat::kFileOpen;
  r.title = "Open data";
  r.filters = plat::fileFilterParse("FITS\0*.fts;*.fits\0Binary\0*.raw\0All Formats\0*.*\0");
  r.filterIndex = 3;
  r.flags = 0x1E01;
  r.initialFolder = ".";
  return r;
}

TEST(DialogScripted, OpenMultiSelectAnswersAbsolutePathsAndRecordsTheQuestion) {
  CwdKeeper keep;
  zolktest::TempDir tmp;
  std::string dir = canonical(tmp);
  ASSERT_FALSE(dir.empty());
  fs::current_path(dir);
  fs::create_directory("sub");

  ScriptedDialogs script;
  script.install();
  script.answerFiles({"sub/a.fits", "sub/b.fits"}, 1);
  FileDialogRequest req = openRequest();
  FileDialogResult res;
  ASSERT_EQ(plat::fileDialog(req, res), 1);
  EXPECT_EQ(res.paths, (std::vector<std::string>{dir + "/sub/a.fits", dir + "/sub/b.fits"}));
  EXPECT_EQ(res.filterIndex, 1);
  EXPECT_EQ(fs::current_path().string(), dir + "/sub");  // the dialog leaves the chosen folder current

  ASSERT_EQ(script.calls().size(), 1u);
  const plat::ScriptCall& call = script.calls()[0];
  EXPECT_FALSE(call.isBox);
  EXPECT_EQ(call.request.title, "Open data");
  EXPECT_EQ(call.request.filterIndex, 3);
  EXPECT_EQ(call.request.filters.size(), 3u);
  EXPECT_EQ(call.request.initialFolder, dir);  // "." made absolute
  EXPECT_TRUE(call.request.flags & plat::kOfnAllowMultiSelect);
}

TEST(DialogScripted, CancelKeepsOrChangesTheFilterIndex) {
  ScriptedDialogs script;
  script.install();
  script.answerCancel();
  plat::ScriptAnswer picked;  // the user switched to entry 2, then cancelled
  picked.kind = plat::ScriptAnswer::kCancel;
  picked.filterIndex = 2;
  script.answer(picked);

  FileDialogRequest req = openRequest();
  FileDialogResult res;
  EXPECT_EQ(plat::fileDialog(req, res), 0);
  EXPECT_TRUE(res.paths.empty());
  EXPECT_EQ(res.filterIndex, 3);
  EXPECT_EQ(plat::fileDialog(req, res), 0);
  EXPECT_EQ(res.filterIndex, 2);
  // An empty queue cancels too.
  EXPECT_EQ(plat::fileDialog(req, res), 0);
  EXPECT_EQ(script.calls().size(), 3u);
}

TEST(DialogScripted, OutOfRangeFilterIndexSelectsTheFirstEntry) {
  ScriptedDialogs script;
  script.install();
  for (int index : {0, 4, -1}) {
    script.answerCancel();
    FileDialogRequest req = openRequest();
    req.filterIndex = index;
    FileDialogResult res;
    plat::fileDialog(req, res);
    EXPECT_EQ(script.calls().back().request.filterIndex, 1) << index;
    EXPECT_EQ(res.filterIndex, 1) << index;
  }
}

TEST(DialogScripted, SaveCompletesTheExtensionAndReportsTypeChanges) {
  zolktest::TempDir tmp;
  std::string dir = canonical(tmp);
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* picked;
    int filterIndex;  // the entry in force at OK
    const char* want;
    bool extDifferent;
  };
  const Case cases[] = {
      {"m31", 1, "m31.fts", true},            // the chosen filter's own extension
      {"m31", 3, "m31.fits", false},          // "*.*": the default extension
      {"m31.dat", 1, "m31.dat", true},        // an extension of the user's stays
      {"M31.FITS", 2, "M31.FITS", false},     // compared without regard to case
      {".hidden", 3, ".hidden.fits", false},  // a leading dot is no extension
  };
  for (const Case& c : cases) {
    ScriptedDialogs script;
    script.install();
    plat::ScriptAnswer a;
    a.kind = plat::ScriptAnswer::kFiles;
    a.paths = {dir + "/" + c.picked};
    a.filterChanges = {2, c.filterIndex};
    script.answer(a);

    FileDialogRequest req;
    req.mode = plat::kFileSave;
    req.title = "Save As";
    req.filters = plat::fileFilterParse("FITS\0*.fts\0Raw\0*.raw;*.fits\0All\0*.*\0");
    req.filterIndex = 1;
    req.flags = 0xC02 | plat::kOfnNoChangeDir | plat::kOfnAllowMultiSelect;
    req.defaultExt = ".fits";
    req.initialName = "m31";
    std::vector<int> seen;
    req.onFilterChange = [&](int i) { seen.push_back(i); };
    FileDialogResult res;
    ASSERT_EQ(plat::fileDialog(req, res), 1) << c.picked;
    ASSERT_EQ(res.paths.size(), 1u);
    EXPECT_EQ(res.paths[0], dir + "/" + c.want) << c.picked;
    EXPECT_EQ(res.filterIndex, c.filterIndex);
    EXPECT_EQ(seen, (std::vector<int>{2, c.filterIndex}));
    EXPECT_EQ((res.flags & plat::kOfnExtensionDifferent) != 0, c.extDifferent) << c.picked;
    EXPECT_FALSE(script.calls()[0].request.flags & plat::kOfnAllowMultiSelect);  // never for a save
  }
}

// A save that would replace a file asks first, whether the name was typed in full or the
// extension added after it makes it; the question names the file replaced, which for a link is
// the file it leads to. No shows the dialog again at the refused name.
TEST(DialogScripted, SaveAsksBeforeItReplacesAFileAndNamesTheFileReplaced) {
  CwdKeeper keep;
  zolktest::TempDir tmp;
  const std::string dir = canonical(tmp);
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/m31.fts") << "old";
  ASSERT_EQ(symlink("m31.fts", (dir + "/link.fts").c_str()), 0);
  ASSERT_EQ(symlink("new.fts", (dir + "/dangling.fts").c_str()), 0);
  struct Case {
    const char* label;
    std::vector<std::string> picked;  // the names given, one per showing of the dialog
    std::vector<int> boxes;           // the answers to the questions
    int status;
    const char* want;   // the path answered
    size_t dialogs;     // times the dialog was shown
    size_t questions;   // replace questions asked
  };
  const Case cases[] = {
      {"yes replaces", {"m31"}, {plat::kIdYes}, 1, "m31.fts", 1, 1},
      {"no, another name", {"m31", "m32"}, {plat::kIdNo}, 1, "m32.fts", 2, 1},
      {"no, then cancel", {"m31"}, {plat::kIdNo}, 0, "", 2, 1},
      {"closed box is no", {"m31"}, {}, 0, "", 2, 1},
      {"a new name asks nothing", {"m33"}, {}, 1, "m33.fts", 1, 0},
      {"typed in full", {"m31.fts"}, {plat::kIdYes}, 1, "m31.fts", 1, 1},
      // The save writes through the link: the question names the file it leads to.
      {"a link", {"link"}, {plat::kIdYes}, 1, "link.fts", 1, 1},
      {"a link to no file replaces nothing", {"dangling"}, {}, 1, "dangling.fts", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedDialogs script;
    script.install();
    size_t box = 0;
    for (const std::string& name : c.picked) {
      script.answerFiles({dir + "/" + name});
      if (box < c.boxes.size()) script.answerBox(c.boxes[box++]);
    }
    FileDialogRequest req;
    req.mode = plat::kFileSave;
    req.title = "Save As";
    req.filters = plat::fileFilterParse("FITS\0*.fts\0All\0*.*\0");
    req.flags = 0xC02 | plat::kOfnNoChangeDir;
    req.defaultExt = ".fits";
    req.initialName = "m31";
    FileDialogResult res;
    EXPECT_EQ(plat::fileDialog(req, res), c.status);
    EXPECT_EQ(res.paths.empty() ? "" : res.paths[0], c.status ? dir + "/" + c.want : "");
    size_t dialogs = 0, questions = 0;
    for (const plat::ScriptCall& call : script.calls()) {
      if (!call.isBox) {
        // Shown again, the dialog proposes the refused name in its folder.
        if (dialogs++ > 0) {
          EXPECT_EQ(call.request.initialName, c.picked[0] + ".fts");
          EXPECT_EQ(call.request.initialFolder, dir);
        }
        continue;
      }
      ++questions;
      EXPECT_EQ(call.caption, "Save As");
      // The path is a file name, shown decoded as UTF-8; the answer keeps its bytes.
      EXPECT_EQ(call.text, "\"" + __nameMarked(dir + "/m31.fts") + "\" already exists.\nDo you want to replace it?");
      EXPECT_EQ(call.style & plat::kMbTypeMask, plat::kMbYesNo);
    }
    EXPECT_EQ(dialogs, c.dialogs);
    EXPECT_EQ(questions, c.questions);
  }
  // An open never asks.
  ScriptedDialogs script;
  script.install();
  script.answerFiles({dir + "/m31.fts"});
  FileDialogRequest req = openRequest();
  FileDialogResult res;
  EXPECT_EQ(plat::fileDialog(req, res), 1);
  EXPECT_EQ(script.calls().size(), 1u);
}

// A link that another user put in a shared folder leads to a file the save will not write: no
// question names that file (the save refuses and says why).
TEST(DialogScripted, ALinkTheSaveRefusesToFollowIsNotAskedAbout) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "the save dialog over a link of another user")) GTEST_SKIP() << why;
  CwdKeeper keep;
  zolktest::TempDir tmp;
  const std::string dir = canonical(tmp);
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/theirs.fts") << "theirs";
  ASSERT_EQ(mkdir((dir + "/shared").c_str(), 0700), 0);
  ASSERT_EQ(chmod((dir + "/shared").c_str(), 01777), 0);
  ASSERT_EQ(symlink((dir + "/theirs.fts").c_str(), (dir + "/shared/out.fts").c_str()), 0);
  ASSERT_EQ(lchown((dir + "/shared/out.fts").c_str(), other.uid, other.gid), 0);
  ScriptedDialogs script;
  script.install();
  script.answerFiles({dir + "/shared/out"});  // the extension is added here
  FileDialogRequest req;
  req.mode = plat::kFileSave;
  req.title = "Save As";
  req.filters = plat::fileFilterParse("FITS\0*.fts\0");
  req.flags = 0xC02 | plat::kOfnNoChangeDir;
  FileDialogResult res;
  EXPECT_EQ(plat::fileDialog(req, res), 1);
  ASSERT_EQ(script.calls().size(), 1u);
  EXPECT_FALSE(script.calls()[0].isBox);
}

TEST(DialogPack, ClassicBufferLayout) {
  FileDialogResult one;
  one.status = 1;
  one.paths = {"/data/a.fits"};
  char buf[64];
  EXPECT_EQ(plat::fileDialogPack(one, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "/data/a.fits");
  EXPECT_EQ(plat::fileDialogPack(one, buf, 12), 0);  // no room for the NUL
  EXPECT_STREQ(buf, "");

  FileDialogResult many;
  many.status = 1;
  many.paths = {"/data/x/a.fits", "/data/x/b.fits"};
  EXPECT_EQ(plat::fileDialogPack(many, buf, sizeof buf), 8);
  EXPECT_EQ(std::memcmp(buf, "/data/x\0a.fits\0b.fits\0\0", 23), 0);

  // Names from two folders: the folder they share, and the rest of each path.
  many.paths = {"/data/x/a.fits", "/data/y/b.fits"};
  EXPECT_EQ(plat::fileDialogPack(many, buf, sizeof buf), 6);
  EXPECT_EQ(std::memcmp(buf, "/data\0x/a.fits\0y/b.fits\0\0", 25), 0);
  many.paths = {"/a/1", "/b/2"};
  EXPECT_EQ(plat::fileDialogPack(many, buf, sizeof buf), 2);
  EXPECT_EQ(std::memcmp(buf, "/\0a/1\0b/2\0\0", 11), 0);
  EXPECT_EQ(plat::fileDialogPack(many, buf, 10), 0);  // one byte short

  FileDialogResult cancelled;
  EXPECT_EQ(plat::fileDialogPack(cancelled, buf, sizeof buf), 0);
}

TEST(DialogScripted, MessageBoxAnswersAndDismissals) {
  ScriptedDialogs script;
  script.install();
  script.answerBox(plat::kIdYes);
  EXPECT_EQ(plat::messageBox(nullptr, "/data/x.bin", "Cannot detect the type of file... Open as binary?",
                             plat::kMbYesNo | plat::kMbIconQuestion),
            plat::kIdYes);
  // Nothing queued: the answer of a box closed without a choice.
  EXPECT_EQ(plat::messageBox(nullptr, "t", "c", plat::kMbOk), plat::kIdOk);
  EXPECT_EQ(plat::messageBox(nullptr, "t", "c", plat::kMbOkCancel), plat::kIdCancel);
  EXPECT_EQ(plat::messageBox(nullptr, "t", "c", plat::kMbYesNo), plat::kIdNo);
  EXPECT_EQ(plat::messageBox(nullptr, "t", nullptr, plat::kMbIconStop), plat::kIdOk);
  ASSERT_EQ(script.calls().size(), 5u);
  EXPECT_TRUE(script.calls()[0].isBox);
  EXPECT_EQ(script.calls()[0].text, "/data/x.bin");
  EXPECT_EQ(script.calls()[0].style, plat::kMbYesNo | plat::kMbIconQuestion);
  EXPECT_EQ(script.calls()[4].caption, "Error");
}

TEST(DialogScripted, ServesAsTheLogLibrarysMessageBox) {
  ScriptedDialogs script;
  script.install();
  script.answerBox(plat::kIdOk);
  __clibPlatformMessageBoxSet(plat::messageBox);
  EXPECT_EQ(__clibMessageBox(nullptr, "Can`t init clib", "Error", plat::kMbIconStop), plat::kIdOk);
  __clibPlatformMessageBoxSet(__clibPlatformMessageBoxStandIn());
  ASSERT_EQ(script.calls().size(), 1u);
  EXPECT_EQ(script.calls()[0].text, "Can`t init clib");
  EXPECT_EQ(script.calls()[0].style, plat::kMbIconStop | 0x10020u);
}

// GTK ends the process when it runs out of descriptors: with fewer free than the dialogs' reserve
// no dialog is shown, open and save alike, and each says why; a box answers as dismissed and its
// text still reaches the terminal. With the reserve free they are shown.
TEST(DialogScripted, NoDialogIsShownWithFewerDescriptorsFreeThanTheReserve) {
  ScriptedDialogs script;
  script.install();
  const int reserve = plat::dialogDescriptorReserve();
  ASSERT_EQ(reserve, plat::kDialogDescriptorsFirst) << "no chooser was shown in this process";
  for (int free : {0, 1, 3, 5, reserve - 1}) {
    SCOPED_TRACE(std::to_string(free) + " free");
    FileDialogRequest save = openRequest();
    save.mode = plat::kFileSave;
    save.title = "Save As";
    FileDialogResult opened, saved;
    bool set = false;
    int openStatus = 0, saveStatus = 0, box = 0;
    std::string boxWhy;
    testing::internal::CaptureStderr();  // its file is open before the count
    {
      const zolktest::FreeDescriptors left(free);
      set = left.set();
      openStatus = plat::fileDialog(openRequest(), opened);
      saveStatus = plat::fileDialog(save, saved);
      box = plat::messageBox(nullptr, "a question", "Caption", plat::kMbYesNo);
      boxWhy = plat::messageBoxNotShown();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(set);
    const std::string why = "too many open files: " + std::to_string(free) + " free of the " +
                            std::to_string(reserve) + " descriptors a dialog needs";
    EXPECT_EQ(openStatus, plat::kDialogNotShown);
    EXPECT_EQ(opened.failure, why);
    EXPECT_EQ(saveStatus, plat::kDialogNotShown);
    EXPECT_EQ(saved.failure, why);
    EXPECT_EQ(box, plat::kIdNo);
    EXPECT_EQ(boxWhy, why);
    EXPECT_EQ(err, "Caption: a question\n");
  }
  EXPECT_TRUE(script.calls().empty());
  script.answerCancel();
  script.answerBox(plat::kIdYes);
  {
    const zolktest::FreeDescriptors left(reserve);
    ASSERT_TRUE(left.set());
    FileDialogResult res;
    EXPECT_EQ(plat::fileDialog(openRequest(), res), 0);
    EXPECT_EQ(plat::messageBox(nullptr, "a question", "Caption", plat::kMbYesNo), plat::kIdYes);
    EXPECT_EQ(plat::messageBoxNotShown(), "");
  }
  EXPECT_EQ(script.calls().size(), 2u);
}

TEST(DialogScripted, DestructorPutsThePreviousProviderBack) {
  EXPECT_STREQ(plat::dialogProvider().name, "gtk3");
  {
    ScriptedDialogs outer;
    outer.install();
    {
      ScriptedDialogs inner;
      inner.install();
      EXPECT_EQ(plat::dialogProvider().self, &inner);
    }
    EXPECT_EQ(plat::dialogProvider().self, &outer);
  }
  EXPECT_STREQ(plat::dialogProvider().name, "gtk3");
}

// Runs the GTK provider in a child under an alarm, so a dialog that blocked would fail the
// test instead of hanging it. The child exits 0 when every answer was the headless one.
int headlessChild(const char* display) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    unsetenv("WAYLAND_DISPLAY");
    if (display) {
      setenv("DISPLAY", display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    const plat::DialogProvider& gtk = plat::gtkDialogProvider();
    FileDialogRequest req = openRequest();
    FileDialogResult res;
    int bad = 0;
    res.status = 7;
    if (gtk.fileDialog(gtk.self, req, res) != 0 || res.status != 0 || !res.paths.empty()) bad |= 1;
    req.mode = plat::kFileSave;
    if (gtk.fileDialog(gtk.self, req, res) != 0) bad |= 2;
    if (gtk.messageBox(gtk.self, nullptr, "text", "caption", plat::kMbYesNo) != plat::kIdNo) bad |= 4;
    if (gtk.messageBox(gtk.self, nullptr, "text", "caption", plat::kMbOkCancel) != plat::kIdCancel) bad |= 8;
    if (gtk.messageBox(gtk.self, nullptr, "text", "caption", plat::kMbOk) != plat::kIdOk) bad |= 16;
    _exit(bad);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

TEST(DialogGtk, WithoutADisplayAnswersAtOnce) {
  EXPECT_EQ(headlessChild(nullptr), 0);
  // A display that is named but does not exist.
  EXPECT_EQ(headlessChild(":4093"), 0);
}

TEST(DialogGtk, HeadlessMessageStillReachesTheTerminal) {
  const char* saved = std::getenv("DISPLAY");
  std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  const char* wsaved = std::getenv("WAYLAND_DISPLAY");
  std::string wkeep = wsaved ? wsaved : "";
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  // Windows-1251 "\xCF\xF0\xE8" is "При".
  int r = plat::gtkDialogProvider().messageBox(nullptr, nullptr, "\xCF\xF0\xE8", "Error", plat::kMbOk);
  std::string err = testing::internal::GetCapturedStderr();
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
  if (wsaved) setenv("WAYLAND_DISPLAY", wkeep.c_str(), 1);
  EXPECT_EQ(r, plat::kIdOk);
  EXPECT_EQ(err, "Error: \xD0\x9F\xD1\x80\xD0\xB8\n");
}

}  // namespace
