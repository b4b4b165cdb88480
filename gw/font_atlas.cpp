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
#include "gw/text.h"
#include "plat/glscope.h"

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
  // Labels: a box with its lines, one luminance texture each (white box, black ink).
  std::vector<RunPage> labelPages;
  std::unordered_map<std::string, RunSlot, RunHash, std::equal_to<>> labels;
};

namespace {

int32_t gRunPageSide = 1024;
int gRunPagesMax = 4;
constexpr int kRunMinGlyphs = 4;  // shorter runs go glyph by glyph
constexpr size_t kRunMaxBytes = 255;

constexpr int32_t kAtlasWidth = 256;
// file-local: blank texels between glyphs, not the resampler's room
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
// file-local: the GL plane names a drawing switches off here; the drawing code has no shared GL header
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

constexpr int kPlaneCount = 6;

// What the quads change of the caller's state besides the matrices, taken before and put back
// when the drawing's scope ends. Texturing and alpha testing are off on entry (they block the
// quads).
struct SavedState {
  GLboolean lighting, cull, planes[kPlaneCount];
  GLint polygon[2], texture, env, alphaFunc, matrixMode;
  GLfloat alphaRef;

  SavedState() {
    lighting = glIsEnabled(GL_LIGHTING);
    cull = glIsEnabled(GL_CULL_FACE);
    for (int i = 0; i < kPlaneCount; ++i) planes[i] = glIsEnabled(kClipPlanes[i]);
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

  // Texturing from tex, modulated by the colour, where its alpha is above 0.
  void texturedQuads(GLuint tex) const {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (env != GL_MODULATE) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    if (alphaFunc != GL_GREATER || alphaRef != 0.0f) glAlphaFunc(GL_GREATER, 0.0f);
  }

  ~SavedState() {
    glDisable(GL_ALPHA_TEST);
    if (alphaFunc != GL_GREATER || alphaRef != 0.0f) glAlphaFunc(GLenum(alphaFunc), alphaRef);
    if (env != GL_MODULATE) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glDisable(GL_TEXTURE_2D);
    if (polygon[0] != GL_FILL) glPolygonMode(GL_FRONT, GLenum(polygon[0]));
    if (polygon[1] != GL_FILL) glPolygonMode(GL_BACK, GLenum(polygon[1]));
    for (int i = 0; i < kPlaneCount; ++i) {
      if (planes[i]) glEnable(kClipPlanes[i]);
    }
    if (cull) glEnable(GL_CULL_FACE);
    if (lighting) glEnable(GL_LIGHTING);
    glMatrixMode(GLenum(matrixMode));
  }
};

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

GLuint pageTexture(int32_t side, GLenum format) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  if (!tex) return 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_ALPHA ? GL_ALPHA8 : GL_LUMINANCE8_ALPHA8, side, side, 0, format,
               GL_UNSIGNED_BYTE, nullptr);
  return tex;
}

// Room for a w x h pattern on a page; when every page is full they are all emptied.
template <typename Map>
bool shelfPlace(gwFontAtlas* atlas, std::vector<RunPage>& pages, Map& slots, GLenum format, RunSlot* slot) {
  const int32_t w = slot->width, h = slot->height;
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (size_t i = 0; i < pages.size(); ++i) {
      RunPage& p = pages[i];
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
    if (pages.size() < size_t(atlas->pagesMax)) {
      const GLuint tex = pageTexture(atlas->pageSide, format);
      if (!tex) return false;
      pages.push_back(RunPage{tex, kPad, kPad, 0});
      continue;  // the fresh page takes it
    }
    slots.clear();
    for (RunPage& p : pages) p = RunPage{p.texture, kPad, kPad, 0};
  }
  return false;
}

bool runPlace(gwFontAtlas* atlas, RunSlot* slot) { return shelfPlace(atlas, atlas->pages, atlas->runs, GL_ALPHA, slot); }

