/* Preloaded into a program by bench/board_compiles.py: tells, on standard error, each piece of
   code Mesa's software renderer has LLVM compile, with the processor time LLVM took for it and
   the moment it was done on the monotonic clock, which the script sets against the moment the
   screen showed the program's board. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <time.h>

static double monotonicS(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static double threadMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

typedef const char* (*NameOf)(void*, size_t*);

static const char* nameOf(const char* getter, void* what, size_t* length) {
  NameOf get = (NameOf)dlsym(RTLD_DEFAULT, getter);
  *length = 0;
  return get ? get(what, length) : "";
}

typedef void* (*RunPasses)(void*, const char*, void*, void*);

/* Optimisation of one module (a module holds one drawing state's functions). */
void* LLVMRunPasses(void* module, const char* passes, void* machine, void* options) {
  static RunPasses real;
  if (!real) real = (RunPasses)dlsym(RTLD_NEXT, "LLVMRunPasses");
  const double at = threadMs();
  void* result = real(module, passes, machine, options);
  size_t n;
  const char* name = nameOf("LLVMGetModuleIdentifier", module, &n);
  fprintf(stderr, "llvm: passes %.*s %.3f ms at %.6f\n", (int)n, name, threadMs() - at, monotonicS());
  return result;
}

typedef void* (*PointerToGlobal)(void*, void*);

/* Machine code for one function (the first of a module's makes the module's code). */
void* LLVMGetPointerToGlobal(void* engine, void* global) {
  static PointerToGlobal real;
  if (!real) real = (PointerToGlobal)dlsym(RTLD_NEXT, "LLVMGetPointerToGlobal");
  const double at = threadMs();
  void* result = real(engine, global);
  size_t n;
  const char* name = nameOf("LLVMGetValueName2", global, &n);
  fprintf(stderr, "llvm: code %.*s %.3f ms at %.6f\n", (int)n, name, threadMs() - at, monotonicS());
  return result;
}
