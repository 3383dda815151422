// The two pieces of music, written as scores and arranged for the synthesiser:
//   title    - a calm waltz in F major, 90 beats a minute, 16 bars of 3/4 (32 s);
//   gamemain - a bright, bouncy tune in C major, 140 beats a minute, 28 bars of 4/4 (48 s).
// Both are rendered as loops: everything that rings past the last bar sounds at the first.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "datagen.h"
#include "score.h"
#include "synth.h"

namespace datagen {

namespace {

// Levels: each piece is brought to its own loudness (the calm title a little under the play
// music), but never above 1.5 dB under full scale, which leaves room for the encoder's small
// overshoots. The game plays music at volume 128, well under the effects.
constexpr float kMusicPeak = 0.84f;
constexpr float kTitleLoudness = -19.0f;  // RMS, dB below full scale
constexpr float kGamemainLoudness = -17.0f;

struct Grid {
  size_t stepFrames;  // samples per step of the score
  int stepsPerBar;
  int bars;
  size_t At(int step) const { return stepFrames * static_cast<size_t>(step); }
  size_t Frames() const { return At(stepsPerBar * bars); }
};

// Aborts unless the melody fills the piece exactly and there is a chord for every bar: anything
// else would break the loop's timing. The scores are fixed, so this only trips while composing.
void CheckScore(int melodyEnd, const std::vector<Chord>& chords, const Grid& grid, const char* piece) {
  if (melodyEnd != grid.stepsPerBar * grid.bars || chords.size() != static_cast<size_t>(grid.bars)) {
    std::fprintf(stderr, "zk_datagen: the %s score has %d steps and %zu chords for %d bars of %d steps\n", piece,
                 melodyEnd, chords.size(), grid.bars, grid.stepsPerBar);
    std::exit(2);
  }
}

Note MakeNote(const Grid& grid, int midi, int start, float steps, float level, float pan) {
  Note n;
  n.start = grid.At(start);
  n.length = static_cast<size_t>(static_cast<float>(grid.stepFrames) * steps);
  n.frequency = NoteFrequency(midi);
  n.level = level;
  n.pan = pan;
  return n;
}

Sound Finish(Track& mix, float loudnessDb) {
  double energy = 0.0;
  for (size_t i = 0; i < mix.Frames(); ++i)
    energy += static_cast<double>(mix.left[i]) * mix.left[i] + static_cast<double>(mix.right[i]) * mix.right[i];
  const float rms = static_cast<float>(std::sqrt(energy / static_cast<double>(2 * mix.Frames())));
  const float peak = Peak(mix);
  float gain = rms > 0 ? std::pow(10.0f, loudnessDb / 20.0f) / rms : 1.0f;
  if (peak * gain > kMusicPeak) gain = kMusicPeak / peak;
  Sound sound;
  sound.channels = 2;
  sound.samples.resize(mix.Frames() * 2);
  for (size_t i = 0; i < mix.Frames(); ++i) {
    sound.samples[2 * i] = mix.left[i] * gain;
    sound.samples[2 * i + 1] = mix.right[i] * gain;
  }
  return sound;
}

// ---- title ------------------------------------------------------------------------------------

// Steps are eighth notes, six to a bar.
const char* const kTitleMelody =
    "C5:4 A4:2 | E5:4 C5:2 | D5:2 C5:2 Bb4:2 | C5:4 G4:2 |"
    "A4:2 C5:2 F5:2 | F5:3 E5:1 D5:2 | D5:2 Bb4:2 G4:2 | E5:4 r:2 |"
    "D5:4 F5:2 | E5:4 G5:2 | A5:2 G5:2 E5:2 | F5:4 D5:2 |"
    "D5:2 Bb4:2 D5:2 | E5:3 D5:1 Bb4:2 | A4:6 | G4:2 A4:2 Bb4:2";
const char* const kTitleChords = "F Am Bb C | F Dm Gm C | Bb C Am Dm | Gm C7 F C7";

}  // namespace

Sound ComposeTitleMusic() {
  const Grid grid{14700, 6, 16};  // an eighth at 90 beats a minute
  int melodyEnd = 0;
  const std::vector<ScoreNote> melody = ParseMelody(kTitleMelody, 0, &melodyEnd);
  const std::vector<Chord> chords = ParseProgression(kTitleChords);
  CheckScore(melodyEnd, chords, grid, "title");

  Track lead(grid.Frames(), true), band(grid.Frames(), true);
  // The tune on a music box, doubled by a soft flute in the second half.
  Voice flute;
  flute.wave = Wave::kTriangle;
  flute.env = {0.05f, 0.2f, 0.65f, 0.3f};
  flute.vibratoDepth = 0.15f;
  flute.vibratoRate = 5.0f;
  flute.lowpass = 3000.0f;
  for (const ScoreNote& n : melody) {
    RenderBell(lead, MakeNote(grid, n.midi, n.start, static_cast<float>(n.steps), 0.34f, 0.12f), 0.6f, 1.5f);
    if (n.start >= 8 * grid.stepsPerBar)
      RenderVoice(lead, flute, MakeNote(grid, n.midi, n.start, static_cast<float>(n.steps) - 0.2f, 0.16f, -0.1f));
  }
  ApplyEcho(lead, grid.At(3), 0.3f, 0.28f);

  // Waltz accompaniment: bass on the downbeat, a harp arpeggio, a pad underneath.
  Voice bass;
  bass.wave = Wave::kTriangle;
  bass.env = {0.01f, 0.6f, 0.45f, 0.2f};
  Voice harp;
  harp.wave = Wave::kPulse;
  harp.duty = 0.3f;
  harp.env = {0.004f, 0.22f, 0.2f, 0.2f};
  harp.lowpass = 1800.0f;
  const int arpeggio[6] = {0, 1, 2, 3, 2, 1};
  for (int bar = 0; bar < grid.bars; ++bar) {
    const Chord& chord = chords[static_cast<size_t>(bar)];
    const int s = bar * grid.stepsPerBar;
    RenderVoice(band, bass, MakeNote(grid, chord.Tone(0, 41), s, 3.6f, 0.42f, 0.0f));
    RenderVoice(band, bass, MakeNote(grid, chord.Tone(2, 41), s + 4, 1.6f, 0.26f, 0.0f));
    for (int i = 0; i < 6; ++i) {
      RenderVoice(band, harp, MakeNote(grid, chord.Tone(arpeggio[i], 55), s + i, 0.9f, 0.1f, -0.35f));
    }
    for (int tone : chord.Voicing(57)) RenderPad(band, MakeNote(grid, tone, s, 6.0f, 0.085f, 0.0f), 0.45f, 0.9f);
    // A light brush on the second and third beats in the second half.
    if (bar >= 8) {
      for (int beat = 1; beat < 3; ++beat)
        RenderHat(band, grid.At(s + 2 * beat), 0.5f, 0.035f, 977u + static_cast<std::uint32_t>(bar * 3 + beat), 0.3f);
    }
  }

  Track mix(grid.Frames(), true);
  mix.Mix(lead, 1.0f);
  mix.Mix(band, 1.0f);
  ApplyReverb(mix, 0.78f, 0.45f, 0.5f);
  return Finish(mix, kTitleLoudness);
}

namespace {

// ---- gamemain ---------------------------------------------------------------------------------

// Steps are sixteenth notes, sixteen to a bar. A: bars 1-8, B: 9-16, C (bridge): 17-24,
// D (turnaround): 25-28.
const char* const kPlayMelody =
    "E5:2 G5:2 r:2 G5:2 A5:2 G5:2 E5:2 C5:2 | D5:4 r:2 B4:2 D5:4 G5:4 |"
    "C5:2 E5:2 r:2 E5:2 A5:2 G5:2 E5:2 C5:2 | F5:6 E5:2 D5:4 C5:4 |"
    "E5:2 G5:2 r:2 G5:2 A5:2 G5:2 E5:2 G5:2 | B5:4 A5:2 G5:2 D5:4 B4:4 |"
    "C5:2 D5:2 F5:2 A5:2 G5:4 F5:4 | G5:8 r:4 D5:2 E5:2 |"
    "A5:6 G5:2 E5:8 | F5:6 E5:2 C5:8 | E5:4 G5:4 C6:4 B5:2 A5:2 | B5:8 G5:4 D5:4 |"
    "C6:6 B5:2 A5:4 E5:4 | A5:6 G5:2 F5:4 C5:4 | F#5:4 A5:4 C6:4 A5:4 | B5:4 r:2 G5:2 A5:2 B5:2 D6:4 |"
    "A5:3 A5:3 C6:2 A5:4 F5:4 | G5:3 G5:3 B5:2 D6:4 B5:4 | E5:3 G5:3 B5:2 E6:4 D6:2 B5:2 | C6:8 A5:4 E5:4 |"
    "F5:2 A5:2 C6:2 A5:2 F5:2 A5:2 C6:4 | D6:2 B5:2 G5:2 B5:2 D6:2 E6:2 D6:4 | E6:4 D6:2 C6:2 G5:4 E5:4 | C6:8 r:8 |"
    "C5:2 A4:2 C5:2 F5:2 r:8 | D5:2 B4:2 D5:2 G5:2 r:8 |"
    "C5:2 A4:2 C5:2 F5:2 A5:2 F5:2 C5:2 A4:2 | B4:2 D5:2 G5:2 B5:2 D6:2 B5:2 G5:2 F5:2";
const char* const kPlayChords =
    "C G Am F | C G F G |"
    "Am F C G | Am F D7 G |"
    "F G Em Am | F G C C |"
    "F G F G7";

enum class Section { kA, kB, kC, kD };

Section SectionOf(int bar) {
  if (bar < 8) return Section::kA;
  if (bar < 16) return Section::kB;
  if (bar < 24) return Section::kC;
  return Section::kD;
}

void PlayDrums(Track& drums, const Grid& grid, int bar) {
  const Section section = SectionOf(bar);
  const int s = bar * grid.stepsPerBar;
  const std::uint32_t seed = 4099u + static_cast<std::uint32_t>(bar) * 31u;
  // Kick pattern per section; the bridge pushes with kicks just before the third and fourth beats.
  std::vector<int> kicks = {0, 8};
  if (section == Section::kB) kicks = {0, 6, 8};
  if (section == Section::kC) kicks = {0, 7, 8, 11};
  for (int k : kicks) RenderKick(drums, grid.At(s + k), 0.5f);

  const bool fill = (bar == grid.bars - 1);
  if (fill) {
    // The last bar rolls into the top of the loop.
    const int roll[] = {4, 8, 10, 12, 13, 14, 15};
    float level = 0.22f;
    for (int r : roll) RenderSnare(drums, grid.At(s + r), level += 0.03f, seed + static_cast<std::uint32_t>(r));
  } else {
    RenderSnare(drums, grid.At(s + 4), 0.36f, seed + 1u);
    RenderSnare(drums, grid.At(s + 12), 0.36f, seed + 2u);
  }
  // Hats: eighths, with soft sixteenths between them in B and an open hat in the bridge.
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t h = seed + 100u + static_cast<std::uint32_t>(i);
    if (i % 2 == 0) {
      const bool open = section == Section::kC && i == 14;
      RenderHat(drums, grid.At(s + i), (i % 4 == 2) ? 0.5f : 0.36f, open ? 0.09f : 0.025f, h, 0.25f);
    } else if (section == Section::kB) {
      RenderHat(drums, grid.At(s + i), 0.18f, 0.018f, h, 0.25f);
    }
  }
}

void PlayBass(Track& bass, const Voice& voice, const Voice& edge, const Grid& grid, int bar, const Chord& chord) {
  const int s = bar * grid.stepsPerBar;
  const int root = chord.Tone(0, 36), fifth = chord.Tone(2, 36);
  auto hit = [&](int midi, int step, float steps, float level) {
    RenderVoice(bass, voice, MakeNote(grid, midi, s + step, steps, level, 0.0f));
    RenderVoice(bass, edge, MakeNote(grid, midi, s + step, steps, level * 0.22f, 0.0f));
  };
  switch (SectionOf(bar)) {
    case Section::kC:  // syncopated
      hit(root, 0, 2.6f, 0.5f);
      hit(root, 3, 2.6f, 0.46f);
      hit(root + 12, 6, 1.6f, 0.4f);
      hit(root, 8, 2.6f, 0.5f);
      hit(root, 11, 2.6f, 0.46f);
      hit(fifth, 14, 1.6f, 0.42f);
      break;
    case Section::kD:
      hit(root, 0, 3.6f, 0.5f);
      hit(root + 12, 6, 1.6f, 0.4f);
      hit(root, 8, 3.6f, 0.5f);
      hit(fifth, 12, 1.6f, 0.42f);
      hit(root + 12, 14, 1.6f, 0.4f);
      break;
    default:  // octave bounce in eighths
      for (int i = 0; i < 8; ++i)
        hit((i % 2) ? root + 12 : (i == 4 ? fifth : root), 2 * i, 1.6f, (i % 2) ? 0.38f : 0.5f);
      break;
  }
}

}  // namespace

