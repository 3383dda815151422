// The three sound effects: a soft hover blip, a bright click and the sparkling removal chime.
// They play at full level over music at volume 128, so their peaks sit well below full scale:
// the hover, heard often, softest; the chime, the reward, loudest.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "synth.h"

namespace datagen {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHoverPeak = 0.25f;  // about -12 dB
constexpr float kClickPeak = 0.35f;  // about -9 dB
constexpr float kChimePeak = 0.5f;   // about -6 dB

size_t Frames(float seconds) { return static_cast<size_t>(seconds * static_cast<float>(kSampleRate)); }

// Mono sound from a one-shot track whose voices are all centred (so its left channel holds it),
// scaled to `peak` and faded to silence over its last few milliseconds so it never ends on a step.
Sound Finish(const Track& track, float peak) {
  Sound sound;
  sound.channels = 1;
  sound.samples = track.left;
  float loudest = 0.0f;
  for (float v : sound.samples) loudest = std::max(loudest, std::fabs(v));
  const float gain = loudest > 0 ? peak / loudest : 1.0f;
  const size_t fade = Frames(0.008f);
  const size_t n = sound.samples.size();
  for (size_t i = 0; i < n; ++i) {
    float v = sound.samples[i] * gain;
    if (i + fade >= n) v *= static_cast<float>(n - 1 - i) / static_cast<float>(fade);
    sound.samples[i] = v;
  }
  return sound;
}

}  // namespace

Sound SynthSelect1() {
  // A short rising sine blip around G6.
  Track t(Frames(0.09f), false);
  double phase = 0.0;
  for (size_t i = 0; i < t.Frames(); ++i) {
    const float s = static_cast<float>(i) / static_cast<float>(kSampleRate);
    const float f = 1480.0f + 280.0f * (1.0f - std::exp(-s / 0.012f));
    phase += static_cast<double>(f) / kSampleRate;
    const float env = std::min(1.0f, s / 0.003f) * std::exp(-s / 0.022f);
    const float v = std::sin(kTwoPi * static_cast<float>(std::fmod(phase, 1.0)));
    t.left[i] = (v + 0.15f * v * v * v) * env;
  }
  return Finish(t, kHoverPeak);
}

Sound SynthSelect2() {
  // Two quick pulse notes a fifth apart (E6 then B6) over a tiny noise tick.
  Track t(Frames(0.15f), false);
  Voice pulse;
  pulse.wave = Wave::kPulse;
  pulse.duty = 0.25f;
  pulse.env = {0.001f, 0.03f, 0.6f, 0.02f};
  pulse.lowpass = 7000.0f;
  Note first;
  first.start = 0;
  first.length = Frames(0.028f);
  first.frequency = NoteFrequency(88);
  first.level = 0.8f;
  RenderVoice(t, pulse, first);
  Voice ring = pulse;
  ring.env = {0.001f, 0.08f, 0.0f, 0.03f};
  Note second = first;
  second.start = Frames(0.03f);
  second.length = Frames(0.085f);
  second.frequency = NoteFrequency(95);
  RenderVoice(t, ring, second);
  RenderHat(t, 0, 0.9f, 0.004f, 1234u, 0.0f);
  return Finish(t, kClickPeak);
}

Sound SynthGet() {
  // A rising arpeggio of bells (C6 E6 G6 C7) and a few high glints after it.
  Track t(Frames(0.55f), false);
  const int notes[4] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i) {
    Note n;
    n.start = Frames(0.042f * static_cast<float>(i));
    n.length = Frames(0.06f);
    n.frequency = NoteFrequency(notes[i]);
    n.level = 0.5f + 0.08f * static_cast<float>(i);
    RenderBell(t, n, 0.11f, 1.1f);
  }
  const float glints[5] = {4186.0f, 5274.0f, 4699.0f, 6272.0f, 5588.0f};
  for (int i = 0; i < 5; ++i) {
    Note n;
    n.start = Frames(0.16f + 0.045f * static_cast<float>(i));
    n.length = Frames(0.02f);
    n.frequency = glints[i];
    n.level = 0.22f - 0.03f * static_cast<float>(i);
    RenderBell(t, n, 0.05f, 0.3f);
  }
  return Finish(t, kChimePeak);
}

}  // namespace datagen
