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
