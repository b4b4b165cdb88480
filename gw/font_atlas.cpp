// The glyph texture of a font. Bitmap lists are slow on software GL (Mesa's llvmpipe spends
// about a millisecond on each glCallLists of them), so text drawing puts the same glyph pixels
// on the screen as textured quads: each glyph lands where glBitmap would put it (its
// lower-left pixel at the floor of the raster position less its origin), in the raster
// colour, and the raster position moves on by the glyph's advance. The quads of a run go in
// one batch (lists of a quad per glyph are slower still: each call of another list flushes the
// renderer). The texture is used only in the GL states where both give the same pixels;
// otherwise the bitmap lists are called.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gw/font.h"
#include "gw/font_internal.h"

struct gwAtlasGlyph {
  int32_t x, y, width, height;  // in the texture
  float xOrigin, yOrigin, move;
};

struct gwFontAtlas {
  GLuint texture = 0;
  int32_t width = 0, height = 0;
  gwAtlasGlyph glyphs[256] = {};
};

namespace {

constexpr int32_t kAtlasWidth = 256;
constexpr int32_t kPad = 1;  // blank texels between glyphs

bool gEnabled = true;

bool integral(float v) { return std::floor(v) == v; }

bool hasInk(const gwGlyphBitmap& g) {
  const size_t bytes = size_t((g.width + 7) / 8) * size_t(g.height);
  for (size_t i = 0; i < bytes; ++i) {
    if (g.rows[i]) return true;
  }
  return false;
}

int32_t powerOfTwoAtLeast(int32_t v) {
  int32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// States in which a textured quad and a bitmap would not give the same fragments.
constexpr GLenum kBlockingCaps[] = {GL_DEPTH_TEST,      GL_ALPHA_TEST,      GL_FOG,         GL_TEXTURE_1D,
                                    GL_TEXTURE_2D,      GL_TEXTURE_3D,      GL_TEXTURE_CUBE_MAP, GL_POLYGON_STIPPLE,
                                    GL_CLIP_PLANE0,     GL_CLIP_PLANE1,     GL_CLIP_PLANE2, GL_CLIP_PLANE3,
                                    GL_CLIP_PLANE4,     GL_CLIP_PLANE5};

bool stateAllowsQuads() {
  for (GLenum cap : kBlockingCaps) {
    if (glIsEnabled(cap)) return false;
  }
  GLint value = 0;
  glGetIntegerv(GL_RENDER_MODE, &value);
  if (value != GL_RENDER) return false;
  // Multisampling is on by default but matters only with sample buffers.
  if (glIsEnabled(GL_MULTISAMPLE)) {
    glGetIntegerv(GL_SAMPLE_BUFFERS, &value);
    if (value > 0) return false;
  }
  return true;
}

}  // namespace

void gwFontAtlasEnable(int enable) { gEnabled = enable != 0; }
int gwFontAtlasEnabled() { return gEnabled; }

gwFontAtlas* __gwFontAtlasMake(const gwGlyphBitmap* glyphs, int first, int last) {
  auto* atlas = new (std::nothrow) gwFontAtlas;
  if (!atlas) return nullptr;
  // Shelves of glyphs, left to right, a blank texel around each.
  int32_t x = kPad, y = kPad, shelf = 0;
  for (int i = first; i <= last; ++i) {
    const gwGlyphBitmap& g = glyphs[i];
    gwAtlasGlyph& a = atlas->glyphs[i];
    a = gwAtlasGlyph{0, 0, g.width, g.height, g.xOrigin, g.yOrigin, g.move};
    // Quads match bitmaps only on whole pixels.
    if (!integral(g.xOrigin) || !integral(g.yOrigin) || !integral(g.move)) {
      delete atlas;
      return nullptr;
    }
    if (g.width <= 0 || g.height <= 0 || !g.rows || !hasInk(g)) {
      a.width = a.height = 0;
      continue;
    }
    if (g.width + 2 * kPad > kAtlasWidth) {
      delete atlas;
      return nullptr;
    }
    if (x + g.width + kPad > kAtlasWidth) {
      x = kPad;
      y += shelf + kPad;
      shelf = 0;
    }
    a.x = x;
    a.y = y;
    x += g.width + kPad;
    shelf = std::max(shelf, g.height);
  }
  atlas->width = kAtlasWidth;
  atlas->height = powerOfTwoAtLeast(y + shelf + kPad);

  std::vector<uint8_t> texels(size_t(atlas->width) * size_t(atlas->height), 0);
  for (int i = first; i <= last; ++i) {
    const gwGlyphBitmap& g = glyphs[i];
    const gwAtlasGlyph& a = atlas->glyphs[i];
    if (!a.width) continue;
    const int pitch = (g.width + 7) / 8;
    for (int r = 0; r < g.height; ++r) {
      const uint8_t* row = g.rows + size_t(r) * size_t(pitch);
      uint8_t* dst = texels.data() + size_t(a.y + r) * size_t(atlas->width) + size_t(a.x);
      for (int c = 0; c < g.width; ++c) dst[c] = (row[c >> 3] >> (7 - (c & 7))) & 1 ? 0xFF : 0;
    }
  }

  while (glGetError() != GL_NO_ERROR) {
  }  // only our own errors count below
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(1, &atlas->texture);
  glBindTexture(GL_TEXTURE_2D, atlas->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  {
    gwPixelStore store;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlas->width, atlas->height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 texels.data());
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));

