// Keyboard, mouse and clipboard through a real X server: each test on its own Xvfb,
// input injected with xdotool (XTest).
#include <gtest/gtest.h>
// After gtest: Xlib defines None, a name gtest uses.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "plat/clipboard.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/platform.h"
#include "plat/core/process.h"
#include "plat/window.h"
#include "support_input.h"
#include "support_launch.h"
#include "support_log.h"
#include "support_platgl.h"
#include "support_wait.h"


namespace {

using plattest::XPlatform;

struct KeySeen {
  uint32_t msg;
  plat::WParam vk;
  plat::LParam l;
  bool shift, lshift, rshift;
  int ch;  // -1: toAscii gave nothing
};
std::vector<KeySeen> gKeys;
std::vector<uint32_t> gButtons;

plat::LResult inputProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg >= plat::kMsgKeyDown && msg <= plat::kMsgSysKeyUp) {
    uint8_t st[256];
    plat::keyboardState(st);
    uint8_t ch = 0;
    const int n = plat::toAscii(static_cast<uint32_t>(w), plat::keyScan(l), st, &ch);
    gKeys.push_back(KeySeen{msg, w, l, plat::keyState(plat::kVkShift) < 0, plat::keyState(plat::kVkLShift) < 0,
                            plat::keyState(plat::kVkRShift) < 0, n ? ch : -1});
  } else if (msg >= plat::kMsgLButtonDown && msg <= plat::kMsgMButtonDblClk) {
    gButtons.push_back(msg);
  }
  return plat::defWindowProc(win, msg, w, l);
}

class PlatXInput : public XPlatform {
 protected:
  void SetUp() override {
    XPlatform::SetUp();
    if (HasFatalFailure()) return;
    gKeys.clear();
    gButtons.clear();
    win_ = plat::windowCreate(nullptr, "input", 0, 0, 200, 150, plat::kWinVisible, inputProc, nullptr);
    ASSERT_NE(win_, nullptr);
    ASSERT_TRUE(plat::windowSetForeground(win_));
    ASSERT_TRUE(plattest::pumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; }))
        << "the window never got the keyboard focus";
  }
  // xdotool on the private display, our messages dispatched while it runs.
  static zolktest::Input input() { return zolktest::Input("", plattest::pumpOnce); }
  plat::Window* win_ = nullptr;
};

TEST_F(PlatXInput, ShiftAAndDeleteAsTheToolkitExpects) {
  ASSERT_TRUE(input().keys({"shift+a", "Delete"}, zolktest::spacedBy(30)));
  ASSERT_TRUE(plattest::pumpUntil([] { return gKeys.size() >= 6; })) << gKeys.size() << " key messages";
  const KeySeen& shift = gKeys[0];
  EXPECT_EQ(shift.msg, plat::kMsgKeyDown);
  EXPECT_EQ(shift.vk, plat::kVkShift);
  EXPECT_EQ(plat::keyScan(shift.l), 0x2Au);
  const KeySeen& a = gKeys[1];
  EXPECT_EQ(a.msg, plat::kMsgKeyDown);
  EXPECT_EQ(a.vk, 0x41u);
  EXPECT_TRUE(a.shift);
  EXPECT_TRUE(a.lshift);
  EXPECT_FALSE(a.rshift);
  EXPECT_EQ(a.ch, 'A');
  EXPECT_FALSE(plat::keyIsExtended(a.l));
  // xdotool lets the keys go in either order.
  EXPECT_EQ(gKeys[2].msg, plat::kMsgKeyUp);
  EXPECT_EQ(gKeys[3].msg, plat::kMsgKeyUp);
  EXPECT_EQ(gKeys[2].vk + gKeys[3].vk, 0x41u + plat::kVkShift);
  const KeySeen& del = gKeys[4];
  EXPECT_EQ(del.msg, plat::kMsgKeyDown);
  EXPECT_EQ(del.vk, plat::kVkDelete);
  EXPECT_TRUE(plat::keyIsExtended(del.l));
  EXPECT_FALSE(del.shift);
  EXPECT_EQ(del.ch, -1);
  EXPECT_EQ(gKeys[5].msg, plat::kMsgKeyUp);
  EXPECT_TRUE(plat::keyIsExtended(gKeys[5].l));
}

