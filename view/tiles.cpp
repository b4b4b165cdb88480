// Texture tiles of an image layer: the bitmap cut into at most nine power-of-two textures,
// uploaded from the bitmap in place, and the display list that draws them.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "util/log.h"
#include "view/imagegeom.h"
#include "view/texlimits.h"

#ifndef GL_CLAMP_TO_EDGE
// Supplies the clamp token when the included GL header does not define it.
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {

// Each tile's storage is cleared only where linear filtering reads past the image: one
// column and one row beyond it. The rest of a texture is never sampled.
void clearMargin(const ImageTexTile& t, GLenum type, std::vector<uint8_t>& zeros, int bpp) {
  // Only a tile narrower or shorter than its storage has an uncovered column or row. The zeros
  // buffer is shared by all tiles of one upload and only grows, up to the longer storage side plus
  // one texel: 256×128 storage at bpp 3 needs 771 bytes.
  const bool column = t.width < t.allocW, row = t.height < t.allocH;
  if (!column && !row) return;
  const size_t need = static_cast<size_t>(std::max(t.allocW, t.allocH) + 1) * bpp;
  if (zeros.size() < need) zeros.assign(need, 0);
  // The column also covers the corner texel below the image (height + 1 rows, capped at the
  // storage), and the row does the same to the right.
  if (column) glTexSubImage2D(GL_TEXTURE_2D, 0, t.width, 0, 1, std::min(t.height + 1, t.allocH), GL_RGB, type, zeros.data());
  if (row) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, t.height, std::min(t.width + 1, t.allocW), 1, GL_RGB, type, zeros.data());
}

// Sets wrapping, the filter and the texture mode on whichever texture is bound when it is called.
void tileParams(int nearest, int decal) {
  // Clamping to the edge texel: a tile beside another must not fade to the border colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  __drawImageTexFilter(nearest);
  __drawImageTexEnv(decal);
}

// Drops every tile's name and storage size and forces the next upload: stale is set and filledFrom
// cleared, so the skip test in __drawImageTexturesCreate cannot match.
void resetTiles(ImageTexSet* set) {
  for (ImageTexTile& t : set->tiles) t = ImageTexTile{};
  set->count = 0;
  set->stale = 1;
  set->filledFrom = nullptr;
}

// Picks a context for changing or deleting textures: the holder's gliph window when it can be made
// current. The share-group context is tried only when there is no holder, so a holder whose window
// fails gives false.
bool makeCurrent(CellDraw* holder) {
  gwWindow* win = __drawGliphWindow(holder);
  if (win && gwWindowMakeCurrent(win)) return true;
  // Textures and lists belong to the one share group: any of its contexts frees them.
  return !holder && plat::glMakeShareCurrent();
}

template <typename F>
void forEachTexture(ImageTexSet* set, F fn) {
  // Binds each tile in order and calls fn on it. An empty tile 0 is passed over, but the first
  // empty tile after it ends the walk.
  for (int i = 0; i < kTexTilesMax; ++i) {
    if (!set->tiles[i].texture) {
      if (i == 0) continue;
      break;
    }
    glBindTexture(GL_TEXTURE_2D, set->tiles[i].texture);
    fn();
  }
}

}  // namespace

