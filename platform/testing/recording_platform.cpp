// The recording platform: platform.h over an in-memory recorder, for the game tests.
#include "recording_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "text_format.h"

namespace {

// Stands in for the real platform with no window, sound or graphics: calls append an entry to a
// log and answer from scripted state. That state sits in one Recorder reached through R(), which
// the rec functions fill before the code under test runs and read back afterwards. Pictures,
// sounds and fonts are just numbers in a handle table; loading, cutting and font making add to it,
// measuring and load queries look things up in it, and the release calls erase from it. Scripts
// must be set after Reset, which wipes them along with the log.
enum class Kind { Image, Sound, Font };

// What a live handle number stands for. fontSize stays 0 for pictures and sounds, so text measured
// with such a handle has width 0. failed is set only for loads made while async loading is on; a
// failing load otherwise gets no entry at all.
struct Handle {
  Kind kind;
  std::string path;
  int fontSize = 0;
  bool async = false;
  bool failed = false;
};

// Reset assigns a fresh Recorder, so the initial values here are the state a test starts from. A
// new field with an initial value needs no reset code of its own.
struct Recorder {
  std::vector<rec::Call> calls;
  bool recording = true;
  rec::Input input;
  std::deque<rec::Input> scriptedInputs;
  std::function<void(int)> pumpHook;
  int pumps = 0;
  int presents = 0;
  std::deque<int> randomQueue;
  // The fixed seed makes unscripted draws repeat from run to run.
  std::mt19937 random{12345};
  bool randomStrict = false;
  std::vector<int> randomArguments;
  int startupResult = 0;
  std::set<std::string> failingPaths;
  std::deque<int> pendingCounts;
  bool async = false;
  std::map<int, Handle> handles;
  // Numbers only go up, so a released handle's number is not given out again before Reset and a
  // stale handle cannot pass for a newer one.
  int nextHandle = 100;
  std::deque<int> messageBoxAnswers;
  std::function<void()> messageBoxHook;
  std::function<void()> shutdownHook;
  LocalClock clock{2026, 12, 5, 18, 21, 30, 15, 0};
};

// Built on first use, so it also works when called during the set-up of other static objects.
// Reset assigns into this same object, so a reference to it stays valid.
Recorder& R() {
  static Recorder recorder;
  return recorder;
}

// Appends one call to the log, or nothing while recording is off. Callers therefore change their
// own state outside this function, so that handles, counters and scripts behave the same either
// way. op is kept as a bare pointer and must outlive the log; the callers here pass string
// literals. Numbers become doubles, which hold 32-bit integers exactly.
void Record(const char* op, std::initializer_list<double> args, std::u16string text = {}, std::string path = {}) {
  Recorder& r = R();
  if (!r.recording) return;
  rec::Call call;
  call.op = op;
  for (double a : args) {
    // Call::args has eight places and further values are dropped. The longest lists here, those of
    // the partial blits, have seven.
    if (call.argCount < 8) call.args[call.argCount++] = a;
  }
  call.text = std::move(text);
  call.path = std::move(path);
  r.calls.push_back(std::move(call));
}

// Enters a handle of the given kind and returns its number; the first after Reset is 100. It does
// not fail, so deciding whether a load fails is left to Load.
int NewHandle(Kind kind, const std::string& path) {
  Recorder& r = R();
  int handle = r.nextHandle++;
  Handle h{kind, path};
  h.async = r.async;
  r.handles[handle] = h;
  return handle;
}

// Shared by picture and sound loads. A path given to FailLoad must match exactly. Without async
// loading such a load returns -1 and makes no handle; with it the caller gets a normal handle, say
// 100, and learns of the failure only when HandleLoadState(100) gives -1. A null path counts as
// "".
int Load(Kind kind, const char* op, const char* path, int extra) {
  Recorder& r = R();
  std::string p = path ? path : "";
  bool fails = r.failingPaths.count(p) > 0;
  int handle = -1;
  if (!fails || r.async) {
    handle = NewHandle(kind, p);
    r.handles[handle].failed = fails;
  }
  // Recorded after the outcome is known, so the second number is the new handle, or -1.
  Record(op, {static_cast<double>(extra), static_cast<double>(handle)}, {}, p);
  return handle;
}

}  // namespace

