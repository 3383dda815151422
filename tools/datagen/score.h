// Music written as text: melodies as note:length tokens and harmony as chord names per bar.
#pragma once

#include <string>
#include <vector>

namespace datagen {

// A note of a melody in steps of the piece's grid (an eighth or a sixteenth note).
struct ScoreNote {
  int midi = -1;  // -1 for a rest
  int start = 0, steps = 0;
};

// Parses tokens such as "C5:2 F#4:1 Bb4:3 r:2"; "|" marks bars and is ignored. C4 is MIDI 60.
// Notes follow each other from `start`. A malformed token aborts with a message (the scores are
// fixed data, so this only trips while composing).
// *end, when given, receives the step after the last token, rests included.
std::vector<ScoreNote> ParseMelody(const std::string& text, int start = 0, int* end = nullptr);

// A chord by name ("F", "Am", "Bb", "C7", "D7", "Em", "Gm", "Fmaj7"): its root's pitch class
// (0 = C) and its intervals above the root.
struct Chord {
  int root = 0;
  std::vector<int> intervals;
  // The chord tone `degree` (0 = root, 1 = the next chord tone, ...; past the last one the
  // count goes on an octave higher), counted from the lowest root at or above MIDI note `floor`.
  int Tone(int degree, int floor) const;
  // The chord's tones as the closest voicing within the octave from `floor` up.
  std::vector<int> Voicing(int floor) const;
};
Chord ParseChord(const std::string& name);
// Chord names separated by spaces, one per bar.
std::vector<Chord> ParseProgression(const std::string& text);

}  // namespace datagen
