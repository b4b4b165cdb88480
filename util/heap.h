// The program's heap at start: large buffers (GL textures, image planes) come from the main
// heap, primed to 30 MiB, whose first 20 MiB the kernel may back with huge pages. On virtual
// machines the first touch of each 4 KiB page is costly: the board's first frame paid about
// 25 ms for it. Above that, huge pages would only add to the resident size.
#pragma once

// Call once, early, on the main thread, before large buffers exist. Buffers below 32 MiB then
// come from the heap (where glibc's own threshold settles after the first large buffer is
// freed) and free space above 64 MiB at its top goes back to the system. Returns whether the
// kernel took the advice (false with sanitizers, other C libraries, or no huge-page support).
bool HeapUseHugePages();

// Under an address-space limit (ulimit -v) each thread's own malloc arena reserves 64 MiB of
// address space it rarely uses: the GL driver's dozen threads took most of a 1.5 GB limit that
// way, and the driver then failed inside. Call once at start: with a limit in force the threads
// share two arenas. Returns whether it did (false without a limit, with sanitizers or another
// C library).
bool HeapFitAddressLimit();
