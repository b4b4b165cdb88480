// gwdemo: opens toolkit windows from the command line and prints what happens to them as
// key=value lines. A developer tool for trying the toolkit and for its tests.
//
//   gwdemo [--log FILE] [--null] [--keys] WINDOWS... [--screenshot FILE.png] [--quit-after MS]
//   WINDOWS: --open WxH[+X+Y] (a top-level window), --child WxH+X+Y (a child of the last
//            top-level window), then for the last window: --title TEXT, --color WORD (painter
//            colour word), --refuse-close; --maximize-child toggles the last child after start;
//            --script FILE: windows with layout groups and widgets (see script.h).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "gw/edit.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include "plat/window.h"
#include "png.h"
#include "script.h"

namespace {

// Command-line settings shared by main and the timer callbacks. shotAfter is the delay in ms of
// the start-up timer, changed only by --screenshot-after. A quitAfter of 0 sets no quit timer.
struct Options {
  std::string log, screenshot, script;
  bool null = false, keys = false, maximizeChild = false;
  uint32_t quitAfter = 0;
  uint32_t shotAfter = 200;
};

// A window made by the demo, with the 1-based number its output lines use. refuseClose is set by
// --refuse-close.
struct Demo {
  gwWindow* win;
  int number;
  bool refuseClose;
};

Options gOpt;
std::vector<Demo> gWindows;
// Last top-level window opened: the parent of --child windows and the window a screenshot is taken
// of.
gwWindow* gLastTop = nullptr;
// Last child window opened, the one --maximize-child toggles.
gwWindow* gLastChild = nullptr;
std::string gLogPath;

// Prints one formatted line and flushes at once, so a process reading the pipe sees each event as
// it happens.
void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::putchar('\n');
  std::fflush(stdout);
}

// Log opener handed to gwInit. Without --log it writes to a duplicate of stderr's descriptor, so
// closing the returned stream leaves stderr itself open.
FILE* openLog() {
  if (gLogPath.empty()) return fdopen(dup(2), "w");
  return std::fopen(gLogPath.c_str(), "wt");
}

// Linear search; windows the demo did not register give null.
const Demo* demoOf(const gwWindow* win) {
  for (const Demo& d : gWindows)
    if (d.win == win) return &d;
  return nullptr;
}

// Characters 33 to 126 are also shown as the character itself, so ch 97 prints as 'a'; space,
// control and wider characters print as a decimal number.
void printKey(const char* what, const gwInputEvent* k) {
  if (k->ch > 32 && k->ch < 127)
    say("%s=0x%x '%c'", what, k->key, static_cast<char>(k->ch));
  else
    say("%s=0x%x %u", what, k->key, k->ch);
}

int onKeyDown(gwWindow*, const gwInputEvent* k) {
  printKey("key", k);
  return 1;
}

int onKeyUp(gwWindow*, const gwInputEvent* k) {
  printKey("keyup", k);
  return 0;
}

// Allows the close (1) unless the window was opened with --refuse-close. A window not in gWindows
// is reported as number 0 and allowed.
int onCloseQuery(gwWindow* win, void*) {
  const Demo* d = demoOf(win);
  const bool refuse = d && d->refuseClose;
  say("close-query=%d result=%d", d ? d->number : 0, refuse ? 0 : 1);
  return refuse ? 0 : 1;
}

void onDestroy(gwWindow* win, void*) {
  if (const Demo* d = demoOf(win)) say("destroyed=%d", d->number);
}

// Accepts 2 or 4 fields: "640x480" leaves x=y=0, while "640x480+10" stops at 3 and is rejected.
// Width and height must be positive; the position may be negative.
bool parseSize(const char* text, int* w, int* h, int* x, int* y) {
  *x = *y = 0;
  const int n = std::sscanf(text, "%dx%d+%d+%d", w, h, x, y);
  return (n == 2 || n == 4) && *w > 0 && *h > 0;
}

// Follows the child links down from the last top-level window: first win->child, then each child's
// own child.
void screenshot() {
  gwWindow* win = gLastTop;
  if (!win || !win->hwnd) return;
  // Every window of the family paints its own picture first; presenting composes them.
  gWgt* edit = gwInput().activeEdit;
  for (gwWindow* w = win; w; w = w == win ? win->child : w->child) {
    if (!gwWindowMakeCurrentIfDrawable(w)) continue;
    // The active field shows its caret, as its blink draws it.
    if (edit && edit->window == w)
      gwWindowPaintEdit(w, edit);
    else
      gwWindowPaint(w);
  }
  // Presenting composes the pictures painted above; the read-back then takes width*height*4 bytes
  // of the top window. ok=0 is printed when either the read or the PNG write fails.
  gwWindowPresent(win);
  std::vector<uint8_t> px(static_cast<size_t>(win->width) * static_cast<size_t>(win->height) * 4u);
  const bool ok = plat::glReadWindow(win->hwnd, px.data(), true) && writePng(gOpt.screenshot, px.data(), win->width, win->height);
  say("screenshot=%s ok=%d", gOpt.screenshot.c_str(), ok ? 1 : 0);
}

