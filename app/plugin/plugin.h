// The plug-in interface: static descriptors registered at start-up in five lists by their
// type flags, and per-convertor-cell instances whose operation table the plug-in fills.
#pragma once

#include <cstdint>

#include "graph/cell.h"
#include "util/list.h"

struct gui;
struct gwWindow;
struct PlugIfaceInstance;

constexpr uint32_t kPlugTag = 0x50434E56;  // the bytes "VNCP"

// Type flags of a descriptor.
constexpr uint32_t kPlugSecondList = 0x1;
constexpr uint32_t kPlugConvertor = 0x80;
constexpr uint32_t kPlugListOnly = 0x100;  // listed, but no instances are made of it
constexpr uint32_t kPlugTwoLists = 0x200;  // in one of two lists, kPlugSecondList choosing
constexpr uint32_t kPlugGeometry = 0x10000;
constexpr uint32_t kPlugFilter = 0x20000;

// Flags of PlugIfaceInit / PlugIfaceInstanceConvAdd.
constexpr uint32_t kPlugAddGeometry = 2;  // may become the cell's geometry instance
constexpr uint32_t kPlugAddEnabled = 4;   // switchable: enabled

// The operation table inside an instance; the plug-in's instance init fills it.
struct PlugIfaceOps {
  int (*process)(void* local, void* request) = nullptr;
  int (*select)(PlugIfaceInstance* instance) = nullptr;
  const char* (*current)(void* local) = nullptr;  // name of the current entry
  int (*panel)(gwWindow* window, PlugIfaceInstance* instance, gui* group) = nullptr;
  void* local = nullptr;    // the plug-in's parameter template
  uint32_t localSize = 0;   // bytes
};

struct PlugIfaceDesc {
  uint32_t tag = kPlugTag;
  uint32_t type = 0;
  const char* shortName = nullptr;
  const char* longName = nullptr;
  int (*instanceInit)(PlugIfaceOps* ops, Cell* cell) = nullptr;  // non-zero on success
  void (*instanceExit)(PlugIfaceOps* ops) = nullptr;             // must clear ops->local
  int (*globalInit)(void* argument) = nullptr;                   // non-zero on success
};

// One plug-in of one convertor cell. Heap (calloc), an element of the cell's intrusive
// instance list: next is the older, prev the newer instance.
struct PlugIfaceInstance {
  gwIListElem link;               // link.tag: copied from the descriptor
  uint32_t enabled = 0;           // switchable (added with flag 4)
  PlugIfaceOps ops;
  CellDataBlock work;             // the instance's own block
  CellDataBlock* dest = nullptr;  // the block to fill during a call, else &work
  Cell* cell = nullptr;
  void* param = nullptr;          // parameter copy (owned)
  void* self = nullptr;           // set only during a process call
  gui* panel = nullptr;
  const PlugIfaceDesc* desc = nullptr;
};

// The five global lists of descriptors (ListNode data lists).
constexpr int kPlugLists = 5;
struct PlugIfaceLists {
  ListNode* list[kPlugLists] = {};
};

struct PlugIfaceFilter;
struct gui;
struct gwWindow;
// The panel hook of a convertor: called last by its panel with the window, the Filter part and
// the panel group of the plug-in chain.
using PlugConvMethodFn = void* (*)(gwWindow* window, PlugIfaceFilter* filter, gui* group);

// The convertor cell's "Filter" part. A convertor's record derives from CellConvHead (the
// Cell head, then this part); the processing code keeps its geometry block after it and
// points `geometry` at it.
struct PlugIfaceFilter {
  const char* name = nullptr;     // "Filter"
  uint32_t flags = 0;             // 3 at set-up (the page word)
  void* geometry = nullptr;
  uint32_t lock = 0;
  uint32_t link = 0;
  uint32_t modeFlags = 0;
  Cell* owner = nullptr;
  void* panel = nullptr;
  gwIList instances{};            // newest first
  PlugIfaceInstance* current = nullptr;
  PlugIfaceInstance* geometryInstance = nullptr;
  PlugConvMethodFn method = nullptr;
  Cell* ownerAgain = nullptr;
};

struct CellConvHead : Cell {
  PlugIfaceFilter filter;
};

// The Filter part of a convertor cell (type 5), else null.
PlugIfaceFilter* PlugIfaceFilterOf(Cell* cell);

// The two built-in descriptors. Their entry points log and fail until the processing code
// installs its own.
extern PlugIfaceDesc PlugIfaceDescGeometry;     // "geometry", 0x10081
extern PlugIfaceDesc PlugIfaceDescConvolution;  // "convolution", 0x20081
void PlugIfaceBuiltinInstall(PlugIfaceDesc* desc, int (*instanceInit)(PlugIfaceOps*, Cell*),
                             void (*instanceExit)(PlugIfaceOps*), int (*globalInit)(void*));

// Results of the registration and instance operations.
constexpr int kPlugOk = 0;
constexpr int kPlugNoInstanceInit = -1;  // PlugIfaceConvInitGlobal: the descriptor has no instance init
constexpr int kPlugCantAdd = -2;         // PlugIfaceInstanceConvAdd: no descriptor, or no instance init
constexpr int kPlugGlobalFailed = -3;    // no descriptor, or its global init refused
constexpr int kPlugBadType = -4;         // a wrong tag, a type no list takes, not a convertor plug-in
constexpr int kPlugNoMemory = -6;        // no memory, or the instance init refused or threw
constexpr int kPlugException = -7;       // the global init threw

// kPlugOk registered, kPlugBadType, kPlugNoMemory.
int PlugIfaceGlobal(PlugIfaceLists* lists, const PlugIfaceDesc* desc);
void PlugIfaceBuiltinRegister(PlugIfaceLists* lists);
// kPlugOk, kPlugNoInstanceInit, kPlugGlobalFailed, kPlugException.
int PlugIfaceConvInitGlobal(const PlugIfaceDesc* desc, void* argument);
// kPlugOk added, kPlugCantAdd, kPlugBadType (not a convertor plug-in), kPlugNoMemory.
int PlugIfaceInstanceConvAdd(Cell* cell, const PlugIfaceDesc* desc, uint32_t flags);
void PlugIfaceInit(Cell* cell, const PlugIfaceDesc* desc, uint32_t flags);
void PlugIfaceInstanceFree(PlugIfaceInstance* instance);
// Frees every instance of a convertor's list (given by the cell or by its Filter part).
void PlugIfaceInstancesFree(Cell* cell);
void PlugIfaceInstancesFree(PlugIfaceFilter* filter);
void PlugIfaceGlobalFree(PlugIfaceLists* lists);
void PlugIfaceFilterInit(Cell* cell);
