// The slice cell: creation, its tasks with their objects, the choice of the worker and the
// clean-up. The workers live in slice_work.cpp.
#include "proc/cell/slice_cell.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "app/panel/gui.h"
#include "graph/cell.h"
#include "graph/graph_env.h"
#include "graph/services.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/slice_panel.h"
#include "sobj/object.h"
#include "util/log.h"

namespace {

static_assert(std::is_trivially_destructible_v<Cell2Dto1D>, "cells are freed without destructors");

// file-local: the name this cell's constructor logs under
constexpr const char* kNameCreate = "__cell_2Dto1D_create";
constexpr const char* kTagStatistic = "statistic:";
constexpr const char* kTagTask = "[task]:";
constexpr size_t kTaskAlign = 32;
constexpr uint32_t kRuleDefault = 2;
// The cell head, the statistics area's header and its first values record.
constexpr uint64_t kStatAreaFirst = sizeof(SliceStat) + sizeof(SliceStatValues);

SliceTask* taskOf(const ListNode* n) { return n ? static_cast<SliceTask*>(n->data) : nullptr; }

void factorCheck(SliceTask* t) {
  if (t && !(t->factor > 0.0)) t->factor = 1.0;
}

// The task takes a reference on the object and the cell becomes its owner.
void holdObject(Cell2Dto1D* c, SliceTask* t, SobjRecord* o) {
  __sobj_addref(o);
  t->object = o;
  o->owner = c;
}

// An object that no task of the cell holds any more stops naming the cell as its owner: it may
// outlive the cell (undo keeps removed objects), and its owner word would dangle.
void releaseOwner(Cell2Dto1D* c, SobjRecord* o, const SliceTask* leaving) {
  if (!o || o->owner != c) return;
  for (const ListNode* n = c->tasks.first; n; n = n->next)
    if (const SliceTask* t = taskOf(n); t && t != leaving && t->object == o) return;
  o->owner = nullptr;
}

}  // namespace

Cell2Dto1D* __cell_2Dto1D_of(Cell* cell) {
  return (cell && cell->type == kCellSlice && cell->destroy == __cell_2Dto1D_destroy) ? static_cast<Cell2Dto1D*>(cell)
                                                                                       : nullptr;
}

SliceStat* __cell_2Dto1D_stat(Cell* cell) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  return c ? static_cast<SliceStat*>(c->stats.data) : nullptr;
}

Cell* __cell_2Dto1D_create(Board* board, Stream* stream) {
  void* mem = __cell_alloc(sizeof(Cell2Dto1D));
  if (!mem) {
    __clibError(kNameCreate, kClibNoMemory);
    return nullptr;
  }
  auto* c = new (mem) Cell2Dto1D();
  c->statEvent.code = CellEventCode::Statistics;
  if (!__BlockEnsure(&c->stats, kStatAreaFirst)) {
    __clibError(kTagStatistic, kClibNoMemory);
    __BlockFreeZero16(&c->stats);
    __cell_free(c);
    return nullptr;
  }
  auto* stat = static_cast<SliceStat*>(c->stats.data);
  c->statEvent.stat = stat;
  stat->desc = &kSliceStatDesc;
  stat->values = reinterpret_cast<SliceStatValues*>(stat + 1);
  stat->channels = 1;
  c->stream = stream;
  if (board) c->board = board;
  c->type = kCellSlice;
  c->process = __cell_2Dto1D_ProcessNone;
  c->accept = __cell_2Dto1D_AcceptTypes;
  c->query = __cell_conv_query;
  c->panel = __cell_2Dto1D_PanelCreate;
  c->destroy = __cell_2Dto1D_destroy;
  c->title = kSliceTitle;
  if (!__cell_add(board, c)) return nullptr;
  if (stream && !stream->slice) stream->slice = c;
  return c;
}

