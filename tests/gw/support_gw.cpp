/*
 * Starts the toolkit on the null platform back-end for each test, then builds windows and widget
 * descriptors and feeds keys through the routing calls the window procedure uses. Modifier state
 * comes from the back-end's key calls and takes effect only once drain() has dispatched the queued
 * messages. Key-down records go to one vector shared by the whole file.
 */
#include "support_gw.h"

#include "gw/input.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/null/null.h"

namespace gwtest {

int drain() {
  int n = 0;
  plat::Msg m;
  while (plat::peekMessage(&m, plat::kPeekRemove)) {
    // A quit message ends the drain and is neither dispatched nor counted.
    if (m.message == plat::kMsgQuit) break;
    plat::dispatchMessage(m);
    ++n;
  }
  return n;
}

void key(gwWindow* win, uint32_t vk, std::initializer_list<int> mods, uint32_t repeats) {
  for (int m : mods) plat::null::key(win->hwnd, m, true);
  // The modifier presses are dispatched before the key is routed, so the key sees them held.
  drain();
  // A plain press counts as one; with repeats > 0 the previous-state flag is set and the count is
  // passed through.
  gwKeyDownRoute(win, vk, plat::makeKeyLParam(repeats ? repeats : 1, 0, false, false, repeats > 0, false));
  gwKeyUpRoute(win, vk, plat::makeKeyLParam(1, 0, false, false, true, true));
  for (int m : mods) plat::null::key(win->hwnd, m, false);
  drain();
}

void NullToolkit::SetUp() {
  // The platform must be up before gwInit, and TearDown undoes the two steps in reverse order.
  ASSERT_EQ(plat::init(plat::kBackendNull), 1);
  gw_ = gwInit(nullptr);
  ASSERT_NE(gw_, nullptr);
}

void NullToolkit::TearDown() {
  gwExit();
  plat::shutdown();
}

gwWindow* NullToolkit::openWindow(gwWindow* parent, const char* title, uint32_t style) {
  // The default style is a child for a parent and a captioned, resizable window otherwise.
  if (!style) style = parent ? kGwStyleChild : kGwStyleCaption | kGwStyleSizing;
  gwWindow* win = gwWindowCreate(10, 10, 200, 150, parent, nullptr, style | kGwStyleShown);
  if (!win) return nullptr;
  return gwWindowOpen(win, title, style | kGwStyleShown) == 1 ? win : nullptr;
}

gWgtDesc desc(uint32_t kind, float w, float h, const char* text) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kind;
  d.style = kGwStyleInGroup;
  d.width = w;
  d.height = h;
  d.color = kGwColorClassDefault;
  d.shade = kGwShadeDefault;
  d.text = text;
  return d;
}

namespace {
// One pointer serves every window, so the last attach decides where all records go.
std::vector<gwInputEvent>* gInto = nullptr;
int record(gwWindow*, const gwInputEvent* k) {
  if (gInto) gInto->push_back(*k);
  return 1;
}
}  // namespace

void KeyLog::attach(gwWindow* win, std::vector<gwInputEvent>* into) {
  gInto = into;
  win->onKeyDown = record;
}

}  // namespace gwtest
