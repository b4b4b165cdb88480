// Messages on the null back-end: posting and sending across threads, quit, priorities.
#include "plat/loop.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "plat/backend.h"
#include "plat/input.h"
#include "plat/msg.h"
#include "plat/null/null.h"
#include "plat/timer.h"
#include "support_plat.h"
#include "support_wait.h"

namespace {

using plattest::NullPlatform;
using plattest::Recorder;

class PlatLoop : public NullPlatform {};

std::atomic<plat::ThreadId> gHandledOn{0};

plat::LResult answerProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgUser) {
    gHandledOn = plat::currentThreadId();
    return static_cast<plat::LResult>(w * 2 + static_cast<plat::WParam>(l));
  }
  return plattest::recordingProc(win, msg, w, l);
}

TEST_F(PlatLoop, PostsFromAnotherThreadArriveInOrder) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  ASSERT_NE(win, nullptr);
  plattest::drain();
  constexpr int kCount = 500;
  std::thread poster([&] {
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(plat::post(win, plat::kMsgUser + 1, static_cast<plat::WParam>(i), 0));
    plat::postQuit(7);
  });
  plat::Msg m;
  std::vector<plat::WParam> got;
  int r;
  while ((r = plat::getMessage(&m)) > 0)
    if (m.message == plat::kMsgUser + 1) {
      EXPECT_EQ(m.win, win);
      got.push_back(m.w);
    }
  poster.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(m.message, plat::kMsgQuit);
  EXPECT_EQ(m.w, 7u);
  ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], static_cast<plat::WParam>(i));
}

TEST_F(PlatLoop, QuitComesAfterEarlierPostsAndOnce) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plattest::drain();
  plat::post(win, plat::kMsgUser, 1, 0);
  plat::postQuit(3);
  plat::Msg m;
  EXPECT_EQ(plat::getMessage(&m), 1);
  EXPECT_EQ(m.message, plat::kMsgUser);
  EXPECT_EQ(plat::getMessage(&m), 0);
  EXPECT_EQ(plat::quitCode(), 3);
  EXPECT_FALSE(plat::peekMessage(&m));
}

TEST_F(PlatLoop, SendFromAnotherThreadRunsOnGuiThread) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, answerProc, nullptr);
  plattest::drain();
  gHandledOn = 0;
  std::atomic<plat::LResult> result{-1};
  std::thread sender([&] {
    result = plat::send(win, plat::kMsgUser, 20, 2);
    plat::postQuit(0);
  });
  plat::Msg m;
  while (plat::getMessage(&m) > 0) plat::dispatchMessage(m);
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(gHandledOn.load(), plat::currentThreadId());
  // On the GUI thread a send is a direct call.
  gHandledOn = 0;
  EXPECT_EQ(plat::send(win, plat::kMsgUser, 1, 1), 3);
  EXPECT_EQ(gHandledOn.load(), plat::currentThreadId());
}

TEST_F(PlatLoop, SendWaitEndsWhenCancelled) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, answerProc, nullptr);
  plat::SendCancel cancel;
  std::atomic<bool> done{false};
  bool cancelled = false;
  plat::LResult r = -1;
  // The GUI thread never takes messages here: only the cancel can release the sender.
  std::thread sender([&] {
    r = plat::sendEx(win, plat::kMsgUser, 5, 0, &cancel, &cancelled);
    done = true;
  });
  // The send must not end by itself: periods pass, as nothing can be waited for.
  EXPECT_TRUE(zolktest::holdsThroughout([&] { return !done.load(); }, 20, 1));
  cancel.cancel();
  sender.join();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(r, 0);
  // A cancelled send is not run later.
  gHandledOn = 0;
  plattest::drain();
  EXPECT_EQ(gHandledOn.load(), 0u);
}

TEST_F(PlatLoop, SendCancelThreadReleasesThatThreadOnly) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, answerProc, nullptr);
  std::atomic<plat::ThreadId> firstId{0};
  std::atomic<int> firstDone{0}, secondDone{0};
  plat::LResult second = -1;
  std::thread a([&] {
    firstId = plat::currentThreadId();
    bool c = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    plat::sendEx(win, plat::kMsgUser, 1, 0, nullptr, &c);
    firstDone = c ? 1 : 2;
  });
  // The cancel must find the first sender inside its send, and the second waiting beside it.
  ASSERT_TRUE(zolktest::waitUntil([] { return plat::detail::sendersWaiting() == 1; }, zolktest::kWaitBoundMs, 1))
      << "the first sender never waited";
  std::thread b([&] {
    second = plat::send(win, plat::kMsgUser, 10, 1);
    secondDone = 1;
  });
  ASSERT_TRUE(zolktest::waitUntil([] { return plat::detail::sendersWaiting() == 2; }, zolktest::kWaitBoundMs, 1))
      << "the second sender never waited";
  plat::sendCancelThread(firstId.load());
  a.join();
  EXPECT_EQ(firstDone.load(), 1);
  EXPECT_EQ(secondDone.load(), 0);
  EXPECT_TRUE(zolktest::waitUntil(
      [&] {
        plattest::drain();
        return secondDone.load() != 0;
      },
      zolktest::kWaitBoundMs, 1))
      << "the second send was never answered";
  b.join();
  EXPECT_EQ(second, 21);
}

