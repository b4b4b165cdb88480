// Text metrics and text drawing with the toolkit's fonts. Texts are 8-bit (Windows-1251) and
// zero-terminated; per-character metrics are indexed by the unsigned byte. A file name a text
// carries between marks (util/name_marks.h) is measured and drawn by its characters decoded
// as UTF-8; counts stay in bytes. Measures of outline fonts are scaled from em units where noted.
#pragma once

#include <cstdint>

#include "gw/font.h"
#include "gw/wgt.h"

// --- measuring (pure functions of the font's metrics) ------------------------------------

float gwTextWidth(const gwFont* font, const char* s);
float gwTextWidthTrim(const gwFont* font, const char* s, int trim);
float gwTextWidthN(const gwFont* font, const char* s, int n, int trim);
// The first character's left bearing.
float gwTextLeftBearing(const gwFont* font, const char* s);
float gwTextHeight(const gwFont* font, const char* s, float* descent);
float gwTextSpan(const gwFont* font, const char* s, float* descent);
float gwTextBottom(const gwFont* font, const char* s);
float gwTextMinAdvance(const gwFont* font, const char* s);
int gwTextCountFit(const gwFont* font, const char* s, float width);
float gwTextCaretHit(const gwFont* font, const char* s, float x, int* count);
float gwTextFitWidth(const gwFont* font, const char* s, float width, int* count, int trim);
// The width of the leading characters that fit with "..." after them (the caller appends it).
float gwTextFit(const gwFont* font, const char* s, float width, int* count, int trim);

constexpr const char* kGwTextEllipsis = "...";

// --- drawing -----------------------------------------------------------------------------

// A run of a text for the fitted-text calls.
struct gwTextRun {
  float x, y;        // offsets, in pixels to the right and upwards
  const char* text;
  int32_t first;     // first character drawn
  int32_t count;     // characters drawn
  int32_t cut;       // "..." follows
};

// Where a widget's text goes: its rectangle in its own projection. The corner bits of the style
// (0x4000 left, 0x80000 bottom) tell which corner x, y are measured from; without either the
// projection is mirrored on that axis. Style 0 keeps the current projection.
struct gwTextBox {
  uint32_t style;
  float x, y;
  float outerWidth, outerHeight;
};

// Draws count bytes of text (count < 0: up to the terminator) with the text's baseline-left
// point at (dx, dy) from the box's lower-left corner on the screen, reading left to right and
// upright whatever the projection mirrors; "..." follows when cut. With a shade colour (a
// 7-bit RGB triple) the text is engraved: drawn first in the shade one pixel right and one
// down, then in the current colour. Leaves the list base, the matrices and the colour as they
// were; the raster position ends after the text.
void gwTextBoxDraw(const gwFont* font, const gwTextBox& box, float dx, float dy, const char* text, int count,
                   int cut, const int8_t* shade);

// Draws bytes at the current raster position as the font's lists would, and moves it on; the
// list base stays as it was.
void gwFontDrawBytes(const gwFont* font, const char* bytes, int count);
// A label: the box (x0, y0, x1, y1) filled in its colour, then each line of text at its raster
// position in the text colour, as glRectf and the lists would draw them; through the font's
// textures in one quad where the state allows. The colour and raster position end as after
// the last line.
struct gwLabelLine {
  const char* bytes;
  int count;
  float x, y;
};
void gwFontLabelDraw(const gwFont* font, const float box[4], const float boxColor[3], const float textColor[3],
                     const gwLabelLine* lines, int count);

// A fitted run in the plain orientation: its baseline-left point at position (x, y) of a
// top-left projection, moved by the run's offsets.
void gwTextFitDrawAt(const gwFont* font, const gwTextRun* run, float x, float y);
// The same engraved with a colour pair (shade first, then the text), 7-bit RGB triples.
void gwTextFitDrawShade(const gwFont* font, const gwTextRun* run, float x, float y, const int8_t colours[2][3]);

// Vertical labels, drawn with the glyphs of the current list base under the current matrices.
// One character per line at x 1.0, lines step apart from y; a leading "-" stays on the first
// line with the next character (that line at x 1.0, the others at x 4.0).
void gwTextDrawVertical(const char* text, int length, float y, float step);
float gwTextVerticalHeight(const char* text, int length, float step);
// A number one character per line, with "-", "." and the exponent kept with their neighbours.
void gwNumberDrawVertical(const char* text, int length, float y, float step);
float gwNumberVerticalHeight(const char* text, int length, float step);
