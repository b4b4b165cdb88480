// The Save As button, the log viewer, the message box and the small GUI operations that
// panels use.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/hooks.h"
#include "app/plugin/plugin.h"
#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/menu.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/core/process.h"
#include "plat/dialog.h"
#include "util/path.h"
#include "util/sys.h"
#include "util/text.h"

namespace {

// file-local: the board's text for a nameless window, not the output format's
constexpr const char* kNoName = "[noname]";
// Terminal programs tried in this order; the first one found on PATH runs the editor.
constexpr const char* kTerminals[] = {"x-terminal-emulator", "xterm"};

// A name containing a slash is checked directly for execute permission; any other name is tried in
// each PATH entry. An unset or empty PATH means "/usr/bin:/bin". An empty entry stands for the
// current directory. Example: PATH "/a::/b" tries "/a/name", then "./name", then "/b/name".
bool inPath(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  const char* p = path && *path ? path : "/usr/bin:/bin";
  char candidate[kPathMax];
  while (true) {
    const char* end = std::strchr(p, ':');
    const int n = static_cast<int>(end ? end - p : std::strlen(p));
    const int made = std::snprintf(candidate, sizeof candidate, "%.*s/%s", n ? n : 1, n ? p : ".", name.c_str());
    // Candidates that do not fit in kPathMax are skipped rather than checked truncated.
    if (made > 0 && made < static_cast<int>(sizeof candidate) && access(candidate, X_OK) == 0) return true;
    if (!end) return false;
    p = end + 1;
  }
}

// A program and its words as the variable holds them; no shell ever reads them.
std::vector<std::string> words(const char* text) {
  // Splits on runs of __chrIsSpace characters, with no quoting, so one word cannot contain a
  // space. Example: "edit  -w" gives {"edit", "-w"}; a null or blank text gives an empty list.
  std::vector<std::string> out;
  std::string w;
  for (const char* p = text; p && *p; ++p) {
    if (__chrIsSpace(*p)) {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += *p;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// Without a desktop opener: the user's editor in a terminal, when both exist.
std::vector<std::string> editorInTerminal() {
  // Returns nothing when the platform's viewer variable is set or its default viewer is on PATH,
  // because the platform's opener handles those cases. VISUAL is preferred to EDITOR, and the
  // editor's program must be on PATH. The result is the terminal, "-e", then the editor's words.
  if (std::getenv(plat::kViewerEnv) || inPath(plat::kViewerDefault)) return {};
  const char* editor = std::getenv("VISUAL");
  if (!editor || !*editor) editor = std::getenv("EDITOR");
  std::vector<std::string> cmd = words(editor);
  if (cmd.empty() || !inPath(cmd[0])) return {};
  for (const char* t : kTerminals)
    if (inPath(t)) {
      std::vector<std::string> all{t, "-e"};
      all.insert(all.end(), cmd.begin(), cmd.end());
      return all;
    }
  return {};
}

std::string logViewerTitle() {
  char buffer[kPathMax];
  const char* base = __sysModuleBaseName(buffer, nullptr, AppState.instance);
  // An empty title makes GUILogView open nothing.
  return base ? std::string(base) + kLogViewerSuffix : std::string();
}

void textSet(gWgt* w, const char* text) {
  if (!(w = gWgtValid(w))) return;
  gWgtSetText(w, text);
  // Marks the widget for a redraw so the new text shows. An invalid widget is ignored.
  gWgtSetState(w, kGwStateRedraw);
}

}  // namespace

// ---------------------------------------------------------------- Save As

namespace {

// The application's popup menus, made on first use; the first is the Save As menu.
constexpr int kBoardMenus = 7;
// Only the first slot is filled in this file. GUIBoardMenusFree frees and clears every slot.
gwMenu* gMenus[kBoardMenus];

// One item of the Save As menu: its text, its sub-items and the kind of save it asks for.
struct SaveAsItem {
  const char* text = nullptr;
  const char* subs[4] = {};
  // The save kind passed to the saveAs hook when this item is chosen.
  int kind = 0;
  bool unavailable = false;  // the item itself
  bool subsLimited = false;  // "Geometry" and "All Geometry" unavailable
};
// Table order is menu order: item n of the menu is row n-1 of this table.
constexpr SaveAsItem kSaveAsMenu[] = {
    {.text = "Processing", .subs = {}, .kind = kSourceConv},
    {.text = "Slice...",
     .subs = {"Current", "All", "Geometry", "All Geometry"},
     .kind = kSourceSlice,
     .subsLimited = true},
    {.text = "Statistic...",
     .subs = {"Current", "All", "Geometry", "All Geometry"},
     .kind = kSourceSlice,
     .subsLimited = true},
    {.text = "Screen", .subs = {}, .kind = kSourceBitmap},
    {.text = "Repers", .subs = {}, .kind = kSourceBitmap, .unavailable = true},
    {.text = "Project file", .subs = {}, .kind = kSourceConv, .unavailable = true},
    {.text = "All...", .subs = {}, .kind = kSourceConv, .unavailable = true},
};

// A null selection, or an item outside the table, asks for save kind 0.
void saveAsChosen(const gwMenuSelection* sel, void*) { __appIoHooks().saveAs(GUIBoardSaveAsKind(sel ? sel->item : 0)); }

// Built once and cached in gMenus[0]. Each item is its text followed by its non-null sub-items,
// and it is added as a submenu when it has any. If an add fails, the partly built menu is freed
// and null is returned, so the next call tries again.
gwMenu* saveAsMenu() {
  if (gMenus[0]) return gMenus[0];
  gwMenu* m = gwMenuCreate(nullptr, saveAsChosen, nullptr, nullptr, 0);
  if (!m) return nullptr;
  int item = 0;
  for (const SaveAsItem& it : kSaveAsMenu) {
    ++item;
    gwMenuEntry entries[5] = {{it.text, 0}};
    int n = 1;
    for (const char* sub : it.subs)
      if (sub) entries[n++] = {sub, 0};
    if (!gwMenuAddItems(m, entries, n, n > 1)) {
      gwMenuFree(m);
      return nullptr;
    }
    // State index 0 is the item itself, and indexes 1 to 4 are its sub-entries. For the limited
    // items, 3 and 4 are "Geometry" and "All Geometry".
    if (it.unavailable) gwMenuItemStateSet(m, item, 0, 1);
    if (it.subsLimited) {
      gwMenuItemStateSet(m, item, 3, 1);
      gwMenuItemStateSet(m, item, 4, 1);
    }
  }
  gMenus[0] = m;
  return m;
}

}  // namespace

int GUIBoardSaveAsKind(int item) {
  // Example: item 2 ("Slice...") gives kSourceSlice; 0 or 8 gives 0.
  return item >= 1 && item <= static_cast<int>(std::size(kSaveAsMenu)) ? kSaveAsMenu[item - 1].kind : 0;
}

gwMenu* GUIBoardSaveAsMenu() { return saveAsMenu(); }

int __cb_board_save_as(gWgt* w, void*) {
  GUIBoardStatusRelease();
  // From the button's own shortcut: save at once, as the shortcut promises.
  const gwInputEvent& key = gwKeyDown();
  // The press counts as the button's own shortcut when it was delivered to this widget, its key's
  // low 16 bits match the shortcut's, and the shortcut either has no modifier or shares one with
  // the key.
  const bool fromShortcut = w && gwInput().keyPress == w && w->shortcut &&
                            (key.key & 0xFFFF) == (w->shortcut & 0xFFFF) &&
                            (!(w->shortcut & kGwKeyModMask) || (key.key & w->shortcut & kGwKeyModMask));
  gwMenu* m = fromShortcut ? nullptr : saveAsMenu();
  // A shortcut press, a menu that could not be made or a missing widget all save at once with kind
  // 0 instead of opening the menu.
  if (!m || !w) {
    __appIoHooks().saveAs(0);
    return 1;
  }
  // The menu pops up 4 units in from the button's lower right corner and is as wide as the button.
  const auto x = static_cast<int32_t>(w->x + w->outerW - 4.0f);
  const auto y = static_cast<int32_t>(w->y + w->outerH - 4.0f);
  gwMenuPopup(m, w->window, x, y, static_cast<int32_t>(w->outerW));
  return 1;
}

void GUIBoardMenusFree() {
  for (gwMenu*& m : gMenus) {
    gwMenuFree(m);
    // Each slot is set to null so saveAsMenu builds a fresh menu after this call.
    m = nullptr;
  }
}

// ---------------------------------------------------------------- log viewer

int GUILogView(gWgt*, void*) {
  // When a viewer is already open, this press only closes it.
  if (LogViewClose()) return 1;
  if (!AppState.syspath) return 0;
  const std::string log = AppLogPath();
  const std::string title = logViewerTitle();
  if (log.empty() || title.empty()) return 0;
  const std::vector<std::string> fallback = editorInTerminal();
  // The editor fallback is set only around this one start and cleared right after, so later viewer
  // starts do not use it.
  if (!fallback.empty()) plat::viewerSetCommand(fallback);
  plat::Viewer viewer;
  const int started = plat::viewerStart(viewer, log.c_str());
  if (!fallback.empty()) plat::viewerSetCommand({});
  if (!started) return 0;
  __sysViewerRemember(title.c_str(), viewer);
  return 1;
}

// ---------------------------------------------------------------- message box

int GUIMessageBox(void* owner, const char* text, const char* caption, unsigned type) {
  // The previous flag is restored afterwards, so a nested box leaves the outer box's state intact.
  const int32_t before = AppState.GUIMessageBoxActive;
  AppState.GUIMessageBoxActive = 1;
  // Every box gets the foreground and question-icon flags on top of the caller's type.
  const int result = plat::messageBox(owner, text, caption, type | plat::kMbSetForeground | plat::kMbIconQuestion);
  AppState.GUIMessageBoxActive = before;
  // A non-empty reason means the box never appeared. The platform's result is still returned as it
  // is.
  if (const std::string& why = plat::messageBoxNotShown(); !why.empty()) {
    // Nobody saw the question: the status line says so, the log keeps what it asked.
    __clibLog("%s", text ? text : "");
    char line[1024];
    // The line is cut at 1023 characters by snprintf.
    std::snprintf(line, sizeof line, kMsgBoxNotShown, caption && *caption ? caption : plat::kMbDefaultCaption,
                  why.c_str());
    StatusLogError(line);
  }
  // Lines handed over while the box was up run now.
  AppHandoverFlush();
  return result;
}

// ---------------------------------------------------------------- small operations

namespace {

// Reads through the toolkit's reader; with report, its error text or "Ready" on the status line.
template <typename T>
int editRead(gWgt* w, T* out, int report, int (*read)(gWgt*, T*, int)) {
  // The reader is always called with 1 as its third argument. The status line shows code -3 with
  // the error text, or code 0 without text, which reads "Ready".
  const int r = read(w, out, 1);
  if (report) {
    if (const char* error = gWgtEditErrorText())
      GUIBoardStatusSet(kBoardMain, -3, kStatusModeNow, error);
    else
      GUIBoardStatusSet(kBoardMain, 0, kStatusModeNow, nullptr);
  }
  return r;
}

}  // namespace

int GUIEditValueGet(gWgt* w, double* out, int report) { return editRead(w, out, report, gWgtEditValueGet); }
int GUIEditValueGetF32(gWgt* w, float* out, int report) { return editRead(w, out, report, gWgtEditFloatGet); }
int GUIEditValueGetI32(gWgt* w, int32_t* out, int report) { return editRead(w, out, report, gWgtEditIntGet); }
int GUIEditValueGetU32(gWgt* w, uint32_t* out, int report) { return editRead(w, out, report, gWgtEditUIntGet); }

void GUIWgtArrayStateSet(gWgt** widgets, int count, int32_t state) {
  // A null array does nothing. Invalid widgets, and widgets whose state already matches, are
  // skipped, so only changed widgets are redrawn.
  for (int i = 0; widgets && i < count; ++i) {
    gWgt* w = gWgtValid(widgets[i]);
    if (!w || w->active == state) continue;
    w->active = state;
    gWgtSetState(w, kGwStateRedraw);
  }
}

void GUIWgtEnableLabel(gWgt* w) {
  // A pressed widget reads "Enable" and an unpressed one "Disable".
  if ((w = gWgtValid(w))) textSet(w, w->pressed ? "Enable" : "Disable");
}

void GUIWindowRedraw(gwWindow* win, int code) {
  // Codes below kNotifyLevel, and a window that cannot be resolved, do nothing. kStatusModeNow
  // paints and presents at once when the window's context can be made current. Any other code only
  // marks the whole window for the next repaint.
  if (code < kNotifyLevel || !(win = gwWindowFromHandle(win))) return;
  if (code != kStatusModeNow) {
    win->repaint = kGwRedrawWhole;
    return;
  }
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  gwWindowPaint(win);
  gwWindowPresent(win);
}

void GUIWgtPlugModeName(gWgt* w, PlugIfaceInstance* instance) {
  const char* name = nullptr;
  // The mode name comes from the instance's current function, called with its param or, when there
  // is none, its local data. No name shows kNoName.
  if (instance && instance->ops.current) name = instance->ops.current(instance->param ? instance->param : instance->ops.local);
  textSet(w, name ? name : kNoName);
}

void GUIWgtPlugName(gWgt* w, PlugIfaceInstance* instance) {
  // The widget shows the plugin's long name, or kNoName when there is no instance, description or
  // name.
  const char* name = instance && instance->desc ? instance->desc->longName : nullptr;
  textSet(w, name ? name : kNoName);
}
