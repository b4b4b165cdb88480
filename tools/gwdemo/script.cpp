/*
 * Reads a line-based script and builds toolkit windows, layout groups, widgets, fonts and popup
 * menus from it. words() splits each line, the first word picks the command, and a Parser walks
 * the rest, clearing its ok flag on any missing or malformed word. The windows made are returned
 * for main to open. Named widgets are kept in gNamed for main to poll and print, and menus in
 * gMenus are found by name from a widget's popup keyword, so a menu must come before the widget
 * that uses it. The first bad line stops the script.
 */
#include "script.h"

#include <cstdlib>
#include <cstdio>
#include <fstream>

#include "gw/edit.h"
#include "gw/font.h"
#include "gw/menu.h"
#include "gw/slider.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"

namespace {

// The fonts made for "font arial", one reference each.
std::vector<gwFont*> gFonts;

// Each named widget with its command count and last printed line; main updates last through
// scriptNamedEdit().
std::vector<ScriptNamed> gNamed;
struct NamedMenu {
  std::string name;
  gwMenu* menu;
};
// Reserved for 16 menus, with a 17th failing its line, so the addresses given to gwMenuCreate and
// onPopup as user data do not move.
std::vector<NamedMenu> gMenus;
// Menu that item lines add to; null until the first menu line.
NamedMenu* gBuilding = nullptr;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

const ScriptNamed* namedOf(const gWgt* w) {
  for (const ScriptNamed& n : gNamed)
    if (n.w == w) return &n;
  return nullptr;
}

// Every entry naming the widget counts and prints, for example "ok command=1".
int onCommand(gWgt* w, void*) {
  for (ScriptNamed& n : gNamed)
    if (n.w == w) say(n.name + " command=" + std::to_string(++n.commands));
  return 0;
}

// Prints the slider's value and its thumb's x offset from the slider, or -1 when it has no thumb.
int onSlider(gWgt* w, void*) {
  if (const ScriptNamed* n = namedOf(w)) {
    char b[96];
    const gWgt* t = gwSliderThumb(w);
    std::snprintf(b, sizeof b, " value=%.17g thumb=%g", gwSliderValueGet(w), t ? double(t->x - w->x) : -1.0);
    say(n->name + b);
  }
  return 0;
}

void onMenu(const gwMenuSelection* sel, void* user) {
  auto* m = static_cast<NamedMenu*>(user);
  say("menu=" + m->name + " item=" + std::to_string(sel->item) + " sub=" + std::to_string(sel->sub));
}

// Opens the menu under the widget's bottom-right corner, inset by 4, with the widget's width. Each
// row value is the popup's y plus the item's y minus half a row height: 300 + 20 - 16/2 = 312.
int onPopup(gWgt* w, void* user) {
  auto* m = static_cast<NamedMenu*>(user);
  gwMenuPopup(m->menu, w->window, int32_t(w->x + w->outerW) - 4, int32_t(w->y + w->outerH) - 4, int32_t(w->outerW));
  const gwMenuCtx* c = gwMenuContext();
  // The popup's place on the screen and the middle of each item's row, for a test's pointer.
  std::string rows;
  for (gwIListElem* e = m->menu->items.first; e; e = e->next) {
    const auto* it = reinterpret_cast<const gwMenuItem*>(e);
    rows += (rows.empty() ? "" : ",") + std::to_string(c->main->y + it->y - int32_t(m->menu->rowH / 2));
  }
  say("popup=" + m->name + " x=" + std::to_string(c->main->x) + " y=" + std::to_string(c->main->y) +
      " w=" + std::to_string(c->main->width) + " left=" + std::to_string(c->flipLeft) +
      " up=" + std::to_string(c->flipUp) + " rows=" + rows);
  return 0;
}

// Splits on spaces and tabs. A '#' at the start of a word ends the line. A quoted word keeps its
// spaces and carries a leading '"' as its text marker; an unclosed quote takes the rest of the
// line. `widget 3 80 20 "Hi there" name ok` gives widget, 3, 80, 20, "Hi there, name, ok.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      w = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
      out.push_back("\"" + w);  // marked as text
      continue;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
    out.push_back(w);
  }
  return out;
}

bool isText(const std::string& w) { return !w.empty() && w[0] == '"'; }

