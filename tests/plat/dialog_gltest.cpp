// The smoke tests of the real GTK dialogs: on a private Xvfb, each dialog must appear on
// the X server (seen by xdotool, not by GTK's own word) and close again when cancelled.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/dialog.h"
#include "plat/gtk/gtk_dialogs.h"
#include "support_input.h"
#include "support_xvfb.h"
#include "util/name_marks.h"

namespace {

// What the pump saw: the dialog's window on the server, found by its title.
std::string gTitle;
bool gSeen = false;
std::chrono::steady_clock::time_point gLastLook;

bool windowShown(const std::string& title) {
  return !zolktest::Input().windows("^" + title + "$").empty();
}

// The secondary text of the message box on the screen, as GTK holds it (the GTK the provider
// loaded, reached by name: it is not linked to the tests); empty when there is none.
std::string messageBoxBody() {
  struct GList {
    void* data;
    GList* next;
    GList* prev;
  };
  void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!gtk) return "";
  auto toplevels = reinterpret_cast<GList* (*)()>(dlsym(gtk, "gtk_window_list_toplevels"));
  auto boxType = reinterpret_cast<unsigned long (*)()>(dlsym(gtk, "gtk_message_dialog_get_type"));
  auto isA = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(gtk, "g_type_check_instance_is_a"));
  auto get = reinterpret_cast<void (*)(void*, const char*, ...)>(dlsym(gtk, "g_object_get"));
  auto gfree = reinterpret_cast<void (*)(void*)>(dlsym(gtk, "g_free"));
  auto listFree = reinterpret_cast<void (*)(GList*)>(dlsym(gtk, "g_list_free"));
  std::string body;
  if (toplevels && boxType && isA && get && gfree && listFree) {
    GList* all = toplevels();
    for (GList* n = all; n; n = n->next) {
      if (!isA(n->data, boxType())) continue;
      char* text = nullptr;
      get(n->data, "secondary-text", &text, nullptr);
      if (text) body = text;
      gfree(text);
    }
    listFree(all);
  }
  dlclose(gtk);
  return body;
}
std::string gBody;

void pump() {
  auto now = std::chrono::steady_clock::now();
  if (now - gLastLook < std::chrono::milliseconds(100)) return;
  gLastLook = now;
  if (!gSeen && windowShown(gTitle)) {
    gSeen = true;
    gBody = messageBoxBody();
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

  // A caption and a text that carry a file name: the program's own bytes in the code page, the
  // name decoded as UTF-8 with the replacement mark for its bad byte. The X title and the text
  // GTK shows say which.
  gTitle = "Zolk \xC2\xB0 \xD0\xA2\xC3\xA9\xE6\x95\xB0\xEF\xBF\xBD";  // "Zolk ° Té数�"
  gSeen = false;
  gBody.clear();
  const std::string caption = "Zolk \xB0 " + __nameMarked("\xD0\xA2\xC3\xA9\xE6\x95\xB0\xFF");
  const std::string text = "\xC0: " + __nameMarked("/d/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82_donn\xC3\xA9" "es.xyz");
  EXPECT_EQ(plat::messageBox(nullptr, text.c_str(), caption.c_str(), plat::kMbOk), plat::kIdOk);
  EXPECT_TRUE(gSeen) << "no box titled with the name in UTF-8 appeared";
  // "А: /d/Тест_données.xyz"
  EXPECT_EQ(gBody, "\xD0\x90: /d/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82_donn\xC3\xA9" "es.xyz");
  EXPECT_FALSE(windowShown(gTitle));

  plat::dialogSetPump(nullptr);
}

}  // namespace

