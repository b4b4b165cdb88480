// Rendering through the layer on SDL's offscreen driver (no X server): per-window
// pictures that survive presenting, shared GL objects, the pick pass, proxy probes.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plat/clipboard.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "support_plat.h"
#include "support_platgl.h"

namespace {

using plattest::at;
using plattest::OffscreenPlatform;
using plattest::Pixel;
using plattest::readWindow;

// Each test gets its set-up and tear-down from OffscreenPlatform; the fixture adds nothing of its
// own, so every window a test makes is drawn with the offscreen driver.
class PlatRender : public OffscreenPlatform {};

// Colours as RGBA bytes, compared with what at() picks out of readWindow; alpha is 255 because
// clearTo always clears with alpha 1.
const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255};

// Always adds kWinVisible, so every window made here takes part in presenting; a test that wants a
// hidden one must hide it afterwards.
plat::Window* makeWindow(plat::Window* parent, int x, int y, int w, int h, uint32_t flags = 0) {
  plat::Window* win =
      plat::windowCreate(parent, "w", x, y, w, h, flags | plat::kWinVisible, plattest::recordingProc, nullptr);
  // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void;
  // on failure the caller still gets nullptr and the test goes on.
  EXPECT_NE(win, nullptr);
  return win;
}

void clearTo(plat::Window* win, float r, float g, float b) {
  // An ASSERT failing inside this void helper returns from the helper only, not from the test that
  // called it.
  ASSERT_TRUE(plat::glMakeCurrent(win));
  // The clear colour becomes part of this window's drawing state and stays with it: the state test
  // below relies on each window keeping what it set.
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// A filled rectangle in client pixels (y downwards).
void fillRect(plat::Window* win, int x, int y, int w, int h, float r, float g, float b) {
  ASSERT_TRUE(plat::glMakeCurrent(win));
  int cw = 0, ch = 0;
  plat::windowClientSize(win, &cw, &ch);
  // The viewport covers the whole client area, whatever viewport the window had before.
  glViewport(0, 0, cw, ch);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom is ch and top is 0, so y grows downwards: in a 64 x 48 window a rectangle at (40, 30)
  // of 4 x 4 covers pixel columns 40..43 and rows 30..33 from the top.
  glOrtho(0, cw, ch, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(r, g, b);
  // Integer vertices fall on pixel corners, so the quad covers exactly w x h pixels.
  glBegin(GL_QUADS);
  glVertex2i(x, y);
  glVertex2i(x + w, y);
  glVertex2i(x + w, y + h);
  glVertex2i(x, y + h);
  glEnd();
}

TEST_F(PlatRender, PicturesSurvivePresentingAndASmallRedrawKeepsTheRest) {
  plat::Window* a = makeWindow(nullptr, 0, 0, 64, 48);
  plat::Window* child = makeWindow(a, 8, 8, 16, 16, plat::kWinChild);
  plat::Window* b = makeWindow(nullptr, 100, 0, 32, 32);
  clearTo(a, 1, 0, 0);
  clearTo(child, 0, 1, 0);
  clearTo(b, 0, 0, 1);
  ASSERT_TRUE(plat::glPresent(a));
  ASSERT_TRUE(plat::glPresent(b));
  // With true the picture has the children composed in, as the child's green area shows; with
  // false it holds the window alone.
  auto pa = readWindow(a, true);
  EXPECT_EQ(at(pa, 64, 2, 2), kRed);
  // The child sits at (8, 8) and is 16 wide, so it covers 8..23 in both directions.
  EXPECT_EQ(at(pa, 64, 8, 8), kGreen);    // the child's corner
  EXPECT_EQ(at(pa, 64, 23, 23), kGreen);  // its last pixel
  EXPECT_EQ(at(pa, 64, 24, 24), kRed);
  EXPECT_EQ(at(pa, 64, 63, 47), kRed);

  // Only a 4 x 4 square of the top-level window and a 2 x 2 square of the child are redrawn.
  fillRect(a, 40, 30, 4, 4, 1, 1, 1);
  ASSERT_TRUE(plat::glPresent(a));
  // In child coordinates (0, 14) of size 2 x 2 is (8, 22) to (9, 23) in the parent, the yellow
  // corner checked below.
  fillRect(child, 0, 14, 2, 2, 1, 1, 0);
  ASSERT_TRUE(plat::glPresent(child));
  pa = readWindow(a, true);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      Pixel want = kRed;
      if (x >= 40 && x < 44 && y >= 30 && y < 34) want = kWhite;
      // Inside the child's square the child's own pixels win; its bottom-left 2 x 2 is yellow and
      // the rest green.
      if (x >= 8 && x < 24 && y >= 8 && y < 24) want = (x < 10 && y >= 22) ? kYellow : kGreen;
      // ASSERT stops at the first wrong pixel instead of reporting up to 3072 of them.
      ASSERT_EQ(at(pa, 64, x, y), want) << x << "," << y;
    }
  // The window's own picture does not hold the child; the other window is untouched.
  const auto own = readWindow(a, false);
  // (10, 10) lies under the child, yet a's own picture still shows a's red there.
  EXPECT_EQ(at(own, 64, 10, 10), kRed);
  const auto pb = readWindow(b, true);
  EXPECT_EQ(at(pb, 32, 0, 0), kBlue);
  EXPECT_EQ(at(pb, 32, 31, 31), kBlue);
  const auto pc = readWindow(child, false);
  // Row 15 falls in the 2 x 2 yellow square drawn at rows 14..15; the far corner keeps the green
  // clear.
  EXPECT_EQ(at(pc, 16, 0, 15), kYellow);
  EXPECT_EQ(at(pc, 16, 15, 0), kGreen);
}

TEST_F(PlatRender, ChildrenAreClippedToTheirParentAndHiddenOnesLeftOut) {
  plat::Window* a = makeWindow(nullptr, 0, 0, 40, 40);
  // The child reaches to 49 in a 40-wide parent; only 30..39 of it may appear in the composed
  // picture.
  plat::Window* c = makeWindow(a, 30, 30, 20, 20, plat::kWinChild);
  plat::Window* hidden = makeWindow(a, 0, 0, 10, 10, plat::kWinChild);
  // makeWindow always makes windows visible, so this one is hidden afterwards; its green clear
  // must not show at (5, 5).
  plat::windowShow(hidden, plat::kShowHide);
  clearTo(a, 1, 0, 0);
  clearTo(c, 0, 0, 1);
  clearTo(hidden, 0, 1, 0);
  ASSERT_TRUE(plat::glPresent(a));
  const auto pa = readWindow(a, true);
  EXPECT_EQ(at(pa, 40, 5, 5), kRed);
  EXPECT_EQ(at(pa, 40, 29, 29), kRed);
  EXPECT_EQ(at(pa, 40, 30, 30), kBlue);
  EXPECT_EQ(at(pa, 40, 39, 39), kBlue);
}

TEST_F(PlatRender, DisplayListsAndTexturesAreShared) {
  // Made current before any window exists: the list compiled now must still be callable once
  // windows are made.
  ASSERT_TRUE(plat::glMakeShareCurrent());
  const GLuint early = glGenLists(1);
  glNewList(early, GL_COMPILE);
  glColor3f(0, 0, 1);
  // With identity matrices, glRectf takes clip coordinates: this fills the left half, and the
  // yellow list below the right half, so in the 32-wide b x = 8 is blue and x = 24 is yellow.
  glRectf(-1, -1, 0, 1);
  glEndList();
  plat::Window* a = makeWindow(nullptr, 0, 0, 32, 32);
  plat::Window* b = makeWindow(nullptr, 50, 0, 32, 32);
  clearTo(a, 0, 0, 0);
  // Compiled while a is current and called later while b is current, which only works if display
  // lists are shared.
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glColor3f(1, 1, 0);
  glRectf(0, -1, 1, 1);
  glEndList();
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  clearTo(b, 0, 0, 0);
  EXPECT_TRUE(glIsList(list));
  EXPECT_TRUE(glIsTexture(tex));
  // Matrices are set to identity explicitly, so the rectangles land in clip coordinates whatever
  // b's matrices held.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glCallList(list);
  glCallList(early);
  const auto pb = readWindow(b, false);
  EXPECT_EQ(at(pb, 32, 24, 16), kYellow);
  EXPECT_EQ(at(pb, 32, 8, 16), kBlue);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// All windows draw with one context: each still keeps the drawing state it set, as a
// context of its own would, and a new window starts from a fresh context's state.
TEST_F(PlatRender, EachWindowKeepsItsOwnDrawingState) {
  plat::Window* a = makeWindow(nullptr, 0, 0, 40, 30);
  plat::Window* child = makeWindow(a, 4, 4, 10, 10, plat::kWinChild);
  ASSERT_TRUE(plat::glMakeCurrent(a));
  glViewport(1, 2, 20, 10);
  glClearColor(1, 0, 0, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Each state set here has a different value from a fresh context's default, so the checks can
  // tell a's state from a new window's.
  glEnable(GL_CLIP_PLANE1);
  glShadeModel(GL_FLAT);
  glLineWidth(3.0f);
  glColor3f(0, 1, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 40, 30, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  // Applied to a modelview matrix that is the identity in a fresh context; the x translation, 5,
  // is what modelviewX reads back.
  glTranslatef(5, 6, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // Made after a's changes, b starts where a context of its own starts.
  plat::Window* b = makeWindow(nullptr, 60, 0, 16, 12);
  struct Check {
    const char* what;
    GLenum name;
    GLfloat inA, fresh;
  };
  // The fresh column holds OpenGL's defaults: blend source GL_ONE, smooth shading, line width 1,
  // current colour white, unpack alignment 4, all enables off.
  const Check checks[] = {
      {"viewport x", GL_VIEWPORT, 1, 0},      {"clear red", GL_COLOR_CLEAR_VALUE, 1, 0},
      {"blend", GL_BLEND, 1, 0},              {"blend source", GL_BLEND_SRC, GL_SRC_ALPHA, GL_ONE},
      {"clip plane", GL_CLIP_PLANE1, 1, 0},   {"shade model", GL_SHADE_MODEL, GL_FLAT, GL_SMOOTH},
      {"line width", GL_LINE_WIDTH, 3, 1},    {"colour red", GL_CURRENT_COLOR, 0, 1},
      {"vertex array", GL_VERTEX_ARRAY, 1, 0}, {"unpack alignment", GL_UNPACK_ALIGNMENT, 1, 4},
  };
  // Room for four values because several queries, such as the viewport and colours, return four;
  // only the first is compared, and enables come back as 0 or 1.
  auto value = [](GLenum name) {
    GLfloat v[4] = {};
    glGetFloatv(name, v);
    return v[0];
  };
  auto modelviewX = [] {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The matrix is column-major, so element 12 is the x translation.
    return m[12];
  };
  // Switching back and forth loads each window's state after another's; b is visited twice to show
  // that visiting a in between left b unchanged.
  for (plat::Window* w : {b, child, a, b, a}) {
    ASSERT_TRUE(plat::glMakeCurrent(w));
    for (const Check& c : checks) EXPECT_EQ(value(c.name), w == a ? c.inA : c.fresh) << c.what;
    EXPECT_EQ(modelviewX(), w == a ? 5.0f : 0.0f);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // A fresh window's viewport matches its client size, 16 x 12 for b and 10 x 10 for the child;
    // a's was set by hand.
    if (w != a) {
      EXPECT_EQ(vp[2], w == b ? 16 : 10);
      EXPECT_EQ(vp[3], w == b ? 12 : 10);
    }
  }
  // b's own clear colour clears b; a's picture keeps a's.
  clearTo(b, 0, 0, 1);
  ASSERT_TRUE(plat::glMakeCurrent(a));
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT);
  // (30, 20) lies outside a's viewport of 1, 2, 20, 10, and glClear ignores the viewport, so red
  // there shows the clear used a's colour over the whole picture.
  EXPECT_EQ(at(readWindow(a, false), 40, 30, 20), kRed);
  EXPECT_EQ(at(readWindow(b, false), 16, 8, 6), kBlue);
  // A window that goes while its state is loaded leaves the others' alone.
  ASSERT_TRUE(plat::glMakeCurrent(child));
  // The child's state is the one loaded when it goes; a must still find its flat shading
  // afterwards.
  plat::windowDestroy(child);
  ASSERT_TRUE(plat::glMakeCurrent(a));
  EXPECT_EQ(value(GL_SHADE_MODEL), static_cast<GLfloat>(GL_FLAT));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The pick pass: overlapping quads under names in turn, one of them inside a display list.
// The first name whose drawing reaches the picked region wins, whatever is drawn later or
// nearer; drawing under no name never hits; a thin line and a point count as selection mode
// counts them. The window's picture and its drawing state stay as they were.
TEST_F(PlatRender, PickPassNamesTheFirstDrawingThatReachesThePoint) {
  plat::Window* win = makeWindow(nullptr, 0, 0, 100, 100);
  clearTo(win, 0, 0, 1);
  // Blue with a red left half: the snapshot taken next must survive every pick pass unchanged.
  fillRect(win, 0, 0, 50, 100, 1, 0, 0);
  const std::vector<uint8_t> before = readWindow(win, false);
  // Colour, scissor and viewport are set after the snapshot; the checks after the passes demand
  // that the pick pass gives these back untouched.
  glColor3f(1, 1, 1);  // drawn into the window, it would show anywhere
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 3, 4);
  glViewport(5, 6, 70, 80);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glRectf(25, 25, 75, 75);
  glEndList();
  // The names, each with what it draws (y downwards); nameless ones pass 0.
  struct Draw {
    uint32_t name;
    bool named;
    void (*draw)(GLuint list);
  };
  // gluPickMatrix takes window coordinates with y upwards, hence 100 - y, and makes a 4 x 4 region
  // around the point: pick(40, 61) covers y 59..63 and so meets the line at 60.5, while pick(40,
  // 57) covers 55..59 and misses it.
  const auto pick = [&](int x, int y, std::vector<Draw> draws, uint32_t* name) {
    EXPECT_TRUE(plat::glPickBegin(win));
    GLint vp[4] = {0, 0, 100, 100};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(x, 100 - y, 4, 4, vp);
    glOrtho(0, 100, 100, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const Draw& d : draws) {
      // named false draws without a name, so whatever it draws can never be the hit.
      plat::glPickName(d.name, d.named);
      d.draw(list);
    }
    *name = 0;
    // True only when some named drawing reached the region; name then holds the first such name.
    return plat::glPickEnd(name);
  };
  const auto whole = [](GLuint) { glRectf(0, 0, 100, 100); };
  const auto listed = [](GLuint l) { glCallList(l); };
  const auto corner = [](GLuint) { glRectf(0, 0, 10, 10); };
  const auto line = [](GLuint) {
    glBegin(GL_LINES);
    glVertex2f(0, 60.5f);
    glVertex2f(100, 60.5f);
    glEnd();
  };
  const auto point = [](GLuint) {
    glBegin(GL_POINTS);
    glVertex2f(81.5f, 20.5f);
    glEnd();
  };
  uint32_t name = 0;
  EXPECT_TRUE(pick(50, 50, {{1, true, whole}, {2, true, listed}}, &name));
  EXPECT_EQ(name, 1u);
  EXPECT_TRUE(pick(50, 50, {{7, true, corner}, {2, true, listed}, {1, true, whole}}, &name));
  EXPECT_EQ(name, 2u) << "the corner misses the point; the list is drawn first of the rest";
  EXPECT_TRUE(pick(50, 50, {{9, false, whole}, {3, true, listed}}, &name));
  EXPECT_EQ(name, 3u) << "nothing drawn under no name hits";
  // Around (90, 90) the region is 88..92: the listed square ends at 75, the corner at 10, and the
  // whole square is unnamed, so nothing is hit.
  EXPECT_FALSE(pick(90, 90, {{9, false, whole}, {7, true, corner}, {2, true, listed}}, &name));
  EXPECT_TRUE(pick(40, 61, {{7, true, corner}, {4, true, line}}, &name));
  EXPECT_EQ(name, 4u) << "a one-pixel line through the region";
  EXPECT_FALSE(pick(40, 57, {{4, true, line}}, &name)) << "the line passes below the region";
  EXPECT_TRUE(pick(80, 20, {{5, true, point}}, &name));
  // The region around x = 76 spans 74..78, short of the point at 81.5; around x = 80 it spans
  // 78..82 and holds it.
  EXPECT_FALSE(pick(76, 20, {{5, true, point}}, &name)) << "the point lies beside the region";
  EXPECT_FALSE(pick(50, 50, {}, &name)) << "a pass without names";
  glDeleteLists(list, 1);
  // The pass drew nowhere in the window and gave its state back.
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLint box[4], vp[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{5, 6, 70, 80}));
  glDisable(GL_SCISSOR_TEST);
  // The white colour would show anywhere had a pass drawn into the window; the picture matches the
  // snapshot instead.
  EXPECT_EQ(readWindow(win, false), before);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PlatRender, ProxyTexturesProbeSizes) {
  plat::Window* win = makeWindow(nullptr, 0, 0, 16, 16);
  ASSERT_TRUE(plat::glMakeCurrent(win));
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  // The probe below expects at least 1024 to be accepted, so a smaller maximum makes the test
  // meaningless.
  ASSERT_GE(max, 1024);
  struct Case {
    GLenum internal, format, type;
  };
  const Case cases[] = {{GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
                        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                        {GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT},
                        {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT}};
  // As the toolkit probes: from the maximum down, halving until the driver accepts
  // (a square of the maximum side may exceed the driver's memory limit).
  for (const Case& c : cases) {
    GLint side = max, accepted = 0;
    // Halving from the maximum falls below 2 within about 31 rounds; the round limit only bounds
    // the loop. With a maximum of 16384 the sides tried are 16384, 8192, 4096 and so on.
    for (int round = 0; round < 256 && side >= 2 && !accepted; ++round, side /= 2) {
      glTexImage2D(GL_PROXY_TEXTURE_2D, 0, static_cast<GLint>(c.internal), side, side, 0, c.format, c.type, nullptr);
      GLint fmt = 0;
      glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &fmt);
      // A rejected proxy reports 0 for its internal format, so a match means the driver would
      // accept that size.
      if (fmt == static_cast<GLint>(c.internal)) accepted = side;
    }
    EXPECT_GE(accepted, 1024) << c.internal;
    GLint w = -1;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    // The loop stops right after the accepted try, so the proxy still holds that side; had nothing
    // been accepted, both would be 0.
    EXPECT_EQ(w, accepted);
    // Twice the maximum must always be rejected, which leaves the proxy's width at 0.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, static_cast<GLint>(c.internal), max * 2, max * 2, 0, c.format, c.type,
                 nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 0);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PlatRender, ResizeKeepsThePictureAtTheTopLeft) {
  plat::Window* win = makeWindow(nullptr, 0, 0, 20, 20);
  plat::Window* child = makeWindow(win, 0, 0, 10, 10, plat::kWinChild);
  clearTo(win, 1, 0, 0);
  fillRect(win, 0, 0, 10, 10, 0, 0, 1);
  clearTo(child, 0, 1, 0);
  // Grown from 20 x 20 to 30 x 25: the old picture stays at the top-left and the new strip at the
  // right and bottom is black, as (20, 5) and (5, 24) show.
  ASSERT_TRUE(plat::windowResize(win, 30, 25));
  ASSERT_TRUE(plat::windowResize(child, 12, 12));
  const auto p = readWindow(win, false);
  EXPECT_EQ(at(p, 30, 0, 0), kBlue);
  EXPECT_EQ(at(p, 30, 9, 9), kBlue);
  EXPECT_EQ(at(p, 30, 19, 19), kRed);
  EXPECT_EQ(at(p, 30, 20, 5), kBlack);
  EXPECT_EQ(at(p, 30, 5, 24), kBlack);
  const auto pc = readWindow(child, false);
  EXPECT_EQ(at(pc, 12, 0, 0), kGreen);
  EXPECT_EQ(at(pc, 12, 11, 11), kBlack);
  ASSERT_TRUE(plat::glPresent(win));
  const auto comp = readWindow(win, true);
  EXPECT_EQ(at(comp, 30, 1, 1), kGreen);
  // The child grew from 10 to 12, so its pixel at (11, 11) is new and black, while (12, 5) is past
  // the child and shows the parent's red.
  EXPECT_EQ(at(comp, 30, 11, 11), kBlack);  // the child's new area
  EXPECT_EQ(at(comp, 30, 12, 5), kRed);
  EXPECT_EQ(at(comp, 30, 15, 15), kRed);
}

TEST_F(PlatRender, ContextAndFormatForTheLog) {
  plat::Window* win = makeWindow(nullptr, 0, 0, 16, 16);
  ASSERT_TRUE(plat::glMakeCurrent(win));
  EXPECT_EQ(plat::glCurrentWindow(), win);
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_GE(version[0], '2');
  // A compatibility profile is what lets the fixed-function calls used throughout these tests
  // work.
  EXPECT_NE(std::string(version).find("Compatibility"), std::string::npos) << version;
  plat::GLFormat f;
  ASSERT_TRUE(plat::glPixelFormat(win, &f));
  EXPECT_EQ(f.colorBits, 24);
  EXPECT_EQ(f.alphaBits, 8);
  EXPECT_EQ(f.depthBits, 24);
  EXPECT_EQ(f.stencilBits, 8);
  EXPECT_TRUE(f.swapCopy);
  EXPECT_NE(plat::glProcAddress("glBlitFramebuffer"), nullptr);
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_EQ(depthBits, 24);
  plat::windowDestroy(win);
  // Destroying the current window leaves no window current.
  EXPECT_EQ(plat::glCurrentWindow(), nullptr);
}

TEST_F(PlatRender, PostFromAnotherThreadWakesTheLoop) {
  plat::Window* win = makeWindow(nullptr, 0, 0, 16, 16);
  // Pending messages are handled before waiting, so the first message getMessage returns is
  // expected to be the post.
  plattest::pumpOnce();
  std::thread t([win] {
    // Nothing tells that the loop has begun to wait: a moment for it to get there first.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    plat::post(win, plat::kMsgUser, 1, 2);
  });
  plat::Msg m;
  // getMessage blocks until the post from the other thread arrives and wakes it.
  ASSERT_EQ(plat::getMessage(&m), 1);
  EXPECT_EQ(m.message, plat::kMsgUser);
  t.join();
}

TEST_F(PlatRender, OffscreenDegradesWithoutFailing) {
  EXPECT_TRUE(plat::isHeadless());
  plat::Window* win = makeWindow(nullptr, 0, 0, 16, 16);
  // Even without a display, system cursors come back non-null and the calls below report success
  // or do nothing harmful.
  EXPECT_NE(plat::cursorSystem(plat::kCursorIBeam), nullptr);
  EXPECT_NE(plat::cursorSystem(plat::kCursorUpArrow), nullptr);
  plat::cursorSet(plat::cursorSystem(plat::kCursorCross));
  plat::captureSet(win);
  EXPECT_EQ(plat::captureGet(), win);
  plat::captureRelease();
  EXPECT_TRUE(plat::cursorWarp(5, 5));
  int w = 0, h = 0;
  plat::screenSize(&w, &h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // The clipboard works inside the process.
  ASSERT_TRUE(plat::clipboardSetText("25\xB0"));
  std::string back;
  ASSERT_TRUE(plat::clipboardGetText(&back));
  EXPECT_EQ(back, "25\xB0");
  uint8_t icon[8 * 8 * 4] = {};
  EXPECT_TRUE(plat::windowSetIcon(win, icon, 8, 8));
  // Nothing is checked: setting the title must simply not fail or stop the test.
  plat::windowSetTitle(win, "\xCE\xEA\xED\xEE");
}

}  // namespace
