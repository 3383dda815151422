// What the sound file shows of a loaded sound beyond platform.h, for the platform's own tests.
#pragma once

#include <cstdint>
#include <vector>

namespace sdlp {

struct SoundProbe {
  bool silent = false;      // no mixer: the sound plays nothing
  bool streamed = false;    // decoded while it plays (long single-buffer pieces: the music)
  int buffers = 0;
  std::vector<int> channels;  // the mixer channel of each buffer, in the order starts take them
  int nextBuffer = 0;         // the buffer the next start takes
  std::uint32_t decodedBytes = 0;  // PCM held in memory (0 when streamed or silent)
  double seconds = 0.0;            // playing time of one pass
};

// False when the handle is not a loaded sound.
bool ProbeSound(int handle, SoundProbe* probe);
// Whether the mixer is open (a device, or the silent fallback device); waits while it opens.
bool MixerOpen();
// Single-buffer sounds longer than this stream instead of being decoded whole (6 s unless set);
// the tests lower it so that short tones stand in for the music.
void SetStreamAboveSeconds(double seconds);

}  // namespace sdlp
