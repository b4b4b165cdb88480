// The information label on its pale yellow box beside an object, kept inside the gliph.
#include <GL/gl.h>

#include <algorithm>

#include "gw/font.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "sobj/draw/draw.h"
#include "sobj/label.h"
#include "sobj/region/path_blocks.h"

namespace {

// Width in pixels of the first n characters of text in the widget's font.
float widthOf(const gwFont* font, const char* text, uint32_t n) {
  return gwTextWidthN(font, text, static_cast<int>(n), 0);
}

}  // namespace

void __sobj_label_draw(gWgt* w, const SobjRecord* o, const SobjDrawFrame& f, int lineFamily) {
  const gwFont* font = w->font;
  if (!font || !o->vertices.count) return;
  char first[kSobjLabelBuffer], second[kSobjLabelBuffer];
  const uint32_t n1 = __sobj_label_line1(o, first);
  if (!n1) return;
  // A nonzero label mode on the set overrides the object's inherited one; only modes 3 and above
  // add the second line.
  const int label = o->set && o->set->labelMode ? o->set->labelMode : static_cast<int>(o->inherited);
  const uint32_t n2 = label >= 3 ? __sobj_label_line2(o, second) : 0;

  const float fontH = font->lineHeight;
  // Window position of the object's origin: the gliph's corner, plus the image offset, plus the
  // layer origin.
  const float ox = static_cast<float>(f.imageX + f.layerX) + f.gliphX;
  const float oy = static_cast<float>(f.imageY + f.layerY) + f.gliphY;
  const float R = f.gliphX + f.gliphW, T = f.gliphY + f.gliphH;
  float tw = widthOf(font, first, n1);
  if (n2) tw = std::max(tw, widthOf(font, second, n2));

  float px, py, ex, ey, lh, dy0, bh;
  const float* v0 = __sobj_point_at(&o->vertices, 0);
  if (lineFamily) {
    px = static_cast<float>(o->box[0]);
    py = static_cast<float>(o->box[1]);
    ex = static_cast<float>(o->box[2]);
    ey = static_cast<float>(o->box[3]);
    lh = fontH + 2;
    dy0 = ey + 26 - lh;
    bh = n2 ? 2 * lh + 4 : lh + 4;
  } else {
    px = v0[0];
    py = v0[1];
    // A rectangle's extent is its second vertex minus its first; for example, (10,10) and (50,30)
    // give ex 40 and ey 20, so the label starts 28 pixels right of the first vertex.
    if (o->kind == kSobjRect && o->vertices.count >= 2) {
      ex = __sobj_point_at(&o->vertices, 1)[0] - v0[0];
      ey = __sobj_point_at(&o->vertices, 1)[1] - v0[1];
    } else {
      ex = static_cast<float>(o->box[2]);
      ey = static_cast<float>(o->box[3]);
    }
    lh = fontH;
    // An upward extent is clamped to 0, so the label still sits below the origin.
    dy0 = (ey >= 0 ? ey : 0) + 26 - fontH;
    bh = n2 ? 2 * fontH + 6 : fontH + 4;
  }
  const float lx = ox + px + 0.7f * ex, ly = oy + py + dy0;
  // The label is skipped when its anchor lies outside the gliph; the anchor may sit up to 20
  // pixels past the bottom.
  if (!(f.gliphX < lx && lx < R && ly > f.gliphY && ly - 20 < T)) return;
  float bx = 0.7f * ex;
  // The box is shifted left so that its right edge meets the gliph's edge R; for example, R 500,
  // origin 400 and width 120 give bx -24.
  if (lx + 4 + tw > R) bx = R - (ox + px) - 4 - tw;
  float by = dy0;
  if (ly + bh > T) by = T - (oy + py) - bh;

  // Box and line positions below are offsets from the object's point.
  glTranslatef(px, py, 0);
  const float box[4] = {bx, by, bx + tw + 4, by + bh};
  const float paper[3] = {1.0f, 1.0f, 0.749f}, ink[3] = {0.0f, 0.0f, 0.0f};
  const gwLabelLine lines[2] = {{first, static_cast<int>(n1), bx + 2, by + lh},
                                {second, static_cast<int>(n2), bx + 2, lineFamily ? by + 2 * lh : by + 2 * fontH + 2}};
  gwFontLabelDraw(font, box, paper, ink, lines, n2 ? 2 : 1);
}