// A message to a window that no longer exists: the server answers BadWindow.
void sendToAGoneWindow(Display* d) {
  Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, gone);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = gone;
  e.xclient.format = 32;
  XSendEvent(d, gone, False, 0, &e);
}

// Xlib's default handler would end this process with status 1.
TEST_F(PlatXInput, AnXErrorIsLoggedAndTheProgramGoesOn) {
  zolktest::LogCapture log;
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  sendToAGoneWindow(d);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_NE(log.text().find("platform: X error 3 (request 25)"), std::string::npos) << log.text();
}

// An error the server answers only after the platform has stopped (the wake-up connection's,
// read as it closes) is logged too.
TEST_F(PlatXInput, AnXErrorReadAfterTheEndIsLoggedAndTheProgramGoesOn) {
  zolktest::LogCapture log;
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  sendToAGoneWindow(d);
  XFlush(d);
  plat::shutdown();
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_NE(log.text().find("platform: X error 3 (request 25)"), std::string::npos) << log.text();
}

TEST_F(PlatXInput, CtrlLetterTypesAControlCode) {
  ASSERT_TRUE(input().key("ctrl+c"));
  ASSERT_TRUE(plattest::pumpUntil([] { return gKeys.size() >= 4; }));
  EXPECT_EQ(gKeys[1].vk, static_cast<plat::WParam>('C'));
  EXPECT_EQ(gKeys[1].ch, 3);
}

TEST_F(PlatXInput, DoubleClickThenThirdPressIsPlain) {
  ASSERT_TRUE(input().click(60, 60, "", zolktest::clicks(3, 80)));
  ASSERT_TRUE(plattest::pumpUntil([] { return gButtons.size() >= 6; })) << gButtons.size() << " button messages";
  const std::vector<uint32_t> want = {plat::kMsgLButtonDown, plat::kMsgLButtonUp, plat::kMsgLButtonDblClk,
                                      plat::kMsgLButtonUp,   plat::kMsgLButtonDown, plat::kMsgLButtonUp};
  EXPECT_EQ(gButtons, want);
  int x = 0, y = 0;
  ASSERT_TRUE(plat::cursorPos(&x, &y));
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 60);
}

// The windows the keys went to, and the child a press gives the keyboard.
std::vector<plat::Window*> gKeyTargets;
plat::Window* gFocusOnPress = nullptr;
plat::LResult focusOnPressProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgLButtonDown && gFocusOnPress) plat::windowSetFocus(gFocusOnPress);
  if (msg == plat::kMsgKeyDown) gKeyTargets.push_back(win);
  return inputProc(win, msg, w, l);
}

// A click that moves the keyboard and a key typed after it, read together (the program was
// busy): the key goes where the click put the keyboard.
TEST_F(PlatXInput, AKeyTypedAfterAClickGoesWhereTheClickPutTheKeyboard) {
  plat::Window* child = plat::windowCreate(win_, "child", 100, 0, 100, 150, plat::kWinChild | plat::kWinVisible,
                                           focusOnPressProc, nullptr);
  ASSERT_NE(child, nullptr);
  plat::windowSetProc(win_, focusOnPressProc);
  plat::windowSetFocus(win_);
  gKeyTargets.clear();
  gFocusOnPress = child;
  // Nothing of ours is read while xdotool runs: the server holds both for the next read.
  const zolktest::Input unread;
  ASSERT_TRUE(unread.click(50, 50));  // on the parent, left of the child
  ASSERT_TRUE(unread.key("a"));
  EXPECT_TRUE(plattest::pumpUntil([] { return !gKeyTargets.empty(); }));
  gFocusOnPress = nullptr;
  ASSERT_FALSE(gKeyTargets.empty());
  EXPECT_EQ(gKeyTargets.front(), child) << "the key went to the window that had the keyboard before the click";
}

