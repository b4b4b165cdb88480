// The GTK3 dialog provider: GtkMessageDialog and GtkFileChooserNative run in a modal loop of
// our own, so the caller's pump keeps its windows served while a dialog is up. GTK is loaded
// when the first dialog needs it, not at the program's start: its forty-odd libraries cost
// every start time and memory for dialogs most runs never show.
#include "plat/gtk/gtk_dialogs.h"

#include <dlfcn.h>

// Casts without type checks: a check calls into GTK, which is not linked.
#define G_DISABLE_CAST_CHECKS
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plat/cp1251.h"
#include "plat/dialog.h"
#include "plat/keptbylibrary.h"
#include "util/log.h"
#include "util/text.h"

namespace plat {

namespace {

// The GTK and GLib functions the provider calls, looked up when GTK is loaded. Declared here,
// they hide the headers' declarations for the code below (macros such as g_signal_connect
// included).
#define ZOLK_GTK_FUNCTIONS(X)                                                                               \
  X(g_filename_display_basename) X(g_free) X(g_list_free) X(g_main_context_iteration)                      \
  X(g_main_context_pending) X(g_type_check_instance_is_a) X(gtk_file_chooser_get_type)                    \
  X(gtk_widget_get_visible) X(gtk_window_list_toplevels)                                                  \
  X(g_object_ref_sink) X(g_object_unref) X(g_signal_connect_data) X(g_signal_handler_disconnect)          \
  X(g_slist_free) X(g_source_remove) X(g_timeout_add) X(gtk_dialog_response) X(gtk_file_chooser_add_filter) \
  X(gtk_file_chooser_get_filenames) X(gtk_file_chooser_get_filter) X(gtk_file_chooser_native_new)         \
  X(gtk_file_chooser_set_current_folder) X(gtk_file_chooser_set_current_name)                             \
  X(gtk_file_chooser_set_do_overwrite_confirmation) X(gtk_file_chooser_set_filter)                       \
  X(gtk_file_chooser_set_local_only) X(gtk_file_chooser_set_select_multiple) X(gtk_file_filter_add_pattern) \
  X(gtk_file_filter_new) X(gtk_file_filter_set_name) X(gtk_init_check)                                    \
  X(gtk_message_dialog_format_secondary_text) X(gtk_message_dialog_new) X(gtk_native_dialog_destroy)      \
  X(gtk_native_dialog_hide) X(gtk_native_dialog_set_modal) X(gtk_native_dialog_show) X(gtk_widget_destroy) \
  X(gtk_widget_show_all) X(gtk_window_present) X(gtk_window_set_keep_above) X(gtk_window_set_position)    \
  X(gtk_window_set_title)
#define ZOLK_GTK_POINTER(name) decltype(&::name) name = nullptr;
ZOLK_GTK_FUNCTIONS(ZOLK_GTK_POINTER)
#undef ZOLK_GTK_POINTER

constexpr const char* kGtkLibrary = "libgtk-3.so.0";

// Why GTK did not load on a display that is named; empty when it did, or when none is named.
std::string gNotReady;

// Loads GTK and looks its functions up; false (and said in the log) when it cannot. A library
// that did not load is tried again at the next dialog (it may have failed for want of a
// descriptor); one that lacks a function is not.
bool gtkLoaded() {
  static int state = 0;  // 0 not tried, 1 loaded, -1 failed for good
  if (state) return state > 0;
  void* lib;
  {
    const KeptByLibrary kept;  // what the libraries' constructors keep
    lib = dlopen(kGtkLibrary, RTLD_NOW | RTLD_LOCAL);
  }
  if (!lib) {
    const char* why = dlerror();
    gNotReady = why ? why : std::string(kGtkLibrary) + ": not loaded";
    __clibLog("platform: %s: %s", kGtkLibrary, gNotReady.c_str());
    return false;
  }
  state = -1;
  bool all = true;
#define ZOLK_GTK_LOOKUP(name)                                                    \
  name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                 \
  if (!name) {                                                                   \
    __clibLog("platform: %s has no %s", kGtkLibrary, #name);                     \
    gNotReady = std::string(kGtkLibrary) + " has no " + #name;                  \
    all = false;                                                                 \
  }
  ZOLK_GTK_FUNCTIONS(ZOLK_GTK_LOOKUP)
#undef ZOLK_GTK_LOOKUP
  if (all) state = 1;
  return all;
}

// The one dialog that is open (dialogs are modal and run on the GUI thread only).
struct Running {
  bool done = false;
  bool destroyed = false;  // GTK destroys a box itself when it is closed by Escape or its window
  int response = GTK_RESPONSE_NONE;
  GtkNativeDialog* chooser = nullptr;
  GtkDialog* box = nullptr;
};

Running* gRunning = nullptr;
bool gChooserShown = false;
unsigned gSafetyMs = 0;
bool gTimedOut = false;

bool displayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

gboolean onSafetyTimeout(gpointer) {
  if (gRunning) {
    gTimedOut = true;
    gtkDialogCancel();
  }
  return G_SOURCE_REMOVE;
}

gboolean onTick(gpointer) { return G_SOURCE_CONTINUE; }

// One turn of GLib's loop: what GTK does there (draws, layouts, the chooser's listings) keeps
// blocks of its own; the caller's pump runs outside.
void iterate(bool block) {
  const KeptByLibrary kept;
  g_main_context_iteration(nullptr, block ? TRUE : FALSE);
}

// Spins the GLib loop (and the caller's pump) until the dialog has answered.
void runModal(Running& r) {
  gTimedOut = false;
  guint safety = gSafetyMs ? g_timeout_add(gSafetyMs, onSafetyTimeout, nullptr) : 0;
  guint tick = 0;
  while (!r.done) {
    DialogPumpFn pump = dialogPump();
    if (pump) {
      // Wake at least every 10 ms so the caller's windows keep their messages flowing.
      if (!tick) tick = g_timeout_add(10, onTick, nullptr);
      iterate(true);
      pump();
    } else {
      if (tick) {
        g_source_remove(tick);
        tick = 0;
      }
      iterate(true);
    }
  }
  if (tick) g_source_remove(tick);
  if (safety && !gTimedOut) g_source_remove(safety);
  // Let the unmap reach the server before the caller goes on.
  while (g_main_context_pending(nullptr)) iterate(false);
}

void onBoxResponse(GtkDialog*, gint response, gpointer data) {
  auto* r = static_cast<Running*>(data);
  r->response = response;
  r->done = true;
}

void onBoxDestroy(GtkWidget*, gpointer data) { static_cast<Running*>(data)->destroyed = true; }

void onChooserResponse(GtkNativeDialog*, gint response, gpointer data) {
  auto* r = static_cast<Running*>(data);
  r->response = response;
  r->done = true;
}

std::string utf8(const char* text) { return shownToUtf8(text ? text : ""); }

// "*.fits" as a GTK pattern that ignores case: "*.[fF][iI][tT][sS]".
std::string caselessPattern(const std::string& pat) {
  if (pat.find('[') != std::string::npos) return pat;
  std::string out;
  for (char c : pat) {
    if (__chrIsAlpha(c)) {
      out += '[';
      out += __chrLower(c);
      out += __chrUpper(c);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

struct ChooserState {
  std::vector<GtkFileFilter*> filters;
  const FileDialogRequest* req = nullptr;
  int lastIndex = 0;
};

int filterIndexOf(GtkFileChooser* chooser, const ChooserState& st) {
  GtkFileFilter* f = gtk_file_chooser_get_filter(chooser);
  for (size_t i = 0; i < st.filters.size(); ++i) {
    if (st.filters[i] == f) return int(i) + 1;
  }
  return 0;
}

void onFilterNotify(GObject* obj, GParamSpec*, gpointer data) {
  auto* st = static_cast<ChooserState*>(data);
  int idx = filterIndexOf(GTK_FILE_CHOOSER(obj), *st);
  if (idx && idx != st->lastIndex) {
    st->lastIndex = idx;
    if (st->req->onFilterChange) st->req->onFilterChange(idx);
  }
}

int gtkMessageBox(void*, void*, const char* text, const char* caption, unsigned style) {
  const char* title = caption ? caption : kMbDefaultCaption;
  if (!gtkReady()) {
    std::string t = utf8(title), m = utf8(text);
    std::fprintf(stderr, "%s%s%s\n", t.c_str(), t.empty() ? "" : ": ", m.c_str());
    return messageBoxDismissed(style);
  }
  if (gRunning) return messageBoxDismissed(style);  // one modal dialog at a time

  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (style & kMbIconMask) {
    case kMbIconStop: type = GTK_MESSAGE_ERROR; break;
    case kMbIconQuestion: type = GTK_MESSAGE_QUESTION; break;
    case kMbIconWarning: type = GTK_MESSAGE_WARNING; break;
    case kMbIconInfo: type = GTK_MESSAGE_INFO; break;
    default: break;
  }
  GtkButtonsType buttons = GTK_BUTTONS_OK;
  switch (style & kMbTypeMask) {
    case kMbOkCancel: buttons = GTK_BUTTONS_OK_CANCEL; break;
    case kMbYesNo: buttons = GTK_BUTTONS_YES_NO; break;
    default: break;
  }
  // The caption leads in bold as well as in the title: some desktops show dialogs without a
  // title bar, and callers put the question itself into the caption.
  std::string heading = utf8(title), message = utf8(text);
  // GTK's work on the box keeps blocks of its own for good.
  std::optional<KeptByLibrary> kept(std::in_place);
  GtkWidget* w;
  if (heading.empty()) {
    w = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s", message.c_str());
  } else {
    w = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s", heading.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(w), "%s", message.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(w), heading.c_str());
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(w), TRUE);

  Running r;
  r.box = GTK_DIALOG(w);
  // Our own reference: the box outlives a destroy by GTK until we are done with it.
  g_object_ref_sink(w);
  g_signal_connect(w, "response", G_CALLBACK(onBoxResponse), &r);
  g_signal_connect(w, "destroy", G_CALLBACK(onBoxDestroy), &r);
  gRunning = &r;
  gtk_widget_show_all(w);
  gtk_window_present(GTK_WINDOW(w));
  kept.reset();
  runModal(r);
  gRunning = nullptr;
  kept.emplace();
  if (!r.destroyed) gtk_widget_destroy(w);
  g_object_unref(w);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);

  switch (r.response) {
    case GTK_RESPONSE_OK: return kIdOk;
    case GTK_RESPONSE_CANCEL: return kIdCancel;
    case GTK_RESPONSE_YES: return kIdYes;
    case GTK_RESPONSE_NO: return kIdNo;
    default: return messageBoxDismissed(style);
  }
}

int gtkFileDialog(void*, const FileDialogRequest& req, FileDialogResult& out) {
  out = FileDialogResult{};
  out.filterIndex = req.filterIndex;
  if (gRunning) return 0;
  if (!gtkReady()) {
    // On a display that is there the user must learn that no dialog came, and why.
    if (displayNamed() && !gNotReady.empty()) {
      out.status = kDialogNotShown;
      out.failure = gNotReady;
    }
    return out.status;
  }

  bool save = req.mode == kFileSave;
  // GTK's work on the chooser keeps blocks of its own for good; the names it hands over are
  // ours and are taken outside.
  std::optional<KeptByLibrary> kept(std::in_place);
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      utf8(req.title.c_str()).c_str(), nullptr,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, !save && (req.flags & kOfnAllowMultiSelect));
  // GTK's own question names the folder the user picked, not the file a link there leads to:
  // fileDialog asks instead.
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);

  ChooserState st;
  st.req = &req;
  for (const FileFilter& f : req.filters) {
    GtkFileFilter* g = gtk_file_filter_new();
    g_object_ref_sink(g);
    gtk_file_filter_set_name(g, utf8(f.name.c_str()).c_str());
    for (const std::string& p : f.patterns) {
      if (p == "*.*") {
        gtk_file_filter_add_pattern(g, "*");
      } else {
        gtk_file_filter_add_pattern(g, caselessPattern(p).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, g);
    st.filters.push_back(g);
  }
  if (req.filterIndex >= 1 && size_t(req.filterIndex) <= st.filters.size()) {
    gtk_file_chooser_set_filter(chooser, st.filters[size_t(req.filterIndex) - 1]);
    st.lastIndex = req.filterIndex;
  }
  if (!req.initialFolder.empty()) gtk_file_chooser_set_current_folder(chooser, req.initialFolder.c_str());
  if (save && !req.initialName.empty()) {
    // The proposed name is shown as text: file names are bytes, so show what can be shown.
    kept.reset();
    gchar* shown = g_filename_display_basename(req.initialName.c_str());
    kept.emplace();
    gtk_file_chooser_set_current_name(chooser, shown);
    kept.reset();
    g_free(shown);
    kept.emplace();
  }
  gulong notify = g_signal_connect(native, "notify::filter", G_CALLBACK(onFilterNotify), &st);

  Running r;
  r.chooser = GTK_NATIVE_DIALOG(native);
  g_signal_connect(native, "response", G_CALLBACK(onChooserResponse), &r);
  gRunning = &r;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  gChooserShown = true;
  kept.reset();
  // The native chooser learns the user's file type only when the dialog ends; the chooser on
  // the screen says it at once.
  std::vector<std::pair<GObject*, gulong>> shown;
  GList* windows = gtk_window_list_toplevels();
  for (GList* n = windows; n; n = n->next) {
    auto* w = static_cast<GTypeInstance*>(n->data);
    if (!g_type_check_instance_is_a(w, gtk_file_chooser_get_type()) || !gtk_widget_get_visible(GTK_WIDGET(w)))
      continue;
    shown.emplace_back(G_OBJECT(w), g_signal_connect(w, "notify::filter", G_CALLBACK(onFilterNotify), &st));
  }
  g_list_free(windows);
  runModal(r);
  gRunning = nullptr;
  for (const auto& [object, handler] : shown) g_signal_handler_disconnect(object, handler);
  g_signal_handler_disconnect(native, notify);

  int idx = filterIndexOf(chooser, st);
  if (idx) out.filterIndex = idx;
  if (r.response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n; n = n->next) {
      out.paths.emplace_back(static_cast<const char*>(n->data));
      g_free(n->data);
    }
    g_slist_free(names);
    out.status = out.paths.empty() ? 0 : 1;
  }
  kept.emplace();
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
  g_object_unref(native);
  for (GtkFileFilter* g : st.filters) g_object_unref(g);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return out.status;
}

const DialogProvider kGtkProvider{"gtk3", gtkMessageBox, gtkFileDialog, nullptr};

}  // namespace

bool gtkReady() {
  static bool ready = false;
  if (ready) return true;
  // No display named: answer at once without touching GTK at all.
  if (!displayNamed() || !gtkLoaded()) return false;
  // A display GTK cannot open counts as none: the dialogs answer as without one.
  {
    const KeptByLibrary kept;  // GTK's start keeps its settings, themes and fonts for good
    ready = gtk_init_check(nullptr, nullptr);
  }
  gNotReady.clear();
  // GTK takes the user's locale for the whole process. Numbers keep the C form: the
  // calculator, the log and the files the program writes and reads use a decimal point,
  // and under a locale with a decimal comma they would read "1.5" as 1 and write "1,5".
  std::setlocale(LC_NUMERIC, "C");
  return ready;
}

bool gtkChooserShown() { return gChooserShown; }

bool gtkDialogOpen() { return gRunning != nullptr; }

bool gtkDialogCancel() {
  Running* r = gRunning;
  if (!r || r->done) return false;
  if (r->box) {
    gtk_dialog_response(r->box, GTK_RESPONSE_DELETE_EVENT);
  } else if (r->chooser) {
    // Hiding aborts the interaction without a response signal: answer for it.
    gtk_native_dialog_hide(r->chooser);
    r->response = GTK_RESPONSE_CANCEL;
    r->done = true;
  }
  return true;
}

void gtkDialogSetSafetyTimeout(unsigned ms) { gSafetyMs = ms; }

bool gtkDialogTimedOut() { return gTimedOut; }

const DialogProvider& gtkDialogProvider() { return kGtkProvider; }

}  // namespace plat