// Returns the smallest power of two not below n, capped at 1 << 30: 1000 gives 1024, 1024 stays
// 1024, and n ≤ 1 gives 1. Above the cap the result is smaller than n.
int32_t __drawPow2Above(int32_t n) {
  if (n <= 1) return 1;
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// Tiles one axis. When the axis's power of two exceeds a positive limit, it uses tiles of the
// limit's side, as many as cover n: 3000 with limit 1024 has p = 4096, so side 1024 and count 3.
// Otherwise it uses one tile of side p (600 gives side 1024, count 1). A limit below 1 never
// splits, and n ≤ 0 gives the default axis.
TileAxis __drawTileAxis(int32_t n, int32_t limit) {
  TileAxis a;
  if (n <= 0) return a;
  const int32_t p = __drawPow2Above(n);
  if (limit >= 1 && p > limit) {
    a.side = limit;
    // The sum is widened to 64 bits so that n + limit - 1 cannot overflow.
    a.count = static_cast<int32_t>((int64_t{n} + limit - 1) / limit);
  } else {
    a.side = p;
    a.count = 1;
  }
  return a;
}

// Places up to count tiles row by row, left to right, and returns how many it laid. Tile 0 gets
// side × side storage; each other tile gets powers of two around its own extent. Storage only
// grows, and bit i of *remake is set when tile i needs new storage. For 3000×1500 with sides 1024
// and count 6, row 0 has widths 1024, 1024 and 952 (storage 1024); row 1 starts at y 1024 with
// height 476 (storage 1024×512).
int __drawTileLayout(ImageTexSet* set, int32_t w, int32_t h, int32_t sideX, int32_t sideY, int32_t count,
                     uint32_t* remake) {
  if (remake) *remake = 0;
  if (!set || w <= 0 || h <= 0 || count < 1) return 0;
  count = std::min(count, kTexTilesMax);
  auto storage = [&](int i, int32_t needW, int32_t needH) {
    ImageTexTile& t = set->tiles[i];
    if (t.allocW < needW || t.allocH < needH) {
      t.allocW = needW;
      t.allocH = needH;
      if (remake) *remake |= 1u << i;
    }
  };
  // s and t are the fractions of the storage that the image covers, exactly 1 when it fills it;
  // the display list's quads use them as texture coordinates.
  auto extents = [](ImageTexTile& t) {
    t.s = t.width == t.allocW ? 1.0f : static_cast<float>(t.width) / static_cast<float>(t.allocW);
    t.t = t.height == t.allocH ? 1.0f : static_cast<float>(t.height) / static_cast<float>(t.allocH);
    t.fx = static_cast<float>(t.x);
    t.fy = static_cast<float>(t.y);
  };
  ImageTexTile& t0 = set->tiles[0];
  storage(0, sideX, sideY);
  t0.x = t0.y = 0;
  t0.width = std::min(sideX, w);
  t0.height = std::min(sideY, h);
  extents(t0);
  int laid = 1;
  int32_t x = t0.width, y = 0, rowH = t0.height;
  for (int i = 1; i < count; ++i) {
    // Past the right edge a new row starts below the last one; its height is whatever is left of
    // the image when that is less than a side.
    if (x >= w) {
      y += rowH;
      x = 0;
      rowH = std::min(sideY, h - y);
    }
    // Tiles still unplaced once the rows reach the bottom are not laid, so the returned count can
    // be below the one asked for.
    if (y >= h) break;
    ImageTexTile& t = set->tiles[i];
    t.x = x;
    t.y = y;
    t.width = std::min(sideX, w - x);
    t.height = rowH;
    storage(i, __drawPow2Above(t.width), __drawPow2Above(t.height));
    extents(t);
    x += t.width;
    laid = i + 1;
  }
  return laid;
}

// Acts on the texture bound at the time of the call; callers bind each tile first.
void __drawImageTexFilter(int nearest) {
  const GLint f = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

void __drawImageTexEnv(int decal) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, decal ? GL_DECAL : GL_MODULATE); }

namespace {
// Filtering is nearest when it is forced, as for resampled streams, or when the geometry's
// smoothing word is off.
int nearestFor(ImageGeometry* g, int forceNearest) { return forceNearest || !__drawGeomWords(g).smoothing; }
// Decal mode applies when the geometry has no RGBA head or that head passes through; otherwise the
// mode is modulate.
int decalFor(const ImageGeometry* g) { return !g->head.rgba || g->head.rgba->passThrough ? 1 : 0; }
}  // namespace

// Both walks return without effect when the set has no tiles or no context can be made current.
void __drawImageTexFilterAll(CellDraw* holder, ImageGeometry* g, int forceNearest) {
  if (!g || !g->tex.count || !makeCurrent(holder)) return;
  const int nearest = nearestFor(g, forceNearest);
  forEachTexture(&g->tex, [nearest] { __drawImageTexFilter(nearest); });
}

void __drawImageTexEnvAll(CellDraw* holder, ImageGeometry* g) {
  if (!g || !g->tex.count || !makeCurrent(holder)) return;
  const int decal = decalFor(g);
  forEachTexture(&g->tex, [decal] { __drawImageTexEnv(decal); });
}