namespace rec {

void ResetFiles();  // recording_files.cpp

// Also drops the hooks, so it must not be called from inside one: that would destroy the function
// while it runs.
void Reset() {
  R() = Recorder();
  ResetFiles();
}
// This is the live log, not a copy: later calls show up in it, and may move its entries, so don't
// hold references to single entries across platform calls.
const std::vector<Call>& Calls() { return R().calls; }
void ClearCalls() { R().calls.clear(); }
// Returns copies, which stay usable after ClearCalls or further calls. Names are compared as text,
// not as pointers.
std::vector<Call> CallsNamed(const char* op) {
  std::vector<Call> out;
  for (const Call& c : R().calls)
    if (std::string(c.op) == op) out.push_back(c);
  return out;
}
int CountOf(const char* op) {
  int n = 0;
  for (const Call& c : R().calls)
    if (std::string(c.op) == op) ++n;
  return n;
}
// Calls made while this is off are missing from Calls, CallsNamed and CountOf for good. PumpCount
// and PresentCount have their own counters and go on counting.
void SetRecording(bool on) { R().recording = on; }

// Gives write access, which is how a test sets windowClosed or keyboardUnavailable directly. The
// next scripted input replaces the whole structure, including such changes.
Input& CurrentInput() { return R().input; }
void SetPointer(int x, int y) {
  R().input.x = x;
  R().input.y = y;
}
void SetButtons(int mask) { R().input.buttons = mask; }
void SetKey(int scanCode, bool down) {
  if (down) R().input.keysDown.insert(scanCode);
  else R().input.keysDown.erase(scanCode);
}
void ScriptInputs(const std::vector<Input>& inputs) {
  for (const Input& i : inputs) R().scriptedInputs.push_back(i);
}
void SetPumpHook(std::function<void(int)> hook) { R().pumpHook = std::move(hook); }
int PumpCount() { return R().pumps; }
int PresentCount() { return R().presents; }

// Adds behind values still queued. The range is checked only when a value is drawn, since n is not
// known before.
void QueueRandom(const std::vector<int>& values) {
  for (int v : values) R().randomQueue.push_back(v);
}
void SeedRandom(std::uint32_t seed) { R().random.seed(seed); }
void SetRandomStrict(bool strict) { R().randomStrict = strict; }
const std::vector<int>& RandomArguments() { return R().randomArguments; }
std::size_t QueuedRandomLeft() { return R().randomQueue.size(); }

void SetStartupResult(int result) { R().startupResult = result; }
void FailLoad(const std::string& path) { R().failingPaths.insert(path); }
void ScriptPendingCounts(const std::vector<int>& counts) {
  for (int c : counts) R().pendingCounts.push_back(c);
}
std::string PathOfHandle(int handle) {
  auto it = R().handles.find(handle);
  return it == R().handles.end() ? std::string() : it->second.path;
}
bool HandleIsLive(int handle) { return R().handles.count(handle) > 0; }

// Counts UTF-16 units, so a surrogate pair is as wide as two full characters. At font size 16, one
// ASCII letter and one kanji give 8 + 16 = 24. Halving drops the remainder: at size 15 a
// half-width character is 7 wide.
int TextWidth(const std::u16string& text, int fontSize) {
  int width = 0;
  for (char16_t c : text) {
    bool half = c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F);
    width += half ? fontSize / 2 : fontSize;
  }
  return width;
}
// A released or unknown font has size 0, which makes its texts measure 0 wide.
int FontSizeOf(int font) {
  auto it = R().handles.find(font);
  return it == R().handles.end() ? 0 : it->second.fontSize;
}

void QueueMessageBoxAnswer(int answer) { R().messageBoxAnswers.push_back(answer); }
void SetMessageBoxHook(std::function<void()> hook) { R().messageBoxHook = std::move(hook); }
void SetShutdownHook(std::function<void()> hook) { R().shutdownHook = std::move(hook); }
void SetClock(const LocalClock& clock) { R().clock = clock; }

}  // namespace rec

// ---- platform.h ----

