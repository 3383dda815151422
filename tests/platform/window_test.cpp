// The window: start-up without a display, the settings it takes, the event pump (closing, and
// standing still while inactive) and the pointer mapped through the letterbox.
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_core.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) {
      had_ = true;
      old_ = old;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(Startup, WithoutADisplayItFailsRatherThanShowNothing) {
  ScopedEnv driver("SDL_VIDEODRIVER", nullptr), display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_EQ(StartupPlatform(), -1);
  EXPECT_EQ(QueryTopWindow(), nullptr);
  EXPECT_EQ(PumpWindowMessages(), -1);
  EXPECT_EQ(ShutdownPlatform(), 0);
}

TEST(Startup, TheWindowTakesTheSettingsGivenBeforehand) {
  ConfigureDisplay(800, 600, 32, 60);
  ApplyWindowCaption(u"ザクリモ");
  SetWindowedFlag(1);
  SetWindowIconNumber(101);
  AllowWindowResize();
  ASSERT_EQ(StartupPlatform(), 0);
  SDL_Window* window = sdlp::MainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(reinterpret_cast<SDL_Window*>(QueryTopWindow()), window);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "ザクリモ");
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_STREQ(SDL_getenv("SDL_VIDEO_X11_WMCLASS"), "zakurimo");
  EXPECT_EQ(StartupPlatform(), 0);  // a second start changes nothing
  EXPECT_EQ(ShutdownPlatform(), 0);
  EXPECT_EQ(QueryTopWindow(), nullptr);
  EXPECT_EQ(PumpWindowMessages(), -1);
}

class Pump : public zktest::PlatformTest {
 protected:
  static void Push(Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(sdlp::MainWindow());
    event.window.event = windowEvent;
    SDL_PushEvent(&event);
  }
  static void PushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
};

TEST_F(Pump, GoesOnUntilTheWindowIsClosed) {
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  Push(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(PumpWindowMessages(), -1);
  EXPECT_EQ(PumpWindowMessages(), -1);  // and stays closed
}

TEST_F(Pump, AQuitRequestEndsToo) {
  PushQuit();
  EXPECT_EQ(PumpWindowMessages(), -1);
}

TEST_F(Pump, StandsStillWhileInactiveUntilActiveAgain) {
  struct Case {
    const char* what;
    Uint8 leave, back;
  };
  for (const Case& c : {Case{"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                        Case{"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                        Case{"hidden", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}}) {
    SCOPED_TRACE(c.what);
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(PumpWindowMessages(), 0);
    Push(c.leave);
    std::atomic<bool> reactivated{false};
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      reactivated = true;
      Push(c.back);
    });
    EXPECT_EQ(PumpWindowMessages(), 0);
    EXPECT_TRUE(reactivated) << "returned while the window was still inactive";
    other.join();
  }
}

TEST_F(Pump, ClosingWhileInactiveStillEnds) {
  Push(SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_EQ(PumpWindowMessages(), 0);
  Push(SDL_WINDOWEVENT_MINIMIZED);
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Push(SDL_WINDOWEVENT_CLOSE);
  });
  EXPECT_EQ(PumpWindowMessages(), -1);
  other.join();
}

TEST_F(Pump, AWindowNeverGivenFocusDoesNotStall) {
  // Without a window manager focus may never be given; only a window that had focus and lost it
  // counts as inactive. The helper quits after a while, so a stall shows as -1, not as a hang.
  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) PushQuit();
  });
  EXPECT_EQ(PumpWindowMessages(), 0);
  done = true;
  watchdog.join();
}

TEST_F(Pump, BackgroundLoadsFinishWhilePumping) {
  zktest::WriteFile("a.png", zktest::SolidPng(8, 8, {1, 2, 3}));
  SetAsyncLoading(1);
  int handle = LoadImageToHandle("a.png", 1);
  SetAsyncLoading(0);
  for (int i = 0; i < 2000 && HandleLoadState(handle) == 1; ++i) {
    ASSERT_EQ(PumpWindowMessages(), 0);
    SDL_Delay(1);
  }
  EXPECT_EQ(HandleLoadState(handle), 0);
}

