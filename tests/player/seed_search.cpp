// Finds a random seed with which the player test's scripted player clears all six stages quickly,
// by playing whole games over the recording platform, and writes that game's plan: the board
// before every action and the action, for the real window to be checked against.
//
// The real program seeds its generator from ZAKURIMO_RANDOM_SEED with the same std::mt19937 and
// uniform_int_distribution as rec::SeedRandom, so a seed gives the same boards in both as long as
// the game makes the same draws in the same order. The player's moves depend only on the boards,
// never on timing: the largest ordinary group; a roulette group when no ordinary pair is left,
// stopped while the marker lies in the rightmost slot (it lingers there for half a second, so a
// real pointer hits it as surely as a simulated one); the shuffle; after a game over "はい".
//
//   zk_seed_search --seed S [--plan FILE]        plays seed S; exit 0 when it clears the game
//   zk_seed_search --from N --tries K [--plan FILE]
//                                                plays K seeds from N and keeps the one whose
//                                                game takes the least time in a real window
//   common: --max-game-overs G (default 3), --max-seconds T (default 150)
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "frame_loop.h"
#include "game_state.h"
#include "recording_platform.h"
#include "startup.h"

namespace {

// Where the player presses (picture coordinates); zakurimo_player.py uses the same places.
constexpr int kStartX = 400, kStartY = 270;      // "ゲームスタート"
constexpr int kShuffleX = 600, kShuffleY = 550;  // "シャッフル × %02d"
constexpr int kOverlayX = 400, kOverlayY = 400;  // "次のステージへ", "ハイスコアランキングへ", "はい"
constexpr int kStopX = 400, kStopY = 352;        // "ストップ!!" with the panel at rest
constexpr int kParkX = 5, kParkY = 590;          // away from every zone

// The stop waits until the marker has come 12 pixels into the rightmost slot.
constexpr float kStopDepth = 12.0f;
// However late a real stop comes after that (up to this many frames), the marker must still be in
// the slot.
constexpr int kStopLatencyFrames = 20;

// Seconds each action takes in the real window, the wait for the board that follows included (as
// measured), to pick a short game: a click and the glides after it; a shuffle with its slides; a
// roulette from the click to the panel's leaving; the game-over dialog and the fades; the
// stage-clear count-up and the fades.
constexpr double kClickSeconds = 0.40, kShuffleSeconds = 1.9, kRouletteSeconds = 5.6, kRetrySeconds = 2.9,
                 kStageSeconds = 4.7;

struct Action {
  std::string board;  // rows 1..14 of columns 1..23, '.' empty, '1'..'6' kinds
  int stage = 0, shuffles = 0, score = 0;
  std::string what;  // "click R C", "roulette R C L", "shuffle", "retry", "next", "ranking"
};

struct Outcome {
  bool cleared = false;
  std::string failure;
  int score = 0;
  int clicks = 0, shuffles = 0, roulettes = 0, gameOvers = 0;
  double seconds = 0;
  std::vector<Action> actions;
};

std::string BoardText() {
  std::string text;
  for (int row = 1; row <= 14; ++row)
    for (int column = 1; column <= 23; ++column) {
      int kind = g.cells[CellIndex(row, column)];
      text += kind == EmptyCell ? '.' : static_cast<char>('0' + kind);
    }
  return text;
}

// The largest group of two or more jewels of the kinds `low` to `high`; ties go to the group met
// first, scanning columns from the left and each column from the top. Its first cell in that scan
// is the one pressed. zakurimo_player.py uses the same rule.
bool LargestGroup(int low, int high, int* row, int* column) {
  bool seen[kBoardCells] = {};
  int stack[kBoardCells];
  int best = 1;
  for (int c = 1; c <= 23; ++c) {
    for (int r = 1; r <= 14; ++r) {
      int start = CellIndex(r, c);
      int kind = g.cells[start];
      if (kind < low || kind > high || seen[start]) continue;
      int top = 0, size = 0;
      stack[top++] = start;
      seen[start] = true;
      while (top > 0) {
        int i = stack[--top];
        ++size;
        const int neighbours[4] = {i - kBoardColumns, i + kBoardColumns, i - 1, i + 1};
        for (int n : neighbours) {
          if (seen[n] || g.cells[n] != kind) continue;
          seen[n] = true;
          stack[top++] = n;
        }
      }
      if (size > best) {
        best = size;
        *row = r;
        *column = c;
      }
    }
  }
  return best >= 2;
}

bool PlayIdle() {
  return g.scene == Play && g.fade == FadeIdle && g.overFlag == 0 && g.clearFlag == 0 && g.dialogFlag == 0 &&
         g.rouletteState == RouletteOff && g.shuffleAnim == ShuffleIdle;
}

// Left edge of the rightmost slot: the slot of the highest kind present when the stage began.
float RightmostSlot() {
  for (int kind = 5; kind >= 1; --kind)
    if (g.kindPresent[kind]) return g.slotX[kind];
  return 384.0f;
}

// One frame with the pointer at (x, y) and the given buttons; false when the loop ended.
bool Frame(int x, int y, int buttons) {
  rec::SetPointer(x, y);
  rec::SetButtons(buttons);
  return RunFrame() == 1;
}

// A press as the real player makes it: rest on the spot with the button up, press, release.
bool Press(int x, int y) { return Frame(x, y, 0) && Frame(x, y, 1) && Frame(x, y, 0); }

// Whether a stop now, or up to kStopLatencyFrames later, leaves the marker in the rightmost slot.
bool StopIsSafe(float slot) {
  for (int late = 0; late <= kStopLatencyFrames; ++late) {
    // The selection uses the position one phase step after the frame of the press.
    float x = std::sin(g.markerPhase + 0.05f * static_cast<float>(late + 1)) * g.markerAmplitude + 400.0f;
    if (x <= slot + 1.0f || x > slot + 32.0f) return false;
  }
  return true;
}

Outcome PlayGame(std::uint32_t seed, int maxGameOvers, double maxSeconds, const char16_t* storedKey) {
  Outcome out;
  rec::Reset();
  rec::SetRecording(false);
  rec::SeedRandom(seed);
  g = GameState{};
  std::memcpy(archiveKey, storedKey, sizeof archiveKey);
  std::remove("save.dat");
  if (StartUpGame() != 0) {
    out.failure = "start-up failed";
    return out;
  }
  auto record = [&](const std::string& what, double seconds) {
    Action a;
    a.board = BoardText();
    a.stage = g.stage;
    a.shuffles = g.shuffles;
    a.score = g.score;
    a.what = what;
    out.actions.push_back(a);
    out.seconds += seconds;
  };
  // The roulette stop, as the real player waits for it: the panel near its rest, then the marker
  // seen outside the stop depth and then inside it.
  int panelNearRest = 0;
  bool markerSeenOutside = false;
  int stuckFrames = 0;
  for (int frame = 0; frame < 400000; ++frame) {
    if (out.seconds > maxSeconds) {
      out.failure = "longer than " + std::to_string(static_cast<int>(maxSeconds)) + " s";
      return out;
    }
    bool idle = g.fade == FadeIdle;
    bool ok = true;
    if (!PlayIdle()) stuckFrames = 0;
    if (g.scene == Title && idle) {
      ok = Press(kStartX, kStartY);
    } else if (g.scene == Ranking && idle) {
      out.score = g.score;
      out.cleared = g.rankScores[0] == g.score && g.score > 0;
      if (!out.cleared) out.failure = "the score did not enter the ranking";
      return out;
    } else if (g.scene == Play && idle && g.overFlag) {
      if (++out.gameOvers > maxGameOvers) {
        out.failure = "game over " + std::to_string(out.gameOvers) + " in stage " + std::to_string(g.stage);
        return out;
      }
      record("retry", kRetrySeconds);
      ok = Press(kOverlayX, kOverlayY);
    } else if (g.scene == Play && idle && g.clearFlag && g.shownScore == g.score) {
      record(g.stage == 6 ? "ranking" : "next", kStageSeconds);
      ok = Press(kOverlayX, kOverlayY);
    } else if (g.scene == Play && idle && g.rouletteState == RouletteSpinning) {
      panelNearRest = g.rouletteY >= 189.0f ? panelNearRest + 1 : 0;
      float slot = RightmostSlot();
      bool deep = g.markerX >= slot + kStopDepth;
      if (panelNearRest >= 3 && !deep) markerSeenOutside = true;
      if (panelNearRest >= 3 && markerSeenOutside && deep) {
        if (!StopIsSafe(slot)) {
          out.failure = "a roulette stop too close to the slot's edge in stage " + std::to_string(g.stage);
          return out;
        }
        ok = Press(kStopX, kStopY);
      } else {
        ok = Frame(kStopX, kStopY, 0);
      }
    } else if (PlayIdle()) {
      int row = 0, column = 0;
      if (LargestGroup(1, 5, &row, &column)) {
        ++out.clicks;
        record("click " + std::to_string(row) + " " + std::to_string(column), kClickSeconds);
        ok = Press(32 * column + 16, 32 * row + 48);
      } else if (LargestGroup(RouletteJewel, RouletteJewel, &row, &column)) {
        ++out.roulettes;
        panelNearRest = 0;
        markerSeenOutside = false;
        record("roulette " + std::to_string(row) + " " + std::to_string(column) + " " +
                   std::to_string(static_cast<int>(RightmostSlot())),
               kRouletteSeconds);
        ok = Press(32 * column + 16, 32 * row + 48);
      } else if (g.shuffles > 0) {
        ++out.shuffles;
        record("shuffle", kShuffleSeconds);
        ok = Press(kShuffleX, kShuffleY);
      } else if (++stuckFrames > 5) {
        out.failure = "no pair and no shuffle left, but no game over, in stage " + std::to_string(g.stage);
        return out;
      } else {
        // A game over that waited for the roulette to leave is found in the next frame.
        ok = Frame(kParkX, kParkY, 0);
      }
    } else {
      ok = Frame(kParkX, kParkY, 0);
    }
    if (!ok) {
      out.failure = "the frame loop ended";
      return out;
    }
  }
  out.failure = "the game did not end";
  return out;
}

void WritePlan(std::ostream& os, std::uint32_t seed, const Outcome& out) {
  os << "seed " << seed << "\n";
  for (const Action& a : out.actions)
    os << "board " << a.stage << " " << a.shuffles << " " << a.score << " " << a.board << "\n" << a.what << "\n";
  os << "score " << out.score << "\n";
}

std::string Summary(std::uint32_t seed, const Outcome& out) {
  return "seed " + std::to_string(seed) + ": score " + std::to_string(out.score) + ", " + std::to_string(out.clicks) +
         " clicks, " + std::to_string(out.shuffles) + " shuffles, " + std::to_string(out.roulettes) + " roulettes, " +
         std::to_string(out.gameOvers) + " game overs, about " + std::to_string(static_cast<int>(out.seconds)) +
         " s in a real window";
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t from = 1;
  int tries = 1;
  int maxGameOvers = 3;
  double maxSeconds = 150;
  std::string planPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value after " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--seed" || arg == "--from") from = static_cast<std::uint32_t>(std::stoul(value()));
    else if (arg == "--tries") tries = std::stoi(value());
    else if (arg == "--max-game-overs") maxGameOvers = std::stoi(value());
    else if (arg == "--max-seconds") maxSeconds = std::stod(value());
    else if (arg == "--plan") planPath = value();
    else {
      std::cerr << "unknown argument " << arg << "\n";
      return 2;
    }
  }

  // Start-up restores the key in place; every game starts from the stored form again.
  char16_t storedKey[16];
  std::memcpy(storedKey, archiveKey, sizeof storedKey);

  // The game looks for data.bin and writes save.dat in its working directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "zakurimo-seeds-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(name.data());
  std::ofstream("data.bin").put('\0');

  bool found = false;
  std::uint32_t bestSeed = 0;
  Outcome best;
  for (int t = 0; t < tries; ++t) {
    std::uint32_t seed = from + static_cast<std::uint32_t>(t);
    Outcome out = PlayGame(seed, maxGameOvers, maxSeconds, storedKey);
    if (!out.cleared) {
      if (tries == 1) std::cerr << "seed " << seed << ": " << out.failure << "\n";
      continue;
    }
    if (tries > 1) std::cerr << Summary(seed, out) << "\n";
    if (!found || out.seconds < best.seconds) {
      found = true;
      bestSeed = seed;
      best = out;
    }
  }
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(name.data(), ignored);

  if (!found) {
    std::cerr << "no seed of " << from << " to " << from + static_cast<std::uint32_t>(tries - 1)
              << " clears the game within the limits\n";
    return 1;
  }
  std::cout << Summary(bestSeed, best) << "\n";
  if (!planPath.empty()) {
    std::ofstream plan(planPath);
    WritePlan(plan, bestSeed, best);
    if (!plan) {
      std::cerr << "cannot write " << planPath << "\n";
      return 2;
    }
  }
  return 0;
}
