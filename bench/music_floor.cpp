// What the title music costs with nothing else running: SDL_mixer playing one MP3 looped on SDL's
// dummy audio device, opened as the game opens its device, as % of one core of the whole process.
// The part of the idle figure that no drawing can take away; the benchmark script prints it.
//
//   music_floor FILE.mp3     prints: music_percent=P
#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>

#include <cstdio>

namespace {

constexpr int kRate = 44100;
constexpr int kChunk = 1024;  // the game's samples per mix on a sound device
constexpr Uint32 kSettleMs = 2000, kMeasureMs = 6000;

double ProcessCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: music_floor FILE.mp3\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kChunk) != 0) {
    std::fprintf(stderr, "music_floor: no audio: %s\n", SDL_GetError());
    return 1;
  }
  Mix_Init(MIX_INIT_MP3);
  Mix_Music* music = Mix_LoadMUS(argv[1]);
  if (!music || Mix_PlayMusic(music, -1) != 0) {
    std::fprintf(stderr, "music_floor: cannot play %s: %s\n", argv[1], Mix_GetError());
    return 1;
  }
  SDL_Delay(kSettleMs);
  const double start = ProcessCpuSeconds();
  SDL_Delay(kMeasureMs);
  const double used = ProcessCpuSeconds() - start;
  std::printf("music_percent=%.2f\n", used / (kMeasureMs / 1000.0) * 100.0);
  Mix_HaltMusic();
  Mix_FreeMusic(music);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_Quit();
  return 0;
}
