// The drawing state scope on SDL's offscreen driver: what a piece of drawing changes of the
// matrices, switches and texture binding comes back when its scope ends, whichever way out
// it takes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "plat/gl.h"
#include "plat/glscope.h"
#include "plat/window.h"
#include "support_plat.h"
#include "support_platgl.h"

namespace {

class PlatGlScope : public plattest::OffscreenPlatform {};

using Matrix = std::array<GLfloat, 16>;

struct Snapshot {
  Matrix modelview{}, projection{}, texture{};
  GLint depth[3]{}, mode = 0, bound = 0;
  GLboolean blend = 0, tex2d = 0, lighting = 0;
  GLint listBase = 0;

  static Snapshot take() {
    Snapshot s;
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    glGetFloatv(GL_TEXTURE_MATRIX, s.texture.data());
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.depth[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.depth[1]);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.depth[2]);
    glGetIntegerv(GL_MATRIX_MODE, &s.mode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound);
    s.blend = glIsEnabled(GL_BLEND);
    s.tex2d = glIsEnabled(GL_TEXTURE_2D);
    s.lighting = glIsEnabled(GL_LIGHTING);
    glGetIntegerv(GL_LIST_BASE, &s.listBase);
    return s;
  }
  bool operator==(const Snapshot& o) const {
    return modelview == o.modelview && projection == o.projection && texture == o.texture &&
           depth[0] == o.depth[0] && depth[1] == o.depth[1] && depth[2] == o.depth[2] && mode == o.mode &&
           bound == o.bound && blend == o.blend && tex2d == o.tex2d && lighting == o.lighting &&
           listBase == o.listBase;
  }
};

// The matrix mode and the list base come back through an attribute group or as single values.
struct Saving {
  const char* name;
  unsigned values;
  GLbitfield groups;
};
constexpr Saving kSavings[] = {
    {"attribute groups", 0, GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_LIST_BIT | GL_TRANSFORM_BIT},
    {"single values", plat::kGlMatrixMode | plat::kGlListBase, GL_ENABLE_BIT | GL_TEXTURE_BIT},
};

// Changes everything a draw routine may touch, leaving the mode on another stack than it
// found; returns half-way when `early`, as a routine that finds nothing to draw does.
int drawSomething(GLuint otherTexture, bool early, const Saving& saving) {
  plat::GlScope scope(plat::kGlModelView | plat::kGlProjection | plat::kGlTextureMatrix | saving.values,
                      saving.groups);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 10, 0, 10, -1, 1);
  glMatrixMode(GL_TEXTURE);
  glScalef(2.0f, 2.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(3.0f, 4.0f, 0.0f);
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, otherTexture);
  if (early) return 0;
  glEnable(GL_LIGHTING);
  glListBase(77);
  glMatrixMode(GL_PROJECTION);
  return 1;
}

TEST_F(PlatGlScope, StateComesBackOnEveryWayOut) {
  plat::Window* win =
      plat::windowCreate(nullptr, "w", 0, 0, 64, 64, plat::kWinVisible, plattest::recordingProc, nullptr);
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(plat::glMakeCurrent(win));
  GLuint tex[2] = {0, 0};
  glGenTextures(2, tex);
  ASSERT_NE(tex[0], 0u);

  // The caller's state, different from the defaults in each thing the routine changes.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 64, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1.0f, 2.0f, 0.0f);
  glPushMatrix();  // a caller already one deep
  glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex[0]);
  glListBase(5);
  const Snapshot before = Snapshot::take();
  ASSERT_EQ(before.depth[0], 2);

  for (const Saving& saving : kSavings)
    for (bool early : {false, true}) {
      SCOPED_TRACE(std::string(saving.name) + (early ? ", early return" : ", to the end"));
      EXPECT_EQ(drawSomething(tex[1], early, saving), early ? 0 : 1);
      EXPECT_TRUE(Snapshot::take() == before);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

  // The bare form saves the stack of the mode it starts in, and pops that one even when the
  // routine left another mode current.
  glMatrixMode(GL_PROJECTION);
  const Snapshot inProjection = Snapshot::take();
  {
    plat::GlScope scope;
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
  glMatrixMode(GL_PROJECTION);
  EXPECT_TRUE(Snapshot::take() == inProjection);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDeleteTextures(2, tex);
  plat::glMakeCurrent(nullptr);
  plat::windowDestroy(win);
}

}  // namespace
