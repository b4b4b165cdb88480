/* The platform's libraries alone, used the way zolk32 uses them, and nothing of ours: what
   LeakSanitizer reports for this program is what those libraries lose by themselves, and only
   that may be suppressed for zolk32 (leak_peer.supp beside it, checked by
   leak_peer_e2etest.cpp). Built with the same sanitizer flags as the program.

   SDL's video start with a hidden share window and one compatibility context, a shown window
   drawn into and presented, a framebuffer object with a texture made and deleted; a fontconfig
   lookup of a face by its family, as the font layer makes; GTK loaded when needed (dlopen, as
   the dialog provider does), started, a question box and a native file chooser (in a folder,
   as the program opens it in the current one) each shown until it is on the screen, then
   closed; then everything closed in order. Exit status 0 when every step worked. */
#define GL_GLEXT_PROTOTYPES
/* Casts without type checks: a check calls into GTK, which is loaded at run time. */
#define G_DISABLE_CAST_CHECKS
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <stdio.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

/* The program's plat::KeptByLibrary (plat/keptbylibrary.h): what the libraries allocate inside
   the calls the program makes within one is theirs for good, not a leak. */
static void kept(int inside) {
#if defined(__SANITIZE_ADDRESS__)
  if (inside) __lsan_disable();
  else __lsan_enable();
#else
  (void)inside;
#endif
}

static int fail(const char* what) {
  fprintf(stderr, "leak_peer: %s\n", what);
  return 1;
}

static int drawn(void) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* root = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext ctx = root ? SDL_GL_CreateContext(root) : NULL;
  SDL_Window* win = SDL_CreateWindow("leak peer", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!ctx || !win || SDL_GL_MakeCurrent(win, ctx) != 0) return fail(SDL_GetError());
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const int complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  for (int frame = 0; frame < 3; ++frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, frame == 2 ? 0 : fbo);
    glClearColor(0.3f, 0.3f, 0.35f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.8f, 0.75f, 0.7f);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.0f, 0.5f);
    glEnd();
    glRectf(-0.2f, -0.2f, 0.2f, 0.2f);
  }
  SDL_GL_SwapWindow(win);
  glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  SDL_GL_MakeCurrent(root, NULL);
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_DestroyWindow(root);
  return complete ? 0 : fail("framebuffer incomplete");
}

