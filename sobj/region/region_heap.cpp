/*
 * Sends every region allocation through one replaceable table of allocator functions, which
 * defaults to the C library's malloc, realloc and free.
 */
#include "sobj/region/region_heap.h"

#include <cstdlib>

namespace {

// Zero-byte requests ask for one byte, so a successful call never yields null.
void* heapAlloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void* heapRealloc(void* p, size_t bytes) { return std::realloc(p, bytes ? bytes : 1); }
void heapFree(void* p) { std::free(p); }

constexpr RegionHeap kProcessHeap{heapAlloc, heapRealloc, heapFree};
const RegionHeap* gHeap = &kProcessHeap;

}  // namespace

void __region_heap_set(const RegionHeap* heap) { gHeap = heap ? heap : &kProcessHeap; }

void* __region_alloc(size_t bytes) { return gHeap->alloc(bytes); }
void* __region_realloc(void* p, size_t bytes) { return gHeap->realloc(p, bytes); }
void __region_free(void* p) {
  if (p) gHeap->free(p);
}
