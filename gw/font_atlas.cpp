// The glyph texture of a font. Bitmap lists are slow on software GL (Mesa's llvmpipe spends
// about a millisecond on each glCallLists of them), so text drawing puts the same glyph pixels
// on the screen as textured quads: each glyph lands where glBitmap would put it (its
// lower-left pixel at the floor of the raster position less its origin), in the raster
// colour, and the raster position moves on by the glyph's advance. The quads of a run go in
// one batch (lists of a quad per glyph are slower still: each call of another list flushes the
// renderer). The texture is used only in the GL states where both give the same pixels;
// otherwise the bitmap lists are called.
// A renderer's cost goes with its primitives, and a label redrawn every frame is the same run
// of glyphs every time: runs of a few glyphs or more are put together once into a run texture
// (pages of shelves, emptied when full) and drawn as one quad. Glyph origins and advances are
// whole pixels, so a run is one fixed pattern placed at the floor of the raster position.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gw/font.h"
#include "gw/font_internal.h"

struct gwAtlasGlyph {
  int32_t x, y, width, height;  // in the texture
  float xOrigin, yOrigin, move;
};

namespace {

// Where a run lies in the run texture: the page, its texels and the pattern's corner
// relative to the floor of the raster position.
struct RunSlot {
  int32_t page = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t left = 0, bottom = 0;
  float advance = 0.0f;
};

struct RunHash {
  using is_transparent = void;
  size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

struct RunPage {
  GLuint texture = 0;
  int32_t x = 0, y = 0, shelf = 0;  // the shelf being filled
};

}  // namespace

struct gwFontAtlas {
  GLuint texture = 0;
  int32_t width = 0, height = 0;
  gwAtlasGlyph glyphs[256] = {};
  std::vector<uint8_t> texels;  // the glyph texture's texels, for putting runs together
  std::vector<RunPage> pages;
  int32_t pageSide = 0;
  int pagesMax = 0;
  std::unordered_map<std::string, RunSlot, RunHash, std::equal_to<>> runs;
};

namespace {

int32_t gRunPageSide = 1024;
int gRunPagesMax = 4;
constexpr int kRunMinGlyphs = 4;  // shorter runs go glyph by glyph
constexpr size_t kRunMaxBytes = 255;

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

// States in which a textured quad and a bitmap would not give the same fragments. User clip
// planes cut only the raster position of a bitmap, never its fragments: the quads are drawn
// with them off.
constexpr GLenum kBlockingCaps[] = {GL_DEPTH_TEST,   GL_ALPHA_TEST,  GL_FOG,
                                    GL_TEXTURE_1D,   GL_TEXTURE_2D,  GL_TEXTURE_3D,
                                    GL_TEXTURE_CUBE_MAP, GL_POLYGON_STIPPLE};
constexpr GLenum kClipPlanes[] = {GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2,
                                  GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5};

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

// The pattern of a run: its box relative to the floor of the raster position, and its
// advance. False when it has no ink or does not fit a page.
bool runBox(const gwFontAtlas* atlas, const uint8_t* bytes, int count, RunSlot* out) {
  int32_t l = INT32_MAX, b = INT32_MAX, r = INT32_MIN, t = INT32_MIN;
  float pen = 0.0f;
  for (int i = 0; i < count; ++i) {
    const gwAtlasGlyph& g = atlas->glyphs[bytes[i]];
    if (g.width) {
      const int32_t x0 = int32_t(pen - g.xOrigin), y0 = int32_t(-g.yOrigin);
      l = std::min(l, x0);
      b = std::min(b, y0);
      r = std::max(r, x0 + g.width);
      t = std::max(t, y0 + g.height);
    }
    pen += g.move;
  }
  if (l > r || r - l > atlas->pageSide - 2 * kPad || t - b > atlas->pageSide - 2 * kPad) return false;
  *out = RunSlot{0, 0, 0, r - l, t - b, l, b, pen};
  return true;
}

GLuint pageTexture(int32_t side) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  if (!tex) return 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, side, side, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
  return tex;
}

// Room for a w x h run on a page; when every page is full they are all emptied.
bool runPlace(gwFontAtlas* atlas, RunSlot* slot) {
  const int32_t w = slot->width, h = slot->height;
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (size_t i = 0; i < atlas->pages.size(); ++i) {
      RunPage& p = atlas->pages[i];
      if (p.x + w + kPad > atlas->pageSide) {
        p.x = kPad;
        p.y += p.shelf + kPad;
        p.shelf = 0;
      }
      if (p.y + h + kPad > atlas->pageSide) continue;
      slot->page = int32_t(i);
      slot->x = p.x;
      slot->y = p.y;
      p.x += w + kPad;
      p.shelf = std::max(p.shelf, h);
      return true;
    }
    if (atlas->pages.size() < size_t(atlas->pagesMax)) {
      const GLuint tex = pageTexture(atlas->pageSide);
      if (!tex) return false;
      atlas->pages.push_back(RunPage{tex, kPad, kPad, 0});
      continue;  // the fresh page takes it
    }
    atlas->runs.clear();
    for (RunPage& p : atlas->pages) p = RunPage{p.texture, kPad, kPad, 0};
  }
  return false;
}

