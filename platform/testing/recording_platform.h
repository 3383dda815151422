// The recording platform's test interface: every platform call is recorded in order with its
// arguments; input, random numbers, load results, clock and message-box answers are scripted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"

namespace rec {

// One recorded platform call. Numbers in argument order (handles, positions, colours, flags);
// text holds a drawn, measured or shown text (formatted ones as formatted); path a load's path.
struct Call {
  const char* op = "";
  double args[8] = {};
  int argCount = 0;
  std::u16string text;
  std::string path;
  double arg(int i) const { return args[i]; }
  int iarg(int i) const { return static_cast<int>(args[i]); }
};

// Input as the platform shows it until changed.
struct Input {
  int x = 0, y = 0;
  int buttons = 0;
  std::set<int> keysDown;          // scan codes
  bool keyboardUnavailable = false;  // IsKeyDown gives -1
  bool windowClosed = false;         // PumpWindowMessages gives -1
};

// Forgets every call, script and handle; input back to the origin, recording on.
void Reset();

// ---- Calls ----
const std::vector<Call>& Calls();
void ClearCalls();
std::vector<Call> CallsNamed(const char* op);
int CountOf(const char* op);
// Recording can be switched off for long runs (soak tests); scripted behaviour stays.
void SetRecording(bool on);

// ---- Input ----
Input& CurrentInput();
void SetPointer(int x, int y);
void SetButtons(int mask);
void SetKey(int scanCode, bool down);
// Inputs applied one per PumpWindowMessages call, before it answers; when empty, input stays.
void ScriptInputs(const std::vector<Input>& inputs);
// Called at the start of every PumpWindowMessages with the number of earlier pumps.
void SetPumpHook(std::function<void(int pumpIndex)> hook);
int PumpCount();
int PresentCount();

// ---- Random numbers ----
// Queued values are returned first (each must lie within 0..n of its call, else the run aborts
// loudly); afterwards a seeded generator answers, unless strict mode makes an empty queue abort.
void QueueRandom(const std::vector<int>& values);
void SeedRandom(std::uint32_t seed);
void SetRandomStrict(bool strict);
// The n of every RandomUpTo call, in order.
const std::vector<int>& RandomArguments();
std::size_t QueuedRandomLeft();

// ---- Start-up and loading ----
void SetStartupResult(int result);           // what StartupPlatform returns (default 0)
void FailLoad(const std::string& path);      // that picture or sound fails to load
// Values PendingLoadCount returns in turn; afterwards it returns 0.
void ScriptPendingCounts(const std::vector<int>& counts);
// Path of a handle's load ("" for sub-pictures and fonts), or of a sub-picture's source picture.
std::string PathOfHandle(int handle);
bool HandleIsLive(int handle);

// ---- Text ----
// The width rule: half the font size per half-width character (ASCII, half-width katakana), the
// full size per other character.
int TextWidth(const std::u16string& text, int fontSize);
int FontSizeOf(int font);

// ---- Message boxes and clock ----
void QueueMessageBoxAnswer(int answer);  // default: IDOK, or IDNO for Yes/No boxes
void SetMessageBoxHook(std::function<void()> hook);  // runs inside each box, before it answers
// Runs at the end of each ShutdownPlatform, once it is recorded (a fuzzer leaves a fatal error's
// exit path from there).
void SetShutdownHook(std::function<void()> hook);
void SetClock(const LocalClock& clock);

// ---- Files ----
// fopen_s, SyncFileToDisk and the replacement of a file act on real files (in the test's working
// directory); these make them fail. Reset() clears them. As on the real platform, fopen_s and
// OpenReplacement take only regular files (EISDIR for a folder, EINVAL for other kinds), and
// OpenReplacement writes a new file "<name>.<process id>.tmp" that CommitReplacement renames over
// the name (following links and the in-place rewrite are left to the real platform and its tests).
// Opening `name` with exactly `mode` fails with EACCES, like a file the process may not open that
// way, and creates or empties nothing; a missing file opened for reading still gives ENOENT.
void FailFileOpen(const std::string& name, const std::string& mode);
// Opening `name` for reading works, but every read from the stream fails, as from a bad disk.
void FailReads(const std::string& name);
// Every open for writing (a mode with w, a or +, and OpenReplacement) still creates or empties the
// named file but writes to `target` instead; "" stops. "/dev/full" makes the writes, the flush and
// the close fail for real, like a full disk.
void RedirectWritesTo(const std::string& target);
void FailReplacementOpen();  // OpenReplacement gives EACCES and makes nothing
void FailSync();             // SyncFileToDisk gives -1
void FailCommit();           // CommitReplacement closes the stream, removes the new file, gives -1
// The file operations made, in order: "fopen_s" (name, mode, the errno result), "SyncFileToDisk"
// (result), "OpenReplacement" (name, the errno result), "CommitReplacement" (name, result),
// "AbandonReplacement" (name).
struct FileCall {
  std::string op, name, detail;
  int result = 0;
};
const std::vector<FileCall>& FileCalls();

}  // namespace rec