// The run's texels put together from the glyph texture and stored on its page.
// Calls put(src, x, y, width) for each row of the bytes' glyphs as the lists would draw them
// from the raster position: src is the row's texels in the glyph texture, x and y where it lies
// relative to the run's bottom-left corner, moved by dx, dy.
template <typename Put>
void glyphRows(const gwFontAtlas* atlas, const uint8_t* bytes, int count, int32_t dx, int32_t dy, const Put& put) {
  float pen = 0.0f;
  for (int i = 0; i < count; ++i) {
    const gwAtlasGlyph& g = atlas->glyphs[bytes[i]];
    if (g.width) {
      const int32_t x0 = int32_t(pen - g.xOrigin) + dx, y0 = int32_t(-g.yOrigin) + dy;
      for (int32_t r = 0; r < g.height; ++r)
        put(atlas->texels.data() + size_t(g.y + r) * size_t(atlas->width) + size_t(g.x), x0, y0 + r, g.width);
    }
    pen += g.move;
  }
}

void runUpload(const gwFontAtlas* atlas, const uint8_t* bytes, int count, const RunSlot& slot) {
  std::vector<uint8_t> texels(size_t(slot.width) * size_t(slot.height), 0);
  glyphRows(atlas, bytes, count, -slot.left, -slot.bottom, [&](const uint8_t* src, int32_t x, int32_t y, int32_t n) {
    uint8_t* dst = texels.data() + size_t(y) * size_t(slot.width) + size_t(x);
    for (int32_t c = 0; c < n; ++c) dst[c] |= src[c];
  });
  glBindTexture(GL_TEXTURE_2D, atlas->pages[size_t(slot.page)].texture);
  gwPixelStore store;
  glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, slot.width, slot.height, GL_ALPHA, GL_UNSIGNED_BYTE,
                  texels.data());
}

// One textured quad of window pixels (the caller is between glBegin and glEnd).
void texQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  glTexCoord2f(u0, v0);
  glVertex2f(x0, y0);
  glTexCoord2f(u1, v0);
  glVertex2f(x1, y0);
  glTexCoord2f(u1, v1);
  glVertex2f(x1, y1);
  glTexCoord2f(u0, v1);
  glVertex2f(x0, y1);
}

// Both matrices of the caller, given back when the quads are drawn.
constexpr unsigned kQuadMatrices = plat::kGlModelView | plat::kGlProjection;

