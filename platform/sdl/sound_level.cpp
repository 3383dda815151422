// The volume rule of SetSoundLevel, kept apart from the mixer so it can be checked by table.
#include "sound_level.h"

#include <SDL_mixer.h>

#include <cmath>

namespace sdlp {

int SoundLevelHundredths(int volume) {
  if (volume <= 0) return -10000;
  if (volume >= 255) return 0;
  double hundredths = 5000.0 * std::log10(volume / 255.0);
  if (hundredths < -10000.0) return -10000;
  return static_cast<int>(hundredths);  // truncates toward zero
}

int MixerVolumeForLevel(int hundredths) {
  if (hundredths > 0) hundredths = 0;
  double amplitude = std::pow(10.0, hundredths / 2000.0);
  return static_cast<int>(std::lround(amplitude * MIX_MAX_VOLUME));
}

}  // namespace sdlp
