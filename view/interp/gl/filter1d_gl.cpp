/*
 * Sends the interpolators' vertices to OpenGL immediate mode; the static_assert lets the curve
 * modes pass straight to glBegin.
 */
#include "view/interp/gl/filter1d_gl.h"

#include <GL/gl.h>

static_assert(kFilter1DLines == GL_LINES && kFilter1DLineStrip == GL_LINE_STRIP);

namespace {

void glSinkBegin(void*, uint32_t mode) { glBegin(mode); }
void glSinkVertex(void*, float x, float y) { glVertex2f(x, y); }
void glSinkEnd(void*) { glEnd(); }

}  // namespace

const Filter1DSink kFilter1DGLSink = {glSinkBegin, glSinkVertex, glSinkEnd, nullptr};