TEST_F(PlatLoop, ShutdownReleasesWaitingSenders) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, answerProc, nullptr);
  std::atomic<bool> cancelledSeen{false};
  std::thread sender([&] {
    bool c = false;
    plat::sendEx(win, plat::kMsgUser, 1, 0, nullptr, &c);
    cancelledSeen = c;
  });
  // Shut down only once the sender waits: a send after shutdown is no send at all.
  while (plat::detail::sendersWaiting() == 0) std::this_thread::yield();
  plat::shutdown();
  sender.join();
  EXPECT_TRUE(cancelledSeen.load());
  ASSERT_EQ(plat::init(plat::kBackendNull), 1);  // TearDown shuts down again
}

TEST_F(PlatLoop, PostedBeforePaintBeforeTimer) {
  plat::Window* win =
      plat::windowCreate(nullptr, "w", 0, 0, 50, 50, plat::kWinVisible, plattest::recordingProc, nullptr);
  plattest::drain();
  ASSERT_NE(plat::timerSet(win, 1, 100), 0u);
  plat::null::clockAdvance(150);
  plat::windowInvalidate(win);
  plat::post(win, plat::kMsgUser, 0, 0);
  plat::Msg m;
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgUser);
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgPaint);
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgTimer);
  EXPECT_EQ(m.w, 1u);
  EXPECT_FALSE(plat::peekMessage(&m));
}

TEST_F(PlatLoop, PeekWithoutRemoveLeavesTheMessage) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plattest::drain();
  plat::post(win, plat::kMsgUser, 9, 0);
  plat::Msg m;
  ASSERT_TRUE(plat::peekMessage(&m, plat::kPeekNoRemove));
  ASSERT_TRUE(plat::peekMessage(&m, plat::kPeekRemove));
  EXPECT_EQ(m.w, 9u);
  EXPECT_FALSE(plat::peekMessage(&m, plat::kPeekNoRemove));
}

TEST_F(PlatLoop, MessagesOfADestroyedWindowAreDropped) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plattest::drain();
  plat::post(win, plat::kMsgUser, 0, 0);
  plat::windowDestroy(win);
  EXPECT_FALSE(plat::post(win, plat::kMsgUser, 0, 0));
  plat::Msg m;
  EXPECT_FALSE(plat::peekMessage(&m));
  EXPECT_EQ(plat::send(win, plat::kMsgUser, 0, 0), 0);
}

TEST_F(PlatLoop, ThreadMessagesHaveNoWindow) {
  EXPECT_TRUE(plat::post(nullptr, plat::kMsgUser, 4, 5));
  plat::Msg m;
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.win, nullptr);
  EXPECT_EQ(m.message, plat::kMsgUser);
  EXPECT_EQ(plat::dispatchMessage(m), 0);
}

TEST_F(PlatLoop, WaitMessageReturnsOnPostFromAnotherThread) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, 0, plattest::recordingProc, nullptr);
  plattest::drain();
  std::thread t([&] {
    // Nothing tells that the loop has begun to wait: a moment for it to get there first.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::post(win, plat::kMsgUser, 0, 0);
  });
  plat::waitMessage();
  t.join();
  plat::Msg m;
  EXPECT_TRUE(plat::peekMessage(&m));
}

TEST_F(PlatLoop, PackingHelpers) {
  EXPECT_EQ(plat::xFromLParam(plat::makeLParam(-5, 300)), -5);
  EXPECT_EQ(plat::yFromLParam(plat::makeLParam(-5, 300)), 300);
  EXPECT_EQ(plat::wheelDelta(plat::makeWParam(plat::kMkShift, -240)), -240);
  EXPECT_EQ(plat::loWord(plat::makeWParam(plat::kMkShift, -240)), plat::kMkShift);
  const plat::LParam k = plat::makeKeyLParam(3, 0x53, true, false, true, false);
  EXPECT_EQ(static_cast<uint32_t>(k), 0x41530003u);
  EXPECT_EQ(plat::keyRepeat(k), 3u);
  EXPECT_EQ(plat::keyScan(k), 0x53u);
  EXPECT_TRUE(plat::keyIsExtended(k));
  EXPECT_EQ(static_cast<uint32_t>(plat::makeKeyLParam(1, 0x1E, false, false, true, true)), 0xC01E0001u);
}

}  // namespace

