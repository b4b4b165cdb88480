// Controls of the GTK3 dialog provider that only tests and the provider itself need.
#pragma once

namespace plat {

// Whether GTK is (or can now be) initialised on a display. Never blocks without one.
bool gtkReady();

// Whether GTK has shown a file chooser in this process: what it keeps open for the next one is
// open from then on.
bool gtkChooserShown();

// Whether a GTK dialog of ours is open right now.
bool gtkDialogOpen();

// Closes the open dialog as if the user cancelled it. Returns false when none is open.
bool gtkDialogCancel();

// A dialog still open after this many milliseconds is cancelled (0: never). For tests, so a
// dialog that nobody closes cannot hang a run.
void gtkDialogSetSafetyTimeout(unsigned ms);
// Whether the last dialog was closed by the safety timeout.
bool gtkDialogTimedOut();

}  // namespace plat
