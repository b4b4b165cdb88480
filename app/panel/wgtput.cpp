#include "app/panel/wgtput.h"

#include "gw/color.h"
#include "gw/wclass.h"
#include "gw/wkind.h"

namespace {

// A button's class takes the text's place group with its own flags, so the class fills none of
// it: a button that names no place gets the panels' caption word, its text centred and fitted.
uint32_t alignOf(const guiWgtSpec& s) {
  if (s.align) return s.align;
  const gwClass* c = gwClassLookup(s.kind);
  return c && (c->align & kGwAlignPlaceGroup) ? kGwAlignCaption : 0;
}

}  // namespace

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
  d.align = alignOf(s);
  d.valueType = s.valueType;
  gWgt* w = gWgtAdd(win, nullptr, &d, 0);
  if (!w) return nullptr;
  if (command) gWgtSetCallback(w, command, user);
  if (enter) gWgtSetCallback2(w, enter, user);
  return w;
}
