// The one smoke test of the real GTK dialogs: on a private Xvfb, each dialog must appear on
// the X server (seen by xdotool, not by GTK's own word) and close again when cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>

#include "plat/dialog.h"
#include "plat/gtk/gtk_dialogs.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

// What the pump saw: the dialog's window on the server, found by its title.
std::string gTitle;
bool gSeen = false;
std::chrono::steady_clock::time_point gLastLook;

bool windowShown(const std::string& title) {
  return !zolktest::runCapture("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
}

void pump() {
  auto now = std::chrono::steady_clock::now();
  if (now - gLastLook < std::chrono::milliseconds(100)) return;
  gLastLook = now;
  if (!gSeen && windowShown(gTitle)) {
    gSeen = true;
    plat::gtkDialogCancel();
  }
}

TEST(DialogGtkSmoke, FileDialogAndMessageBoxShowAndHide) {
  zolktest::PrivateXvfb x;
  ASSERT_TRUE(x.start(1024, 768)) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  // GTK takes the locale of the environment; numbers must keep the C form all the same.
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_STREQ(plat::dialogProvider().name, "gtk3");
  ASSERT_TRUE(plat::gtkReady()) << "GTK did not open " << x.display();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  plat::gtkDialogSetSafetyTimeout(20000);
  plat::dialogSetPump(pump);

  gTitle = "Zolk smoke open";
  gSeen = false;
  plat::FileDialogRequest req;
  req.mode = plat::kFileOpen;
  req.title = gTitle;
  req.filters = plat::fileFilterParse("FITS\0*.fts;*.fits\0Binary\0*.raw\0All Formats\0*.*\0");
  req.filterIndex = 2;
  req.flags = plat::kOfnAllowMultiSelect | plat::kOfnNoChangeDir;
  req.initialFolder = "/tmp";
  plat::FileDialogResult res;
  EXPECT_EQ(plat::fileDialog(req, res), 0);
  EXPECT_TRUE(gSeen) << "the file dialog never appeared";
  EXPECT_FALSE(plat::gtkDialogTimedOut());
  EXPECT_EQ(res.filterIndex, 2);  // read back from the chooser
  EXPECT_FALSE(plat::gtkDialogOpen());
  EXPECT_FALSE(windowShown(gTitle));

  gTitle = "Zolk smoke box";
  gSeen = false;
  EXPECT_EQ(plat::messageBox(nullptr, "Smoke test", gTitle.c_str(), plat::kMbOkCancel | plat::kMbIconWarning),
            plat::kIdCancel);
  EXPECT_TRUE(gSeen) << "the message box never appeared";
  EXPECT_FALSE(plat::gtkDialogTimedOut());
  EXPECT_FALSE(windowShown(gTitle));

  plat::dialogSetPump(nullptr);
}

}  // namespace
