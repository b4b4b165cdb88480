// The heap behind regions and polygon scan conversion: the process heap, reachable through one
// table so that tests can make a chosen allocation fail.
#pragma once

#include <cstddef>

struct RegionHeap {
  void* (*alloc)(size_t bytes);
  void* (*realloc)(void* p, size_t bytes);
  void (*free)(void* p);
};

// nullptr restores the process heap.
void __region_heap_set(const RegionHeap* heap);

void* __region_alloc(size_t bytes);
void* __region_realloc(void* p, size_t bytes);
void __region_free(void* p);