// Under a dialog of another toolkit the windows are served as a modal loop serves the windows it
// disables: paints and size changes are done, input is dropped, posted messages and due timers
// wait for the loop after the dialog, in their order. The release of a key the program saw go
// down waits too: it does not stay down for ever.
TEST_F(PlatLoop, ServingUnderADialogPaintsDropsInputAndKeepsPostsAndTimers) {
  constexpr uint32_t kVkB = plat::kVkA + 1;
  plat::Window* win =
      plat::windowCreate(nullptr, "w", 0, 0, 50, 50, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::Window* other =
      plat::windowCreate(nullptr, "o", 60, 0, 50, 50, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::null::key(win, SDL_SCANCODE_B, true);  // down before the dialog
  plattest::drain();
  Recorder::get().clear();
  ASSERT_TRUE(plat::keyState(kVkB) & 0x8000);
  ASSERT_NE(plat::timerSet(win, 1, 100), 0u);
  plat::null::clockAdvance(150);
  plat::post(win, plat::kMsgUser, 1, 0);
  plat::null::key(win, SDL_SCANCODE_A, true);
  plat::null::key(win, SDL_SCANCODE_B, false);
  plat::null::mouseButton(win, 0, true, 5, 5);
  plat::post(win, plat::kMsgUser, 2, 0);
  plat::null::mouseMove(win, 6, 6);
  plat::null::mouseButton(win, 0, false, 6, 6);
  plat::null::key(win, SDL_SCANCODE_A, false);
  plat::windowInvalidate(win);
  plat::null::resize(other, 70, 40);

  plat::serveModal();
  std::vector<uint32_t> served;
  for (const plattest::Seen& s : Recorder::get().take())
    if (s.msg != plat::kMsgSetCursor) served.push_back(s.msg);
  EXPECT_EQ(std::count(served.begin(), served.end(), plat::kMsgPaint), 2);
  EXPECT_EQ(std::count(served.begin(), served.end(), plat::kMsgSize), 1);
  for (uint32_t m : {plat::kMsgUser, plat::kMsgTimer, plat::kMsgKeyDown, plat::kMsgKeyUp, plat::kMsgLButtonDown,
                     plat::kMsgLButtonUp, plat::kMsgMouseMove})
    EXPECT_EQ(std::count(served.begin(), served.end(), m), 0) << std::hex << m;
  EXPECT_FALSE(plat::keyState(plat::kVkA) & 0x8000);
  EXPECT_FALSE(plat::keyState(plat::kVkLButton) & 0x8000);

  // After the dialog: the posts and B's release in their order, then the timer; nothing else.
  std::vector<std::pair<uint32_t, plat::WParam>> after;
  plat::Msg m;
  while (plat::peekMessage(&m)) after.emplace_back(m.message, m.w);
  const std::vector<std::pair<uint32_t, plat::WParam>> want{
      {plat::kMsgUser, 1}, {plat::kMsgKeyUp, kVkB}, {plat::kMsgUser, 2}, {plat::kMsgTimer, 1}};
  EXPECT_EQ(after, want);
  EXPECT_FALSE(plat::keyState(kVkB) & 0x8000);
}

// A dialog opened by a paint of the serving gets no paints from its own serving: the same
// paint would open the next dialog, without end.
plat::Window* gOther = nullptr;
bool gNest = false;
bool gOtherPendingAfterNested = false;

plat::LResult nestingProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  if (msg == plat::kMsgPaint && gNest) {
    gNest = false;
    plat::windowValidate(win);
    plat::windowInvalidate(win);
    plat::windowInvalidate(gOther);
    plat::serveModal();  // the dialog this paint opened
    gOtherPendingAfterNested = plat::windowPaintPending(gOther) && plat::windowPaintPending(win);
  }
  return plattest::recordingProc(win, msg, w, l);
}

TEST_F(PlatLoop, ServingUnderADialogOpenedByItsOwnPaintPaintsNothing) {
  plat::Window* win = plat::windowCreate(nullptr, "w", 0, 0, 50, 50, plat::kWinVisible, nestingProc, nullptr);
  gOther = plat::windowCreate(nullptr, "o", 60, 0, 50, 50, plat::kWinVisible, plattest::recordingProc, nullptr);
  plattest::drain();
  Recorder::get().clear();
  plat::windowInvalidate(win);
  gNest = true;
  gOtherPendingAfterNested = false;
  plat::serveModal();
  EXPECT_FALSE(gNest);
  EXPECT_TRUE(gOtherPendingAfterNested);
  // Once that dialog is over, the serving goes on with both.
  EXPECT_FALSE(plat::windowPaintPending(win));
  EXPECT_FALSE(plat::windowPaintPending(gOther));
  EXPECT_EQ(Recorder::get().of(plat::kMsgPaint).size(), 3u);
}

// Only the GUI thread serves its windows.
TEST_F(PlatLoop, ServingUnderADialogOutsideTheGuiThreadDoesNothing) {
  plat::Window* win =
      plat::windowCreate(nullptr, "w", 0, 0, 50, 50, plat::kWinVisible, plattest::recordingProc, nullptr);
  plattest::drain();
  plat::windowInvalidate(win);
  std::thread([] { plat::serveModal(); }).join();
  EXPECT_TRUE(plat::windowPaintPending(win));
}
