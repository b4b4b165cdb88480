// A headless scene for the editing tests: the object scene of the set tests with the editing's
// hooks and ring installed, twelve stand-in select-box widgets, and an edit host that records
// positions, sizes, cursors and drag words.
#pragma once

#include <map>
#include <string>

#include "sobj/edit/edit.h"
#include "support_sobj.h"

namespace edittest {

using sobjtest::F;
using sobjtest::FakeWidget;
using sobjtest::W;

// Per-widget record that the host callbacks write. `wd` creates an entry on first lookup, so a
// widget that was never touched reads as all zeros.
struct WidgetState {
  float x = 0, y = 0, w = 0, h = 0;
  int cursor = 0;
  uint32_t drag = 0;
  std::string text;
  int redraws = 0;
};

// The host table holds lambdas with no captures, so they reach the live scene through this
// pointer. The constructor sets it and the destructor clears it. Only one EditScene may exist at a
// time, or callbacks land in the wrong scene.
struct EditScene;
inline EditScene*& currentEdit() {
  static EditScene* e = nullptr;
  return e;
}

struct EditScene {
  sobjtest::Scene sc;
  FakeWidget box[kSobjSelBoxWidgets];
  std::map<gWgt*, WidgetState> wd;
  int proportional = 0;
  int hasImage = 0;
  int32_t image[2] = {0, 0};
  int ownerMeasured = 0;  // the owner's description answers with ownerImage
  int32_t ownerImage[2] = {0, 0};
  int pasteOk = 0;
  int gliph = 1;
  int readouts = 0;
  float mouse[2] = {0, 0};
  int32_t mouseOrigin[2] = {0, 0};
  int handlesDragCalls = 0;
  int handlesRotate = -1;

  // The pointer is set before the hooks and host are installed, so any callback made during setup
  // already finds this scene. Boxes start hidden, so `shown` reads false until the editing code
  // shows one.
  EditScene() {
    currentEdit() = this;
    __sobj_edit_hooks_install(__sobj_host());
    EXPECT_EQ(__sobjEditHostSet(host()), 1);
    __sobj_undo_ring_init(&sc.set);
    for (FakeWidget& b : box) b.visible = 0;
  }
  // The ring is destroyed while the host is still in place. `selBox` is cleared before the boxes
  // it points at go away. Failing reserves are reset so a later test does not inherit forced
  // failures.
  ~EditScene() {
    __sobj_undo_ring_destroy(&sc.set);
    for (gWgt*& w : sc.set.selBox) w = nullptr;
    __sobjEditHostSet(SobjEditHost{});
    __sobj_edit_fail_reserves(0);
    currentEdit() = nullptr;
  }
  // Only after this call do the set's select-box slots point at the fake boxes. Until then the
  // editing code sees the slots as the scene left them.
  void withSelBox() {
    for (int i = 0; i < kSobjSelBoxWidgets; ++i) sc.set.selBox[i] = W(&box[i]);
  }
  SobjSet& set() { return sc.set; }
  WidgetState& of(gWgt* w) { return wd[w]; }
  // Looks up the widget `__sobj_handle` returns for `id` and gives its recorded state.
  WidgetState& handle(uint32_t id) { return wd[__sobj_handle(&sc.set, id)]; }
  bool shown(int i) const { return box[i].visible != 0; }

  // Built once, on the first call. `labelEditing` and `selectionLine` always answer 0, and
  // `windowOrigin` always reports (0,0) with success 1.
  static const SobjEditHost& host() {
    static const SobjEditHost h = {
        .place =
            [](gWgt* w, float x, float y) {
              currentEdit()->wd[w].x = x;
              currentEdit()->wd[w].y = y;
            },
        .size =
            [](gWgt* w, float x, float y) {
              currentEdit()->wd[w].w = x;
              currentEdit()->wd[w].h = y;
            },
        .position =
            [](gWgt* w, float out[2]) {
              out[0] = currentEdit()->wd[w].x;
              out[1] = currentEdit()->wd[w].y;
            },
        .cursor =
            [](gWgt* w, int c) {
              // Returns 1 only on a change: setting cursor 3 twice returns 1, then 0.
              const int changed = currentEdit()->wd[w].cursor != c;
              currentEdit()->wd[w].cursor = c;
              return changed;
            },
        .handlesDrag =
            [](SobjSet*, int rotate) {
              ++currentEdit()->handlesDragCalls;
              currentEdit()->handlesRotate = rotate;
            },
        .dragFlags = [](gWgt* w, uint32_t f) { currentEdit()->wd[w].drag = f; },
        .labelText = [](gWgt* w, const char* t) { currentEdit()->wd[w].text = t; },
        .labelEditing = [](gWgt*) { return 0; },
        .redraw = [](gWgt* w) { ++currentEdit()->wd[w].redraws; },
        .proportional = [](Cell*) { return currentEdit()->proportional; },
        .selectionLine = [](Cell*) { return 0; },
        .windowOrigin =
            [](Cell*, float out[2]) {
              out[0] = out[1] = 0;
              return 1;
            },
        .imageSize =
            [](DrawLayer*, int32_t out[2]) {
              out[0] = currentEdit()->image[0];
              out[1] = currentEdit()->image[1];
              return currentEdit()->hasImage;
            },
        .pasteMouse =
            [](Cell*, float m[2], int32_t o[2]) {
              m[0] = currentEdit()->mouse[0];
              m[1] = currentEdit()->mouse[1];
              o[0] = currentEdit()->mouseOrigin[0];
              o[1] = currentEdit()->mouseOrigin[1];
              return currentEdit()->pasteOk;
            },
        .ownerSize =
            [](Cell*, int32_t out[2]) {
              // When the owner is unmeasured, `out` is left untouched and 0 is returned.
              if (currentEdit()->ownerMeasured) {
                out[0] = currentEdit()->ownerImage[0];
                out[1] = currentEdit()->ownerImage[1];
              }
              return currentEdit()->ownerMeasured;
            },
        .hasGliph = [](Cell*) { return currentEdit()->gliph; },
        .cursorReadout = [](Cell*) { ++currentEdit()->readouts; },
    };
    return h;
  }
};

// The stride is `elemSize` floats, or 2 when `elemSize` is 0. For example, with stride 2 and i=3
// the pointer is 6 floats in. `size_t{i}` widens before the multiply.
inline const float* V(const SobjRecord* o, uint32_t i) {
  return static_cast<const float*>(o->vertices.data) + size_t{i} * (o->vertices.elemSize ? o->vertices.elemSize : 2);
}
// Same address as `V`, for tests that write vertices in place.
inline float* Vw(SobjRecord* o, uint32_t i) { return const_cast<float*>(V(o, i)); }

}  // namespace edittest