// The run's texels put together from the glyph texture and stored on its page.
void runUpload(const gwFontAtlas* atlas, const uint8_t* bytes, int count, const RunSlot& slot) {
  std::vector<uint8_t> texels(size_t(slot.width) * size_t(slot.height), 0);
  float pen = 0.0f;
  for (int i = 0; i < count; ++i) {
    const gwAtlasGlyph& g = atlas->glyphs[bytes[i]];
    if (g.width) {
      const int32_t x0 = int32_t(pen - g.xOrigin) - slot.left, y0 = int32_t(-g.yOrigin) - slot.bottom;
      for (int32_t r = 0; r < g.height; ++r) {
        const uint8_t* src = atlas->texels.data() + size_t(g.y + r) * size_t(atlas->width) + size_t(g.x);
        uint8_t* dst = texels.data() + size_t(y0 + r) * size_t(slot.width) + size_t(x0);
        for (int32_t c = 0; c < g.width; ++c) dst[c] |= src[c];
      }
    }
    pen += g.move;
  }
  glBindTexture(GL_TEXTURE_2D, atlas->pages[size_t(slot.page)].texture);
  gwPixelStore store;
  glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, slot.width, slot.height, GL_ALPHA, GL_UNSIGNED_BYTE,
                  texels.data());
}

// The slot of a run, made on first use; null when the run goes glyph by glyph.
const RunSlot* runSlot(gwFontAtlas* atlas, const uint8_t* bytes, int count) {
  if (count < kRunMinGlyphs || size_t(count) > kRunMaxBytes || atlas->texels.empty()) return nullptr;
  const std::string_view key(reinterpret_cast<const char*>(bytes), size_t(count));
  if (auto it = atlas->runs.find(key); it != atlas->runs.end()) return &it->second;
  RunSlot slot;
  if (!runBox(atlas, bytes, count, &slot) || !runPlace(atlas, &slot)) return nullptr;
  try {
    auto [it, added] = atlas->runs.emplace(std::string(key), slot);
    runUpload(atlas, bytes, count, slot);
    return &it->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void gwFontAtlasEnable(int enable) { gEnabled = enable != 0; }

void __gwFontAtlasRunLimits(int32_t side, int pages) {
  gRunPageSide = side;
  gRunPagesMax = pages;
}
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
  atlas->texels = std::move(texels);
  atlas->pageSide = gRunPageSide;
  atlas->pagesMax = gRunPagesMax;
  return atlas;
}

void __gwFontAtlasFree(gwFontAtlas* atlas, int deleteTexture) {
  if (!atlas) return;
  if (deleteTexture && atlas->texture) glDeleteTextures(1, &atlas->texture);
  if (deleteTexture) {
    for (RunPage& p : atlas->pages) {
      if (p.texture) glDeleteTextures(1, &p.texture);
    }
  }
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
  // The run texture is the atlas's cache: filling it changes nothing the caller sees.
  const RunSlot* run = runSlot(const_cast<gwFontAtlas*>(atlas), bytes, count);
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
  for (GLenum plane : kClipPlanes) glDisable(plane);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, run ? atlas->pages[size_t(run->page)].texture : atlas->texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glColor4fv(rasterColor);

  float x = raster[0];
  const float y = raster[1];
  const auto quad = [](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    glTexCoord2f(u0, v0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, v0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(u0, v1);
    glVertex2f(x0, y1);
  };
  glBegin(GL_QUADS);
  if (run) {
    const float k = 1.0f / float(atlas->pageSide);
    const float x0 = std::floor(x) + float(run->left), y0 = std::floor(y) + float(run->bottom);
    quad(x0, y0, x0 + float(run->width), y0 + float(run->height), float(run->x) * k, float(run->y) * k,
         float(run->x + run->width) * k, float(run->y + run->height) * k);
    for (int i = 0; i < count; ++i) x += atlas->glyphs[bytes[i]].move;
  } else {
    const float su = 1.0f / float(atlas->width), sv = 1.0f / float(atlas->height);
    for (int i = 0; i < count; ++i) {
      const gwAtlasGlyph& g = atlas->glyphs[bytes[i]];
      if (g.width) {
        const float x0 = std::floor(x - g.xOrigin), y0 = std::floor(y - g.yOrigin);
        quad(x0, y0, x0 + float(g.width), y0 + float(g.height), float(g.x) * su, float(g.y) * sv,
             float(g.x + g.width) * su, float(g.y + g.height) * sv);
      }
      x += g.move;
    }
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