std::vector<std::pair<int, int>> gMoves;
plat::LResult moveProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgMouseMove) gMoves.emplace_back(plat::xFromLParam(l), plat::yFromLParam(l));
  return inputProc(win, msg, w, l);
}

TEST_F(PlatXInput, CaptureKeepsTheMouseOutsideTheWindow) {
  plat::windowSetProc(win_, moveProc);
  gMoves.clear();
  ASSERT_TRUE(input().move(100, 100));
  ASSERT_TRUE(plattest::pumpUntil([] { return !gMoves.empty() && gMoves.back() == std::make_pair(100, 100); }));
  plat::captureSet(win_);
  EXPECT_EQ(plat::captureGet(), win_);
  ASSERT_TRUE(input().move(300, 250));  // outside 200 x 150
  EXPECT_TRUE(plattest::pumpUntil([] { return !gMoves.empty() && gMoves.back() == std::make_pair(300, 250); }))
      << "last move " << gMoves.back().first << "," << gMoves.back().second;
  int x = 0, y = 0;
  ASSERT_TRUE(plat::cursorClientPos(win_, &x, &y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 250);
  EXPECT_TRUE(plat::captureRelease());
  ASSERT_TRUE(plat::cursorWarp(20, 30));
  plattest::pumpUntil([] { return false; }, 50);
  ASSERT_TRUE(plat::cursorPos(&x, &y));
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 30);
  // Real cursors exist here.
  EXPECT_NE(plat::cursorSystem(plat::kCursorIBeam), nullptr);
  plat::cursorSet(plat::cursorSystem(plat::kCursorUpArrow));
  EXPECT_EQ(SDL_GetCursor() != nullptr, true);
}

// The screen points of move messages, as the toolkit reads them.
std::vector<std::pair<int, int>> gScreenMoves;
plat::LResult screenMoveProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgMouseMove) {
    int x = plat::xFromLParam(l), y = plat::yFromLParam(l);
    plat::windowClientToScreen(win, &x, &y);
    gScreenMoves.emplace_back(x, y);
  }
  return inputProc(win, msg, w, l);
}

// The program moves its window while a pointer event the server made before the move is still
// unread: the event keeps its screen point (else a window dragged by hand runs ahead of the
// pointer, by each move it made again).
TEST_F(PlatXInput, AMoveMadeBeforeTheWindowMovedKeepsItsScreenPoint) {
  plat::windowSetProc(win_, screenMoveProc);
  gScreenMoves.clear();
  ASSERT_TRUE(plat::windowMove(win_, 100, 100));
  auto last = [] { return gScreenMoves.empty() ? std::make_pair(-1, -1) : gScreenMoves.back(); };
  ASSERT_TRUE(zolktest::movePointer(150, 140));
  ASSERT_TRUE(plattest::pumpUntil([&] { return last() == std::make_pair(150, 140); }));
  // Nothing is read between the pointer's move and the window's.
  ASSERT_TRUE(zolktest::movePointer(165, 150));
  ASSERT_TRUE(plat::windowMove(win_, 115, 110));
  EXPECT_TRUE(plattest::pumpUntil([&] { return last() == std::make_pair(165, 150); }))
      << "the move came at " << last().first << "," << last().second;
  ASSERT_TRUE(zolktest::movePointer(190, 170));
  EXPECT_TRUE(plattest::pumpUntil([&] { return last() == std::make_pair(190, 170); }))
      << "the move came at " << last().first << "," << last().second;
}

TEST_F(PlatXInput, MessagesFromAnotherThreadWakeTheLoop) {
  std::atomic<bool> sent{false};
  std::thread t([this, &sent] {
    // Nothing tells that the loop has begun to wait: a moment for it to get there first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    plat::post(win_, plat::kMsgUser, 5, 0);
    bool cancelled = true;
    plat::sendEx(win_, plat::kMsgUser + 1, 0, 0, nullptr, &cancelled);
    sent = !cancelled;
  });
  plat::Msg m;
  do {
    ASSERT_EQ(plat::getMessage(&m), 1);
    plat::dispatchMessage(m);
  } while (m.message != plat::kMsgUser);
  EXPECT_EQ(m.w, 5u);
  // The send runs inside getMessage; a posted quit then ends the wait.
  while (!sent.load()) {
    plat::postQuit(0);
    while (plat::getMessage(&m) > 0) plat::dispatchMessage(m);
  }
  t.join();
}