Sound ComposeGamemainMusic() {
  const Grid grid{4725, 16, 28};  // a sixteenth at 140 beats a minute
  int melodyEnd = 0;
  const std::vector<ScoreNote> melody = ParseMelody(kPlayMelody, 0, &melodyEnd);
  const std::vector<Chord> chords = ParseProgression(kPlayChords);
  CheckScore(melodyEnd, chords, grid, "gamemain");

  Track lead(grid.Frames(), true), band(grid.Frames(), true), drums(grid.Frames(), true);
  Voice bright;
  bright.wave = Wave::kPulse;
  bright.duty = 0.25f;
  bright.env = {0.004f, 0.09f, 0.7f, 0.07f};
  bright.vibratoDepth = 0.18f;
  bright.vibratoDelay = 0.18f;
  bright.lowpass = 5200.0f;
  Voice round = bright;  // the bridge sings with a rounder square
  round.duty = 0.5f;
  round.lowpass = 3600.0f;
  Voice under;  // doubles the tune an octave down in B
  under.wave = Wave::kTriangle;
  under.env = {0.006f, 0.1f, 0.6f, 0.08f};
  for (const ScoreNote& n : melody) {
    const int bar = n.start / grid.stepsPerBar;
    const Section section = SectionOf(bar);
    const Voice& voice = (section == Section::kC) ? round : bright;
    const float steps = static_cast<float>(n.steps) - 0.35f;  // a little gap keeps repeated notes apart
    RenderVoice(lead, voice, MakeNote(grid, n.midi, n.start, steps, section == Section::kC ? 0.17f : 0.2f, 0.0f));
    if (section == Section::kB) RenderVoice(lead, under, MakeNote(grid, n.midi - 12, n.start, steps, 0.16f, 0.0f));
  }
  ApplyEcho(lead, grid.At(3), 0.28f, 0.22f);

  Voice bassVoice;
  bassVoice.wave = Wave::kTriangle;
  bassVoice.env = {0.004f, 0.12f, 0.6f, 0.05f};
  Voice bassEdge;  // a touch of pulse so the bass carries on small speakers
  bassEdge.wave = Wave::kPulse;
  bassEdge.duty = 0.5f;
  bassEdge.env = bassVoice.env;
  bassEdge.lowpass = 900.0f;
  Voice stab;
  stab.wave = Wave::kPulse;
  stab.duty = 0.5f;
  stab.env = {0.003f, 0.06f, 0.35f, 0.05f};
  stab.lowpass = 3000.0f;
  Voice sparkle;
  sparkle.wave = Wave::kPulse;
  sparkle.duty = 0.125f;
  sparkle.env = {0.002f, 0.05f, 0.2f, 0.05f};
  sparkle.lowpass = 6000.0f;
  for (int bar = 0; bar < grid.bars; ++bar) {
    const Chord& chord = chords[static_cast<size_t>(bar)];
    const Section section = SectionOf(bar);
    const int s = bar * grid.stepsPerBar;
    PlayBass(band, bassVoice, bassEdge, grid, bar, chord);
    // Off-beat chord stabs, alternating sides.
    for (int i = 0; i < 4; ++i) {
      for (int tone : chord.Voicing(60)) {
        RenderVoice(band, stab, MakeNote(grid, tone, s + 4 * i + 2, 1.0f, 0.075f, (i % 2) ? 0.35f : -0.35f));
      }
    }
    if (section == Section::kB || section == Section::kC) {
      for (int tone : chord.Voicing(55)) RenderPad(band, MakeNote(grid, tone, s, 16.0f, 0.06f, 0.0f), 0.25f, 0.5f);
    }
    if (section == Section::kC) {  // a running arpeggio high up
      const int order[8] = {0, 1, 2, 3, 4, 3, 2, 1};
      for (int i = 0; i < 16; ++i) {
        RenderVoice(band, sparkle, MakeNote(grid, chord.Tone(order[i % 8], 72), s + i, 0.8f, 0.045f, -0.45f));
      }
    }
    PlayDrums(drums, grid, bar);
  }

  Track mix(grid.Frames(), true);
  mix.Mix(lead, 1.0f);
  mix.Mix(band, 1.0f);
  mix.Mix(drums, 0.9f);
  ApplyReverb(mix, 0.55f, 0.5f, 0.45f);
  return Finish(mix, kGamemainLoudness);
}

}  // namespace datagen