int ConfigureDisplay(int width, int height, int colourBits, int refreshRate) {
  Record("ConfigureDisplay", {double(width), double(height), double(colourBits), double(refreshRate)});
  return 0;
}
int ApplyWindowCaption(const char16_t* caption) {
  Record("ApplyWindowCaption", {}, caption ? caption : u"");
  return 0;
}
int SetWindowedFlag(int windowed) {
  Record("SetWindowedFlag", {double(windowed)});
  return 0;
}
int SetWindowIconNumber(int iconNumber) {
  Record("SetWindowIconNumber", {double(iconNumber)});
  return 0;
}
int AllowWindowResize() {
  Record("AllowWindowResize", {});
  return 0;
}
int StartupPlatform() {
  Record("StartupPlatform", {double(R().startupResult)});
  return R().startupResult;
}
int ShutdownPlatform() {
  Record("ShutdownPlatform", {});
  if (R().shutdownHook) R().shutdownHook();
  return 0;
}
// The order matters. The hook runs first and gets 0 on the first pump, so inputs it scripts can
// take effect in this same pump. A queued input then replaces the current one as a whole,
// overwriting what the hook set directly. The answer comes last, so a scripted windowClosed gives
// -1 at once.
int PumpWindowMessages() {
  Recorder& r = R();
  if (r.pumpHook) r.pumpHook(r.pumps);
  if (!r.scriptedInputs.empty()) {
    r.input = r.scriptedInputs.front();
    r.scriptedInputs.pop_front();
  }
  ++r.pumps;
  int result = r.input.windowClosed ? -1 : 0;
  Record("PumpWindowMessages", {double(result)});
  return result;
}
// The lock calls are only recorded and hold nothing; a test can check their pairing and place in
// the log.
void EnterPlatformLock() { Record("EnterPlatformLock", {}); }
void LeavePlatformLock() { Record("LeavePlatformLock", {}); }
WindowHandle QueryTopWindow() {
  Record("QueryTopWindow", {});
  return nullptr;
}

int LoadImageToHandle(const char* path, int notDivided) { return Load(Kind::Image, "LoadImageToHandle", path, notDivided); }
// The part gets its own handle with the source's path and stays live when the source is released.
// An unknown source still yields a handle, with an empty path.
int MakeSubImage(int x, int y, int width, int height, int image) {
  int handle = NewHandle(Kind::Image, rec::PathOfHandle(image));
  Record("MakeSubImage", {double(x), double(y), double(width), double(height), double(image), double(handle)});
  return handle;
}
// As with the other drawing calls, the image is not looked up: a draw with -1 or a released handle
// is recorded like any other.
int BlitImage(int x, int y, int image, int transparent) {
  Record("BlitImage", {double(x), double(y), double(image), double(transparent)});
  return 0;
}
int BlitImagePart(int x, int y, int srcX, int srcY, int width, int height, int image) {
  Record("BlitImagePart", {double(x), double(y), double(srcX), double(srcY), double(width), double(height), double(image)});
  return 0;
}
int BlitImagePartAtFloat(float x, float y, int srcX, int srcY, int width, int height, int image) {
  Record("BlitImagePartAtFloat", {double(x), double(y), double(srcX), double(srcY), double(width), double(height), double(image)});
  return 0;
}
int BlitImageRotated(int x, int y, double scale, double angle, int image) {
  Record("BlitImageRotated", {double(x), double(y), scale, angle, double(image)});
  return 0;
}
int BlitImageRotatedAtFloat(float x, float y, double scale, double angle, int image) {
  Record("BlitImageRotatedAtFloat", {double(x), double(y), scale, angle, double(image)});
  return 0;
}
int FillBox(int x1, int y1, int x2, int y2, unsigned colour) {
  Record("FillBox", {double(x1), double(y1), double(x2), double(y2), double(colour)});
  return 0;
}
int OutlineBox(int x1, int y1, int x2, int y2, unsigned colour) {
  Record("OutlineBox", {double(x1), double(y1), double(x2), double(y2), double(colour)});
  return 0;
}
// Packs as 0xRRGGBB: 255, 128, 0 gives 0xFF8000. Only the low eight bits of each part count, so
// 256 becomes 0. Not recorded.
unsigned PackRgb(int red, int green, int blue) {
  return (static_cast<unsigned>(red & 255) << 16) | (static_cast<unsigned>(green & 255) << 8) | static_cast<unsigned>(blue & 255);
}
int SelectBlend(int mode, int param) {
  Record("SelectBlend", {double(mode), double(param)});
  return 0;
}
int SelectRenderTarget(int target) {
  Record("SelectRenderTarget", {double(target)});
  return 0;
}
int WipeBackBuffer() {
  Record("WipeBackBuffer", {});
  return 0;
}
int PresentFrame() {
  ++R().presents;
  Record("PresentFrame", {});
  return 0;
}