// Named edit fields print their text and value whenever either changes.
std::string fieldLine(const gWgt* w) {
  // Bytes outside printable ASCII, and the backslash itself, become \xNN so each report stays one
  // line and can be parsed back: "a\b" prints as a\x5cb.
  std::string t;
  for (const char* c = w->text.str ? w->text.str.c_str() : ""; *c; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    if (b >= 32 && b < 127 && b != '\\') {
      t += char(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      t += hex;
    }
  }
  char v[64];
  const gWgtValue& x = w->value;
  // Seconds print like an unsigned 64-bit value, and time, angle and percent like a double. %.17g
  // and %.9g give enough digits to round-trip double and float.
  switch (w->valueType) {
    case kGwEditInt: std::snprintf(v, sizeof v, "%d", x.i32); break;
    case kGwEditInt64: std::snprintf(v, sizeof v, "%lld", static_cast<long long>(x.i64)); break;
    case kGwEditSeconds:
    case kGwEditUInt64: std::snprintf(v, sizeof v, "%llu", static_cast<unsigned long long>(x.u64)); break;
    case kGwEditFloat: std::snprintf(v, sizeof v, "%.9g", double(x.f32)); break;
    case kGwEditTimeSec:
    case kGwEditAngle:
    case kGwEditPercent:
    case kGwEditDouble: std::snprintf(v, sizeof v, "%.17g", x.f64); break;
    default: std::snprintf(v, sizeof v, "%u", x.u32); break;
  }
  return "text=" + t + " value=" + v;
}

// Prints a named edit field only when its line differs from the last one printed. Invalid widgets
// and widgets without an edit are skipped.
void pollFields() {
  for (ScriptNamed& n : scriptNamedEdit()) {
    if (!gWgtValid(n.w) || !n.w->edit) continue;
    const std::string line = fieldLine(n.w);
    if (line == n.last) continue;
    n.last = line;
    say("%s %s", n.name.c_str(), line.c_str());
  }
}

// One-shot timer, killed on its first call. With --maximize-child the child is maximized, the top
// title printed and the screenshot taken while maximized, then the child is toggled back and the
// title printed again.
void afterStart(plat::Window*, uintptr_t id, uint32_t, void*) {
  plat::timerKill(nullptr, id);
  if (gOpt.maximizeChild && gLastChild && gLastTop) {
    gwWindowMaximizeToggle(gLastChild, nullptr);
    say("title=%s", plat::windowTitle(gLastTop->hwnd).c_str());
    if (!gOpt.screenshot.empty()) screenshot();
    gwWindowMaximizeToggle(gLastChild, nullptr);
    say("title=%s", plat::windowTitle(gLastTop->hwnd).c_str());
  } else if (!gOpt.screenshot.empty()) {
    screenshot();
  }
}

// One-shot timer set by --quit-after.
void quit(plat::Window*, uintptr_t id, uint32_t, void*) {
  plat::timerKill(nullptr, id);
  say("quit=1");
  gwWindowClose(nullptr);
  // A window that refused to close does not keep the demo running.
  if (gwWindowFirst()) plat::postQuit(0);
}

// The 2 is main's exit code for a bad command line.
int usage() {
  std::fprintf(stderr,
               "usage: gwdemo [--log FILE] [--null] [--keys] --open WxH[+X+Y] [--child WxH+X+Y] [--title T]\n"
               "              [--color WORD] [--refuse-close] [--maximize-child] [--screenshot FILE.png]\n"
               "              [--quit-after MS] [--script FILE]\n");
  return 2;
}

}  // namespace

