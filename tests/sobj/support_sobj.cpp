/*
 * Installs a host table whose callbacks work on FakeWidget records and on the one live Scene,
 * reached through the file-level gScene, so Scenes must not overlap. Widgets form a doubly linked
 * list through next/prev. create appends after the set's last widget and records it in made; the
 * Scene's destructor walks made to release objects still held and delete every record. Window,
 * paint and lock callbacks only bump the Scene's counters, so tests can assert what the object
 * code asked for.
 */
#include "support_sobj.h"

#include <gtest/gtest.h>

namespace sobjtest {

namespace {

Scene* gScene = nullptr;

gWgt* next(gWgt* w) { return W(F(w)->next); }
gWgt* prev(gWgt* w) { return W(F(w)->prev); }
SobjRecord* objectOf(gWgt* w) { return F(w)->object; }
int linked(gWgt* w) { return F(w)->linked; }

// Puts f after ref and repairs the old neighbour's back link. With a null ref, f ends with no
// neighbours but is still marked linked.
void linkAfter(FakeWidget* ref, FakeWidget* f) {
  f->prev = ref;
  f->next = ref ? ref->next : nullptr;
  if (ref && ref->next) ref->next->prev = f;
  if (ref) ref->next = f;
  f->linked = 1;
}

// Clears f's own links and flag, so unlinking twice changes nothing.
void unlink(FakeWidget* f) {
  if (f->prev) f->prev->next = f->next;
  if (f->next) f->next->prev = f->prev;
  f->next = f->prev = nullptr;
  f->linked = 0;
}

gWgt* create(SobjSet* s, SobjRecord* o) {
  auto* f = new FakeWidget;
  f->object = o;
  // s->last is read as a FakeWidget, so it must be null or a widget made here.
  linkAfter(F(s->last), f);
  gScene->made.push_back(f);
  return W(f);
}

void remove(gWgt* w) { unlink(F(w)); }

int insert(SobjSet*, gWgt* anchor, gWgt* w, int before) {
  FakeWidget* a = F(anchor);
  // A null anchor only marks the widget linked; it joins no list.
  if (!a) {
    F(w)->linked = 1;
    return 1;
  }
  if (before) {
    // When a->prev is null, linkAfter leaves w->next null, so the next two lines tie w to a
    // explicitly.
    linkAfter(a->prev, F(w));
    F(w)->next = a;
    a->prev = F(w);
  } else {
    linkAfter(a, F(w));
  }
  return 1;
}

void destroy(gWgt* w, SobjRecord*) {
  FakeWidget* f = F(w);
  unlink(f);
  // The pointer is cleared after the release so the Scene destructor does not release the object
  // again.
  if (f->object) __sobj_widget_destroy(f->object);
  f->object = nullptr;
}

void setVisible(gWgt* w, int v) { F(w)->visible = v; }
void setHidden(gWgt* w, int h) { F(w)->hidden = h; }
int visible(gWgt* w) { return F(w)->visible; }
DrawLayer* activeLayer(Cell*) { return &gScene->layer; }
const void* viewLink(Cell*) { return nullptr; }
int inStream(Cell*) { return gScene->inStream; }
int windowPending(Cell*) { return 0; }
void windowFlag(Cell*) { ++gScene->flagged; }
void windowRedraw(Cell*, int) { ++gScene->windowRedraws; }
void paintNow(Cell*) { ++gScene->paints; }
SobjSet* setOf(Cell*) { return &gScene->set; }
void lock() { ++gScene->locks; }
void unlock() { ++gScene->unlocks; }
int guiRunning() { return 1; }
int delayStart() { return gScene->delayResult; }

constexpr SobjHost kHost = {
    .next = next,
    .prev = prev,
    .objectOf = objectOf,
    .linked = linked,
    .create = create,
    .remove = remove,
    .insert = insert,
    .destroy = destroy,
    .setVisible = setVisible,
    .setHidden = setHidden,
    .visible = visible,
    .activeLayer = activeLayer,
    .viewLink = viewLink,
    .inStream = inStream,
    .windowPending = windowPending,
    .windowFlag = windowFlag,
    .windowRedraw = windowRedraw,
    .paintNow = paintNow,
    .setOf = setOf,
    .lock = lock,
    .unlock = unlock,
    .guiRunning = guiRunning,
    .delayStart = delayStart,
};

}  // namespace

Scene::Scene() {
  // Makes this the current scene, gives the set its owning cell, resets the object counters and
  // installs the host, which must report 1.
  gScene = this;
  set.owner = &drawCell;
  set.enabled = 1;
  __sobj_counters_reset();
  EXPECT_EQ(__sobjHostSet(kHost), 1);
}

Scene::~Scene() {
  __sobj_detach_all(&set);
  // Widgets removed for undo still hold their objects.
  for (FakeWidget* f : made) {
    if (f->object) __sobj_widget_destroy(f->object);
    delete f;
  }
  // After the objects are detached, an empty host table replaces the one whose callbacks reach
  // this Scene.
  __sobjHostSet(SobjHost{});
  gScene = nullptr;
}

SobjRecord* Scene::input(int32_t kind, float x0, float y0, float x1, float y1, int32_t cls, int32_t segments,
                         uint32_t forceNew) {
  SobjInput in;
  in.kind = kind;
  in.x0 = x0;
  in.y0 = y0;
  in.x1 = x1;
  in.y1 = y1;
  in.cls = cls;
  in.segments = segments;
  in.forceNew = forceNew;
  in.components = 2;
  const int32_t origin[2] = {0, 0};
  gWgt* w = __sobj_create_from_input(&drawCell, &in, nullptr, origin);
  // A null widget from creation yields a null record.
  return w ? F(w)->object : nullptr;
}

Scene* current() { return gScene; }

}  // namespace sobjtest