// The size goes into the table because text measuring later looks it up by handle.
int MakeGothicFont(int size, int edgeSize) {
  int handle = NewHandle(Kind::Font, "");
  R().handles[handle].fontSize = size;
  Record("MakeGothicFont", {double(size), double(edgeSize), double(handle)});
  return handle;
}
int TextLength(const char16_t* text) {
  int n = 0;
  while (text && text[n]) ++n;
  return n;
}
// Measures `length` units, which the caller's text must hold; a NUL among them counts as a
// character, and a negative length measures nothing.
int MeasureText(const char16_t* text, int length, int font) {
  std::u16string t(text ? text : u"", static_cast<size_t>(length < 0 ? 0 : length));
  int width = rec::TextWidth(t, rec::FontSizeOf(font));
  Record("MeasureText", {double(length), double(font), double(width)}, t);
  return width;
}
// Formats first, so both the width and the log entry are those of the finished text, not of the
// pattern.
int MeasureFormattedText(int font, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::u16string t = FormatUtf16V(pattern, args);
  va_end(args);
  int width = rec::TextWidth(t, rec::FontSizeOf(font));
  Record("MeasureFormattedText", {double(font), double(width)}, t);
  return width;
}
int PrintText(int x, int y, const char16_t* text, unsigned colour, int font) {
  Record("PrintText", {double(x), double(y), double(colour), double(font)}, text ? text : u"");
  return 0;
}
int PrintFormattedText(int x, int y, unsigned colour, int font, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::u16string t = FormatUtf16V(pattern, args);
  va_end(args);
  // Recorded as PrintText too would hide which call drew it; keep its own name.
  Record("PrintFormattedText", {double(x), double(y), double(colour), double(font)}, t);
  return 0;
}

int LoadSoundToHandle(const char* path, int buffers) { return Load(Kind::Sound, "LoadSoundToHandle", path, buffers); }
int StartSound(int sound, int playType, int fromStart) {
  Record("StartSound", {double(sound), double(playType), double(fromStart)});
  return 0;
}
int HaltSound(int sound) {
  Record("HaltSound", {double(sound)});
  return 0;
}
int SetSoundLevel(int volume, int sound) {
  Record("SetSoundLevel", {double(volume), double(sound)});
  return 0;
}

// Gives 1 for down, 0 for up and -1 for no keyboard, so callers can't treat every nonzero answer
// as a press. Key queries leave no entry in the log.
int IsKeyDown(int scanCode) {
  const rec::Input& in = R().input;
  if (in.keyboardUnavailable) return -1;
  return in.keysDown.count(scanCode) ? 1 : 0;
}
int ReadPointerPosition(int* x, int* y) {
  if (x) *x = R().input.x;
  if (y) *y = R().input.y;
  Record("ReadPointerPosition", {double(R().input.x), double(R().input.y)});
  return 0;
}
int ReadPointerButtons() {
  Record("ReadPointerButtons", {double(R().input.buttons)});
  return R().input.buttons;
}
int ShowSystemCursor(int show) {
  Record("ShowSystemCursor", {double(show)});
  return 0;
}

