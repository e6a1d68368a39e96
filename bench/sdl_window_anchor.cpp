// The start-up bench's anchor: the least a program with a window does before it is usable. It
// opens an SDL window through the software renderer (as zarin's screen does), draws it once,
// takes the events waiting, then writes the file named by its argument (as zarin writes its
// state dump once its event loop is about to run) and idles until it is ended.
#include <SDL.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2 || SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Anchor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_PumpEvents();
  if (FILE* ready = std::fopen(argv[1], "w")) {
    std::fputs("ready\n", ready);
    std::fclose(ready);
  }
  for (SDL_Event event; SDL_WaitEvent(&event) && event.type != SDL_QUIT;) {
  }
  SDL_Quit();
  return 0;
}