// The clipboard: another X client must see UTF-8 and we must read its UTF-8 back.

// Starts this test program as the clipboard peer, with pipes to it.
bool startPeer(const std::string& mode, zolktest::Launched* peer) {
  std::string exe;
  plat::programPath(exe);
  zolktest::LaunchOptions o;
  o.env = {{"ZOLK_PLAT_CLIP_PEER", mode}};
  o.in = o.out = zolktest::Stream::pipe();
  return peer->start({exe, "--gtest_also_run_disabled_tests", "--gtest_filter=PlatClipboardPeer.DISABLED_Serve"}, o);
}

// Reads the peer's answer line ("=<text>") while dispatching our messages, so that we can
// serve the selection the peer asks for.
std::string peerLine(int fd) {
  std::string all;
  const uint32_t end = plattest::nowMs() + 8000;
  while (static_cast<int32_t>(plattest::nowMs() - end) < 0) {
    plattest::pumpOnce();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
    const size_t at = all.find("\n=");
    const size_t start = all.rfind("=", 0) == 0 ? 0 : (at == std::string::npos ? std::string::npos : at + 1);
    if (start != std::string::npos) {
      const size_t nl = all.find('\n', start);
      if (nl != std::string::npos) return all.substr(start + 1, nl - start - 1);
    }
  }
  return "<no answer>";
}