struct MappingCase {
  int winW, winH, windowX, windowY, pictureX, pictureY;
};

TEST(PointerMapping, ThroughTheLetterbox) {
  const MappingCase cases[] = {
      // Same size: the identity, and outside the window beyond the picture.
      {800, 600, 0, 0, 0, 0},        {800, 600, 799, 599, 799, 599}, {800, 600, -1, -5, -1, -5},
      {800, 600, 800, 600, 800, 600}, {800, 600, 1200, 900, 1200, 900},
      // Twice the size: halved.
      {1600, 1200, 1, 1, 0, 0},      {1600, 1200, 1599, 1199, 799, 599}, {1600, 1200, -1, -1, -1, -1},
      // Half the size: doubled.
      {400, 300, 1, 1, 2, 2},        {400, 300, 399, 299, 798, 598},
      // Wider window: bars of 100 pixels left and right.
      {1000, 600, 100, 0, 0, 0},     {1000, 600, 99, 300, -1, 300},  {1000, 600, 899, 300, 799, 300},
      {1000, 600, 900, 300, 800, 300}, {1000, 600, 0, 0, -100, 0},
      // Taller window: bars of 50 pixels above and below.
      {800, 700, 400, 50, 400, 0},   {800, 700, 400, 49, 400, -1},   {800, 700, 400, 649, 400, 599},
      {800, 700, 400, 650, 400, 600},
      // Bars and a scale together: 1600 x 900 shows the picture 1.5 times, 200 pixels in.
      {1600, 900, 200, 0, 0, 0},     {1600, 900, 199, 0, -1, 0},     {1600, 900, 1399, 899, 799, 599},
      {1600, 900, 1400, 450, 800, 300},
  };
  for (const MappingCase& c : cases) {
    int x = 12345, y = 12345;
    sdlp::MapWindowToPicture(c.windowX, c.windowY, c.winW, c.winH, 800, 600, &x, &y);
    EXPECT_EQ(x, c.pictureX) << c.winW << "x" << c.winH << " at " << c.windowX << "," << c.windowY;
    EXPECT_EQ(y, c.pictureY) << c.winW << "x" << c.winH << " at " << c.windowX << "," << c.windowY;
  }
}

class Pointer : public zktest::PlatformTest {};

TEST_F(Pointer, FollowsTheWindowAndAgreesWithTheDrawing) {
  SDL_Window* window = sdlp::MainWindow();
  struct Size {
    int w, h;
  };
  for (Size size : {Size{800, 600}, Size{1000, 600}, Size{800, 700}, Size{1234, 777}, Size{640, 480}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    SDL_SetWindowSize(window, size.w, size.h);
    PumpWindowMessages();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    ASSERT_EQ(w, size.w);
    for (int windowX : {0, 1, size.w / 7, size.w / 2, size.w - 1}) {
      int windowY = size.h / 3;
      SDL_WarpMouseInWindow(window, windowX, windowY);
      PumpWindowMessages();
      int x = 0, y = 0;
      ASSERT_EQ(ReadPointerPosition(&x, &y), 0);
      // Where the renderer puts picture pixels: the pointer lands on the pixel drawn under it.
      float logicalX = 0, logicalY = 0;
      SDL_RenderWindowToLogical(sdlp::Renderer(), windowX, windowY, &logicalX, &logicalY);
      EXPECT_NEAR(x, std::floor(logicalX), 1) << "window x " << windowX;
      EXPECT_NEAR(y, std::floor(logicalY), 1) << "window x " << windowX;
    }
  }
  // In the bars of a wide window the values fall outside the picture.
  SDL_SetWindowSize(window, 1000, 600);
  PumpWindowMessages();
  SDL_WarpMouseInWindow(window, 50, 300);
  PumpWindowMessages();
  int x = 0, y = 0;
  ReadPointerPosition(&x, &y);
  EXPECT_EQ(x, -50);
  EXPECT_EQ(y, 300);
  SDL_WarpMouseInWindow(window, 950, 300);
  PumpWindowMessages();
  ReadPointerPosition(&x, &y);
  EXPECT_EQ(x, 850);
}

}  // namespace
