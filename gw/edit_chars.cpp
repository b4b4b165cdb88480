// The characters an edit field steps over. A field's text may carry a file name between marks
// (util/name_marks.h): the caret, the selection, the visible part and deletion then move by the
// name's characters, never into a character's bytes nor across its marks. A text without a name
// goes byte by byte, as it always did.
#include <algorithm>
#include <string_view>
#include <vector>

#include "gw/edit.h"
#include "gw/font_internal.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "util/name_marks.h"

namespace {

std::string_view textOf(const gWgt* w) {
  return w && w->text.str ? std::string_view(w->text.str.c_str(), size_t(__xstrLen(w->text.str))) : std::string_view();
}

bool isMark(char c) { return c == kNameMarkOpen || c == kNameMarkClose; }

bool allMarks(std::string_view s) { return std::all_of(s.begin(), s.end(), isMark); }

// Where characters end: 0, the end of each character (its marks included) and the text's end.
std::vector<int> charEnds(std::string_view t) {
  std::vector<int> ends{0};
  NameTextChars chars(t);
  for (NameTextChar c; chars.next(c);) ends.push_back(int(c.end));
  if (ends.back() != int(t.size())) ends.push_back(int(t.size()));
  return ends;
}

}  // namespace

bool __gWgtEditNamed(const gWgt* w) { return __nameMarksIn(textOf(w)); }

int __gWgtEditNext(const gWgt* w, int i, int n) {
  const std::string_view t = textOf(w);
  const int len = int(t.size());
  if (!__nameMarksIn(t)) return std::clamp(i + n, 0, len);
  const std::vector<int> ends = charEnds(t);
  const auto at = std::upper_bound(ends.begin(), ends.end(), std::clamp(i, 0, len)) - ends.begin() - 1;
  return ends[size_t(std::clamp<ptrdiff_t>(at + n, 0, ptrdiff_t(ends.size()) - 1))];
}

int __gWgtEditPrev(const gWgt* w, int i, int n) {
  const std::string_view t = textOf(w);
  const int len = int(t.size());
  if (!__nameMarksIn(t)) return std::clamp(i - n, 0, len);
  const std::vector<int> ends = charEnds(t);
  const auto at = std::lower_bound(ends.begin(), ends.end(), std::clamp(i, 0, len)) - ends.begin();
  return ends[size_t(std::clamp<ptrdiff_t>(at - n, 0, ptrdiff_t(ends.size()) - 1))];
}

int __gWgtEditSnap(const gWgt* w, int i) {
  const std::string_view t = textOf(w);
  i = std::clamp(i, 0, int(t.size()));
  if (!__nameMarksIn(t)) return i;
  const std::vector<int> ends = charEnds(t);
  const auto after = std::lower_bound(ends.begin(), ends.end(), i);
  if (*after == i) return i;
  const int from = *(after - 1), to = *after;
  // Marks take no room: an index beside them stands where the character's bytes begin or end.
  if (allMarks(t.substr(size_t(from), size_t(i - from)))) return from;
  if (allMarks(t.substr(size_t(i), size_t(to - i)))) return to;
  return from;
}

int __gWgtEditChars(const gWgt* w, int from, int to) {
  const std::string_view t = textOf(w);
  if (!__nameMarksIn(t)) return to - from;
  const std::vector<int> ends = charEnds(t);
  const auto index = [&](int i) { return std::lower_bound(ends.begin(), ends.end(), i) - ends.begin(); };
  return int(index(__gWgtEditSnap(w, to)) - index(__gWgtEditSnap(w, from)));
}

float __gWgtEditAdvance(const gWgt* w, int i) {
  const std::string_view t = textOf(w);
  if (!w->font || i < 0 || i >= int(t.size())) return 0.0f;
  if (!__nameMarksIn(t)) return w->font->chars[uint8_t(t[size_t(i)])].advance;
  gwTextGlyphs glyphs(w->font, t);
  for (gwTextGlyph g; glyphs.next(g);)
    if (int(g.pos) >= i) return g.metrics->advance;
  return 0.0f;
}

std::string __gWgtEditPart(const gWgt* w, int from, int to, int* lead) {
  const std::string_view t = textOf(w);
  from = std::clamp(from, 0, int(t.size()));
  to = std::clamp(to, from, int(t.size()));
  std::string part = __nameTextPart(t, size_t(from), size_t(to));
  if (lead) *lead = int(part.size()) - (to - from);
  return part;
}

int __gWgtEditHit(const gWgt* w, float x) {
  if (!w->font || !w->font->built) return w->text.first;
  int lead = 0, n = 0;
  if (!__gWgtEditNamed(w)) {
    gwTextCaretHit(w->font, textOf(w).data() + std::clamp(w->text.first, 0, int(textOf(w).size())), x, &n);
    return w->text.first + n;
  }
  const std::string rest = __gWgtEditPart(w, w->text.first, int(textOf(w).size()), &lead);
  gwTextCaretHit(w->font, rest.c_str(), x, &n);
  // The opening mark put in front goes with the first character.
  return w->text.first + (n > lead ? n - lead : 0);
}

int __gWgtEditPlace(const gWgt* w, int i, bool* named) {
  const std::string_view t = textOf(w);
  i = __gWgtEditSnap(w, i);
  *named = false;
  if (!__nameMarksIn(t)) return i;
  if (i > 0 && t[size_t(i) - 1] == kNameMarkClose)
    --i;
  else if (i < int(t.size()) && t[size_t(i)] == kNameMarkOpen)
    ++i;
  *named = __nameOpenAt(t, size_t(i));
  return i;
}
