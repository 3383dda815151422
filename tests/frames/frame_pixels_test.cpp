// Every frame of scripted play (title, menu, clicks and falls, a shuffle, dialogs, fades, the
// roulette, a stage clear, the ranking) on the real SDL platform, as the display got it (the
// rectangles each frame sent, over what it showed before) against the same frame drawn whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame_loop.h"
#include "frame_present.h"
#include "game_state.h"
#include "platform.h"
#include "sdl_core.h"
#include "startup.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800, kHeight = 600;

// What the display shows, frame by frame, and the first frame where it differs from a whole
// redraw.
struct Display {
  std::vector<std::uint32_t> shown = std::vector<std::uint32_t>(kWidth * kHeight, 0);
  std::vector<std::uint32_t> whole = std::vector<std::uint32_t>(kWidth * kHeight, 0);
  std::string scene = "start-up and the loading screen";
  int frame = 0;
  int unchanged = 0, partial = 0, full = 0;  // frames that sent nothing, some tiles, everything
  std::string failure;                       // the first difference
  std::string failedShots;                   // where its pictures were written
};

Display g_display;

void WritePpm(const std::string& path, const std::vector<std::uint32_t>& pixels) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (std::uint32_t p : pixels) out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
}

void CheckFrame(const sdlp::PresentedPicture& picture, void*) {
  Display& d = g_display;
  ++d.frame;
  if (!d.failure.empty()) return;
  if (!picture.pixels || picture.width != kWidth || picture.height != kHeight) {
    d.failure = "frame " + std::to_string(d.frame) + " (" + d.scene + "): no software picture of 800 x 600";
    return;
  }
  bool whole = false;
  for (int i = 0; i < picture.sentCount; ++i) {
    const SDL_Rect& r = picture.sent[i];
    whole = whole || (r.x == 0 && r.y == 0 && r.w == kWidth && r.h == kHeight);
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) d.shown[y * kWidth + x] = picture.pixels[y * picture.pitch + x];
  }
  if (picture.sentCount == 0) ++d.unchanged;
  else if (whole) ++d.full;
  else ++d.partial;
  if (!sdlp::DrawPresentedFrameWhole(d.whole.data())) {
    d.failure = "frame " + std::to_string(d.frame) + " (" + d.scene + "): its list cannot be drawn whole";
    return;
  }
  for (int i = 0; i < kWidth * kHeight; ++i) {
    if (((d.shown[i] ^ d.whole[i]) & 0xFFFFFFu) == 0) continue;
    char text[160];
    std::snprintf(text, sizeof text, "frame %d (%s): pixel (%d, %d) shows %06X, drawn whole %06X", d.frame,
                  d.scene.c_str(), i % kWidth, i / kWidth, d.shown[i] & 0xFFFFFFu, d.whole[i] & 0xFFFFFFu);
    d.failure = text;
    d.failedShots = fs::current_path().string();
    WritePpm("shown.ppm", d.shown);
    WritePpm("whole.ppm", d.whole);
    return;
  }
}

// Scripted input: the pointer warped in the window (the offscreen driver moves SDL's own pointer),
// the button as the press events a real mouse sends.
class Player {
 public:
  bool ended = false;

