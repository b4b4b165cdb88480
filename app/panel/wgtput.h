// Widgets of a panel page, each added to the window's current layout group: the one way every
// cell's page builder makes its labels, fields and buttons, so that they come out alike.
#pragma once

#include <cstdint>

#include "gw/wgt.h"

struct gwWindow;

// What a page widget is made of; the defaults are the widget class's own, but for the place of a
// button's text (see align).
struct guiWgtSpec {
  uint32_t kind = 0;
  float width = -1.0f;     // negative: from the text
  float height = -1.0f;    // negative: the class's
  const char* text = "";   // null: empty
  uint32_t align = 0;      // 0: the class's; a button's: centred and fitted (kGwAlignCaption)
  uint32_t color = 0;      // 0: the class's
  uint32_t shade = 0;      // 0: the class's
  uint32_t valueType = 0;  // an edit field's value type (kGwEditNone: text)
};

// A widget in the window's current group, in the group's style. The command runs on a click,
// the enter callback on Enter in an edit field; both get user.
gWgt* __gui_wgt_put(gwWindow* win, const guiWgtSpec& spec, void* user = nullptr, gWgtCallback command = nullptr,
                    gWgtCallback enter = nullptr);