void __cell_2Dto1D_SelectProcess(Cell* cell) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !c->current || !c->current->object) return;
  SobjRecord* o = c->current->object;
  // A box has no trace to sample along: an unclassed area object is averaged, as the object
  // model allows only lines to be profiles.
  if (o->cls == kSobjClassNone)
    o->cls = __sobj_class_allows(kSobjClassAverage, o->kind) ? kSobjClassAverage : kSobjClassProfile;
  if (o->cls == kSobjClassProfile)
    c->process = __cell_2Dto1D_Process;
  else if (o->cls == kSobjClassAverage)
    c->process = __cell_2Dto1D_ProcessAverage;
  else
    c->process = __cell_2Dto1D_ProcessNone;
}

int __cell_2Dto1D_OnSobj(Stream* stream, SobjRecord* object) {
  if (!stream || !object) return 0;
  Cell* cell = stream->slice;
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c) return 0;
  if (!c->current) return __cell_2Dto1D_TaskAdd(c, object);
  return __cell_2Dto1D_TaskBind(c, object);
}

void __cell_2Dto1D_HostOffer(Cell* drawCell, DrawLayer* layer, SobjRecord* object) {
  Stream* stream = (layer && layer->source) ? layer->source->stream : nullptr;
  if (!stream) return;
  if (drawCell) stream->draw = drawCell;
  // A placed object gives the consumers a new curve: they pull it again.
  if (__cell_2Dto1D_OnSobj(stream, object) && stream->slice && stream->slice->pins) {
    CellEvent ev{CellEventCode::Refresh};
    __cell_notify(stream->slice, &ev);
  }
}

int __cell_2Dto1D_TaskAdd(Cell* cell, SobjRecord* object) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !object) return 0;
  auto* t = static_cast<SliceTask*>(__alignedAlloc(sizeof(SliceTask), kTaskAlign));
  if (!t || !ListBeginAppendData(&c->tasks, t)) {
    __clibError(kTagTask, kClibNoMemory);
    __alignedFree(t);
    return 0;
  }
  std::memset(t, 0, sizeof(SliceTask));
  t->factor = 1.0;
  t->rule = kRuleDefault;
  t->histogram = 1;
  ++c->taskCount;
  c->index = c->taskCount;
  holdObject(c, t, object);
  c->current = t;
  __cell_2Dto1D_SelectProcess(c);
  return 1;
}

int __cell_2Dto1D_TaskBind(Cell* cell, SobjRecord* object) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !c->current || !object) return 0;
  SliceTask* t = c->current;
  // Offering the task its own object again must not drop the task's only reference first.
  if (t->object != object) {
    releaseOwner(c, t->object, t);
    __sobj_holder_release(&t->object);
    holdObject(c, t, object);
  }
  __cell_2Dto1D_SelectProcess(c);
  return 2;
}

void __cell_2Dto1D_TaskFree(void* task) {
  auto* t = static_cast<SliceTask*>(task);
  if (!t) return;
  __sobj_holder_release(&t->object);
  __alignedFree(t);
}

void __cell_2Dto1D_TaskRemove(Cell* cell, ListNode* node) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !node || !c->tasks.first) return;
  SliceTask* removed = taskOf(node);
  const SobjRecord* removedObject = removed ? removed->object : nullptr;
  const bool wasCurrent = removed == c->current;
  if (removed) releaseOwner(c, removed->object, removed);
  ListBeginRemoveNode(&c->tasks, node, __cell_2Dto1D_TaskFree);
  if (!c->tasks.first) {
    c->current = nullptr;
    c->taskCount = 0;
    c->index = 0;
    __stream_draw_reset(c);
    return;
  }
  if (!wasCurrent) {
    // The current task may have moved up the list.
    uint32_t pos = 1;
    for (ListNode* n = c->tasks.first; n; n = n->next, ++pos)
      if (taskOf(n) == c->current) c->index = pos;
    if (c->taskCount) --c->taskCount;
    return;
  }
  ListNode* pick = nullptr;
  uint32_t pos = 1;
  for (ListNode* n = c->tasks.first; n; n = n->next, ++pos) {
    const SliceTask* t = taskOf(n);
    if (t && t->object != removedObject) {
      pick = n;
      break;
    }
  }
  if (!pick) pick = c->tasks.first, pos = 1;
  c->current = taskOf(pick);
  c->index = pos;
  factorCheck(c->current);
  if (c->taskCount) --c->taskCount;
}

