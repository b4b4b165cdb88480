// The input words and the pointer entry points. Widgets take pointer input through the
// hit test once widget input is in place; until then presses fall to the window itself.
#include "gw/input.h"

#include "gw/wgt.h"
#include "gw/window.h"

namespace {
gwInputState gInput;
}

gwInputState& gwInput() { return gInput; }
void gwInputReset() { gInput = gwInputState{}; }
uint32_t gwMouseButtonState() { return gInput.buttons; }

namespace {
void track(plat::LParam pos) {
  const int x = plat::xFromLParam(pos), y = plat::yFromLParam(pos);
  gInput.dx = x - gInput.x;
  gInput.dy = y - gInput.y;
  gInput.x = x;
  gInput.y = y;
}
}  // namespace

int gwMouseButtonDown(gwWindow*, plat::LParam pos) {
  track(pos);
  return 1;
}

int gwMouseButtonUp(gwWindow*, plat::LParam pos) {
  track(pos);
  return 1;
}

void gwMouseCancel(gwWindow*) { gInput.repeat = nullptr; }

int gwMouseMove(gwWindow*, plat::LParam pos) {
  track(pos);
  return 1;
}

void gwTimerTick(gwWindow*, uintptr_t) {}

void gwInputForgetWidget(const gWgt* w) {
  gWgt** words[] = {&gInput.press, &gInput.hover, &gInput.repeat, &gInput.keyPress, &gInput.activeEdit,
                    &gInput.capture};
  for (gWgt** p : words)
    if (*p == w) *p = nullptr;
}

void gwInputForgetWindow(const gwWindow* win) {
  gWgt** words[] = {&gInput.press, &gInput.hover, &gInput.repeat, &gInput.keyPress, &gInput.activeEdit,
                    &gInput.capture};
  for (gWgt** w : words)
    if (*w && (*w)->window == win) *w = nullptr;
}
