#include "app/board_start.h"

#include "app/app.h"
#include "plat/dialog.h"

// The main board's windows, widgets and panels are not part of this build yet: without them
// there is no board window, so start-up logs that the GUI could not start and shuts down.
int GUIBoardStart(Board*, int) { return 0; }

int GUIMessageBox(void* owner, const char* text, const char* caption, unsigned type) {
  const int32_t before = AppState.GUIMessageBoxActive;
  AppState.GUIMessageBoxActive = 1;
  const int result = plat::messageBox(owner, text, caption, type | plat::kMbSetForeground | plat::kMbIconQuestion);
  AppState.GUIMessageBoxActive = before;
  // Lines handed over while the box was up run now.
  AppHandoverFlush();
  return result;
}