  if (glGetError() != GL_NO_ERROR) {
    __gwFontAtlasFree(atlas, 1);
    return nullptr;
  }
  return atlas;
}

void __gwFontAtlasFree(gwFontAtlas* atlas, int deleteTexture) {
  if (!atlas) return;
  if (deleteTexture && atlas->texture) glDeleteTextures(1, &atlas->texture);
  delete atlas;
}

int __gwFontAtlasDraw(const gwFontAtlas* atlas, const uint8_t* bytes, int count) {
  if (!atlas || !gEnabled || !atlas->texture || !stateAllowsQuads()) return 0;
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  if (!valid || count <= 0) return 1;  // glBitmap would draw nothing and not move
  GLfloat raster[4], rasterColor[4], color[4];
  GLint viewport[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, rasterColor);
  glGetFloatv(GL_CURRENT_COLOR, color);
  glGetIntegerv(GL_VIEWPORT, viewport);

  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Window coordinates: the quads' corners land on pixel edges.
  glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, atlas->texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glColor4fv(rasterColor);

  const float su = 1.0f / float(atlas->width), sv = 1.0f / float(atlas->height);
  float x = raster[0];
  const float y = raster[1];
  glBegin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    const gwAtlasGlyph& g = atlas->glyphs[bytes[i]];
    if (g.width) {
      const float x0 = std::floor(x - g.xOrigin), y0 = std::floor(y - g.yOrigin);
      const float x1 = x0 + float(g.width), y1 = y0 + float(g.height);
      const float u0 = float(g.x) * su, v0 = float(g.y) * sv;
      const float u1 = float(g.x + g.width) * su, v1 = float(g.y + g.height) * sv;
      glTexCoord2f(u0, v0);
      glVertex2f(x0, y0);
      glTexCoord2f(u1, v0);
      glVertex2f(x1, y0);
      glTexCoord2f(u1, v1);
      glVertex2f(x1, y1);
      glTexCoord2f(u0, v1);
      glVertex2f(x0, y1);
    }
    x += g.move;
  }
  glEnd();

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  // The raster position moves on and keeps its colour, as after the bitmaps; the current
  // colour stays the caller's.
  glColor4fv(rasterColor);
  glWindowPos3f(x, raster[1], raster[2]);
  glColor4fv(color);
  return 1;
}
