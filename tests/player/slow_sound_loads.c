/* Preloaded into the game by the start-up scenario: every sound that SDL_mixer decodes takes
   ZAKURIMO_TEST_SOUND_DELAY_MS longer (default 250), so that the loading screen stays up for many
   frames, however fast this machine loads, and can be watched. Nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

struct Mix_Chunk;
struct _Mix_Music;
struct SDL_RWops;

static void Delay(void) {
  const char* text = getenv("ZAKURIMO_TEST_SOUND_DELAY_MS");
  long ms = text ? atol(text) : 250;
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

typedef struct Mix_Chunk* (*LoadWav)(struct SDL_RWops*, int);
typedef struct _Mix_Music* (*LoadMusic)(struct SDL_RWops*, int, int);

struct Mix_Chunk* Mix_LoadWAV_RW(struct SDL_RWops* source, int freeSource) {
  LoadWav real = (LoadWav)dlsym(RTLD_NEXT, "Mix_LoadWAV_RW");
  Delay();
  return real ? real(source, freeSource) : NULL;
}

struct _Mix_Music* Mix_LoadMUSType_RW(struct SDL_RWops* source, int type, int freeSource) {
  LoadMusic real = (LoadMusic)dlsym(RTLD_NEXT, "Mix_LoadMUSType_RW");
  Delay();
  return real ? real(source, type, freeSource) : NULL;
}
