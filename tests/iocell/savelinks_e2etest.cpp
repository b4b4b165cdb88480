// "Save As" through links, in the running program under a private Xvfb (SDL's x11 driver, the
// GTK file dialog): a name in a sticky folder that everybody may write, where another user put
// a link to a file of a folder they chose, writes nothing and the status line says why; a link
// of this user's own is followed, after a question that names the file it leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../area/support_program.h"
#include "support_users.h"
#include "support_xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string kBoard = "^ZOLK LAB";
const std::string kDialog = "^Save As$";
constexpr areatest::Spot kCanvas{390, 300};

class SaveLinks : public areatest::ProgramTest {
 protected:
  // Ctrl+S on the board, the path typed into the dialog's name field and Return; true once the
  // dialog is gone.
  bool saveAs(const std::string& path) {
    const zolktest::ScreenBox board = boardPlace();
    pointTo(board.x + kCanvas.x, board.y + kCanvas.y);
    input().focus(boardWindow());
    input().key("ctrl+s");
    std::vector<std::string> dialog;
    zolktest::waitUntil([&] { return !(dialog = input().windows(kDialog)).empty() || !alive(); });
    if (dialog.empty()) return false;
    input().focus(dialog.front());
    input().key("ctrl+a");
    xdo({"type", "--delay", "2", path});
    input().key("Return");
    chooser_ = dialog.front();
    return zolktest::waitUntil([&] {
      const std::vector<std::string> now = input().windows(kDialog);
      return std::find(now.begin(), now.end(), chooser_) == now.end();
    });
  }
  // A window titled as the dialog that came after the file dialog: the program's question.
  std::string question() {
    std::string found;
    zolktest::waitUntil([&] {
      for (const std::string& w : input().windows(kDialog))
        if (w != chooser_) found = w;
      return !found.empty() || !alive();
    });
    return found;
  }
  // Whether the board's status line shows the error colour (red well above green and blue).
  static bool statusRed() {
    const std::string board = zolktest::shownWindow("^ZOLK LAB \\(Test only");
    const zolktest::ScreenBox place = zolktest::windowPlace(board);
    if (place.w == 0) return false;
    const std::string rgb = zolktest::settledWindowPixels(board, {16, place.h - 14, place.w - 26, 13});
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
                b = static_cast<unsigned char>(rgb[i + 2]);
      if (r > g + 60 && r > b + 60) return true;
    }
    return false;
  }
  std::string chooser_;
};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(SaveLinks, ALinkAnotherUserPutInASharedFolderIsNotFollowedAndOnesOwnLinkIs) {
  zolktest::OtherUser other;
  std::string why;
  if (!zolktest::otherUser(&other, &why, "saves from the dialog through a link of another user")) GTEST_SKIP() << why;
  const std::string picture = smallPicture();
  ASSERT_FALSE(picture.empty());
  // The folder the other user chose, with their file; a sticky folder everybody may write,
  // with their link in it.
  const std::string chosen = dir_.file("chosen"), planted = dir_.file("planted");
  ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
  ASSERT_EQ(chown(chosen.c_str(), other.uid, other.gid), 0);
  { std::ofstream(chosen + "/theirs.fits") << "their own file"; }
  ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
  ASSERT_EQ(chmod(planted.c_str(), 01777), 0);
  const std::string link = planted + "/out.fits";
  ASSERT_EQ(symlink((chosen + "/theirs.fits").c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), other.uid, other.gid), 0);

  start({picture});
  ASSERT_GT(waitWindow(kBoard).w, 0);
  ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  ASSERT_TRUE(saveAs(link)) << logText();
  const std::string reason = "a link that another user put in a shared folder is not followed";
  EXPECT_TRUE(waitLog("***can`t save: \"" + link + "\" (" + reason + ")...")) << logText();
  EXPECT_NE(logText().find("***link not followed: \"" + link + "\" of user " + zolktest::kOtherUser + ", in \"" +
                           planted + "\", a sticky folder of user root that everybody may write..."),
            std::string::npos)
      << logText();
  EXPECT_TRUE(zolktest::waitUntil([] { return statusRed(); }));
  settledShot("link_refused.png");
  // Nothing was written, and no question named the file of the folder the other user chose.
  EXPECT_EQ(areatest::ProgramTest::bytesOf(chosen + "/theirs.fits"), "their own file");
  EXPECT_EQ(namesIn(chosen), std::vector<std::string>{"theirs.fits"});
  EXPECT_EQ(namesIn(planted), std::vector<std::string>{"out.fits"});

  // A link of this user's own is followed: the question names the file it leads to, and Yes
  // writes that file through the link.
  const std::string own = dir_.file("own"), mine = dir_.file("mine.fits");
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  { std::ofstream(mine) << "old"; }
  ASSERT_EQ(symlink(mine.c_str(), (own + "/out.fits").c_str()), 0);
  ASSERT_TRUE(saveAs(own + "/out.fits")) << logText();
  const std::string asked = question();
  ASSERT_FALSE(asked.empty()) << "no question before the file was replaced";
  settledShot("link_question.png");
  input().focus(asked);
  input().key("alt+y");
  EXPECT_TRUE(waitLog("Output: \"" + own + "/out.fits\"")) << logText();
  EXPECT_EQ(areatest::ProgramTest::bytesOf(mine).rfind("SIMPLE", 0), 0u);
  struct stat st;
  ASSERT_EQ(lstat((own + "/out.fits").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(alive());
}