// Window coordinates for quads whose corners land on pixel edges.
void windowMatrices(const GLint viewport[4]) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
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
    for (RunPage& p : atlas->labelPages) {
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

  // The state the quads need, saved and put back word by word: pushing the texture group
  // copies every unit's texture objects, which costs a software renderer more than the quads.
  float x = raster[0];
  {
    SavedState saved;
    // The run texture is the atlas's cache: filling it changes nothing the caller sees.
    const RunSlot* run = runSlot(const_cast<gwFontAtlas*>(atlas), bytes, count);
    const plat::GlScope matrices(kQuadMatrices);
    windowMatrices(viewport);
    if (saved.lighting) glDisable(GL_LIGHTING);
    if (saved.cull) glDisable(GL_CULL_FACE);
    for (int i = 0; i < kPlaneCount; ++i) {
      if (saved.planes[i]) glDisable(kClipPlanes[i]);
    }
    if (saved.polygon[0] != GL_FILL || saved.polygon[1] != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    saved.texturedQuads(run ? atlas->pages[size_t(run->page)].texture : atlas->texture);
    glColor4fv(rasterColor);

    const float y = raster[1];
    glBegin(GL_QUADS);
    if (run) {
      const float k = 1.0f / float(atlas->pageSide);
      const float x0 = std::floor(x) + float(run->left), y0 = std::floor(y) + float(run->bottom);
      texQuad(x0, y0, x0 + float(run->width), y0 + float(run->height), float(run->x) * k, float(run->y) * k,
           float(run->x + run->width) * k, float(run->y + run->height) * k);
      for (int i = 0; i < count; ++i) x += atlas->glyphs[bytes[i]].move;
    } else {
      const float su = 1.0f / float(atlas->width), sv = 1.0f / float(atlas->height);
      for (int i = 0; i < count; ++i) {
        const gwAtlasGlyph& g = atlas->glyphs[bytes[i]];
        if (g.width) {
          const float x0 = std::floor(x - g.xOrigin), y0 = std::floor(y - g.yOrigin);
          texQuad(x0, y0, x0 + float(g.width), y0 + float(g.height), float(g.x) * su, float(g.y) * sv,
               float(g.x + g.width) * su, float(g.y + g.height) * sv);
        }
        x += g.move;
      }
    }
    glEnd();
  }
  // The raster position moves on and keeps its colour, as after the bitmaps; the current
  // colour stays the caller's.
  glColor4fv(rasterColor);
  glWindowPos3f(x, raster[1], raster[2]);
  glColor4fv(color);
  return 1;
}

// ---------------------------------------------------------------- labels

namespace {

constexpr int kLabelLinesMax = 2;

// The caller's object-to-window mapping (window y up), from its matrices and viewport.
struct WindowMap {
  double m[16], p[16];
  GLint vp[4];
  void load() {
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, vp);
  }
  void eye(double x, double y, double out[4]) const {
    for (int r = 0; r < 4; ++r) out[r] = m[r] * x + m[4 + r] * y + m[12 + r];
  }
  bool window(double x, double y, double* wx, double* wy) const {
    double e[4], c[4];
    eye(x, y, e);
    for (int r = 0; r < 4; ++r) c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
    if (!(c[3] > 0.0)) return false;
    *wx = vp[0] + (c[0] / c[3] + 1.0) * vp[2] * 0.5;
    *wy = vp[1] + (c[1] / c[3] + 1.0) * vp[3] * 0.5;
    return true;
  }
};

// States in which the box rectangle followed by the bitmaps and one alpha-tested textured
// quad of their pixels would not give the same fragments.
bool stateAllowsLabel() {
  if (!stateAllowsQuads()) return false;
  for (GLenum cap : {GL_BLEND, GL_LIGHTING, GL_CULL_FACE, GL_POLYGON_SMOOTH, GL_COLOR_LOGIC_OP}) {
    if (glIsEnabled(cap)) return false;
  }
  GLint mode[2];
  glGetIntegerv(GL_POLYGON_MODE, mode);
  return mode[0] == GL_FILL && mode[1] == GL_FILL;
}

// Every enabled clip plane keeps the whole box: then the planes cut nothing of it (the text
// bitmaps they never cut).
bool planesKeep(const WindowMap& map, const double corners[8]) {
  for (GLenum plane : kClipPlanes) {
    if (!glIsEnabled(plane)) continue;
    double eq[4];
    glGetClipPlane(plane, eq);
    for (int k = 0; k < 4; ++k) {
      double e[4];
      map.eye(corners[2 * k], corners[2 * k + 1], e);
      if (eq[0] * e[0] + eq[1] * e[1] + eq[2] * e[2] + eq[3] * e[3] < 0.0) return false;
    }
  }
  return true;
}

// The pixels whose centres an edge range [a, b) holds: first and last; false when an edge
// lies so near a pixel centre that the renderer's rounding could decide either way.
bool coveredSpan(double a, double b, int32_t* first, int32_t* last) {
  for (double e : {a, b}) {
    const double f = e - 0.5 - std::floor(e - 0.5);
    if (f < 0.01 || f > 0.99) return false;
  }
  *first = int32_t(std::ceil(a - 0.5));
  *last = int32_t(std::ceil(b - 0.5)) - 1;
  return true;
}

struct LabelPlan {
  int32_t x0, y0, w, h;                                // window pixels of the quad (y up)
  int32_t boxL, boxB, boxR, boxT;                      // pixels of the box, in the quad
  int32_t inkX[kLabelLinesMax], inkY[kLabelLinesMax];  // each line's pattern corner, in the quad
  RunSlot run[kLabelLinesMax];
  bool ink[kLabelLinesMax];
  float endX, endY, endZ;                              // the raster position after the last line
};

std::string labelKey(const gwLabelLine* lines, int n, const LabelPlan& plan) {
  std::string key;
  const int32_t head[7] = {plan.w, plan.h, plan.boxL, plan.boxB, plan.boxR, plan.boxT, n};
  key.append(reinterpret_cast<const char*>(head), sizeof head);
  for (int i = 0; i < n; ++i) {
    const int32_t at[3] = {plan.ink[i] ? plan.inkX[i] : INT32_MIN, plan.ink[i] ? plan.inkY[i] : INT32_MIN,
                           lines[i].count};
    key.append(reinterpret_cast<const char*>(at), sizeof at);
    key.append(lines[i].bytes, size_t(lines[i].count));
  }
  return key;
}

// Luminance and alpha: the box white, the ink black, the rest transparent.
void labelUpload(const gwFontAtlas* atlas, const gwLabelLine* lines, int n, const LabelPlan& plan,
                 const RunSlot& slot) {
  const size_t w = size_t(slot.width);
  std::vector<uint8_t> texels(w * size_t(slot.height) * 2, 0);
  for (int32_t y = plan.boxB; y <= plan.boxT; ++y) {
    for (int32_t x = plan.boxL; x <= plan.boxR; ++x) {
      texels[(size_t(y) * w + size_t(x)) * 2] = 0xFF;
      texels[(size_t(y) * w + size_t(x)) * 2 + 1] = 0xFF;
    }
  }
  for (int l = 0; l < n; ++l) {
    if (!plan.ink[l]) continue;
    glyphRows(atlas, reinterpret_cast<const uint8_t*>(lines[l].bytes), lines[l].count,
              plan.inkX[l] - plan.run[l].left, plan.inkY[l] - plan.run[l].bottom,
              [&](const uint8_t* src, int32_t x, int32_t y, int32_t count) {
                uint8_t* dst = texels.data() + (size_t(y) * w + size_t(x)) * 2;
                for (int32_t c = 0; c < count; ++c) {
                  if (src[c]) {
                    dst[2 * c] = 0;
                    dst[2 * c + 1] = 0xFF;
                  }
                }
              });
  }
  glBindTexture(GL_TEXTURE_2D, atlas->labelPages[size_t(slot.page)].texture);
  gwPixelStore store;
  glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x, slot.y, slot.width, slot.height, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                  texels.data());
}

