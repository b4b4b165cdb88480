// Windows: top-level windows over native ones, and child windows that are rectangles
// inside their parent's client area with their own messages.
#pragma once

#include <cstdint>
#include <string>

#include "plat/msg.h"
#include "util/rect.h"

namespace plat {

struct Window;  // opaque; valid from windowCreate until the destroy message returns

using WndProc = LResult (*)(Window* win, uint32_t msg, WParam w, LParam l);

// Creation flags.
constexpr uint32_t kWinChild = 0x0001;      // a rectangle inside the parent's client area
constexpr uint32_t kWinCaption = 0x0002;    // title bar and frame
constexpr uint32_t kWinSizable = 0x0004;    // the user can resize it
constexpr uint32_t kWinTool = 0x0008;       // owned window: no task-bar entry
constexpr uint32_t kWinVisible = 0x0010;    // shown when created
constexpr uint32_t kWinMaximized = 0x0020;  // created maximised
constexpr uint32_t kWinMinimized = 0x0040;  // created minimised
constexpr uint32_t kWinDisabled = 0x0080;   // created disabled

// Show commands.
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowNoActivate = 4;
constexpr int kShowShow = 5;
constexpr int kShowMinimize = 6;
constexpr int kShowMinNoActive = 7;
constexpr int kShowNA = 8;
constexpr int kShowRestore = 9;


struct Placement {
  int showCmd = kShowNormal;  // kShowNormal, kShowMinimized or kShowMaximized
  IRect normal;                // client rectangle when restored (screen; parent client for children)
};

// Creates a window. Geometry is the client area: screen coordinates for top-level
// windows, the parent's client coordinates for children (kWinChild needs a parent; a
// non-child window with a parent is owned by it). The title is Windows-1251. The
// create message (lParam = user) is sent with the window's GL context current; a
// result of kCreateRefused destroys the window and windowCreate returns nullptr.
constexpr LResult kCreateRefused = -1;
Window* windowCreate(Window* parent, const char* title, int x, int y, int width, int height, uint32_t flags,
                     WndProc proc, void* user);

// Sends the destroy message to the window and then to its children, and frees them.
void windowDestroy(Window* win);
bool windowIsValid(const Window* win);

// The default handling: the close message destroys the window; everything else gives 0.
LResult defWindowProc(Window* win, uint32_t msg, WParam w, LParam l);

void windowSetProc(Window* win, WndProc proc);
void windowSetUserData(Window* win, void* user);
void* windowUserData(const Window* win);
// The top-level window a window lives in (itself for top-level windows).
Window* windowTopLevel(Window* win);
bool windowIsChild(const Window* win);

void windowSetTitle(Window* win, const char* title1251);
std::string windowTitle(const Window* win);  // Windows-1251
// RGBA pixels, rows from the top; false when the icon could not be made.
bool windowSetIcon(Window* win, const uint8_t* rgba, int width, int height);

// Returns whether the window was visible before.
bool windowShow(Window* win, int showCmd);
bool windowIsVisible(const Window* win);  // itself and every parent shown
bool windowIsMinimized(const Window* win);
bool windowIsMaximized(const Window* win);

// Client geometry (see windowCreate for the coordinate space).
bool windowMove(Window* win, int x, int y);
bool windowResize(Window* win, int width, int height);
bool windowSetRect(Window* win, int x, int y, int width, int height);
void windowPos(const Window* win, int* x, int* y);
void windowClientSize(const Window* win, int* width, int* height);
IRect windowClientRect(const Window* win);  // {0, 0, width, height}
// The outer rectangle in screen coordinates (client plus the frame the desktop draws).
IRect windowRect(const Window* win);
void windowFrameExtents(const Window* win, int* left, int* top, int* right, int* bottom);
void windowClientToScreen(const Window* win, int* x, int* y);
void windowScreenToClient(const Window* win, int* x, int* y);
void windowSetMinSize(Window* win, int width, int height);

bool windowPlacement(const Window* win, Placement* out);
bool windowSetPlacement(Window* win, const Placement& placement);

// Returns whether the window was disabled before. Disabled windows get no input.
bool windowEnable(Window* win, bool enable);
bool windowIsEnabled(const Window* win);

// Top of the z-order among its siblings (children) or of the program's windows.
void windowRaise(Window* win);
// Raises, activates and gives the keyboard focus to the window's top-level window.
bool windowSetForeground(Window* win);
Window* windowActive();  // the active top-level window or nullptr
Window* windowSetFocus(Window* win);  // returns the previous focus window
Window* windowFocus();

void screenSize(int* width, int* height);
// The size of the display the window is on (the first display for nullptr).
void windowScreenSize(const Window* win, int* width, int* height);
// The deepest visible window of this program at a screen point, or nullptr.
Window* windowFromPoint(int screenX, int screenY);
// The deepest visible descendant of `parent` at a point of its client area, or parent.
Window* windowChildFromPoint(Window* parent, int x, int y);

// Marks the window for a paint message (delivered when the queue is otherwise empty).
void windowInvalidate(Window* win);
void windowValidate(Window* win);
bool windowPaintPending(const Window* win);
// Sends the paint message now when one is pending.
void windowUpdate(Window* win);

}  // namespace plat
