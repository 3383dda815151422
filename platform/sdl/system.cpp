// System services: the process-wide lock, random numbers, the local clock and message boxes.
#include "platform.h"
#include "sdl_core.h"
#include "text_format.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <string>

namespace sdlp {
namespace {

std::recursive_mutex g_platformLock;
std::mt19937 g_random;
bool g_randomSeeded = false;

std::string ToUtf8(const char16_t* text) {
  if (!text) return std::string();
  int length = 0;
  while (text[length]) ++length;
  return Utf16ToUtf8(text, length);
}

bool IsInvisible(const char* driver) {
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// No box can be shown on an invisible video driver (chosen by SDL or asked for); elsewhere SDL
// tries the platform's own box and reports when there is none (no display at all).
bool BoxesAreVisible() {
  if (SDL_WasInit(SDL_INIT_VIDEO) && IsInvisible(SDL_GetCurrentVideoDriver())) return false;
  return !IsInvisible(std::getenv("SDL_VIDEODRIVER"));
}

}  // namespace

void SeedRandom() {
  const char* fixed = std::getenv("ZAKURIMO_RANDOM_SEED");  // reproducible runs for the player tests
  if (fixed && *fixed) {
    g_random.seed(static_cast<std::mt19937::result_type>(std::strtoul(fixed, nullptr, 10)));
  } else {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    g_random.seed(seed);
  }
  g_randomSeeded = true;
}

}  // namespace sdlp

void EnterPlatformLock() { sdlp::g_platformLock.lock(); }
void LeavePlatformLock() { sdlp::g_platformLock.unlock(); }

int RandomUpTo(int n) {
  if (!sdlp::g_randomSeeded) sdlp::SeedRandom();
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n)(sdlp::g_random);
}

void ReadLocalClock(LocalClock* clock) {
  if (!clock) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  clock->year = static_cast<std::uint16_t>(local.tm_year + 1900);
  clock->month = static_cast<std::uint16_t>(local.tm_mon + 1);
  clock->dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);  // 0 = Sunday
  clock->day = static_cast<std::uint16_t>(local.tm_mday);
  clock->hour = static_cast<std::uint16_t>(local.tm_hour);
  clock->minute = static_cast<std::uint16_t>(local.tm_min);
  clock->second = static_cast<std::uint16_t>(local.tm_sec < 60 ? local.tm_sec : 59);  // no leap second
  clock->milliseconds = static_cast<std::uint16_t>(milliseconds < 0 ? 0 : milliseconds);
}

int MessageBoxW(WindowHandle owner, const char16_t* text, const char16_t* caption, unsigned flags) {
  std::string message = sdlp::ToUtf8(text), title = sdlp::ToUtf8(caption);
  bool yesNo = (flags & 0xF) == MB_YESNO;
  int unchanged = yesNo ? IDNO : IDOK;  // the answer that changes nothing
  // Also on the terminal, so the reason is read even where no box appears.
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
  if (!sdlp::BoxesAreVisible()) return unchanged;

  SDL_MessageBoxButtonData buttons[2];
  int count;
  if (yesNo) {
    buttons[0] = SDL_MessageBoxButtonData{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "はい"};
    buttons[1] = SDL_MessageBoxButtonData{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "いいえ"};
    count = 2;
  } else {
    buttons[0] = SDL_MessageBoxButtonData{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
    count = 1;
  }
  Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == MB_ICONERROR) kind = SDL_MESSAGEBOX_ERROR;
  else if ((flags & 0xF0) == 0x30) kind = SDL_MESSAGEBOX_WARNING;
  SDL_Window* window = sdlp::MainWindow();
  SDL_MessageBoxData box{};
  box.flags = kind | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = window && reinterpret_cast<SDL_Window*>(owner) == window ? window : nullptr;
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = count;
  box.buttons = buttons;
  int pressed = -1;
  int shown = SDL_ShowMessageBox(&box, &pressed);
  if (box.window && !(SDL_GetWindowFlags(box.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) {
    // Give the input focus back: without a window manager nobody else does, and the game would
    // stand still as an inactive window after the box.
    SDL_RaiseWindow(box.window);
    SDL_SetWindowInputFocus(box.window);
  }
  sdlp::NoteDisplayTalked();
  if (shown != 0) return unchanged;
  // Closing the box by its frame presses no button: that too changes nothing.
  return pressed == IDYES || pressed == IDNO || pressed == IDOK ? pressed : unchanged;
}
