// The drawing state each window keeps of its own while all windows share one context: what
// a context of its own would have kept between two makes-current of the window.
#include "plat/sdl/sdl_internal.h"

namespace plat::sdl {
namespace {

// The position of a switch in this list is its bit in GlState::enabled: GL_ALPHA_TEST is bit 0 and
// GL_TEXTURE_GEN_T is bit 27. save() and restore() walk the list in the same order, so the two
// always agree.
constexpr GLenum kCaps[] = {
    GL_ALPHA_TEST,    GL_BLEND,          GL_CLIP_PLANE0,   GL_CLIP_PLANE1,    GL_CLIP_PLANE2,
    GL_CLIP_PLANE3,   GL_CLIP_PLANE4,    GL_CLIP_PLANE5,   GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL,
    GL_CULL_FACE,     GL_DEPTH_TEST,     GL_DITHER,        GL_FOG,            GL_LIGHTING,
    GL_LINE_SMOOTH,   GL_LINE_STIPPLE,   GL_NORMALIZE,     GL_POINT_SMOOTH,   GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_SCISSOR_TEST, GL_STENCIL_TEST,  GL_TEXTURE_1D,
    GL_TEXTURE_2D,    GL_TEXTURE_GEN_S,  GL_TEXTURE_GEN_T,
};
// Client-side arrays are switched with glEnable/DisableClientState rather than glEnable, so they
// get their own list. Their bits follow the 28 switches as bits 28 to 31.
constexpr GLenum kArrays[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY};
// 28 switches plus 4 arrays fill all 32 bits of the uint32_t mask exactly, so one more entry in
// either list fails this check.
static_assert(std::size(kCaps) + std::size(kArrays) <= 32, "one bit per switch");

// Pairs a pixel-store parameter with a pointer to its GlState field, so save and restore each loop
// over one table instead of naming every field twice.
struct Store {
  GLenum name;
  GLint GlState::*slot;
};
// Pixel transfer: what texture uploads and reads in a window's drawing rely on.
constexpr Store kPixelStore[] = {
    {GL_UNPACK_ALIGNMENT, &GlState::unpackAlign}, {GL_UNPACK_ROW_LENGTH, &GlState::unpackRowLen},
    {GL_UNPACK_SKIP_ROWS, &GlState::unpackSkipRows}, {GL_UNPACK_SKIP_PIXELS, &GlState::unpackSkipPix},
    {GL_PACK_ALIGNMENT, &GlState::packAlign},     {GL_PACK_ROW_LENGTH, &GlState::packRowLen},
};

}  // namespace

// Must run while this window's drawing state is the one loaded in the shared context, because it
// reads everything back from the context. Bits are laid out in the same order that restore() reads
// them.
void GlState::save() {
  enabled = 0;
  unsigned bit = 0;
  // bit starts at 0 here and is not reset before the arrays loop, so the arrays continue at bit
  // 28.
  for (GLenum c : kCaps) enabled |= (glIsEnabled(c) ? 1u : 0u) << bit++;
  for (GLenum c : kArrays) enabled |= (glIsEnabled(c) ? 1u : 0u) << bit++;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  glGetFloatv(GL_CURRENT_COLOR, color);
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_TEXTURE_MATRIX, texture);
  // GL returns clip planes in eye coordinates, which is why restore() reloads them under an
  // identity model-view.
  for (int i = 0; i < 6; ++i) glGetClipPlane(GL_CLIP_PLANE0 + i, clipPlanes[i]);
  glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
  glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
  glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
  glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
  // GL_POLYGON_MODE writes two values, front then back, and restore() sets them separately in that
  // order.
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glGetFloatv(GL_POINT_SIZE, &pointSize);
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &stipplePattern);
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &stippleRepeat);
  glGetFloatv(GL_ZOOM_X, &zoom[0]);
  glGetFloatv(GL_ZOOM_Y, &zoom[1]);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &texEnvMode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2D);
  glGetIntegerv(GL_LIST_BASE, &listBase);
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetIntegerv(GL_LOGIC_OP_MODE, &logicOp);
  // Each query writes straight into the GlState field that the table entry points at.
  for (const Store& s : kPixelStore) glGetIntegerv(s.name, &(this->*s.slot));
}

void GlState::restore() const {
  unsigned bit = 0;
  // Every switch is set explicitly, on or off, so no switch left by the window that drew before
  // carries over into this one.
  for (GLenum c : kCaps) {
    if ((enabled >> bit++) & 1u)
      glEnable(c);
    else
      glDisable(c);
  }
  for (GLenum c : kArrays) {
    if ((enabled >> bit++) & 1u)
      glEnableClientState(c);
    else
      glDisableClientState(c);
  }
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  glColor4fv(color);
  // Clip planes are kept in eye coordinates: given back under an identity model-view.
  glMatrixMode(GL_MODELVIEW);
  // glClipPlane transforms a plane by the inverse of the current model-view, and an identity
  // matrix leaves the saved eye-coordinate planes unchanged.
  glLoadIdentity();
  for (int i = 0; i < 6; ++i) glClipPlane(GL_CLIP_PLANE0 + i, clipPlanes[i]);
  // The saved model-view is loaded only after the planes are set, so it cannot re-transform them.
  glLoadMatrixf(modelview);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(texture);
  // Restores the saved matrix mode last, because the three loads above each changed it.
  glMatrixMode(static_cast<GLenum>(matrixMode));
  // Goes through the looked-up entry point in gl, which is filled by glStart().
  gl.BlendFuncSeparate(static_cast<GLenum>(blend[0]), static_cast<GLenum>(blend[1]), static_cast<GLenum>(blend[2]),
                       static_cast<GLenum>(blend[3]));
  glAlphaFunc(static_cast<GLenum>(alphaFunc), alphaRef);
  glShadeModel(static_cast<GLenum>(shadeModel));
  glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
  glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
  glLineWidth(lineWidth);
  glPointSize(pointSize);
  // The pattern is kept as a GLint and narrowed back to its 16 bits here.
  glLineStipple(stippleRepeat, static_cast<GLushort>(stipplePattern));
  glPixelZoom(zoom[0], zoom[1]);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, texEnvMode);
  // Only the 2D binding of whichever texture unit is active is put back.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2D));
  glListBase(static_cast<GLuint>(listBase));
  glDepthFunc(static_cast<GLenum>(depthFunc));
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glDepthMask(depthMask);
  glLogicOp(static_cast<GLenum>(logicOp));
  // Uses the same table as save(), this time writing each field into the context.
  for (const Store& s : kPixelStore) glPixelStorei(s.name, this->*s.slot);
}

}  // namespace plat::sdl