// No busy test: the slice cell keeps no busy word, and the re-entry one would guard against
// cannot happen — the cell clears each task object's owner before it frees its task list.
void __cell_2Dto1D_ObjectUnlink(SobjRecord* object) {
  if (!object) return;
  Cell2Dto1D* c = __cell_2Dto1D_of(object->owner);
  if (!c) return;
  for (ListNode* n = c->tasks.first; n;) {
    ListNode* next = n->next;
    const SliceTask* t = taskOf(n);
    if (t && t->object == object) __cell_2Dto1D_TaskRemove(c, n);
    n = next;
  }
}

int __cell_2Dto1D_TaskStep(Cell* cell, int forward) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !c->tasks.first) return 0;
  if (!c->current) {
    c->current = taskOf(c->tasks.first);
    c->index = 1;
  } else {
    if (!c->tasks.first->next) return 0;
    ListNode* at = ListFindData(c->tasks.first, c->current);
    if (!at) return 0;
    ListNode* to = forward ? at->next : at->prev;
    if (!to) return 0;
    c->current = taskOf(to);
    if (forward)
      ++c->index;
    else if (c->index)
      --c->index;
  }
  factorCheck(c->current);
  return 1;
}

void __cell_2Dto1D_destroy(Cell* cell) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c) return;
  for (ListNode* n = c->tasks.first; n; n = n->next)
    if (SliceTask* t = taskOf(n); t && t->object && t->object->owner == c) t->object->owner = nullptr;
  c->current = nullptr;
  c->index = 0;
  c->taskCount = 0;
  ListBeginFree(&c->tasks, __cell_2Dto1D_TaskFree);
  if (c->stream && c->stream->slice == c) c->stream->slice = nullptr;
  __BlockFreeZero16(&c->stats);
  c->statEvent.stat = nullptr;
  __stat_WorkFree(&c->work);
  __BlockFreeZero16(&c->runs);
}

void __cell_2Dto1D_PanelRefresh(Cell* cell) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  // The panel is refreshed only while the loop runs its window.
  if (!c || !c->gui || !c->panel || !__graphGuiRunning()) return;
  // Only a panel that stands is refreshed: a refresh must not build a group that was never opened.
  bool built = false;
  __guiCtrl_each(c->gui, [&](gui* g) { built = built || g->window; });
  if (built) __cell_panel_refresh(c);
}

SliceTaskPage __cell_2Dto1D_TaskPageTexts(Cell* cell) {
  SliceTaskPage p;
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c) return p;
  p.count = c->taskCount;
  p.index = c->index;
  const SobjRecord* o = c->current ? c->current->object : nullptr;
  if (!o) return p;
  if (o->widget) p.gui = "Gui";
  if (const char* parent = __cell_2Dto1D_ParentName(c)) p.parent = parent;
  if (o->name) p.name = o->name.c_str();
  return p;
}

const char* __cell_2Dto1D_ParentName(Cell* cell) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  const SobjRecord* o = (c && c->current) ? c->current->object : nullptr;
  const DrawLayer* layer = o ? o->layer : nullptr;
  const Cell* source = layer ? layer->source : nullptr;
  const Stream* stream = source ? source->stream : nullptr;
  const Clt* clt = stream ? stream->clt : nullptr;
  const char* path = clt ? clt->url.text.c_str() : nullptr;
  if (!path) return nullptr;
  const size_t len = std::strlen(path);
  return path + (clt->url.nameOffset <= len ? clt->url.nameOffset : len);
}
