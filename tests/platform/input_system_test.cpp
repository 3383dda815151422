// Keys, cursor, random numbers, the clock, the lock and message boxes where none can be shown.
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

namespace {

// Keys of the extended group carry 0x80 on top of the plain code: Return is 0x1C and keypad Enter
// is 0x1C + 0x80 = 0x9C. The last four entries are zero, a code just past F12, a negative one and
// one far too large. They must give the unknown key and not index outside a table.
TEST(Keys, ScanCodesMapToTheirKeys) {
  struct Case {
    int code;
    SDL_Scancode key;
  };
  const Case cases[] = {
      {0x01, SDL_SCANCODE_ESCAPE}, {0x2C, SDL_SCANCODE_Z},      {0x2D, SDL_SCANCODE_X},
      {0x02, SDL_SCANCODE_1},      {0x0B, SDL_SCANCODE_0},      {0x10, SDL_SCANCODE_Q},
      {0x1C, SDL_SCANCODE_RETURN}, {0x1E, SDL_SCANCODE_A},      {0x32, SDL_SCANCODE_M},
      {0x39, SDL_SCANCODE_SPACE},  {0x3B, SDL_SCANCODE_F1},     {0x44, SDL_SCANCODE_F10},
      {0x57, SDL_SCANCODE_F11},    {0x58, SDL_SCANCODE_F12},    {0x52, SDL_SCANCODE_KP_0},
      {0xC8, SDL_SCANCODE_UP},     {0xD0, SDL_SCANCODE_DOWN},   {0xCB, SDL_SCANCODE_LEFT},
      {0xCD, SDL_SCANCODE_RIGHT},  {0x9C, SDL_SCANCODE_KP_ENTER}, {0x9D, SDL_SCANCODE_RCTRL},
      {0x00, SDL_SCANCODE_UNKNOWN}, {0x59, SDL_SCANCODE_UNKNOWN}, {-1, SDL_SCANCODE_UNKNOWN},
      {0x1000, SDL_SCANCODE_UNKNOWN},
  };
  for (const Case& c : cases) EXPECT_EQ(sdlp::ScancodeFromKeyCode(c.code), c.key) << std::hex << c.code;
}

// No fixture here, so the platform is not started. The answer -1 keeps "cannot tell" apart from 0,
// which means up.
TEST(Keys, UnavailableBeforeStartUp) { EXPECT_EQ(IsKeyDown(kScanEscape), -1); }

class Input : public zktest::PlatformTest {};

TEST_F(Input, KeysReadUpAndButtonsReadNone) {
  PumpWindowMessages();
  EXPECT_EQ(IsKeyDown(kScanEscape), 0);
  EXPECT_EQ(IsKeyDown(kScanZ), 0);
  // Code 0 belongs to no key, yet once the platform runs it reads as up, not as the -1 of an
  // unstarted platform.
  EXPECT_EQ(IsKeyDown(0x00), 0);
  EXPECT_EQ(ReadPointerButtons(), 0);
}

// A press and release that both fall between two frames still read as down in the next frame,
// and only in that one.
TEST_F(Input, TapsShorterThanAFrameAreSeenOnce) {
  // This takes in whatever start-up left in the queue, so the frames below see just the events
  // pushed here.
  PumpWindowMessages();
  SDL_Window* window = SDL_GetWindowFromID(1);
  Uint32 windowId = window ? SDL_GetWindowID(window) : 0;
  // SDL_PushEvent queues an event without changing SDL's own record of what is held down. A tap
  // can therefore be noticed only from the events themselves, when the queue is pumped.
  auto push = [&](Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
  };
  auto pushKey = [&](Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    event.key.keysym.scancode = scancode;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
  };
  push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  push(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  pushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  PumpWindowMessages();
  EXPECT_EQ(ReadPointerButtons(), kMouseLeft);
  EXPECT_EQ(ReadPointerButtons(), kMouseLeft);  // every read of that frame
  EXPECT_EQ(IsKeyDown(kScanEscape), 1);
  // The tap is remembered for its own key and does not spill over to others.
  EXPECT_EQ(IsKeyDown(kScanZ), 0);
  // This pump finds no new events and starts a new frame, which is what ends the remembered taps.
  PumpWindowMessages();
  EXPECT_EQ(ReadPointerButtons(), 0);
  EXPECT_EQ(IsKeyDown(kScanEscape), 0);

  push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
  PumpWindowMessages();
  // The value is the right button alone, so nothing of the earlier left tap has survived.
  EXPECT_EQ(ReadPointerButtons(), kMouseRight);
}

TEST_F(Input, TheSystemCursorShowsAndHides) {
  EXPECT_EQ(ShowSystemCursor(0), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowSystemCursor(1), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // Showing twice is the same as showing once: the call sets a state and does not keep a count.
  // SDL_QUERY reads that state without changing it.
  EXPECT_EQ(ShowSystemCursor(1), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

std::vector<int> Draws(int n, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(RandomUpTo(n));
  return values;
}

// The bound itself can be drawn, so RandomUpTo(5) has six results. With 600 draws each is expected
// about 100 times, and missing one by chance is practically impossible.
TEST(Random, UniformOverZeroToNInclusive) {
  std::set<int> seen;
  for (int value : Draws(5, 600)) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 5);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(RandomUpTo(0), 0);
  // A bound below zero gives 0, like a bound of zero.
  EXPECT_EQ(RandomUpTo(-3), 0);
}

// SeedRandom looks at the environment each time it is called, so setting and unsetting the
// variable between calls changes how the next sequence starts.
TEST(Random, TheTestSeedRepeatsARunAndTheSystemSeedDoesNot) {
  setenv("ZAKURIMO_RANDOM_SEED", "12345", 1);
  sdlp::SeedRandom();
  std::vector<int> first = Draws(1000, 20);
  sdlp::SeedRandom();
  EXPECT_EQ(Draws(1000, 20), first);
  unsetenv("ZAKURIMO_RANDOM_SEED");
  sdlp::SeedRandom();
  // Twenty draws from about a million values make it practically impossible for two different
  // seeds to give equal lists.
  std::vector<int> a = Draws(1000000, 20);
  sdlp::SeedRandom();
  EXPECT_NE(Draws(1000000, 20), a);
}

TEST(Clock, ReadsTheLocalDateAndTime) {
  LocalClock clock{};
  std::time_t before = std::time(nullptr);
  ReadLocalClock(&clock);
  std::tm local{};
  localtime_r(&before, &local);
  std::tm read{};
  // LocalClock holds the full year and months from 1, while tm counts years from 1900 and months
  // from 0.
  read.tm_year = clock.year - 1900;
  read.tm_mon = clock.month - 1;
  read.tm_mday = clock.day;
  read.tm_hour = clock.hour;
  read.tm_min = clock.minute;
  read.tm_sec = clock.second;
  // With -1 mktime works out daylight saving itself. The 0 left by the initialiser would put the
  // result an hour off in summer.
  read.tm_isdst = -1;
  // Time passes between the two readings, and a second may tick over, hence the allowance of 2
  // seconds.
  EXPECT_NEAR(static_cast<double>(std::mktime(&read)), static_cast<double>(before), 2.0);
  EXPECT_EQ(clock.dayOfWeek, local.tm_wday);
  EXPECT_LT(clock.milliseconds, 1000);
  ReadLocalClock(nullptr);  // harmless
}

TEST(Lock, IsReentrantAndExcludesOtherThreads) {
  EnterPlatformLock();
  EnterPlatformLock();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    EnterPlatformLock();
    entered = true;
    LeavePlatformLock();
  });
  // The pause gives the other thread time to reach the lock. If it is slow to start, the check
  // below still holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  LeavePlatformLock();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(entered);  // still held once
  LeavePlatformLock();
  // The join comes after the second leave, because the other thread cannot finish while the lock
  // is held. It comes before the last check so that the flag has surely been set.
  other.join();
  EXPECT_TRUE(entered);
}

TEST(MessageBoxes, WithoutADisplayTheyAnswerWhatChangesNothingAndTellTheTerminal) {
  const char* display = std::getenv("DISPLAY");
  // The text is copied because the pointer from getenv may no longer be valid once the variable is
  // removed.
  std::string savedDisplay = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  // A yes-or-no question is answered No, so the deletion it asks about does not go ahead. Boxes
  // with just an OK button answer OK.
  EXPECT_EQ(MessageBoxW(nullptr, u"セーブデータを消去してよろしいですか？？\n消去すると二度と戻せません。", u"ザクリモ",
                        MB_YESNO | MB_ICONINFORMATION),
            IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Direct3Dの初期化に失敗しました。", u"ザクリモ", MB_ICONERROR), IDOK);
  // A missing text and title are accepted and answered like any other OK box.
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
  std::string said = ::testing::internal::GetCapturedStderr();
  // The terminal gets the title, a colon and the text as UTF-8, converted from the UTF-16
  // arguments with the line break kept.
  EXPECT_NE(said.find("ザクリモ: セーブデータを消去してよろしいですか？？\n消去すると二度と戻せません。"), std::string::npos) << said;
  EXPECT_NE(said.find("Direct3Dの初期化に失敗しました。"), std::string::npos) << said;
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

class MessageBoxesWithWindow : public zktest::PlatformTest {};

// Here the platform is started and the box has an owner window, yet the answers match those given
// without a display. Waiting for a click would hang the test, since nobody could see the box.
TEST_F(MessageBoxesWithWindow, OnAnInvisibleDriverTheyReturnAtOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(QueryTopWindow(), u"セーブデータを消去しました。", u"ザクリモ", MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBoxW(QueryTopWindow(), u"?", u"ザクリモ", MB_YESNO), IDNO);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("セーブデータを消去しました。"), std::string::npos);
}

}  // namespace