namespace {

// The few GLib shapes the pick below needs (GTK is not linked to the tests).
struct GList {
  void* data;
  GList* next;
  GList* prev;
};
struct GSList {
  void* data;
  GSList* next;
};
using GType = unsigned long;

// The user's pick of another file type, made in the chooser on the screen the way its type
// list makes it; the GTK the provider loaded is reached by name, without linking it.
bool pickSecondFileType() {
  void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!gtk) return false;
  using ListFn = GList* (*)();
  using TypeFn = GType (*)();
  using IsAFn = int (*)(void*, GType);
  using FiltersFn = GSList* (*)(void*);
  using SetFn = void (*)(void*, void*);
  auto toplevels = reinterpret_cast<ListFn>(dlsym(gtk, "gtk_window_list_toplevels"));
  auto chooserType = reinterpret_cast<TypeFn>(dlsym(gtk, "gtk_file_chooser_get_type"));
  auto isA = reinterpret_cast<IsAFn>(dlsym(gtk, "g_type_check_instance_is_a"));
  auto filters = reinterpret_cast<FiltersFn>(dlsym(gtk, "gtk_file_chooser_list_filters"));
  auto setFilter = reinterpret_cast<SetFn>(dlsym(gtk, "gtk_file_chooser_set_filter"));
  auto listFree = reinterpret_cast<void (*)(GList*)>(dlsym(gtk, "g_list_free"));
  auto slistFree = reinterpret_cast<void (*)(GSList*)>(dlsym(gtk, "g_slist_free"));
  bool picked = false;
  if (toplevels && chooserType && isA && filters && setFilter && listFree && slistFree) {
    GList* all = toplevels();
    for (GList* n = all; n && !picked; n = n->next) {
      if (!isA(n->data, chooserType())) continue;
      GSList* list = filters(n->data);
      if (list && list->next) {
        setFilter(n->data, list->next->data);
        picked = true;
      }
      slistFree(list);
    }
    listFree(all);
  }
  dlclose(gtk);
  return picked;
}

std::vector<int> gTypesSeen;
bool gPicked = false;
bool gSeenWhileOpen = false;

// Picks the second type once the dialog is on the screen, and ends the dialog as soon as the
// caller has heard of the pick.
void pickPump() {
  auto now = std::chrono::steady_clock::now();
  if (now - gLastLook < std::chrono::milliseconds(100)) return;
  gLastLook = now;
  if (!gPicked && windowShown(gTitle)) gPicked = pickSecondFileType();
  if (gPicked && !gTypesSeen.empty() && gTypesSeen.back() == 2) {
    gSeenWhileOpen = true;
    plat::gtkDialogCancel();
  }
}

}  // namespace

// The save dialog tells its caller of another file type while it is still open, so that what
// depends on the type (the output format shown beside the dialog) follows before OK.
TEST(DialogGtkSmoke, SaveDialogSaysAnotherFileTypeWhileOpen) {
  zolktest::PrivateXvfb x;
  ASSERT_TRUE(x.start(1024, 768)) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_TRUE(plat::gtkReady()) << "GTK did not open " << x.display();
  // Without a pick the dialog would stay up: the safety timeout ends it and the test fails.
  plat::gtkDialogSetSafetyTimeout(15000);
  plat::dialogSetPump(pickPump);

  gTitle = "Zolk smoke type";
  gTypesSeen.clear();
  gPicked = gSeenWhileOpen = false;
  plat::FileDialogRequest req;
  req.mode = plat::kFileSave;
  req.title = gTitle;
  req.filters = plat::fileFilterParse("FITS\0*.fits\0Text\0*.txt\0Binary\0*.raw\0");
  req.filterIndex = 1;
  req.flags = plat::kOfnNoChangeDir;
  req.initialFolder = "/tmp";
  req.initialName = "m31";
  req.onFilterChange = [](int i) { gTypesSeen.push_back(i); };
  plat::FileDialogResult res;
  EXPECT_EQ(plat::fileDialog(req, res), 0);
  EXPECT_TRUE(gPicked) << "the dialog never appeared, or had no second type";
  EXPECT_TRUE(gSeenWhileOpen) << "the pick reached the caller only after the dialog ended";
  EXPECT_FALSE(plat::gtkDialogTimedOut());
  EXPECT_EQ(gTypesSeen, std::vector<int>{2});
  EXPECT_EQ(res.filterIndex, 2);

  plat::dialogSetPump(nullptr);
}