static int fontFound(void) {
  kept(1);
  const FcBool ready = FcInit();
  kept(0);
  FcPattern* pattern = FcNameParse((const FcChar8*)"DejaVu Sans");
  if (!ready || !pattern) return fail("fontconfig");
  FcConfigSubstitute(NULL, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(NULL, pattern, &result);
  FcChar8* file = NULL;
  const int found = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found ? 0 : fail("no face");
}

/* The GTK and GLib functions the dialogs need, looked up in the library loaded at run time. */
typedef struct {
  gboolean (*init_check)(int*, char***);
  GtkWidget* (*message_new)(GtkWindow*, GtkDialogFlags, GtkMessageType, GtkButtonsType, const gchar*, ...);
  void (*show_all)(GtkWidget*);
  gboolean (*mapped)(GtkWidget*);
  void (*widget_destroy)(GtkWidget*);
  gpointer (*ref_sink)(gpointer);
  GtkFileChooserNative* (*chooser_new)(const gchar*, GtkWindow*, GtkFileChooserAction, const gchar*, const gchar*);
  GtkFileFilter* (*filter_new)(void);
  void (*filter_name)(GtkFileFilter*, const gchar*);
  void (*filter_pattern)(GtkFileFilter*, const gchar*);
  void (*add_filter)(GtkFileChooser*, GtkFileFilter*);
  gboolean (*folder)(GtkFileChooser*, const gchar*);
  GList* (*toplevels)(void);
  gboolean (*visible)(GtkWidget*);
  void (*list_free)(GList*);
  void (*show)(GtkNativeDialog*);
  void (*hide)(GtkNativeDialog*);
  void (*destroy)(GtkNativeDialog*);
  void (*unref)(gpointer);
  gboolean (*iteration)(GMainContext*, gboolean);
  gboolean (*pending)(GMainContext*);
} Gtk;

static Gtk g;

/* Runs the main loop until `shown` holds (a bound against hangs), then what is pending. */
/* One turn of GLib's loop, as the program's dialogs turn it: what GTK does there is its own. */
static gboolean iterated(void) {
  kept(1);
  const gboolean any = g.iteration(NULL, FALSE);
  kept(0);
  return any;
}

static int served(gboolean (*shown)(void* what), void* what) {
  int up = 0;
  for (int i = 0; i < 20000 && !(up = shown(what)); ++i) {
    if (!iterated()) SDL_Delay(1);
  }
  while (g.pending(NULL)) iterated();
  return up;
}

static gboolean boxMapped(void* box) { return g.mapped((GtkWidget*)box); }

static gboolean chooserShown(void* unused) {
  (void)unused;
  GList* all = g.toplevels();
  gboolean any = FALSE;
  for (GList* w = all; w; w = w->next) any |= g.visible((GtkWidget*)w->data);
  g.list_free(all);
  return any;
}

static int dialogsShown(const char* folder) {
  kept(1);
  void* lib = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
  kept(0);
  if (!lib) return fail(dlerror());
  void** slots[] = {(void**)&g.init_check,  (void**)&g.message_new, (void**)&g.show_all,
                    (void**)&g.mapped,      (void**)&g.widget_destroy, (void**)&g.ref_sink,
                    (void**)&g.chooser_new, (void**)&g.filter_new,  (void**)&g.filter_name,
                    (void**)&g.filter_pattern, (void**)&g.add_filter, (void**)&g.folder,
                    (void**)&g.toplevels,   (void**)&g.visible,     (void**)&g.list_free,
                    (void**)&g.show,        (void**)&g.hide,        (void**)&g.destroy,
                    (void**)&g.unref,       (void**)&g.iteration,   (void**)&g.pending};
  const char* names[] = {"gtk_init_check", "gtk_message_dialog_new", "gtk_widget_show_all", "gtk_widget_get_mapped",
                         "gtk_widget_destroy", "g_object_ref_sink", "gtk_file_chooser_native_new",
                         "gtk_file_filter_new", "gtk_file_filter_set_name", "gtk_file_filter_add_pattern",
                         "gtk_file_chooser_add_filter", "gtk_file_chooser_set_current_folder",
                         "gtk_window_list_toplevels", "gtk_widget_get_visible",
                         "g_list_free", "gtk_native_dialog_show", "gtk_native_dialog_hide",
                         "gtk_native_dialog_destroy", "g_object_unref", "g_main_context_iteration",
                         "g_main_context_pending"};
  for (size_t i = 0; i < sizeof names / sizeof *names; ++i)
    if (!(*slots[i] = dlsym(lib, names[i]))) return fail(names[i]);
  kept(1);
  const gboolean started = g.init_check(NULL, NULL);
  kept(0);
  if (!started) return fail("gtk_init_check");
  /* A question box, shown until it is on the screen, then destroyed. */
  kept(1);
  GtkWidget* box = g.message_new(NULL, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", "Open?");
  g.ref_sink(box);
  g.show_all(box);
  kept(0);
  const int boxUp = served(boxMapped, box);
  kept(1);
  g.widget_destroy(box);
  g.unref(box);
  kept(0);
  /* A file chooser with a filter, in a folder, shown until its window is, then cancelled. */
  kept(1);
  GtkFileChooserNative* chooser = g.chooser_new("Open data", NULL, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileFilter* filter = g.filter_new();
  g.ref_sink(filter);
  g.filter_name(filter, "FITS");
  g.filter_pattern(filter, "*.[fF][iI][tT][sS]");
  g.add_filter(GTK_FILE_CHOOSER(chooser), filter);
  g.folder(GTK_FILE_CHOOSER(chooser), folder);
  g.show(GTK_NATIVE_DIALOG(chooser));
  kept(0);
  const int chooserUp = served(chooserShown, NULL);
  kept(1);
  g.hide(GTK_NATIVE_DIALOG(chooser));
  g.destroy(GTK_NATIVE_DIALOG(chooser));
  g.unref(chooser);
  g.unref(filter);
  kept(0);
  while (g.pending(NULL)) iterated();
  return boxUp && chooserUp ? 0 : fail("a dialog did not show");
}

/* leak_peer FOLDER: the folder the file chooser opens in (absolute, with a file in it). */
int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: leak_peer FOLDER");
  /* As the program starts: SDL with no subsystem first (its message bus), then the video. */
  kept(1);
  SDL_Init(0);
  const int started = SDL_Init(SDL_INIT_VIDEO);
  kept(0);
  if (started != 0) return fail(SDL_GetError());
  int failed = drawn();
  failed |= fontFound();
  failed |= dialogsShown(argv[1]);
  SDL_Quit();
  if (!failed) fprintf(stderr, "leak_peer: every step done\n");
  return failed;
}
