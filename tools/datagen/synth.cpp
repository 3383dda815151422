// The synthesiser's instruments and effects; every random number comes from a seeded generator,
// so the same score always renders to the same samples.
#include "synth.h"

#include <algorithm>
#include <cmath>

#include "datagen.h"

namespace datagen {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kRate = static_cast<float>(kSampleRate);

float Seconds(size_t samples) { return static_cast<float>(samples) / kRate; }

// Band-limiting correction for a step at phase 0 (Välimäki's polynomial BLEP).
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// sin(2 pi x) for x in cycles, from plain arithmetic: quicker than the library's sinf and the
// same on every machine. Accurate to about 1e-6, far below the 16-bit output.
float SinCycles(float x) {
  x -= std::floor(x + 0.5f);  // -0.5 to 0.5
  if (x > 0.25f)
    x = 0.5f - x;  // fold onto -0.25 to 0.25, where sine is odd and tame
  else if (x < -0.25f)
    x = -0.5f - x;
  const float z = x * kTwoPi, z2 = z * z;
  return z * (1.0f + z2 * (-1.0f / 6 + z2 * (1.0f / 120 + z2 * (-1.0f / 5040 + z2 * (1.0f / 362880 - z2 / 39916800)))));
}

// Per-sample factor of an exponential fade with time constant `seconds`.
float DecayFactor(float seconds) { return std::exp(-1.0f / (seconds * kRate)); }

// A phase in cycles that wraps at 1.
struct Phase {
  float value = 0.0f;
  float Advance(float cycles) {
    const float v = value;
    value += cycles;
    value -= std::floor(value);
    return v;
  }
};

struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
  float Next() {  // xorshift32, -1 to 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

struct OnePole {
  float a, y = 0.0f;
  explicit OnePole(float cutoff) : a(1.0f - std::exp(-kTwoPi * cutoff / kRate)) {}
  float Run(float x) { return y += a * (x - y); }
};

}  // namespace

void Track::Mix(const Track& other, float gain) {
  for (size_t i = 0; i < std::min(Frames(), other.Frames()); ++i) {
    left[i] += other.left[i] * gain;
    right[i] += other.right[i] * gain;
  }
}

float Envelope::Level(float t, float noteLength) const {
  auto held = [&](float u) {
    if (u < attack) return u / attack;
    if (u < attack + decay) return 1.0f - (1.0f - sustain) * ((u - attack) / decay);
    return sustain;
  };
  if (t < noteLength) return held(t);
  const float r = (t - noteLength) / release;
  if (r >= 1.0f) return 0.0f;
  return held(noteLength) * (1.0f - r) * (1.0f - r);
}

float NoteFrequency(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

void RenderVoice(Track& out, const Voice& voice, const Note& note) {
  const float length = Seconds(note.length);
  const size_t total = note.length + static_cast<size_t>(voice.env.release * kRate) + 1;
  Phase phase, wobble;
  float bend = 1.0f;  // vibrato as a frequency ratio, refreshed every few samples
  OnePole smooth(voice.lowpass > 0 ? voice.lowpass : 1.0f);
  for (size_t i = 0; i < total; ++i) {
    const float t = Seconds(i);
    const float w = SinCycles(wobble.Advance(voice.vibratoRate / kRate));
    if (voice.vibratoDepth > 0 && t > voice.vibratoDelay && i % 16 == 0) {
      const float ramp = std::min(1.0f, (t - voice.vibratoDelay) / 0.3f);
      bend = std::exp2(voice.vibratoDepth * ramp * w / 12.0f);
    }
    const float dt = note.frequency * bend / kRate;
    const float p = phase.Advance(dt);
    float v;
    if (voice.wave == Wave::kPulse) {
      float q = p + 1.0f - voice.duty;
      if (q >= 1.0f) q -= 1.0f;
      v = (p < voice.duty ? 1.0f : -1.0f) + PolyBlep(p, dt) - PolyBlep(q, dt);
      v -= 2.0f * voice.duty - 1.0f;  // no DC offset
    } else if (voice.wave == Wave::kTriangle) {
      v = 4.0f * std::fabs(p - 0.5f) - 1.0f;
    } else {
      v = SinCycles(p);
    }
    if (voice.lowpass > 0) v = smooth.Run(v);
    out.Add(note.start + i, v * voice.env.Level(t, length) * note.level, note.pan);
  }
}

void RenderPad(Track& out, const Note& note, float attack, float release) {
  const float length = Seconds(note.length);
  const size_t total = note.length + static_cast<size_t>(release * kRate) + 1;
  const float detune[3] = {-0.0045f, 0.0f, 0.0052f};
  const float spread[3] = {-0.6f, 0.0f, 0.6f};
  float phase[3] = {0.0f, 0.31f, 0.67f};
  OnePole tone(2400.0f);
  OnePole toneR(2400.0f);
  Envelope env{attack, 0.4f, 0.8f, release};
  for (size_t i = 0; i < total; ++i) {
    const float t = Seconds(i);
    const float level = env.Level(t, length) * note.level;
    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < 3; ++k) {
      const float v = 4.0f * std::fabs(phase[k] - 0.5f) - 1.0f;
      l += v * (1.0f - spread[k]) * 0.5f;
      r += v * (1.0f + spread[k]) * 0.5f;
      phase[k] += note.frequency * (1.0f + detune[k]) / kRate;
      if (phase[k] >= 1.0f) phase[k] -= 1.0f;
    }
    out.Add(note.start + i, tone.Run(l) * level * 0.45f, -0.5f + note.pan);
    out.Add(note.start + i, toneR.Run(r) * level * 0.45f, 0.5f + note.pan);
  }
}

void RenderBell(Track& out, const Note& note, float decay, float brightness) {
  // Ring on after the note's end, but damp faster then so notes do not pile up; stop once the
  // sound is some 70 dB down.
  const size_t total = note.length + static_cast<size_t>(decay * 3.0f * kRate);
  const float ring = DecayFactor(decay), damp = DecayFactor(decay * 0.5f);
  const float fade = DecayFactor(0.12f), partialFade = DecayFactor(0.3f);
  float amp = 1.0f, index = brightness, partial = 0.2f;
  Phase carrier, modulator, octave;
  const float dt = note.frequency / kRate;
  for (size_t i = 0; i < total; ++i) {
    const float attack = std::min(1.0f, Seconds(i) / 0.002f);
    const float mod = SinCycles(modulator.Advance(4.0f * dt)) * index;
    const float v =
        SinCycles(carrier.Advance(dt) + mod / kTwoPi) * 0.8f + SinCycles(octave.Advance(2.0f * dt)) * partial;
    out.Add(note.start + i, v * amp * attack * note.level, note.pan);
    amp *= (i < note.length) ? ring : ring * damp;
    index *= fade;
    partial *= partialFade;
  }
}

void RenderKick(Track& out, size_t at, float level) {
  const size_t total = static_cast<size_t>(0.32f * kRate);
  Phase phase, clickPhase;
  float sweep = 1.0f, amp = 1.0f, click = 0.3f;
  const float sweepFade = DecayFactor(0.035f), ampFade = DecayFactor(0.11f), clickFade = DecayFactor(0.004f);
  for (size_t i = 0; i < total; ++i) {
    const float f = 46.0f + 110.0f * sweep;
    const float attack = std::min(1.0f, Seconds(i) / 0.001f);
    const float v =
        SinCycles(phase.Advance(f / kRate)) * amp * attack + click * SinCycles(clickPhase.Advance(1800.0f / kRate));
    out.Add(at + i, v * level, 0.0f);
    sweep *= sweepFade;
    amp *= ampFade;
    click *= clickFade;
  }
}

void RenderSnare(Track& out, size_t at, float level, std::uint32_t seed) {
  const size_t total = static_cast<size_t>(0.22f * kRate);
  Noise noise(seed);
  float previous = 0.0f, amp = 1.0f, body = 0.5f;
  const float ampFade = DecayFactor(0.07f), bodyFade = DecayFactor(0.045f);
  OnePole soften(7000.0f);
  Phase tone;
  for (size_t i = 0; i < total; ++i) {
    const float n = noise.Next();
    const float bright = soften.Run(n - previous * 0.6f);  // tilt the noise towards the highs
    previous = n;
    const float attack = std::min(1.0f, Seconds(i) / 0.0008f);
    const float v = bright * amp * attack + SinCycles(tone.Advance(196.0f / kRate)) * body;
    out.Add(at + i, v * level, 0.05f);
    amp *= ampFade;
    body *= bodyFade;
  }
}

void RenderHat(Track& out, size_t at, float level, float length, std::uint32_t seed, float pan) {
  const size_t total = static_cast<size_t>((length * 4.0f + 0.01f) * kRate);
  Noise noise(seed);
  float x1 = 0.0f, x2 = 0.0f, amp = 1.0f;
  const float fade = DecayFactor(length);
  for (size_t i = 0; i < total; ++i) {
    const float n = noise.Next();
    const float high = n - 2.0f * x1 + x2;  // second difference: only the top octaves remain
    x2 = x1;
    x1 = n;
    const float attack = std::min(1.0f, Seconds(i) / 0.0005f);
    out.Add(at + i, high * 0.25f * amp * attack * level, pan);
    amp *= fade;
  }
}

namespace {

// For a loop, the effect first runs over the loop's last `preroll` samples, so that what rings
// out of them carries on into the start; one whole pass then gives the loop's steady response.
template <class Step>
void RunOverLoop(Track& track, std::size_t preroll, Step step) {
  const std::size_t n = track.Frames();
  if (track.wrap) {
    preroll = std::min(preroll, n);
    for (std::size_t i = n - preroll; i < n; ++i) step(i, false);
  }
  for (std::size_t i = 0; i < n; ++i) step(i, true);
}

}  // namespace

void ApplyEcho(Track& track, std::size_t delay, float feedback, float mix) {
  std::vector<float> historyL(delay, 0.0f), historyR(delay, 0.0f);  // wet signal, ring buffer
  std::vector<float> wetL(track.Frames(), 0.0f), wetR(track.Frames(), 0.0f);
  std::size_t clock = 0;
  // Long enough for the echoes to die away below the last bit of the samples.
  const std::size_t echoes = static_cast<std::size_t>(std::ceil(std::log(1e-5f) / std::log(feedback)));
  RunOverLoop(track, delay * echoes, [&](std::size_t i, bool keep) {
    const std::size_t slot = clock++ % delay;
    // Crossed feedback makes the echoes bounce between the speakers.
    const float l = historyL[slot], r = historyR[slot];
    if (keep) wetL[i] = l, wetR[i] = r;
    historyL[slot] = track.left[i] * 0.7f + r * feedback;
    historyR[slot] = track.right[i] * 0.7f + l * feedback;
  });
  for (std::size_t i = 0; i < track.Frames(); ++i) {
    track.left[i] += wetL[i] * mix;
    track.right[i] += wetR[i] * mix;
  }
}

namespace {

// Freeverb's comb and all-pass filters with its usual delay lengths at 44.1 kHz.
struct Comb {
  std::vector<float> buffer;
  size_t at = 0;
  float store = 0.0f;
  explicit Comb(size_t size) : buffer(size, 0.0f) {}
  float Run(float x, float feedback, float damp) {
    const float y = buffer[at];
    store = y * (1.0f - damp) + store * damp;
    buffer[at] = x + store * feedback;
    if (++at == buffer.size()) at = 0;
    return y;
  }
};

struct AllPass {
  std::vector<float> buffer;
  size_t at = 0;
  explicit AllPass(size_t size) : buffer(size, 0.0f) {}
  float Run(float x) {
    const float b = buffer[at];
    buffer[at] = x + b * 0.5f;
    if (++at == buffer.size()) at = 0;
    return b - x;
  }
};

struct ReverbChannel {
  std::vector<Comb> combs;
  std::vector<AllPass> allPasses;
  explicit ReverbChannel(size_t spread) {
    for (size_t len : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u, 1557u, 1617u}) combs.emplace_back(len + spread);
    for (size_t len : {556u, 441u, 341u, 225u}) allPasses.emplace_back(len + spread);
  }
  float Run(float x, float feedback, float damp) {
    float sum = 0.0f;
    for (Comb& c : combs) sum += c.Run(x, feedback, damp);
    for (AllPass& a : allPasses) sum = a.Run(sum);
    return sum;
  }
};

}  // namespace

void ApplyReverb(Track& track, float roomSize, float damping, float mix) {
  ReverbChannel left(0), right(23);
  const float feedback = 0.28f + 0.7f * roomSize, damp = damping * 0.4f;
  std::vector<float> wetL(track.Frames()), wetR(track.Frames());
  // The tail is far below hearing after a few seconds even in the largest room.
  RunOverLoop(track, static_cast<std::size_t>(6 * kSampleRate), [&](std::size_t i, bool keep) {
    const float in = (track.left[i] + track.right[i]) * 0.015f;
    const float l = left.Run(in, feedback, damp), r = right.Run(in, feedback, damp);
    if (keep) wetL[i] = l, wetR[i] = r;
  });
  for (std::size_t i = 0; i < track.Frames(); ++i) {
    track.left[i] += wetL[i] * mix;
    track.right[i] += wetR[i] * mix;
  }
}

float Peak(const Track& track) {
  float peak = 0.0f;
  for (size_t i = 0; i < track.Frames(); ++i)
    peak = std::max({peak, std::fabs(track.left[i]), std::fabs(track.right[i])});
  return peak;
}

}  // namespace datagen