// Affects how later loads report failure; handles already made keep their state.
int SetAsyncLoading(int on) {
  R().async = on != 0;
  Record("SetAsyncLoading", {double(on)});
  return 0;
}
// Follows the script alone: the count has no link to the loads made, so async loads look finished
// unless a test scripts otherwise.
int PendingLoadCount() {
  Recorder& r = R();
  int count = 0;
  if (!r.pendingCounts.empty()) {
    count = r.pendingCounts.front();
    r.pendingCounts.pop_front();
  }
  Record("PendingLoadCount", {double(count)});
  return count;
}
// Gives -1 for a handle that failed or is not in the table, else 0; there is no answer for a load
// still under way.
int HandleLoadState(int handle) {
  auto it = R().handles.find(handle);
  int state = (it == R().handles.end() || it->second.failed) ? -1 : 0;
  Record("HandleLoadState", {double(handle), double(state)});
  return state;
}
int ReleaseHandle(int handle) {
  R().handles.erase(handle);
  Record("ReleaseHandle", {double(handle)});
  return 0;
}
int KeepPlatformImages(int) { return 0; }
// Only the picture kind releases anything; other kinds are just recorded. Without a filter every
// picture goes, sub-images included. The filter is called in the middle of the walk through the
// table, so it must not release handles itself.
int ReleaseHandlesOfKind(int kind, HandleKeepFilter keep) {
  Recorder& r = R();
  if (kind == kHandleKindImage) {
    for (auto it = r.handles.begin(); it != r.handles.end();) {
      if (it->second.kind == Kind::Image && !(keep && keep(it->first))) it = r.handles.erase(it);
      else ++it;
    }
  }
  Record("ReleaseHandlesOfKind", {double(kind), keep ? 1.0 : 0.0});
  return 0;
}
int ReleaseAllSounds() {
  Recorder& r = R();
  for (auto it = r.handles.begin(); it != r.handles.end();) {
    if (it->second.kind == Kind::Sound) it = r.handles.erase(it);
    else ++it;
  }
  Record("ReleaseAllSounds", {});
  return 0;
}
// Fonts made earlier are gone after this and must be made again, or their texts measure 0 wide.
int ResetAllFonts(int reserved) {
  Recorder& r = R();
  for (auto it = r.handles.begin(); it != r.handles.end();) {
    if (it->second.kind == Kind::Font) it = r.handles.erase(it);
    else ++it;
  }
  Record("ResetAllFonts", {double(reserved)});
  return 0;
}
int SetPackExtension(const char* extension) {
  Record("SetPackExtension", {}, {}, extension ? extension : "");
  return 0;
}
int SetPackKey(const char16_t* key) {
  Record("SetPackKey", {}, key ? key : u"");
  return 0;
}

// Draws from 0 to n, both included. n is noted before anything else, so the draw numbers in the
// messages below count from 1 and include the failing draw.
int RandomUpTo(int n) {
  Recorder& r = R();
  r.randomArguments.push_back(n);
  if (!r.randomQueue.empty()) {
    int v = r.randomQueue.front();
    r.randomQueue.pop_front();
    // Stopping here, rather than clamping, shows at which draw the script and the code under test
    // went out of step.
    if (v < 0 || v > n) {
      std::fprintf(stderr, "recording platform: scripted random %d is outside 0..%d (draw %zu)\n", v, n, r.randomArguments.size());
      std::abort();
    }
    return v;
  }
  if (r.randomStrict) {
    std::fprintf(stderr, "recording platform: random queue exhausted at draw %zu (RandomUpTo(%d))\n", r.randomArguments.size(), n);
    std::abort();
  }
  // A negative n is treated as 0, since the distribution needs a range that is not reversed. The
  // mapping from generator to range is left to the standard library, so drawn values may differ
  // between libraries even with the same seed.
  return std::uniform_int_distribution<int>(0, n < 0 ? 0 : n)(r.random);
}

// Time stands still: the same clock is returned until SetClock changes it.
void ReadLocalClock(LocalClock* clock) {
  if (clock) *clock = R().clock;
  Record("ReadLocalClock", {});
}

int MessageBoxW(WindowHandle owner, const char16_t* text, const char16_t* caption, unsigned flags) {
  Recorder& r = R();
  std::u16string t = text ? text : u"";
  // The caption follows the text, after a NUL, so tests can check both.
  t.push_back(u'\0');
  t += caption ? caption : u"";
  Record("MessageBoxW", {owner ? 1.0 : 0.0, double(flags)}, t);
  // Runs before the answer is picked, so the hook can still queue the answer to this very box.
  if (r.messageBoxHook) r.messageBoxHook();
  if (!r.messageBoxAnswers.empty()) {
    int answer = r.messageBoxAnswers.front();
    r.messageBoxAnswers.pop_front();
    return answer;
  }
  // The low four bits of the flags select the buttons, the higher ones icons and options. Masking
  // keeps a Yes/No box recognised when it also has an icon.
  return (flags & 0xF) == MB_YESNO ? IDNO : IDOK;
}
