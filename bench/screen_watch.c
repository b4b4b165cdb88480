/* Watches the whole screen of an X server while a program starts, as a user would see it: spawns
   the program, grabs the root window every few milliseconds (MIT-SHM when the server has it, else
   XGetImage) and notes each grab that differs from the one before. Once the screen has not changed
   for the settle time, the program is ended (SIGTERM) and the moment reported is the first grab,
   counted from the spawn, in which every pixel equals the settled screen. bench/board_start.py
   compiles it with the system's compiler.

     screen_watch [--every MS] [--settle MS] [--bound MS] [--trace] -- PROGRAM [ARGS...]

   Prints one line:
     screen: settled T ms, changes N, grabs G (every E ms), last change L ms, peak K KiB, processor P ms;
       then: processor P1 ms, peak K1 KiB; spawned at monotonic S s
   with the program's peak resident size and processor time over its whole run, both as they
   stood at the settled grab (processor time in the kernel's ticks, 10 ms here), and the spawn's
   time on the monotonic clock (a program's own stamps can be set against it). Exit status 1
   when the program ended by itself, the screen never changed or never settled within the bound. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double nowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleepUntil(double ms) {
  struct timespec t;
  t.tv_sec = (time_t)(ms / 1e3);
  t.tv_nsec = (long)((ms - t.tv_sec * 1e3) * 1e6);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, NULL) == EINTR) {
  }
}

/* A screen's pixels as words: a change of any bit changes the hash with overwhelming odds. */
static uint64_t hashOf(const uint64_t* w, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= w[i];
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 29;
  }
  return h;
}

struct Change {
  double at;
  uint64_t hash;
  double cpu;   /* the program's processor time then, ms (all its threads, in ticks of the kernel) */
  long peak;    /* its peak resident size then, KiB */
};

