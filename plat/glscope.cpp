/*
 * Pushes the requested matrix stacks in a fixed order (model-view, projection, texture), switching
 * the matrix mode only around each push and setting it straight back, and pops the same stacks in
 * the destructor. The list base and the entry matrix mode are read at construction and restored
 * only when they differ. Attribute groups are pushed first and popped last, so they enclose all
 * the matrix work.
 */
#include "plat/glscope.h"

namespace plat {
namespace {

struct StackMode {
  GlStack bit;
  GLenum mode;
};
constexpr StackMode kStacks[] = {
    {kGlModelView, GL_MODELVIEW},
    {kGlProjection, GL_PROJECTION},
    {kGlTextureMatrix, GL_TEXTURE},
};

GLenum currentMode() {
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  return static_cast<GLenum>(mode);
}

unsigned bitOf(GLenum mode) {
  for (const StackMode& s : kStacks) {
    if (s.mode == mode) return s.bit;
  }
  // An unknown mode falls back to the model-view bit, so the default scope still pushes one stack.
  return kGlModelView;
}

}  // namespace

GlScope::GlScope() : GlScope(bitOf(currentMode())) {}

GlScope::GlScope(unsigned stacks, GLbitfield attribs) : stacks_(stacks), attribs_(attribs != 0) {
  if (attribs_) glPushAttrib(attribs);
  if (!stacks_) return;
  const GLenum mode = currentMode();
  mode_ = static_cast<GLint>(mode);
  if (stacks_ & kGlListBase) glGetIntegerv(GL_LIST_BASE, &listBase_);
  for (const StackMode& s : kStacks) {
    if (!(stacks_ & s.bit)) continue;
    if (s.mode != mode) glMatrixMode(s.mode);
    glPushMatrix();
    if (s.mode != mode) glMatrixMode(mode);
  }
}

GlScope::~GlScope() {
  if (stacks_) {
    const GLenum mode = currentMode();
    for (const StackMode& s : kStacks) {
      if (!(stacks_ & s.bit)) continue;
      if (s.mode != mode) glMatrixMode(s.mode);
      glPopMatrix();
      if (s.mode != mode) glMatrixMode(mode);
    }
    if (stacks_ & kGlListBase) {
      GLint now = 0;
      glGetIntegerv(GL_LIST_BASE, &now);
      if (now != listBase_) glListBase(static_cast<GLuint>(listBase_));
    }
    if ((stacks_ & kGlMatrixMode) && static_cast<GLint>(mode) != mode_) glMatrixMode(static_cast<GLenum>(mode_));
  }
  if (attribs_) glPopAttrib();
}

}  // namespace plat