const RunSlot* labelSlot(gwFontAtlas* atlas, const gwLabelLine* lines, int n, const LabelPlan& plan) {
  const std::string key = labelKey(lines, n, plan);
  if (auto it = atlas->labels.find(key); it != atlas->labels.end()) return &it->second;
  RunSlot slot{0, 0, 0, plan.w, plan.h, 0, 0, 0.0f};
  if (!shelfPlace(atlas, atlas->labelPages, atlas->labels, GL_LUMINANCE_ALPHA, &slot)) return nullptr;
  try {
    auto [it, added] = atlas->labels.emplace(key, slot);
    labelUpload(atlas, lines, n, plan, slot);
    return &it->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Where the box and the lines fall in the window; false when one quad cannot show them.
bool labelPlan(const gwFontAtlas* atlas, const WindowMap& map, const double corners[8], const gwLabelLine* lines,
               int n, const float textColor[3], LabelPlan* plan) {
  double left = 0, right = 0, bottom = 0, top = 0;
  double wx[4], wy[4];
  for (int k = 0; k < 4; ++k) {
    if (!map.window(corners[2 * k], corners[2 * k + 1], &wx[k], &wy[k])) return false;
    if (k == 0 || wx[k] < left) left = wx[k];
    if (k == 0 || wx[k] > right) right = wx[k];
    if (k == 0 || wy[k] < bottom) bottom = wy[k];
    if (k == 0 || wy[k] > top) top = wy[k];
  }
  // A box that the mapping turns is not a rectangle of pixels.
  if (std::fabs(wx[0] - wx[1]) > 1e-3 && std::fabs(wy[0] - wy[1]) > 1e-3) return false;
  int32_t bl, br, bb, bt;
  if (!coveredSpan(left, right, &bl, &br) || !coveredSpan(bottom, top, &bb, &bt)) return false;
  int32_t l = bl, r = br, b = bb, t = bt;
  int32_t inkX[kLabelLinesMax] = {}, inkY[kLabelLinesMax] = {};
  glColor3fv(textColor);
  for (int i = 0; i < n; ++i) {
    glRasterPos2f(lines[i].x, lines[i].y);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid) return false;
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    const auto* bytes = reinterpret_cast<const uint8_t*>(lines[i].bytes);
    RunSlot& run = plan->run[i];
    plan->ink[i] = runBox(atlas, bytes, lines[i].count, &run);
    if (plan->ink[i]) {
      inkX[i] = int32_t(std::floor(raster[0])) + run.left;
      inkY[i] = int32_t(std::floor(raster[1])) + run.bottom;
      l = std::min(l, inkX[i]);
      b = std::min(b, inkY[i]);
      r = std::max(r, inkX[i] + run.width - 1);
      t = std::max(t, inkY[i] + run.height - 1);
    } else {
      float pen = 0.0f;
      for (int k = 0; k < lines[i].count; ++k) pen += atlas->glyphs[bytes[k]].move;
      run.advance = pen;
    }
    plan->endX = raster[0] + run.advance;
    plan->endY = raster[1];
    plan->endZ = raster[2];
  }
  if (r < l || t < b || r - l + 1 > atlas->pageSide - 2 * kPad || t - b + 1 > atlas->pageSide - 2 * kPad) return false;
  plan->x0 = l;
  plan->y0 = b;
  plan->w = r - l + 1;
  plan->h = t - b + 1;
  plan->boxL = bl - l;
  plan->boxR = br - l;
  plan->boxB = bb - b;
  plan->boxT = bt - b;
  for (int i = 0; i < n; ++i) {
    plan->inkX[i] = inkX[i] - l;
    plan->inkY[i] = inkY[i] - b;
  }
  return true;
}

}  // namespace

