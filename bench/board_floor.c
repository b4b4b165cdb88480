/* The floor under the board's start-up: SDL and Mesa alone make one window with one GL
   context of the kind the platform asks for, clear it, present one frame and end. Nothing of
   ours is linked; bench/board_start.py compiles it with the system's compiler. */
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  int w = 860, h = 698;
  if (argc > 2) {
    w = atoi(argv[1]);
    h = atoi(argv[2]);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* win = SDL_CreateWindow("floor", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : NULL;
  if (!ctx) {
    fprintf(stderr, "GL context: %s\n", SDL_GetError());
    return 1;
  }
  glClearColor(0.3f, 0.3f, 0.35f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  /* One flat quad: a frame with anything on it compiles at least one shader. */
  glColor3f(0.8f, 0.75f, 0.7f);
  glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
  SDL_GL_SwapWindow(win);
  glFinish();
  /* The same stamp as zolk32's with --quit-after-board: its whole window is on the screen. */
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  struct rusage use;
  getrusage(RUSAGE_SELF, &use);
  fprintf(stderr, "floor: monotonic %lld.%09ld s, processor %.1f ms, peak %ld KiB\n", (long long)now.tv_sec,
          now.tv_nsec,
          (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3,
          use.ru_maxrss);
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
