// GameState: every value the game keeps from one frame to the next, in one static record.
// The comment after each field names who writes it.
#pragma once

#include <cstdint>

// The current scene, the value of `scene`.
enum Scene : std::int32_t {
  Title = 1,
  TitleToPlay = 2,
  Play = 10,
  PlayToTitle = 11,
  Retry = 12,
  NextStage = 13,
  PlayToRanking = 14,
  Quit = 20,
  TitleToRanking = 30,
  Ranking = 31,
  RankingToTitle = 32,
};

// The black overlay, the value of `fade`. Finished lasts one frame.
enum FadeState : std::int32_t { FadeIdle = 0, FadeIn = 1, FadeOut = 2, FadeFinished = 3 };

// The sprite drawn at the pointer, the value of `cursorKind`.
enum CursorKind : std::int32_t { CursorArrow = 0, CursorHand = 1 };

// The board slide and shuffle, the value of `shuffleAnim`.
enum ShuffleAnim : std::int32_t { ShuffleIdle = 0, ShuffleSlideOut = 1, ShuffleOut = 2, ShuffleSlideIn = 3 };

// The roulette, the value of `rouletteState`.
enum RouletteState : std::int32_t { RouletteOff = 0, RouletteSpinning = 1, RouletteStopped = 2, RouletteLeaving = 3 };

// Board geometry: 16 rows x 25 columns, cell index = row * 25 + column, the outer ring empty.
enum { kBoardRows = 16, kBoardColumns = 25, kBoardCells = kBoardRows * kBoardColumns, kCellSize = 32 };

// Cell contents: 0 empty, 1 to 5 the ordinary kinds, 6 the roulette jewel.
typedef std::uint8_t CellKind;
enum : CellKind { EmptyCell = 0, RouletteJewel = 6 };

enum { kRankingPlaces = 10 };

struct GameState {
  // Flow and input.
  std::int32_t scene;            // frame loop completions; buttons that start a scene change
  std::int32_t fade;             // frame loop; buttons that start a scene change
  std::int32_t fadeAlpha;        // frame loop; buttons that start a scene change
  std::int32_t mouseLatch;       // pointer zones (click rule); start-up and completions reset
  std::int32_t cursorKind;       // frame loop resets each frame; pointer zones set the hand
  std::int32_t hoverIndex;       // menu, overlay, dialog and roulette buttons; start-up; completion
  std::int32_t hoverSoundLatch;  // menu, overlay, dialog and roulette buttons
  std::int32_t bgmVolume;        // start-up; frame loop (Z and X keys)
  std::int32_t textWidth;        // every centred text, right before it is drawn (scratch)

  // Run and stage.
  std::int32_t stage;         // frame loop completions
  std::int32_t score;         // completions; play rules; HUD clamp; roulette
  std::int32_t shownScore;    // completions; HUD count-up; stage-clear overlay
  std::int32_t shuffles;      // completions; play rules
  std::int32_t clearFlag;     // completions reset; play rules set
  std::int32_t overFlag;      // completions reset; play rules set
  std::int32_t dialogFlag;    // completions reset; play rules open; dialogs close
  std::int32_t delayTimer;    // play rules; stage-clear overlay; roulette

  // Play animation.
  std::int32_t shuffleAnim;   // completions; play rules
  std::int32_t boardSlide;    // completions; play rules
  std::int32_t adjacency;     // play rules (pair count)
  std::int32_t removedCount;  // group removal; play rules; roulette
  std::int32_t points;        // play rules; roulette
  std::int32_t popupAlpha;    // play rules; roulette; HUD fades it
  std::int32_t popupX;        // play rules; roulette
  std::int32_t popupY;        // play rules; roulette

  // Board planes and counters.
  CellKind cells[kBoardCells];           // generation; removal; falling; closing; shuffle; roulette
  CellKind kindCopy[kBoardCells];        // as cells, except that the group removal keeps it
  CellKind shuffleScratch[kBoardCells];  // shuffle only (empty otherwise); generation empties it
  CellKind shownKind[kBoardCells];       // the same writers as cells, in step
  float restX[kBoardCells];              // generation
  float restY[kBoardCells];              // generation
  float drawX[kBoardCells];              // generation; column closing; board drawing (glide)
  float drawY[kBoardCells];              // generation; falling; board drawing (glide)
  std::int32_t stageWidth;               // generation
  std::int32_t stageHeight;              // generation
  std::int32_t kindCount[7];             // generation; play rules recount (index 1 to 6 used)
  std::uint8_t kindPresent[6];           // generation (index 1 to 5 used)
  std::int32_t jewelTotal;               // generation; play rules recount

  // Roulette.
  std::int32_t rouletteState;  // start-up; play rules start it; roulette
  float rouletteY;             // start-up; roulette
  float rouletteV;             // start-up; roulette
  float markerX;               // roulette
  float slotX[6];              // generation (index 1 to 5 used)
  float presentKindCount;      // generation
  float markerAmplitude;       // generation
  float markerPhase;           // generation resets; roulette advances

  // Ranking table.
  std::int32_t rankScores[kRankingPlaces];    // save file load; score entry; ranking erase
  std::int32_t rankDates[kRankingPlaces][6];  // the same; year, month, day, hour, minute, second

  // Resources, set once by start-up.
  std::int32_t partsImage, frameImage, checkImage, titleImage, cursorImage, rouletteFrameImage, markerImage;
  std::int32_t titleMusic, playMusic, hoverSound, clickSound, getSound;
  std::int32_t font24, font36, font60;
};

// The one game state, zero at program start.
extern GameState g;

inline int CellIndex(int row, int column) { return row * kBoardColumns + column; }
