// The one way drawing saves GL state and gives it back: a scope that pushes the matrix stacks
// and attribute groups it is asked for and pops them when it ends, on every path out of it, so
// an early return cannot leave a stack one deeper than the caller had it.
#pragma once

#include <GL/gl.h>

namespace plat {

// Matrix stacks a scope saves, and single values it reads and sets back, as bits. A value is
// cheaper than the attribute group holding it: a group's push makes the driver copy (and on
// first use allocate, megabytes with Mesa) whole blocks of state.
enum GlStack : unsigned {
  kGlModelView = 1u << 0,
  kGlProjection = 1u << 1,
  kGlTextureMatrix = 1u << 2,
  kGlMatrixMode = 1u << 3,  // the current matrix mode
  kGlListBase = 1u << 4,    // the display list base
};

class GlScope {
 public:
  // The stack of the current matrix mode, as a bare glPushMatrix would.
  GlScope();
  // The given stacks and values, and the attribute groups (glPushAttrib bits) when not 0. The
  // matrix mode is the caller's on entry; on leaving, the stacks are popped and the mode the
  // scope ends in stays current (unless kGlMatrixMode or an attribute group with it gives it
  // back).
  explicit GlScope(unsigned stacks, GLbitfield attribs = 0);
  ~GlScope();
  GlScope(const GlScope&) = delete;
  GlScope& operator=(const GlScope&) = delete;

 private:
  unsigned stacks_;
  bool attribs_;
  GLint mode_ = 0;
  GLint listBase_ = 0;
};

}  // namespace plat
