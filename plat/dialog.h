// Message boxes and open/save file dialogs behind a provider table.
//
// The program asks through `messageBox` and `fileDialog`; a provider answers. The real
// provider is GTK3 (plat/gtk); tests install the scripted provider, which answers from a queue
// and records what was asked. Texts (messages, captions, titles, filter names) are Windows-1251
// inside and converted at the provider's edge; file names are bytes and pass unchanged.
// Dialogs are modal and belong to the GUI thread: call them from there only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/core/filewrite.h"

namespace plat {

// Message-box style bits: the button set in the low nibble, the icon in the next.
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbOkCancel = 0x1;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbTypeMask = 0xF;
constexpr unsigned kMbIconStop = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconWarning = 0x30;  // stop and question together read as a warning
constexpr unsigned kMbIconInfo = 0x40;
constexpr unsigned kMbIconMask = 0xF0;
constexpr unsigned kMbSetForeground = 0x10000;

// Message-box results.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// The answer of a box that is closed without a choice (or cannot be shown): OK for an OK box,
// Cancel for OK/Cancel, No for Yes/No. Other button sets are shown as an OK box.
int messageBoxDismissed(unsigned style);

// File-dialog flags, in and out (the classic bit values).
constexpr unsigned kOfnReadOnly = 0x1;           // read-only box ticked (no such box here: passes through)
constexpr unsigned kOfnOverwritePrompt = 0x2;    // save: ask before replacing an existing file
constexpr unsigned kOfnNoChangeDir = 0x8;        // keep the current folder after the dialog
constexpr unsigned kOfnAllowMultiSelect = 0x200; // open: several files
constexpr unsigned kOfnExtensionDifferent = 0x400;  // out: the name's extension is not the default one
constexpr unsigned kOfnPathMustExist = 0x800;
constexpr unsigned kOfnFileMustExist = 0x1000;
constexpr unsigned kOfnCreatePrompt = 0x2000;

enum FileDialogMode : int { kFileOpen = 1, kFileSave = 2 };

// The status of a file dialog that could not be shown on a display that is named (the toolkit's
// library would not load, too few descriptors free): the user saw nothing, and is to be told so,
// unlike a cancel.
constexpr int kDialogNotShown = -1;

// Descriptors kept for the dialogs. GTK's first dialog loads its libraries and opens connections
// of its own (the display, the session bus, settings, file monitors), some of them for good; every
// chooser reads the folder it lists. GTK ends the process when it runs out, so a dialog is not
// shown with fewer free than the reserve, and sources are opened only while more than the reserve
// are free. The reserves are a few times what GTK was seen to take.
constexpr int kDialogDescriptorsFirst = 32;
constexpr int kDialogDescriptorsLater = 16;
// The reserve now: kDialogDescriptorsFirst until GTK has shown a file chooser.
int dialogDescriptorReserve();
// Why a dialog is not shown when fewer than the reserve are free ("too many open files: ...");
// empty when enough are.
std::string dialogDescriptorShortage();

constexpr const char* kMsgReplaceText = " already exists.\nDo you want to replace it?";

// One entry of a filter list: a display name and its patterns ("*.fts", "*.*").
struct FileFilter {
  std::string name;                   // Windows-1251
  std::vector<std::string> patterns;
};

// Parses the classic form "name\0pat1;pat2\0name\0pat\0\0". A name without a pattern at the
// end is dropped; empty patterns are skipped.
std::vector<FileFilter> fileFilterParse(const char* classic);

struct FileDialogRequest {
  int mode = kFileOpen;
  void* owner = nullptr;               // the owner window; providers may ignore it
  std::string title;                   // Windows-1251
  std::vector<FileFilter> filters;
  int filterIndex = 1;                 // 1-based; 0 or out of range selects the first entry
  unsigned flags = 0;
  std::string initialFolder;           // relative names are taken against the current folder
  std::string initialName;             // save: the proposed file name
  std::string defaultExt;              // without or with its dot: ".fits" and "fits" alike
  // Called while a save dialog is open whenever the user picks another file type (1-based).
  std::function<void(int)> onFilterChange;
};

struct FileDialogResult {
  int status = 0;                      // 1 chosen, 0 cancelled, kDialogNotShown
  std::string failure;                 // kDialogNotShown: why, in words
  std::vector<std::string> paths;      // absolute paths, in the order chosen
  int filterIndex = 0;                 // 1-based entry in force when the dialog closed
  unsigned flags = 0;                  // the request's flags with the out bits updated
  // A save: where the path chosen is written, resolved once for the question and the save
  // (whatever its result; null when nothing was chosen).
  std::shared_ptr<const WriteTarget> target;
};

// Runs the dialog through the provider and completes the answer: absolute paths, the default
// extension for a save without one (the chosen filter's own extension first), the filter
// index, the out flags and, unless kOfnNoChangeDir, the current folder moved to the
// chosen file's folder. Returns the status.
// With kOfnOverwritePrompt, a save whose name (with the extension added here) would replace a
// file is asked about here, never by the provider: a Yes/No box titled as the dialog,
// kMsgReplaceText after the quoted path of the file replaced, which for a link is the file it
// leads to (a link a save would not follow is left to the save, which says why). No shows the
// dialog again at that name. The resolution the question looked at is the answer's target: a
// save of that path writes where the question looked, whatever the names hold by then.
int fileDialog(const FileDialogRequest& req, FileDialogResult& out);

// Writes an answer into a caller's buffer the classic way. One file: its path, result -1.
// Several: the folder they share, then each name relative to it, NUL-separated and ending with
// an empty name; result = the offset of the first name. 0 when cancelled or the buffer is too
// small (the buffer then holds an empty string).
long fileDialogPack(const FileDialogResult& res, char* buffer, size_t size);

// Message box through the provider. Shaped as the log library's message hook. A null caption
// reads kMbDefaultCaption. A box that cannot be shown (too few descriptors free) is answered as
// dismissed, its caption and text go to standard error, and messageBoxNotShown says why.
constexpr const char* kMbDefaultCaption = "Error";
int messageBox(void* owner, const char* text, const char* caption, unsigned style);
// Why the last message box was not shown; empty when it was (or was answered without a display).
const std::string& messageBoxNotShown();

// ---- Providers ---------------------------------------------------------------------------

// A provider is a table of two operations over its own state.
struct DialogProvider {
  const char* name;
  int (*messageBox)(void* self, void* owner, const char* text, const char* caption, unsigned style);
  // Fills paths (any form the provider has; made absolute afterwards), filterIndex and status.
  int (*fileDialog)(void* self, const FileDialogRequest& req, FileDialogResult& out);
  void* self;
};

// Installs a provider (copied); nullptr puts back the default one (GTK3). Not thread-safe
// against a dialog that is open: install at start or in tests.
void dialogSetProvider(const DialogProvider* provider);
const DialogProvider& dialogProvider();

// Called repeatedly while a real dialog is open, so the caller's windows keep being served
// (the owner's messages are dispatched as under a modal loop). nullptr: none.
using DialogPumpFn = void (*)();
void dialogSetPump(DialogPumpFn pump);
DialogPumpFn dialogPump();

// The GTK3 provider (plat/gtk). Without a display it answers at once: Cancel for file dialogs,
// the dismissed answer for boxes (the message also goes to standard error); so it does on a
// display GTK cannot open. On a display named where GTK does not load, a file dialog answers
// kDialogNotShown with the reason.
const DialogProvider& gtkDialogProvider();

// ---- Scripted provider for tests ---------------------------------------------------------

// One queued answer. A file answer with no paths is a cancel.
struct ScriptAnswer {
  enum Kind : int { kFiles, kCancel, kBox } kind = kCancel;
  std::vector<std::string> paths;      // as the user would pick them (relative names allowed)
  int filterIndex = 0;                 // 0: keep the request's
  int boxResult = 0;                   // kBox: the result to return
  std::vector<int> filterChanges;      // save: file types picked before OK, reported in order
};

// What a dialog was asked.
struct ScriptCall {
  bool isBox = false;
  // Message boxes.
  std::string text, caption;
  unsigned style = 0;
  // File dialogs.
  FileDialogRequest request;       // a copy, callback dropped
};

class ScriptedDialogs {
 public:
  // Queueing answers.
  void answerFiles(std::vector<std::string> paths, int filterIndex = 0);
  void answerCancel();
  void answerBox(int result);
  void answer(ScriptAnswer a);

  // Installs this as the provider; the destructor puts the previous one back.
  void install();
  ~ScriptedDialogs();

  const std::vector<ScriptCall>& calls() const { return calls_; }
  size_t pending() const { return answers_.size(); }

  // With an empty queue: file dialogs cancel, boxes return the dismissed answer.
  const DialogProvider& provider();

 private:
  static int boxOp(void* self, void* owner, const char* text, const char* caption, unsigned style);
  static int fileOp(void* self, const FileDialogRequest& req, FileDialogResult& out);

  std::deque<ScriptAnswer> answers_;
  std::vector<ScriptCall> calls_;
  DialogProvider table_{};
  DialogProvider previous_{};
  bool installed_ = false;
};

}  // namespace plat