/* The process's processor time so far, ms, and its peak resident size, KiB; -1 when unknown. */
static void usageOf(pid_t pid, double* cpu, long* peak) {
  char path[64], buf[4096];
  *cpu = -1;
  *peak = -1;
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (f) {
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    buf[n] = 0;
    fclose(f);
    /* Fields after the command's closing parenthesis: state is the third, utime the 14th. */
    const char* p = strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (p && sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
      *cpu = (utime + stime) * 1e3 / sysconf(_SC_CLK_TCK);
  }
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  f = fopen(path, "r");
  if (f) {
    while (fgets(buf, sizeof buf, f))
      if (sscanf(buf, "VmHWM: %ld", peak) == 1) break;
    fclose(f);
  }
}

struct Grabber {
  Display* dpy;
  Window root;
  int width, height;
  XImage* image;
  XShmSegmentInfo shm;
  int useShm;
};

static int grabberOpen(struct Grabber* g) {
  memset(g, 0, sizeof *g);
  g->dpy = XOpenDisplay(NULL);
  if (!g->dpy) return 0;
  const int screen = DefaultScreen(g->dpy);
  g->root = RootWindow(g->dpy, screen);
  g->width = DisplayWidth(g->dpy, screen);
  g->height = DisplayHeight(g->dpy, screen);
  if (XShmQueryExtension(g->dpy)) {
    g->image = XShmCreateImage(g->dpy, DefaultVisual(g->dpy, screen), DefaultDepth(g->dpy, screen), ZPixmap, NULL,
                               &g->shm, g->width, g->height);
    if (g->image) {
      g->shm.shmid = shmget(IPC_PRIVATE, (size_t)g->image->bytes_per_line * g->height, IPC_CREAT | 0600);
      g->shm.shmaddr = g->image->data = shmat(g->shm.shmid, NULL, 0);
      g->shm.readOnly = False;
      g->useShm = g->shm.shmaddr != (char*)-1 && XShmAttach(g->dpy, &g->shm);
      XSync(g->dpy, False);
      shmctl(g->shm.shmid, IPC_RMID, NULL); /* gone once both sides detach */
      if (!g->useShm) {
        g->image->data = NULL;
        XDestroyImage(g->image);
        g->image = NULL;
      }
    }
  }
  return 1;
}

/* The pixels of one grab, or NULL. */
static const char* grab(struct Grabber* g, size_t* bytes) {
  if (g->useShm) {
    if (!XShmGetImage(g->dpy, g->root, g->image, 0, 0, AllPlanes)) return NULL;
  } else {
    if (g->image) XDestroyImage(g->image);
    g->image = XGetImage(g->dpy, g->root, 0, 0, (unsigned)g->width, (unsigned)g->height, AllPlanes, ZPixmap);
    if (!g->image) return NULL;
  }
  *bytes = (size_t)g->image->bytes_per_line * g->height;
  return g->image->data;
}

int main(int argc, char** argv) {
  double every = 3, settle = 1500, bound = 30000;
  int trace = 0, i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (!strcmp(argv[i], "--every") && i + 1 < argc) every = atof(argv[++i]);
    else if (!strcmp(argv[i], "--settle") && i + 1 < argc) settle = atof(argv[++i]);
    else if (!strcmp(argv[i], "--bound") && i + 1 < argc) bound = atof(argv[++i]);
    else if (!strcmp(argv[i], "--trace")) trace = 1;
    else break;
  }
  if (i + 1 >= argc || strcmp(argv[i], "--") != 0) {
    fprintf(stderr, "usage: %s [--every MS] [--settle MS] [--bound MS] [--trace] -- PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  char** program = argv + i + 1;
  struct Grabber g;
  if (!grabberOpen(&g)) {
    fprintf(stderr, "screen_watch: no display\n");
    return 1;
  }
  size_t bytes = 0;
  const char* px = grab(&g, &bytes);
  if (!px) {
    fprintf(stderr, "screen_watch: the first grab failed\n");
    return 1;
  }
  char* last = malloc(bytes);
  memcpy(last, px, bytes);
  size_t cap = 64, n = 0, grabs = 0;
  struct Change* changes = malloc(cap * sizeof *changes);

  pid_t pid;
  const double t0 = nowMs();
  if (posix_spawnp(&pid, program[0], NULL, NULL, program, environ) != 0) {
    fprintf(stderr, "screen_watch: cannot start %s\n", program[0]);
    return 1;
  }
  int status = 0, ended = 0;
  double next = t0, lastChange = -1;
  for (;;) {
    next += every;
    const double t = nowMs();
    if (next < t) next = t; /* a slow grab is not made up for by a burst */
    sleepUntil(next);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = 1;
      break;
    }
    px = grab(&g, &bytes);
    const double at = nowMs() - t0;
    if (!px) break;
    ++grabs;
    if (memcmp(px, last, bytes) != 0) {
      memcpy(last, px, bytes);
      if (n == cap) changes = realloc(changes, (cap *= 2) * sizeof *changes);
      changes[n].at = at;
      changes[n].hash = hashOf((const uint64_t*)px, bytes / 8);
      usageOf(pid, &changes[n].cpu, &changes[n].peak);
      if (trace) fprintf(stderr, "change %zu at %.1f ms: %016llx\n", n, at, (unsigned long long)changes[n].hash);
      ++n;
      lastChange = at;
    }
    if (n > 0 && at - lastChange >= settle) break;
    if (at >= bound) break;
  }
  const double watched = nowMs() - t0;
  struct rusage use;
  if (!ended) {
    kill(pid, SIGTERM);
    while (wait4(pid, &status, 0, &use) < 0 && errno == EINTR) {
    }
  } else {
    getrusage(RUSAGE_CHILDREN, &use);
  }
  if (ended) {
    fprintf(stderr, "screen_watch: %s ended by itself (status %d)\n", program[0], status);
    return 1;
  }
  if (n == 0 || watched - lastChange < settle) {
    fprintf(stderr, "screen_watch: the screen %s within %.0f ms\n", n ? "never settled" : "never changed", bound);
    return 1;
  }
  size_t first = n - 1;
  for (size_t k = 0; k < n; ++k)
    if (changes[k].hash == changes[n - 1].hash) {
      first = k;
      break;
    }
  const double cpu =
      (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
  printf("screen: settled %.1f ms, changes %zu, grabs %zu (every %.1f ms), last change %.1f ms, peak %ld KiB, "
         "processor %.1f ms; then: processor %.0f ms, peak %ld KiB; spawned at monotonic %.6f s\n",
         changes[first].at, n, grabs, watched / (grabs ? (double)grabs : 1.0), lastChange, use.ru_maxrss, cpu,
         changes[first].cpu, changes[first].peak, t0 / 1e3);
  return 0;
}
