// Instance slots and the hand-over of a command line to the running instance.
//
// Instances of one user on one display meet in a private runtime folder named after the shared
// counter and the display: $XDG_RUNTIME_DIR/ZolkCommonSharedData@:0. Where XDG_RUNTIME_DIR is
// unset, not a full path, no folder, or a folder another account may write in, they meet in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache) instead:
// zolk32/ZolkCommonSharedData-<host>@:0, the host because a home folder may be shared by several
// machines. Without a display the "@..." part is left out. Every local spelling of an X display
// (":0", ":0.0", "unix:0", "unix:0.0") makes the same name; a display on another host keeps one
// of its own.
//
// The runtime folder is used only when it is a real directory (not a link) owned by this user
// with no access for group or others; it is never repaired. One that is not is passed over for
// the next place; where none is left single instance is off and the start says why. Every use
// opens it through instanceFolderOpen, which checks it through the descriptor it opened.
//
// Each running instance holds an flock on one slot file "slot1".."slot100": its instance
// number is the lowest slot that was free when it started, the count is the number of slots
// held. A crashed instance holds nothing: its locks die with it.
//
// The hand-over is a Unix socket "handover" in the same folder, always reached through the
// checked folder's descriptor (/proc/self/fd/N/handover): whatever the folder's length, and
// whatever happens meanwhile to the names above it. A frame is the tag "DMC0",
// a little-endian u32 length and the payload: a line of text with its NUL, or a process's words
// each with its NUL after a leading NUL (plat/core/handover.h). The server accepts only peers of
// the same user, the exact tag, a payload of one of the two forms at exactly the announced
// length with nothing after it, and at most kHandoverCap bytes; it answers one byte, 1 accepted
// or 0 refused. The sender shuts down its writing side after the
// frame, so the server can see that nothing follows it. Peers are read side by side as their
// bytes come: each frame must arrive within kHandoverTimeoutMs, and a silent or slow peer holds
// up nobody else. At most kHandoverPeers are read at once; a new one beyond that takes the
// place of the one that has waited longest.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "plat/core/handover.h"

namespace plat {

constexpr const char* kInstanceName = "ZolkCommonSharedData";
constexpr const char* kRuntimeDirEnv = "XDG_RUNTIME_DIR";
constexpr const char* kCacheHomeEnv = "XDG_CACHE_HOME";
constexpr const char* kCacheHomeDefault = ".cache";  // in $HOME
constexpr const char* kInstanceCacheFolder = "zolk32";  // in the cache folder
constexpr int kInstanceSlots = 100;
constexpr const char* kHandoverSocket = "handover";
constexpr int kHandoverTimeoutMs = 2000;       // for a whole frame, and for each write of one
constexpr int kHandoverPeers = 64;             // peers read at once
constexpr uint8_t kHandoverAccepted = 1;
constexpr uint8_t kHandoverRefused = 0;

// Finds (creating when missing) and checks the runtime folder of this user and display. Returns 1 and the path, or 0
// when none can be made or is safe to use. *why (when given) says why not, or on success which
// place was passed over (empty when none was).
int instanceFolder(std::string& folder, const char* name = kInstanceName, std::string* why = nullptr);

// Opens a runtime folder (relative paths from the folder `at`), never through a link at its last
// name, and checks what it opened: a directory of this user with no access for group or others.
// Returns the descriptor (close-on-exec), or -1 with errno (EACCES: it is not safe) and *why.
int instanceFolderOpen(const std::string& path, std::string* why = nullptr, int at = AT_FDCWD);

// Takes the folder's guard lock (the file "lock" in it, waiting for it): one instance at a time
// takes or counts slots or replaces a stale socket. Returns the descriptor that holds it (closing
// it lets go), or -1 with errno.
int instanceLock(int dirFd);

// One running instance's slot.
struct Instance {
  std::string folder;
  int number = 0;        // 1..100, 0 when none is held
  int slotFd = -1;
  int dirFd = -1;
  std::string why;       // number 0: why none is held; else the place passed over, if any

  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance();
};

// Takes the lowest free slot. Returns the instance number, or 0 (folder unusable, or all 100
// slots held).
int instanceAcquire(Instance& inst, const char* name = kInstanceName);
// The number of slots held by running instances, this one included; 0 without a folder.
int instanceCount(const Instance& inst);
// How long ago (ms) the most recently started other instance took its slot; -1 when no other
// instance runs. A second start waits only for an instance that started a moment ago.
int64_t instanceNewestOtherAgeMs(const Instance& inst);
void instanceRelease(Instance& inst);

// ---- Hand-over ---------------------------------------------------------------------------

// Takes a handed-over payload (size bytes as sent, its NULs included: its form is
// handoverFramePayload's); the result is the answer (non-zero accepted). Called on the server's
// own thread, which reads every other peer too: it must return at once (hand the payload to the
// GUI thread and answer; never wait for it to run).
using HandoverFn = int (*)(void* user, const char* payload, size_t size);

struct HandoverServer {
  std::string path;       // the socket
  int dirFd = -1;         // its folder, which addresses it and where it is removed
  int listenFd = -1;
  int stopFd = -1;        // an eventfd that wakes the thread to stop
  std::thread thread;
  HandoverFn fn = nullptr;
  void* user = nullptr;
  uint64_t inode = 0;     // of the socket we bound, so stop removes only ours
  std::string why;        // why the last start failed (empty when another instance serves)

  HandoverServer() = default;
  HandoverServer(const HandoverServer&) = delete;
  HandoverServer& operator=(const HandoverServer&) = delete;
  ~HandoverServer();
};

// The socket path in a folder.
std::string handoverPath(const std::string& folder);

// Starts serving on the folder's socket. A socket left by a crashed instance (nobody answers
// on it) is replaced. Returns 1; kHandoverHeld when another live server holds it; 0 when it
// cannot be made (server.why says why).
constexpr int kHandoverHeld = -1;
int handoverStart(HandoverServer& server, const std::string& folder, HandoverFn fn, void* user);
// Stops the thread (waiting for a callback that runs to return), drops the peers still being
// read and removes the socket.
void handoverStop(HandoverServer& server);

// Sends a line to the folder's server and waits up to replyMs for the answer. Returns 1
// accepted, 0 refused (also for an empty line or one over the cap, which are not sent), -1 no
// server listening, -2 the exchange failed or no answer came.
constexpr int kHandoverReplyMs = 10000;
int handoverSend(const std::string& folder, const char* line, int replyMs = kHandoverReplyMs);
// The same for a frame already made (handoverFrame, handoverFrameWords); an empty one is not sent.
int handoverSendFrame(const std::string& folder, const std::vector<char>& frame, int replyMs = kHandoverReplyMs);

}  // namespace plat