int __gwFontAtlasLabel(const gwFontAtlas* atlas, const float box[4], const float boxColor[3],
                       const float textColor[3], const gwLabelLine* lines, int n) {
  if (!atlas || !gEnabled || !atlas->texture || atlas->texels.empty() || n < 1 || n > kLabelLinesMax) return 0;
  for (int i = 0; i < n; ++i) {
    if (!lines[i].bytes || lines[i].count <= 0 || size_t(lines[i].count) > kRunMaxBytes) return 0;
  }
  if (!stateAllowsLabel()) return 0;
  WindowMap map;
  map.load();
  const double corners[8] = {box[0], box[1], box[2], box[1], box[2], box[3], box[0], box[3]};
  if (!planesKeep(map, corners)) return 0;
  LabelPlan plan;
  if (!labelPlan(atlas, map, corners, lines, n, textColor, &plan)) return 0;
  {
    SavedState saved;
    const RunSlot* slot = labelSlot(const_cast<gwFontAtlas*>(atlas), lines, n, plan);
    if (!slot) return 0;
    const plat::GlScope matrices(kQuadMatrices);
    windowMatrices(map.vp);
    for (int i = 0; i < kPlaneCount; ++i) {
      if (saved.planes[i]) glDisable(kClipPlanes[i]);
    }
    saved.texturedQuads(atlas->labelPages[size_t(slot->page)].texture);
    // The box colour times white or the black of the ink; what is neither stays as it was.
    glColor3fv(boxColor);
    const float k = 1.0f / float(atlas->pageSide);
    const float x0 = float(plan.x0), y0 = float(plan.y0), x1 = x0 + float(plan.w), y1 = y0 + float(plan.h);
    const float u0 = float(slot->x) * k, v0 = float(slot->y) * k;
    const float u1 = float(slot->x + slot->width) * k, v1 = float(slot->y + slot->height) * k;
    glBegin(GL_QUADS);
    texQuad(x0, y0, x1, y1, u0, v0, u1, v1);
    glEnd();
  }
  // As after the bitmaps: the raster position after the last line, in the text colour.
  glColor3fv(textColor);
  glWindowPos3f(plan.endX, plan.endY, plan.endZ);
  return 1;
}

size_t __gwFontAtlasLabels(const gwFontAtlas* atlas) { return atlas ? atlas->labels.size() : 0; }
