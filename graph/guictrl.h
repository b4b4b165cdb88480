// Panel slots as far as the graph binds cells to them: a gui group and the guiCtrl slot
// whose head is its first group. The panel framework fills in the rest.
#pragma once

#include <cstdint>

#include "util/list.h"
#include "util/xstr.h"

struct Cell;
struct gWgt;
struct gwWindow;
struct gwGrp;
struct guiCtrl;

struct gui {
  gWgt** widgets = nullptr;
  int32_t count = 0;              // slots of the widget array
  gwWindow* window = nullptr;     // null: free slot
  gwGrp* group = nullptr;
  gWgt* frame = nullptr;
  float x = 0, y = 0, width = 0, height = 0;
  uintptr_t key = 0;              // the builder's key; 0 free
  guiCtrl* owner = nullptr;
  uint32_t flags = 0;
  int32_t index = 0;
  int32_t message = 0;
  XStr title = nullptr;
};

// guiCtrl flag bits the graph uses.
constexpr uint32_t kGuiCtrlHeap = 1;
constexpr uint32_t kGuiCtrlInUse = 2;
constexpr uint32_t kGuiCtrlRebuild = 4;
constexpr uint32_t kGuiCtrlGroupBits = 0x1039EE00;
constexpr int32_t kPanelLookUp = -1024;

struct guiCtrl {
  gui head;                       // the slot is its panel's first group
  gui** groupArray = nullptr;
  uint32_t groupCount = 0;
  ListNode* groups = nullptr;     // gui*
  gwWindow* attachWindow = nullptr;
  Cell* cell = nullptr;           // bound cell; null unbound
  uint32_t flags = 0;
  uintptr_t label = 0;            // the panel's label for the control cell
};