// Cursor over one line's words. Errors clear ok instead of stopping, and runScript checks ok once
// the command has run.
struct Parser {
  ScriptResult& result;
  std::vector<std::string> w;
  size_t at = 0;
  bool ok = true;

  bool more() const { return at < w.size(); }
  std::string next() {
    if (!more()) {
      ok = false;
      return "";
    }
    return w[at++];
  }
  // A word starting with 0x is read as unsigned hexadecimal, any other with strtod. An empty word
  // or trailing characters fail: "0x10" gives 16, "12px" fails.
  double number() {
    const std::string s = next();
    char* end = nullptr;
    const double v = s.rfind("0x", 0) == 0 ? double(std::strtoul(s.c_str(), &end, 16)) : std::strtod(s.c_str(), &end);
    if (s.empty() || (end && *end)) ok = false;
    return v;
  }
  uint32_t word() { return static_cast<uint32_t>(number()); }
  float real() { return static_cast<float>(number()); }
  // Needs a quoted word and returns it without the marker.
  std::string text() {
    const std::string s = next();
    if (!isText(s)) ok = false;
    return s.empty() ? s : s.substr(1);
  }
};

// Parses W H, then title "T", color N and pos X Y in any order. Defaults are the title gwdemo and
// position 20,20. An unknown keyword or a non-positive size gives null.
gwWindow* makeWindow(Parser& p, std::string& title, gwWindow* parent) {
  const int w = int(p.number()), h = int(p.number());
  title = "gwdemo";
  uint32_t color = 0;
  int x = 20, y = 20;
  while (p.ok && p.more()) {
    const std::string k = p.next();
    if (k == "title") title = p.text();
    else if (k == "color") color = p.word();
    else if (k == "pos") x = int(p.number()), y = int(p.number());
    else p.ok = false;
  }
  if (!p.ok || w <= 0 || h <= 0) return nullptr;
  const uint32_t style = (parent ? kGwStyleChild : kGwStyleCaption | kGwStyleSizing) | kGwStyleShown;
  gwWindow* win = gwWindowCreate(x, y, w, h, parent, nullptr, style);
  if (!win) return nullptr;
  if (color) gwWindowPainterSet(win, nullptr, color);
  return win;
}

// Works on the window's default group, or on a fresh one when the first word is new. The flags
// keyword goes to the window through gwGrpFlagsSet, while the others set fields of that group.
void group(Parser& p, gwWindow* win) {
  gwGrp* g = gwGrpGetDefault(win, 0);
  if (p.more() && p.w[p.at] == "new") {
    ++p.at;
    g = gwGrpNew(win, 0);
  }
  if (!g) {
    p.ok = false;
    return;
  }
  while (p.ok && p.more()) {
    const std::string k = p.next();
    if (k == "flags") {
      gwGrpFlagsSet(win, p.word());
    } else if (k == "pos") {
      g->x = p.real();
      g->y = p.real();
    } else if (k == "spacing") {
      g->p.spacingX = p.real();
      g->p.spacingY = p.real();
    } else if (k == "margins") {
      g->p.marginL = p.real();
      g->p.marginT = p.real();
      g->p.marginR = p.real();
      g->p.marginB = p.real();
    } else {
      p.ok = false;
    }
  }
}