  void Frames(int count) {
    for (int i = 0; i < count && !ended; ++i) ended = RunFrame() == 0;
  }
  void RunUntil(const std::function<bool()>& done, int most) {
    for (int i = 0; i < most && !ended && !done(); ++i) Frames(1);
  }
  // (x, y) in picture pixels, warped to the window pixel that shows it in a scaled window.
  void MoveTo(int x, int y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlp::MainWindow(), &w, &h);
    double scale = std::min(w / 800.0, h / 600.0);
    int left = (w - static_cast<int>(std::floor(800 * scale))) / 2, top = (h - static_cast<int>(std::floor(600 * scale))) / 2;
    SDL_WarpMouseInWindow(sdlp::MainWindow(), left + static_cast<int>(std::ceil(x * scale)),
                          top + static_cast<int>(std::ceil(y * scale)));
    Frames(4);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    Button(SDL_MOUSEBUTTONDOWN, x, y);
    Frames(2);
    Button(SDL_MOUSEBUTTONUP, x, y);
    Frames(1);
  }

 private:
  static void Button(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(sdlp::MainWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
};

bool TitleAtRest() { return g.scene == Title && g.fade == FadeIdle; }
bool PlayAtRest() {
  return g.scene == Play && g.fade == FadeIdle && g.shuffleAnim == ShuffleIdle && g.rouletteState == RouletteOff;
}

// The first cell, column by column, with a neighbour of the same kind among `low` to `high`.
bool FindPair(int low, int high, int* row, int* column) {
  for (int c = 1; c <= 23; ++c)
    for (int r = 1; r <= 14; ++r) {
      int kind = g.cells[CellIndex(r, c)];
      if (kind < low || kind > high) continue;
      if (g.cells[CellIndex(r + 1, c)] == kind || g.cells[CellIndex(r, c + 1)] == kind) {
        *row = r;
        *column = c;
        return true;
      }
    }
  return false;
}

void ClickPair(Player& p, int low, int high) {
  int row = 0, column = 0;
  if (FindPair(low, high, &row, &column)) p.Click(32 * column + 16, 32 * row + 48);
}

constexpr int kParkX = 5, kParkY = 590;

// A scene of scripted play; true when the game went where the script led it.
struct Scene {
  const char* name;
  bool (*play)(Player&);
};

const Scene kScenes[] = {
    {"the title's fade-in", [](Player& p) {
       p.RunUntil(TitleAtRest, 300);
       p.Frames(20);
       return TitleAtRest();
     }},
    {"menu hover", [](Player& p) {
       for (int y : {270, 320, 370, 295}) p.MoveTo(400, y);
       p.MoveTo(kParkX, kParkY);
       return TitleAtRest();
     }},
    {"game start: fades and the board's slide-in", [](Player& p) {
       p.Click(400, 270);
       p.RunUntil(PlayAtRest, 400);
       p.Frames(10);
       return PlayAtRest() && g.stage == 1;
     }},
    {"clicks and falls", [](Player& p) {
       for (int i = 0; i < 4; ++i) {
         ClickPair(p, 1, 5);
         p.MoveTo(kParkX, kParkY);
         p.Frames(40);
       }
       return PlayAtRest() && g.score > 0;
     }},
    {"play in a resized window, drawn at 800 x 600 and shown scaled", [](Player& p) {
       int before = g.score;
       SDL_SetWindowSize(sdlp::MainWindow(), 1000, 750);
       p.Frames(5);
       ClickPair(p, 1, 5);
       p.MoveTo(kParkX, kParkY);
       p.Frames(40);
       SDL_SetWindowSize(sdlp::MainWindow(), 800, 600);
       p.Frames(5);
       return PlayAtRest() && g.score > before;
     }},
    {"bottom buttons lit", [](Player& p) {
       p.MoveTo(600, 550);
       p.MoveTo(200, 550);
       p.MoveTo(kParkX, kParkY);
       return PlayAtRest();
     }},
    {"a shuffle", [](Player& p) {
       int before = g.shuffles;
       p.Click(600, 550);
       p.MoveTo(kParkX, kParkY);
       p.RunUntil(PlayAtRest, 300);
       p.Frames(10);
       return PlayAtRest() && g.shuffles == before - 1;
     }},
    {"the back-to-title dialog", [](Player& p) {
       p.Click(200, 550);
       bool opened = g.dialogFlag == 1;
       p.MoveTo(400, 400);
       p.MoveTo(400, 450);
       p.Click(400, 450);  // "いいえ" closes it
       p.MoveTo(kParkX, kParkY);
       return opened && g.dialogFlag == 0 && PlayAtRest();
     }},
    {"the stage clear and the next stage", [](Player& p) {
       g.stage = 3;
       g.clearFlag = 1;
       p.RunUntil([] { return g.shownScore == g.score; }, 300);
       p.MoveTo(400, 400);
       p.Click(400, 400);  // "次のステージへ"
       p.MoveTo(kParkX, kParkY);
       p.RunUntil(PlayAtRest, 400);
       return PlayAtRest() && g.stage == 4;
     }},
    {"the roulette", [](Player& p) {
       int row = 0, column = 0;
       if (FindPair(RouletteJewel, RouletteJewel, &row, &column)) p.Click(32 * column + 16, 32 * row + 48);
       else g.rouletteState = RouletteSpinning;
       p.MoveTo(400, 352);
       // The panel falls and bounces until it comes to rest, the button under the pointer.
       p.RunUntil([] { return g.rouletteY > 188.0f && std::abs(g.rouletteV) < 2.0f; }, 600);
       p.Click(400, 352);  // "ストップ!!"
       bool stopped = g.rouletteState == RouletteStopped;
       p.MoveTo(kParkX, kParkY);
       p.RunUntil([] { return g.rouletteState == RouletteOff; }, 600);
       p.Frames(30);
       return stopped && PlayAtRest();
     }},
    {"the game-over dialog and back to the title", [](Player& p) {
       g.overFlag = 1;
       p.Frames(5);
       p.MoveTo(400, 400);
       p.MoveTo(400, 450);
       p.Click(400, 450);  // "いいえ": to the title
       p.MoveTo(kParkX, kParkY);
       p.RunUntil(TitleAtRest, 400);
       return TitleAtRest();
     }},
    {"the ranking", [](Player& p) {
       p.Click(400, 320);
       p.MoveTo(kParkX, kParkY);
       p.RunUntil([] { return g.scene == Ranking && g.fade == FadeIdle; }, 300);
       bool shown = g.scene == Ranking;
       p.MoveTo(600, 550);
       p.MoveTo(200, 550);
       p.Click(200, 550);  // back to the title
       p.MoveTo(kParkX, kParkY);
       p.RunUntil(TitleAtRest, 300);
       p.Frames(10);
       return shown && TitleAtRest();
     }},
};

TEST(FramePixels, EveryFrameOfScriptedPlayIsTheWholeRedraw) {
  fs::path dir = fs::path(ZK_TEST_SCRATCH) / ("play." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(ZK_DATA_BIN, dir / "data.bin");
  fs::current_path(dir);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ZAKURIMO_RANDOM_SEED", "4242", 1);

  sdlp::ObservePresentedFrames(CheckFrame, nullptr);
  ASSERT_EQ(StartUpGame(), 0);
  Player player;
  for (const Scene& scene : kScenes) {
    g_display.scene = scene.name;
    bool went = scene.play(player);
    ASSERT_FALSE(player.ended) << "the game ended during " << scene.name;
    EXPECT_TRUE(went) << "the script lost its way in " << scene.name;
    ASSERT_EQ(g_display.failure, "") << "pictures in " << g_display.failedShots;
  }
  ShutDownGame();
  sdlp::ObservePresentedFrames(nullptr, nullptr);

  // The check means something only if frames took each way: nothing sent, some tiles, all.
  EXPECT_GT(g_display.unchanged, 50);
  EXPECT_GT(g_display.partial, 50);
  EXPECT_GT(g_display.full, 50);
  std::printf("%d frames: %d unchanged, %d in part, %d whole\n", g_display.frame, g_display.unchanged,
              g_display.partial, g_display.full);
  fs::remove_all(dir);
}

}  // namespace
