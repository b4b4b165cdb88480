// What the object code needs of the toolkit, the draw cells, the slice cell and the shell. The
// object code is headless: the drawing library replaces this table at start-up with the real
// widgets and windows (util/slots.h), and tests with their own records. A slot that a table
// leaves out keeps its stand-in: no widgets, no windows, no editing; it does nothing and
// answers null or 0, except where noted.
#pragma once

#include <cstdint>

#include "util/slots.h"

struct Cell;
struct DrawLayer;
struct DrawViewState;
struct SobjRecord;
struct SobjSet;
struct gWgt;

// The stand-ins that answer something else than nothing.
namespace sobjStandIn {
int linked(gWgt* w);                                  // 1: a widget is taken as linked
void destroy(gWgt* w, SobjRecord* o);                 // the object goes without a widget
int undoRecord(SobjSet* s, SobjRecord* o, int type);  // -1: no ring to keep a step in
void editCommit(SobjRecord* o, int flag);             // the object laid out again
}  // namespace sobjStandIn

// What the editing needs of the toolkit and the draw cell: the part of the table the editing
// uses alone (sobj/edit/edit.h). Its stand-ins do nothing and answer 0.
struct SobjEditHost {
  template <auto Slot>
  static constexpr auto none = slots::quiet<Slot>;

  // Moves the widget (and its edit state).
  void (*place)(gWgt* w, float x, float y) = none<&SobjEditHost::place>;
  void (*size)(gWgt* w, float width, float height) = none<&SobjEditHost::size>;
  void (*position)(gWgt* w, float out[2]) = none<&SobjEditHost::position>;
  int (*cursor)(gWgt* w, int resource) = none<&SobjEditHost::cursor>;  // 1 when the cursor changed
  // Installs the resize drags (rotate 0) or the rotate drag on handles 529..536, with their
  // drag-axis bits.
  void (*handlesDrag)(SobjSet* s, int rotate) = none<&SobjEditHost::handlesDrag>;
  void (*dragFlags)(gWgt* w, uint32_t flags) = none<&SobjEditHost::dragFlags>;
  void (*labelText)(gWgt* w, const char* text) = none<&SobjEditHost::labelText>;
  int (*labelEditing)(gWgt* w) = none<&SobjEditHost::labelEditing>;
  void (*redraw)(gWgt* w) = none<&SobjEditHost::redraw>;  // redraw state 5
  // The draw cell: its proportional switch, whether it has a selection line, where image point
  // (0, 0) lies in the window before the layer origin, the image size of a layer with image data,
  // the mouse position in the image widget with that widget's origin, and the size of the
  // description that reaches a processing cell whose own description gives no width (0 when it
  // has one or none reaches it).
  int (*proportional)(Cell* drawCell) = none<&SobjEditHost::proportional>;
  int (*selectionLine)(Cell* drawCell) = none<&SobjEditHost::selectionLine>;
  int (*windowOrigin)(Cell* drawCell, float out[2]) = none<&SobjEditHost::windowOrigin>;
  int (*imageSize)(DrawLayer* layer, int32_t out[2]) = none<&SobjEditHost::imageSize>;
  // The picture shown for a layer with image data as a box (x, y, width, height) in the pixels
  // its objects lie in: a zoomed or turned picture covers other pixels than the image's.
  int (*pictureBox)(DrawLayer* layer, double out[4]) = none<&SobjEditHost::pictureBox>;
  int (*pasteMouse)(Cell* drawCell, float mouse[2], int32_t origin[2]) = none<&SobjEditHost::pasteMouse>;
  int (*ownerSize)(Cell* owner, int32_t out[2]) = none<&SobjEditHost::ownerSize>;
  int (*hasGliph)(Cell* drawCell) = none<&SobjEditHost::hasGliph>;
  // The read-out again, for 2-D layers.
  void (*cursorReadout)(Cell* drawCell) = none<&SobjEditHost::cursorReadout>;
};

struct SobjHost {
  template <auto Slot>
  static constexpr auto none = slots::quiet<Slot>;