// Parses KIND W H, an optional quoted text that must come right after the size, then keywords. The
// widget goes into the current group unless a style keyword replaces the in-group style.
bool widget(Parser& p, gwWindow* win) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = p.word();
  d.style = kGwStyleInGroup;
  d.width = p.real();
  d.height = p.real();
  d.color = kGwColorClassDefault;
  d.shade = kGwShadeDefault;
  std::string text, name, popup;
  bool on = false, hover = false, off = false, hasRange = false;
  uint32_t callFlags = 0;
  int32_t maxLen = 0;
  double lo = 0, hi = 0, value = 0;
  float thumbW = -1.0f;
  if (p.more() && isText(p.w[p.at])) text = p.text();
  while (p.ok && p.more()) {
    const std::string k = p.next();
    if (k == "name") name = p.next();
    else if (k == "vt") d.valueType = p.word();
    else if (k == "max") maxLen = int32_t(p.number());
    else if (k == "range") hasRange = true, lo = p.number(), hi = p.number();
    else if (k == "value") value = p.number();
    else if (k == "thumb") thumbW = p.real();
    else if (k == "popup") popup = p.next();
    else if (k == "align") d.align = p.word();
    else if (k == "color") d.color = p.word();
    else if (k == "shade") d.shade = p.word();
    else if (k == "style") d.style = p.word();
    else if (k == "x") d.x = p.real();
    else if (k == "y") d.y = p.real();
    else if (k == "tx") d.textX = p.real();
    else if (k == "ty") d.textY = p.real();
    else if (k == "on") on = true;
    else if (k == "hover") hover = true;
    else if (k == "off") off = true;
    else if (k == "newrow") callFlags |= kGwAddNewRow;
    else p.ok = false;
  }
  if (!p.ok) return false;
  d.text = text.empty() ? nullptr : text.c_str();
  gWgt* made = gWgtAdd(win, nullptr, &d, callFlags);
  if (!made) return false;
  made->pressed = on;
  made->hover = hover;
  // A widget is active unless the off keyword was given.
  made->active = !off;
  // max 0 leaves the widget's own text limit.
  if (maxLen) made->text.maxLen = maxLen;
  // Relies on the slider kinds lying in one range from kGwSliderV1 to kGwSliderH3.
  const bool isSlider = d.kind >= kGwSliderV1 && d.kind <= kGwSliderH3;
  if (isSlider) {
    // outerW grows by the same amount as w, keeping the border: w 10 and outerW 14 with thumb 20
    // give w 20 and outerW 24.
    if (gWgt* t = gwSliderThumb(made); t && thumbW > 0.0f) {
      t->outerW += thumbW - t->w;
      t->w = thumbW;
    }
    gwSliderValue v{};
    if (hasRange) {
      // Kinds 1 take int pairs, kinds 2 float pairs and the rest double pairs; the value below is
      // stored in the matching member.
      v.type = d.kind == kGwSliderH1 || d.kind == kGwSliderV1 ? kGwSliderIntPair
               : d.kind == kGwSliderH2 || d.kind == kGwSliderV2 ? kGwSliderFloatPair : kGwSliderDoublePair;
      if (v.type == kGwSliderIntPair) v.ip[0] = int32_t(lo), v.ip[1] = int32_t(hi);
      else if (v.type == kGwSliderFloatPair) v.fp[0] = float(lo), v.fp[1] = float(hi);
      else v.dp[0] = lo, v.dp[1] = hi;
      gwSliderControl(made, kGwSliderSetRange, &v);
    }
    // A value of 0 is not written, leaving the slider's own value.
    if (value != 0) {
      if (d.kind == kGwSliderH1 || d.kind == kGwSliderV1) made->value.i32 = int32_t(value);
      else if (d.kind == kGwSliderH2 || d.kind == kGwSliderV2) made->value.f32 = float(value);
      else made->value.f64 = value;
    }
    // Setup runs after the range and value are stored.
    gwSliderControl(made, kGwSliderSetup, nullptr);
  }
  // Named sliders report through onSlider. Named edits get no callback, since main polls them.
  // Other named widgets without a popup report commands.
  if (!name.empty()) {
    gNamed.push_back(ScriptNamed{name, made, 0, ""});
    if (isSlider) gWgtSetCallback(made, onSlider, nullptr);
    else if (!made->edit && popup.empty()) gWgtSetCallback(made, onCommand, nullptr);
  }
  if (!popup.empty()) {
    NamedMenu* m = nullptr;
    for (NamedMenu& nm : gMenus)
      if (nm.name == popup) m = &nm;
    // A popup naming no known menu fails the line; when names repeat, the last menu with that name
    // is used.
    if (!m) return false;
    gWgtSetCallback(made, onPopup, m);
  }
  ++p.result.widgets;
  return true;
}

}  // namespace