// Closes the peer's input and waits for it, reading its output to the end.
int finishPeer(zolktest::Launched& peer) {
  peer.closeIn();
  char buf[512];
  for (;;) {
    plattest::pumpOnce();
    pollfd p{peer.out(), POLLIN, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    if (read(peer.out(), buf, sizeof buf) <= 0) break;
  }
  return peer.wait(-1);
}

class PlatXClipboard : public XPlatform {};

TEST_F(PlatXClipboard, Windows1251DegreeSignTravelsAsUtf8) {
  plat::Window* win = plat::windowCreate(nullptr, "clip", 0, 0, 50, 50, plat::kWinVisible, nullptr, nullptr);
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(plat::clipboardSetText("t=25\xB0" "C"));
  std::string back;
  ASSERT_TRUE(plat::clipboardGetText(&back));
  EXPECT_EQ(back, "t=25\xB0" "C");
  std::string utf8;
  ASSERT_TRUE(plat::clipboardGetUtf8(&utf8));
  EXPECT_EQ(utf8, "t=25\xC2\xB0" "C");
  EXPECT_TRUE(plat::clipboardHasText());

  // Another program reads what we own.
  zolktest::Launched peer;
  ASSERT_TRUE(startPeer("read", &peer));
  EXPECT_EQ(peerLine(peer.out()), "t=25\xC2\xB0" "C");
  EXPECT_EQ(finishPeer(peer), 0);

  // We read what another program owns: its UTF-8 degree sign arrives as 0xB0.
  ASSERT_TRUE(startPeer("write", &peer));
  ASSERT_EQ(peerLine(peer.out()), "ready");
  ASSERT_TRUE(plat::clipboardGetText(&back));
  EXPECT_EQ(back, "\xB0" "F \xCF\xF0\xE8");
  EXPECT_EQ(finishPeer(peer), 0);
}

// What xclip, another program of the desktop, reads of the clipboard while this process serves
// it; its output once it has ended.
std::string xclipReads() {
  zolktest::Launched x;
  zolktest::LaunchOptions o;
  o.out = zolktest::Stream::pipe();
  if (!x.start({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, o)) return "(xclip did not start)";
  std::string all;
  bool closed = false;
  zolktest::waitUntil(
      [&] {
        plattest::pumpOnce();
        pollfd p{x.out(), POLLIN, 0};
        while (!closed && poll(&p, 1, 0) > 0) {
          char buf[256];
          const ssize_t n = read(x.out(), buf, sizeof buf);
          if (n <= 0) closed = true;
          else all.append(buf, static_cast<size_t>(n));
        }
        return closed;
      },
      zolktest::kWaitBoundMs, 2);
  return x.wait(zolktest::kWaitBoundMs) == 0 ? all : "(xclip failed) " + all;
}

// The program's texts end their lines with CR LF; on the desktop's clipboard they end with LF,
// and what another program puts there comes in with CR LF whichever end its lines have.
TEST_F(PlatXClipboard, LinesEndWithLineFeedsOnTheDesktop) {
  plat::Window* win = plat::windowCreate(nullptr, "clip", 0, 0, 50, 50, plat::kWinVisible, nullptr, nullptr);
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(plat::clipboardSetText("Count:\t4\r\nMax:\t11\r\nFon:\t25\xB0\r\n"));
  EXPECT_EQ(xclipReads(), "Count:\t4\nMax:\t11\nFon:\t25\xC2\xB0\n");
  std::string back;
  ASSERT_TRUE(plat::clipboardGetText(&back));
  EXPECT_EQ(back, "Count:\t4\r\nMax:\t11\r\nFon:\t25\xB0\r\n");

  // The owner of the clipboard, as a second client of the server sees it.
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const struct {
    const char* put;   // by xclip
    const char* read;  // by the program
  } pastes[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb"},
      {"\n\r\nx\r", "\r\n\r\nx\r"},
  };
  for (const auto& c : pastes) {
    SCOPED_TRACE(c.put);
    const ::Window before = XGetSelectionOwner(dpy, clipboard);
    zolktest::Launched x;
    zolktest::LaunchOptions o;
    o.in = zolktest::Stream::pipe();
    o.out = o.err = zolktest::Stream::null();
    // Serving as long as it holds the clipboard: the program asks more than once for one read.
    ASSERT_TRUE(x.start({"/usr/bin/xclip", "-i", "-selection", "clipboard"}, o));
    const size_t n = std::strlen(c.put);
    ASSERT_EQ(write(x.in(), c.put, n), static_cast<ssize_t>(n));
    x.closeIn();
    // xclip serves the text from a child of its own, which takes the clipboard after the first
    // has ended.
    ASSERT_EQ(x.wait(zolktest::kWaitBoundMs), 0);
    ASSERT_TRUE(zolktest::waitUntil([&] {
      plattest::pumpOnce();
      return XGetSelectionOwner(dpy, clipboard) != before;
    }));
    ASSERT_TRUE(plat::clipboardGetText(&back));
    EXPECT_EQ(back, c.read);
  }
  XCloseDisplay(dpy);
}

// Run only as the peer of the clipboard test, in its own process.
TEST(PlatClipboardPeer, DISABLED_Serve) {
  const char* mode = getenv("ZOLK_PLAT_CLIP_PEER");
  if (!mode) GTEST_SKIP() << "only runs as the clipboard test's peer";
  plattest::startSdl("x11");
  plat::Window* win = plat::windowCreate(nullptr, "peer", 0, 0, 10, 10, 0, nullptr, nullptr);
  ASSERT_NE(win, nullptr);
  if (std::string(mode) == "read") {
    std::string text;
    plat::clipboardGetUtf8(&text);
    printf("=%s\n", text.c_str());
    fflush(stdout);
  } else {
    ASSERT_TRUE(plat::clipboardSetUtf8("\xC2\xB0" "F \xD0\x9F\xD1\x80\xD0\xB8"));
    printf("=ready\n");
    fflush(stdout);
    // Serve the selection until the test closes our input.
    for (;;) {
      plattest::pumpOnce();
      pollfd p{0, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        char c;
        if (read(0, &c, 1) <= 0) break;
      }
    }
  }
  plat::shutdown();
}

}  // namespace