  // Object widgets: siblings of the window's widget run.
  gWgt* (*next)(gWgt* w) = none<&SobjHost::next>;
  gWgt* (*prev)(gWgt* w) = none<&SobjHost::prev>;
  SobjRecord* (*objectOf)(gWgt* w) = none<&SobjHost::objectOf>;  // null for widgets of another class
  int (*linked)(gWgt* w) = sobjStandIn::linked;                  // in a window's widget list
  // Makes the object's widget after the set's last one (or before the select box's frame, the
  // draw area's anchor, or under the gliph). Null on failure.
  gWgt* (*create)(SobjSet* s, SobjRecord* o) = none<&SobjHost::create>;
  void (*remove)(gWgt* w) = none<&SobjHost::remove>;  // unlinked, kept for undo
  int (*insert)(SobjSet* s, gWgt* anchor, gWgt* w, int before) = none<&SobjHost::insert>;
  // The widget unlinked and destroyed: its destroy operation runs (o is the widget's object).
  void (*destroy)(gWgt* w, SobjRecord* o) = sobjStandIn::destroy;
  void (*kindChanged)(gWgt* w, SobjRecord* o) = none<&SobjHost::kindChanged>;  // a new draw operation
  void (*setVisible)(gWgt* w, int visible) = none<&SobjHost::setVisible>;
  void (*setHidden)(gWgt* w, int hidden) = none<&SobjHost::setHidden>;
  int (*visible)(gWgt* w) = none<&SobjHost::visible>;
  void (*editStop)(gWgt* w) = none<&SobjHost::editStop>;
  // The select box (the editing layer makes it).
  void (*selboxCreate)(SobjSet* s) = none<&SobjHost::selboxCreate>;
  void (*selboxPlace)(SobjSet* s) = none<&SobjHost::selboxPlace>;

  // The draw cell.
  DrawLayer* (*activeLayer)(Cell* drawCell) = none<&SobjHost::activeLayer>;
  const void* (*viewLink)(Cell* drawCell) = none<&SobjHost::viewLink>;  // the view state a cell shows
  DrawViewState* (*view)(Cell* drawCell) = none<&SobjHost::view>;
  int (*inStream)(Cell* drawCell) = none<&SobjHost::inStream>;
  int (*windowPending)(Cell* drawCell) = none<&SobjHost::windowPending>;  // state word of the gliph's window
  void (*windowFlag)(Cell* drawCell) = none<&SobjHost::windowFlag>;       // redraw state 6 unless pending already
  void (*windowRedraw)(Cell* drawCell, int alt) = none<&SobjHost::windowRedraw>;
  void (*paintNow)(Cell* drawCell) = none<&SobjHost::paintNow>;  // paint and swap at once
  void (*redrawAll)() = none<&SobjHost::redrawAll>;
  SobjSet* (*setOf)(Cell* drawCell) = none<&SobjHost::setOf>;
  // A layer adds no origin of its own here: where the picture lies in the gliph is in the
  // frame's image offset, and how its pixels are placed is the layer's objectsView, which the
  // objects follow. The stand-in (0: none) is the program's answer.
  int (*layerOrigin)(DrawLayer* layer, int32_t out[2]) = none<&SobjHost::layerOrigin>;
  // Objects' coordinates (pixel centres) to the pixels of the data the layer's source delivers,
  // x' = m[0] x + m[2] y + m[4] and y' = m[1] x + m[3] y + m[5]; 0 when they are the same.
  int (*dataMap)(DrawLayer* layer, double m[6]) = none<&SobjHost::dataMap>;
  // Width and height of the picture the layer's source delivers when that picture is resampled
  // (it is then larger or turned against the image); 0 when the image's own size holds.
  int (*dataSize)(DrawLayer* layer, int32_t out[2]) = none<&SobjHost::dataSize>;
  // Binds the mapping of the layer's picture that its objects are placed by, the set's objects
  // on it moved first from the mapping they were placed by to the one of now (1: some moved).
  // What maps an object afterwards is that bound mapping, not the picture's live records.
  int (*follow)(SobjSet* s, DrawLayer* layer) = none<&SobjHost::follow>;

  // The slice cell.
  void (*offer)(Cell* drawCell, DrawLayer* layer, SobjRecord* o) = none<&SobjHost::offer>;
  void (*unlinkOwner)(SobjRecord* o) = none<&SobjHost::unlinkOwner>;
  void (*ownerRefresh)(Cell* owner) = none<&SobjHost::ownerRefresh>;

  // The shell.
  void (*lock)() = none<&SobjHost::lock>;
  void (*unlock)() = none<&SobjHost::unlock>;
  int (*guiRunning)() = none<&SobjHost::guiRunning>;
  // The application's 5-second delayed action: 1 started, 0 none configured or pending, -1
  // could not be started.
  int (*delayStart)() = none<&SobjHost::delayStart>;
  // Editing layer: undo steps and commits.
  int (*undoRecord)(SobjSet* s, SobjRecord* o, int type) = sobjStandIn::undoRecord;
  void (*editCommit)(SobjRecord* o, int flag) = sobjStandIn::editCommit;

  SobjEditHost edit{};
};

// The table in use; the stand-ins (SobjHost{}) until one is set. The table is copied; one with
// an empty slot is refused (logged, 0).
const SobjHost& __sobj_host();
int __sobjHostSet(const SobjHost& host);
const SobjHost& __sobjHostStandIns();
