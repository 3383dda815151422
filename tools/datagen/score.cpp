// Parsing of the text scores into notes and chords.
#include "score.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace datagen {

namespace {

// Reads melodies and chord progressions from whitespace-separated tokens and turns chords into
// MIDI notes. Both text parsers blank out the bar lines first, and both get their note letters
// through PitchClass, which leaves its index on the rest of the name: the octave for a melody
// note, the quality for a chord. A token that is rejected ends the process with status 2, so
// callers have no error result to check.
[[noreturn]] void BadScore(const std::string& what) {
  std::fprintf(stderr, "zk_datagen: bad score token '%s'\n", what.c_str());
  std::exit(2);
}

// Pitch class of a note letter with an optional '#' or 'b' at text[*at]; advances *at.
int PitchClass(const std::string& text, size_t* at) {
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = text[*at];
  if (letter < 'A' || letter > 'G') BadScore(text);
  int pc = kLetters[letter - 'A'];
  ++*at;
  if (*at < text.size() && text[*at] == '#')
    ++pc, ++*at;
  else if (*at < text.size() && text[*at] == 'b')
    pc += 11, ++*at;
  // A flat adds 11, one less modulo 12, which keeps the sum positive: Bb is (11 + 11) % 12 = 10.
  return pc % 12;
}

// Bar lines are only for the reader.
std::string WithoutBars(std::string text) {
  for (char& c : text) {
    if (c == '|') c = ' ';
  }
  return text;
}

}  // namespace

std::vector<ScoreNote> ParseMelody(const std::string& text, int start, int* end) {
  std::vector<ScoreNote> notes;
  std::istringstream in(WithoutBars(text));
  std::string token;
  int at = start;
  while (in >> token) {
    const size_t colon = token.find(':');
    if (colon == std::string::npos) BadScore(token);
    const int steps = std::atoi(token.c_str() + colon + 1);
    // atoi gives 0 for text that isn't a number, so this rejects a missing length as well as a
    // zero or negative one.
    if (steps <= 0) BadScore(token);
    const std::string pitch = token.substr(0, colon);
    ScoreNote note;
    note.start = at;
    note.steps = steps;
    if (pitch != "r") {
      size_t i = 0;
      const int pc = PitchClass(pitch, &i);
      if (i >= pitch.size()) BadScore(token);
      const int octave = std::atoi(pitch.c_str() + i);
      // F#4 gives 12 * 5 + 6 = 66.
      note.midi = 12 * (octave + 1) + pc;
      notes.push_back(note);
    }
    // Rests add no note but still move the clock: "C5:2 r:2 E5:1" from 0 gives notes at 0 and 4,
    // and an end of 5.
    at += steps;
  }
  if (end) *end = at;
  return notes;
}

Chord ParseChord(const std::string& name) {
  Chord chord;
  size_t i = 0;
  chord.root = PitchClass(name, &i);
  const std::string quality = name.substr(i);
  if (quality.empty())
    chord.intervals = {0, 4, 7};
  else if (quality == "m")
    chord.intervals = {0, 3, 7};
  else if (quality == "7")
    chord.intervals = {0, 4, 7, 10};
  else if (quality == "m7")
    chord.intervals = {0, 3, 7, 10};
  else if (quality == "maj7")
    chord.intervals = {0, 4, 7, 11};
  else if (quality == "sus4")
    chord.intervals = {0, 5, 7};
  else
    BadScore(name);
  return chord;
}

std::vector<Chord> ParseProgression(const std::string& text) {
  std::vector<Chord> chords;
  std::istringstream in(WithoutBars(text));
  std::string token;
  while (in >> token) {
    chords.push_back(ParseChord(token));
  }
  return chords;
}

int Chord::Tone(int degree, int floor) const {
  const int n = static_cast<int>(intervals.size());
  int base = root;  // the lowest root at or above floor
  while (base < floor) base += 12;
  // Needs a degree of 0 or more and a chord with intervals. For C7, degree 5 and floor 48: base
  // 48, plus interval 4, plus one octave, gives 64.
  return base + intervals[static_cast<size_t>(degree % n)] + 12 * (degree / n);
}

std::vector<int> Chord::Voicing(int floor) const {
  std::vector<int> notes;
  for (int interval : intervals) {
    // Each tone is raised separately, so the result keeps chord order, not pitch order: F from 60
    // gives 65, 69, 60.
    int note = (root + interval) % 12;
    while (note < floor) note += 12;
    notes.push_back(note);
  }
  return notes;
}

}  // namespace datagen
