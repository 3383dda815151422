// A small synthesiser: instruments (pulse, triangle, bell, pad, noise drums) rendered note by
// note into stereo buffers, and the effects (echo, reverb) that run over a whole loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

// Stereo float buffer. For a loop every write wraps round, so a note that rings past the end
// of the loop sounds again at its start, as it will when the loop repeats.
struct Track {
  std::vector<float> left, right;
  bool wrap = false;

  Track(std::size_t frames, bool loop) : left(frames, 0.0f), right(frames, 0.0f), wrap(loop) {}
  std::size_t Frames() const { return left.size(); }
  void Add(std::size_t at, float value, float pan) {
    if (at >= left.size()) {
      if (!wrap) return;
      at %= left.size();
    }
    // Equal-power-ish pan: -1 left, +1 right.
    left[at] += value * (1.0f - pan) * 0.5f * 1.41421356f;
    right[at] += value * (1.0f + pan) * 0.5f * 1.41421356f;
  }
  void Mix(const Track& other, float gain);
};

// Attack, decay to a sustain level, release after the note's end; times in seconds.
struct Envelope {
  float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.1f;
  float Level(float t, float noteLength) const;
};

enum class Wave { kPulse, kTriangle, kSine };

// A pitched note: start and length in samples, frequency in Hz, level 0 to 1, pan -1 to 1.
struct Note {
  std::size_t start = 0, length = 0;
  float frequency = 440.0f, level = 0.5f, pan = 0.0f;
};

// Chiptune-style voice: a band-limited pulse (duty 0 to 1) or a triangle, with optional
// vibrato that fades in after `vibratoDelay` seconds.
struct Voice {
  Wave wave = Wave::kPulse;
  float duty = 0.5f;
  Envelope env;
  float vibratoDepth = 0.0f, vibratoRate = 5.5f, vibratoDelay = 0.25f;  // depth in semitones
  float lowpass = 0.0f;                                                 // one-pole smoothing cutoff in Hz, 0 for none
};
void RenderVoice(Track& out, const Voice& voice, const Note& note);

// Soft pad: several detuned triangles, slow attack, mellowed by a low-pass.
void RenderPad(Track& out, const Note& note, float attack, float release);

// Music-box bell: two-operator FM with a bright, quickly fading modulation.
void RenderBell(Track& out, const Note& note, float decay, float brightness);

// Noise drums; `seed` fixes the noise so every hit is the same.
void RenderKick(Track& out, std::size_t at, float level);
void RenderSnare(Track& out, std::size_t at, float level, std::uint32_t seed);
void RenderHat(Track& out, std::size_t at, float level, float length, std::uint32_t seed, float pan);

// Effects over a whole track; for a loop they first run over the loop's end, so the echoes and
// the reverb tail of the last bars carry on into the first.
void ApplyEcho(Track& track, std::size_t delay, float feedback, float mix);
void ApplyReverb(Track& track, float roomSize, float damping, float mix);

// Frequency of a MIDI note number.
float NoteFrequency(int midi);

// The buffer's largest absolute sample.
float Peak(const Track& track);

}  // namespace datagen