// Deletes the tiles' textures and the display list in the current context, and returns 1 when the
// set held tiles. resetTiles leaves the set stale, so the next build uploads again.
static int __drawImageTexFree(ImageTexSet* set) {
  if (!set) return 0;
  const int had = set->count ? 1 : 0;
  for (ImageTexTile& t : set->tiles) {
    if (t.texture && glIsTexture(t.texture)) glDeleteTextures(1, &t.texture);
  }
  resetTiles(set);
  if (set->list) glDeleteLists(set->list, 1);
  set->list = 0;
  return had;
}

// Returns 0 without touching GL state when nothing is held or no context can be made current;
// otherwise it returns what freeing returns.
int __drawImageTexRelease(CellDraw* holder, ImageTexSet* set) {
  if (!set || !set->count) return 0;
  if (!makeCurrent(holder)) return 0;
  return __drawImageTexFree(set);
}

// Uploads each tile's rectangle straight from the bitmap, clears the margins, then compiles the
// display list. Returns 1 for a set with nothing to upload, and 0 only when no list name can be
// had.
int __drawImageTileList(ImageTexSet* set, const uint8_t* bitmap, int32_t rowLength) {
  if (!set || !bitmap || !set->count) return 1;
  const GLenum type = set->wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
  const size_t bpp = set->wide ? 6 : 3;
  // A single tile as wide as the bitmap's rows reads them contiguously; any other case needs the
  // unpack row length.
  const bool rows = rowLength != set->tiles[0].width || set->count > 1;
  if (rows) glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  std::vector<uint8_t> zeros;
  for (int i = 0; i < set->count; ++i) {
    const ImageTexTile& t = set->tiles[i];
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Finds the tile's start in the bitmap: a tile at (1024, 0) with rowLength 3000 and bpp 3
    // starts 3072 bytes in.
    const uint8_t* at = bitmap + (static_cast<size_t>(rowLength) * t.y + t.x) * bpp;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGB, type, at);
  }
  if (rows) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Margins are cleared only after the row length is back to 0. With it still set, the one-texel
  // column would stride by whole bitmap rows through the small zeros buffer.
  for (int i = 0; i < set->count; ++i) {
    glBindTexture(GL_TEXTURE_2D, set->tiles[i].texture);
    clearMargin(set->tiles[i], type, zeros, static_cast<int>(bpp));
  }
  if (!set->list) set->list = glGenLists(1);
  if (!set->list) return 0;
  glNewList(set->list, GL_COMPILE);
  glEnable(GL_TEXTURE_2D);
  auto quad = [](const ImageTexTile& t) {
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(t.fx, t.fy);
    glTexCoord2f(0.0f, t.t);
    glVertex2f(t.fx, t.fy + t.height);
    glTexCoord2f(t.s, t.t);
    glVertex2f(t.fx + t.width, t.fy + t.height);
    glTexCoord2f(t.s, 0.0f);
    glVertex2f(t.fx + t.width, t.fy);
    glEnd();
  };
  // Tile 0 is drawn first, then the others from the last back to the second.
  quad(set->tiles[0]);
  for (int i = set->count - 1; i >= 1; --i) quad(set->tiles[i]);
  glDisable(GL_TEXTURE_2D);
  glEndList();
  return 1;
}

