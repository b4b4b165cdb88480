#include "script.h"

#include <cstdlib>
#include <fstream>

#include "gw/font.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"

namespace {

// The fonts made for "font arial", one reference each.
std::vector<gwFont*> gFonts;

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
  double number() {
    const std::string s = next();
    char* end = nullptr;
    const double v = s.rfind("0x", 0) == 0 ? double(std::strtoul(s.c_str(), &end, 16)) : std::strtod(s.c_str(), &end);
    if (s.empty() || (end && *end)) ok = false;
    return v;
  }
  uint32_t word() { return static_cast<uint32_t>(number()); }
  float real() { return static_cast<float>(number()); }
  std::string text() {
    const std::string s = next();
    if (!isText(s)) ok = false;
    return s.empty() ? s : s.substr(1);
  }
};

gwWindow* makeWindow(Parser& p, std::string& title) {
  const int w = int(p.number()), h = int(p.number());
  title = "gwdemo";
  uint32_t color = 0;
  while (p.ok && p.more()) {
    const std::string k = p.next();
    if (k == "title") title = p.text();
    else if (k == "color") color = p.word();
    else p.ok = false;
  }
  if (!p.ok || w <= 0 || h <= 0) return nullptr;
  const uint32_t style = kGwStyleCaption | kGwStyleSizing | kGwStyleShown;
  gwWindow* win = gwWindowCreate(20, 20, w, h, nullptr, nullptr, style);
  if (!win) return nullptr;
  if (color) gwWindowPainterSet(win, nullptr, color);
  return win;
}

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

bool widget(Parser& p, gwWindow* win) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = p.word();
  d.style = kGwStyleInGroup;
  d.width = p.real();
  d.height = p.real();
  d.color = kGwColorClassDefault;
  d.shade = kGwShadeDefault;
  std::string text;
  bool on = false, hover = false, off = false;
  uint32_t callFlags = 0;
  if (p.more() && isText(p.w[p.at])) text = p.text();
  while (p.ok && p.more()) {
    const std::string k = p.next();
    if (k == "align") d.align = p.word();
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
  made->active = !off;
  ++p.result.widgets;
  return true;
}

}  // namespace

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
      win = makeWindow(p, title);
      ok = win != nullptr;
      if (ok) result.windows.push_back(ScriptWindow{win, title});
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
            ++arial->refs;
            gFonts.push_back(arial);
          }
        }
        gWgtSetCurrent(win, arial);
        ok = arial && arial->built;
      } else {
        gWgtSetCurrent(win, nullptr);
        ok = which == "builtin";
      }
    } else if (cmd == "widget") {
      ok = widget(p, win);
    } else if (cmd == "row") {
      if (gwGrp* g = gwGrpCurrentGet(win)) {
        if (g->row && (g->row->flags & kGwRowAlignOnClose)) __gwGrpRowAlign(g);
        __gwGrpRowClose(g);
      }
    } else {
      ok = false;
    }
    if (!ok || !p.ok) {
      result.error = "line " + std::to_string(number) + ": " + line;
      break;
    }
  }
  return result;
}

void scriptFinish() {
  for (gwFont* f : gFonts) gwFontRelease(f);
  gFonts.clear();
}