// Runs the script line by line. Line numbers count blank lines too, and any command before the
// first window line fails. A read failure or a bad line sets result.error and returns what was
// built so far.
ScriptResult runScript(const std::string& path) {
  ScriptResult result;
  std::ifstream in(path);
  if (!in) {
    result.error = "cannot read " + path;
    return result;
  }
  gwWindow* win = nullptr;
  gwFont* arial = nullptr;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    Parser p{result, words(line)};
    if (p.w.empty()) continue;
    const std::string cmd = p.next();
    bool ok = true;
    if (cmd == "window") {
      std::string title;
      win = makeWindow(p, title, nullptr);
      ok = win != nullptr;
      if (ok) result.windows.push_back(ScriptWindow{win, title});
      // Each window makes its own font on its first font arial line.
      arial = nullptr;
    } else if (!win) {
      ok = false;
    } else if (cmd == "select") {
      gwGrpSelect(win, p.word());
    } else if (cmd == "group") {
      group(p, win);
    } else if (cmd == "font") {
      const std::string which = p.next();
      if (which == "arial") {
        if (!arial) {
          arial = gwFontCreate(win, nullptr, kGwFontSourceFace, kGwFontFallbackFace, -12, 0, kGwFontCharset);
          if (arial) {
            // The extra reference is dropped in scriptFinish.
            ++arial->refs;
            gFonts.push_back(arial);
          }
        }
        gWgtSetCurrent(win, arial);
        // The font is made current even when the line fails because it was not built.
        ok = arial && arial->built;
      } else {
        // Any other name selects the built-in font, but only builtin succeeds.
        gWgtSetCurrent(win, nullptr);
        ok = which == "builtin";
      }
    } else if (cmd == "widget") {
      ok = widget(p, win);
    } else if (cmd == "child") {
      std::string title;
      // A child's parent is always the script's first window, not the last one made.
      gwWindow* top = result.windows.empty() ? nullptr : result.windows.front().win;
      win = top ? makeWindow(p, title, top) : nullptr;
      ok = win != nullptr;
      if (ok) result.windows.push_back(ScriptWindow{win, title});
      arial = nullptr;
    } else if (cmd == "menu") {
      gMenus.reserve(16);
      gMenus.push_back(NamedMenu{p.next(), nullptr});
      gBuilding = &gMenus.back();
      gBuilding->menu = gwMenuCreate(nullptr, onMenu, gBuilding, nullptr, kGwColorClassDefault);
      ok = gBuilding->menu != nullptr && gMenus.size() <= 16;
    } else if (cmd == "item") {
      // item "text" ["sub" ...] [off N ...]: an item, its sub-items, the 1-based entries disabled
      std::vector<std::string> texts;
      std::vector<int> off;
      while (p.ok && p.more()) {
        // Quoted words become entries, and each off N marks an entry to disable.
        if (isText(p.w[p.at])) texts.push_back(p.text());
        else if (p.next() == "off") off.push_back(int(p.number()));
        else p.ok = false;
      }
      std::vector<gwMenuEntry> entries;
      for (const std::string& t : texts) entries.push_back(gwMenuEntry{t.c_str(), 0});
      ok = gBuilding && !entries.empty() &&
           gwMenuAddItems(gBuilding->menu, entries.data(), int(entries.size()), entries.size() > 1);
      int index = 0;
      // index ends as the menu's item count after the add.
      for (gwIListElem* e = ok ? gBuilding->menu->items.first : nullptr; e; e = e->next) ++index;
      // off N is passed as entry N-1, so off 2 gives 1.
      for (int k : off) gwMenuItemStateSet(gBuilding->menu, index, k == 1 ? 0 : k - 1, 1);
    } else if (cmd == "row") {
      if (gwGrp* g = gwGrpCurrentGet(win)) {
        // A row that asks to be aligned on close is aligned before it closes.
        if (g->row && (g->row->flags & kGwRowAlignOnClose)) __gwGrpRowAlign(g);
        __gwGrpRowClose(g);
      }
    } else {
      ok = false;
    }
    // Stops at the first failing line, recording it as "line N: text".
    if (!ok || !p.ok) {
      result.error = "line " + std::to_string(number) + ": " + line;
      break;
    }
  }
  return result;
}

// Read-only view; scriptNamedEdit lets main record each field's last printed line.
const std::vector<ScriptNamed>& scriptNamed() { return gNamed; }
std::vector<ScriptNamed>& scriptNamedEdit() { return gNamed; }

// Called by main after the toolkit exits, dropping the font references taken by font arial lines.
void scriptFinish() {
  for (gwFont* f : gFonts) gwFontRelease(f);
  gFonts.clear();
}