// Parses every argument into Pending windows before the toolkit starts. It then initializes,
// creates and opens the windows in command-line order, runs the script, arms the timers and runs
// the loop until it ends.
int main(int argc, char** argv) {
  struct Pending {
    bool child;
    int w, h, x, y;
    std::string title;
    uint32_t color = 0;
    bool refuse = false;
  };
  std::vector<Pending> wins;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Options that take a value come after the !v test, so such an option as the last argument
    // gives the usage text.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // --refuse-close, --title and --color apply to the last window given. Before any --open they
    // match nothing and end in usage().
    if (a == "--null") gOpt.null = true;
    else if (a == "--keys") gOpt.keys = true;
    else if (a == "--maximize-child") gOpt.maximizeChild = true;
    else if (a == "--refuse-close" && !wins.empty()) wins.back().refuse = true;
    else if (!v) return usage();
    else if (a == "--log") gLogPath = argv[++i];
    else if (a == "--screenshot") gOpt.screenshot = argv[++i];
    else if (a == "--script") gOpt.script = argv[++i];
    else if (a == "--screenshot-after") gOpt.shotAfter = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--quit-after") gOpt.quitAfter = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--title" && !wins.empty()) wins.back().title = argv[++i];
    else if (a == "--color" && !wins.empty()) wins.back().color = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    else if (a == "--open" || a == "--child") {
      Pending p{a == "--child", 0, 0, 0, 0, {}, 0, false};
      if (!parseSize(argv[++i], &p.w, &p.h, &p.x, &p.y)) return usage();
      // A child needs an earlier window on the line; its parent is gLastTop at creation time.
      if (p.child && (wins.empty())) return usage();
      wins.push_back(p);
    } else {
      return usage();
    }
  }
  // At least one window or a script is required.
  if (wins.empty() && gOpt.script.empty()) return usage();
  if (gOpt.null && !plat::init(plat::kBackendNull)) return 1;
  gwObject* gw = gwInit(openLog);
  if (!gw) {
    say("init=0");
    return 1;
  }
  say("driver=%s", plat::videoDriver());
  int number = 0;
  for (const Pending& p : wins) {
    gwWindow* parent = p.child ? gLastTop : nullptr;
    const uint32_t style = (p.child ? kGwStyleChild : kGwStyleCaption | kGwStyleSizing) | kGwStyleShown;
    gwWindow* win = gw->windowCreate(p.x, p.y, p.w, p.h, parent, nullptr, style);
    // The number advances even when creation fails, so numbers keep matching the order on the
    // command line.
    ++number;
    if (!win) {
      say("window=%d made=0", number);
      continue;
    }
    gWindows.push_back(Demo{win, number, p.refuse});
    if (p.color) gwWindowPainterSet(win, nullptr, p.color);
    win->onCloseQuery = onCloseQuery;
    win->onDestroy = onDestroy;
    if (gOpt.keys) {
      win->onKeyDown = onKeyDown;
      win->onKeyUp = onKeyUp;
    }
    const std::string title = p.title.empty() ? "gwdemo " + std::to_string(number) : p.title;
    const int shown = gw->windowOpen(win, title.c_str(), style);
    say("window=%d open=%d size=%dx%d", number, shown, win->width, win->height);
    // Only windows that were created reach here, so a failed --open leaves the previous top as the
    // parent of later children.
    if (p.child)
      gLastChild = win;
    else
      gLastTop = win;
  }
  // Script windows are numbered after the command-line ones and get close and destroy reports but
  // no key handlers. A script child does not change gLastTop.
  if (!gOpt.script.empty()) {
    const ScriptResult r = runScript(gOpt.script);
    for (const ScriptWindow& sw : r.windows) {
      gWindows.push_back(Demo{sw.win, ++number, false});
      sw.win->onCloseQuery = onCloseQuery;
      sw.win->onDestroy = onDestroy;
      const int shown = gw->windowOpen(sw.win, sw.title.c_str(), sw.win->style | kGwStyleShown);
      say("window=%d open=%d size=%dx%d", number, shown, sw.win->width, sw.win->height);
      if (!(sw.win->style & kGwStyleChild)) gLastTop = sw.win;
    }
    // Where the named widgets stand on the screen, for the pointer of a test.
    for (const ScriptNamed& n : scriptNamedEdit()) {
      // Widget coordinates are client-relative; they are turned into screen coordinates when the
      // widget's window has a platform window.
      int x = int(n.w->x), y = int(n.w->y);
      if (n.w->window && n.w->window->hwnd) plat::windowClientToScreen(n.w->window->hwnd, &x, &y);
      say("%s at=%d,%d size=%d,%d", n.name.c_str(), x, y, int(n.w->outerW), int(n.w->outerH));
    }
    say("widgets=%d", r.widgets);
    // Widgets and windows made before the failing line stay open.
    if (!r.error.empty()) say("script-error=%s", r.error.c_str());
  }
  // Always armed, since afterStart handles --maximize-child as well as the screenshot.
  plat::timerSet(nullptr, 0, gOpt.shotAfter, afterStart);
  if (gOpt.quitAfter) plat::timerSet(nullptr, 0, gOpt.quitAfter, quit);
  say("ready=1");
  // Without named edit fields the toolkit's own loop runs. Otherwise the loop below polls the
  // fields.
  if (scriptNamedEdit().empty()) {
    gw->mainLoop(0);
  } else {
    // The fields are looked at after every message: a timer would come only once the input
    // before it is all taken, and a field typed and committed in one burst would print nothing
    // when it ends where it began.
    gwCarriedFontReset();
    // Prints each field's starting state before any input arrives.
    pollFields();
    plat::Msg msg;
    while (plat::getMessage(&msg) > 0) {
      plat::dispatchMessage(msg);
      pollFields();
    }
  }
  // Script fonts are released after the toolkit exits, then the final line is printed.
  gw->exit();
  scriptFinish();
  say("exit=0");
  __clibLog(nullptr);
  return 0;
}
