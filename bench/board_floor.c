/* The floor under the board's start-up: SDL and Mesa alone make one window with one GL
   context of the kind the platform asks for, clear it, present one frame and end (with --stay,
   keep showing it until told to quit, for a watcher of the screen). Nothing of ours is linked;
   bench/board_start.py compiles it with the system's compiler. */
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  int w = 860, h = 698, stay = 0;
  if (argc > 1 && strcmp(argv[1], "--stay") == 0) {
    stay = 1;
    --argc;
    ++argv;
  }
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
  /* Watched from outside (--stay), the frame stays on the screen until the watcher ends it. */
  if (stay) {
    SDL_Event e;
    while (SDL_WaitEvent(&e) && e.type != SDL_QUIT)
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        glClear(GL_COLOR_BUFFER_BIT);
        glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
        SDL_GL_SwapWindow(win);
      }
  }
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
