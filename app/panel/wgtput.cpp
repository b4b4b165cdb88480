#include "app/panel/wgtput.h"

#include "gw/color.h"

gWgt* __gui_wgt_put(gwWindow* win, const guiWgtSpec& s, void* user, gWgtCallback command, gWgtCallback enter) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = s.kind;
  d.style = kGwStyleInGroup;
  d.width = s.width;
  d.height = s.height;
  d.color = s.color ? s.color : kGwColorClassDefault;
  d.shade = s.shade ? s.shade : kGwShadeDefault;
  d.text = s.text ? s.text : "";
  d.align = s.align;
  d.valueType = s.valueType;
  gWgt* w = gWgtAdd(win, nullptr, &d, 0);
  if (!w) return nullptr;
  if (command) gWgtSetCallback(w, command, user);
  if (enter) gWgtSetCallback2(w, enter, user);
  return w;
}