// Builds or refreshes an image layer's tiles in its gliph window's context, and returns 1 when
// they hold the picture. Without data or a region it frees the tiles and returns whether any were
// held.
int __drawImageTexturesCreate(Cell* cell, DrawLayer* layer) {
  CellDraw* c = __cell_draw_of(cell);
  ImageGeometry* g = __drawImageOf(layer);
  if (!c || !g) return 0;
  gwWindow* win = __drawGliphWindow(c);
  if (!win || !gwWindowMakeCurrent(win)) return 0;
  ImageTexSet& set = g->tex;
  set.holder = c;
  const CellDataBlock* b = layer->data;
  if (!b || !b->data || b->regionW <= 0 || b->regionH <= 0) return __drawImageTexFree(&set);
  // Pixel rows of 3 or 6 bytes per texel need not start on 4-byte boundaries.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint32_t wide = (b->type & kDtInt16) ? 1 : 0;
  const size_t bpp = wide ? 6 : 3;
  set.width = b->regionW;
  set.height = b->regionH;
  set.originX = b->x0 + b->regionX;
  set.originY = b->y0 + b->regionY;
  set.stepX = std::max(b->stepX, 1);
  set.stepY = std::max(b->stepY, 1);
  const DrawTexLimits limits = __drawTexLimits(win);
  const int32_t m = wide ? limits.rgb16 : limits.rgb8;
  // Both axes use the limit for the layer's depth: a 3000×1500 image with limit 1024 needs 3 × 2 =
  // 6 tiles.
  const TileAxis ax = __drawTileAxis(set.width, m), ay = __drawTileAxis(set.height, m);
  int32_t need = ax.count * ay.count;
  // Once capped, the layout covers only as many tiles as the cap allows, and kMsgTexBigSize goes
  // to the log.
  if (need > kTexTilesMax) {
    need = kTexTilesMax;
    __clibLog("%s", kMsgTexBigSize);
  }
  const int nearest = nearestFor(g, __drawStreamResampled(layer));
  const int decal = decalFor(g);
  if (wide != set.wide) {
    // Storage of the other depth cannot take the new pixels.
    for (ImageTexTile& t : set.tiles) t.allocW = t.allocH = 0;
    set.wide = wide;
  }
  // Names are made only for tiles that still lack one, and a tile's filter and mode are set once,
  // when its name is made. If any name cannot be made, the whole set is freed.
  if (set.count < need) {
    for (int i = 0; i < need; ++i) {
      ImageTexTile& t = set.tiles[i];
      if (t.texture) continue;
      glGenTextures(1, &t.texture);
      if (!t.texture) {
        __drawImageTexFree(&set);
        return 0;
      }
      t.allocW = t.allocH = 0;
      glBindTexture(GL_TEXTURE_2D, t.texture);
      tileParams(nearest, decal);
    }
    if (!set.list) set.list = glGenLists(1);
  }
  uint32_t remake = 0;
  const int32_t hadCount = set.count;
  // The laid count can fall below need when the rows reach the bottom first.
  set.count = __drawTileLayout(&set, set.width, set.height, ax.side, ay.side, need, &remake);
  const GLenum type = wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
  const GLint storage = wide ? GL_RGB16 : GL_RGB8;
  // Errors left by earlier calls are not this storage's (a bounded drain: each call takes one).
  for (int i = 0; remake && i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  for (int i = 0; i < set.count; ++i) {
    // Only tiles whose storage grew get new storage; the others keep their storage and contents.
    if (!(remake & (1u << i))) continue;
    const ImageTexTile& t = set.tiles[i];
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // No initial data: only what the image covers is ever uploaded, and the margin cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, storage, t.allocW, t.allocH, 0, GL_RGB, type, nullptr);
  }
  // A driver without the memory for the storage says so here: the picture is not shown, and the
  // user is told why, rather than the upload writing into storage that is not there.
  if (remake && glGetError() == GL_OUT_OF_MEMORY) {
    char line[160];
    std::snprintf(line, sizeof line, kMsgTexNoMemory, set.width, set.height);
    __drawImageTexFree(&set);
    StatusLogError(line);
    return 0;
  }
  // Row length in pixels comes from the block's byte pitch when the pitch divides evenly: a pitch
  // of 9000 at bpp 3 gives 3000, while a pitch of 0 or 9001 falls back to the region width.
  const int32_t rowLength =
      b->pitch && b->pitch % bpp == 0 ? static_cast<int32_t>(b->pitch / bpp) : static_cast<int32_t>(set.width);
  // Points at the region's start: regionY rows and regionX pixels into the data.
  const auto* pixels = static_cast<const uint8_t*>(b->data) + static_cast<size_t>(b->regionY) * rowLength * bpp +
                       static_cast<size_t>(b->regionX) * bpp;
  // A view that moved within what was pulled last (a zoom, a pan) has the same pixels in the
  // tiles already: uploading them again cost most of such a frame.
  if (!set.stale && !remake && set.list && set.count == hadCount && set.filledFrom == pixels &&
      set.filledRow == rowLength && set.filledW == set.width && set.filledH == set.height)
    return 1;
  const int r = __drawImageTileList(&set, pixels, rowLength);
  // A failed list leaves the set stale, so the next call uploads again even when nothing else
  // changed.
  set.stale = r ? 0 : 1;
  set.filledFrom = pixels;
  set.filledRow = rowLength;
  set.filledW = set.width;
  set.filledH = set.height;
  return r;
}
