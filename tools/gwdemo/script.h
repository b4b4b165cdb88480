// gwdemo scripts: windows, layout groups and widgets from a small text file.
//
// One command a line; words are separated by blanks, "double quotes" keep blanks in a word,
// and # starts a comment. Numbers are decimal or 0x hexadecimal.
//
//   window W H [title "T"] [color WORD]      a top-level window (the following lines fill it)
//   select SELECTOR                           the corner list of the next groups (0x24000 ...)
//   group [new] [flags F] [pos X Y] [spacing X Y] [margins L T R B]
//                                             the current group (new: a group below the last)
//   font builtin | arial                      the font of the next widgets
//   widget KIND W H ["text"] [align A] [color C] [shade S] [style S] [x X] [y Y]
//          [tx X] [ty Y] [on] [hover] [off] [newrow]
//                                             one gWgtAdd (W or H of -1: the class's default);
//                                             on / hover / off: pressed, highlighted, disabled
//          [name N] [vt T] [max N] [range LO HI] [value V] [thumb W] [popup MENU]
//                                             name: edit fields print "N text=... value=..." when
//                                             they change, sliders "N value=... thumb=...", other
//                                             widgets "N command=COUNT"; vt: an edit field's value
//                                             type, max its maximum length; range, value, thumb: a
//                                             slider's; popup: the widget pops the menu up
//   row                                       ends the current row (a column or a line)
//   child W H [title "T"] [pos X Y]           a child window of the first window
//   menu NAME                                 a popup menu (selections print "menu=NAME item=I sub=S")
//   item "T" ["SUB" ...] [off K ...]          an item of the last menu with its sub-items; off K
//                                             disables entry K (1 the item, 2.. its sub-items)
#pragma once

#include <string>
#include <vector>

struct gwWindow;
struct gWgt;

struct ScriptNamed {
  std::string name;
  gWgt* w;
  int commands;
  std::string last;  // what was printed last for an edit field
};

struct ScriptWindow {
  gwWindow* win;
  std::string title;
};

struct ScriptResult {
  std::vector<ScriptWindow> windows;  // made and filled, to be opened by the caller
  int widgets = 0;
  std::string error;  // "line N: ..." when the script stopped
};

ScriptResult runScript(const std::string& path);
// Lets go of the fonts the scripts made (after the toolkit's exit).
void scriptFinish();
std::vector<ScriptNamed>& scriptNamedEdit();
