// The volume rule of SetSoundLevel: a 0..255 volume to hundredths of a decibel to a mixer volume.
#pragma once

namespace sdlp {

// 5000 * log10(volume / 255), truncated toward zero, no lower than -10000 (volume 0 and below) and
// no higher than 0 (volume 255 and above).
int SoundLevelHundredths(int volume);
// The mixer's 0..128 volume nearest to the amplitude 10^(hundredths / 2000).
int MixerVolumeForLevel(int hundredths);

}  // namespace sdlp
