// The two ranking tables the save tests write: they differ in every score and date.
#pragma once

#include "game_state.h"

namespace robust {

inline void PutTable(int which) {
  for (int i = 0; i < kRankingPlaces; ++i) {
    g.rankScores[i] = which == 0 ? 100000 * (10 - i) : 7777777 - 3 * i;
    for (int f = 0; f < 6; ++f) g.rankDates[i][f] = which == 0 ? 2025 + f : 4000 + 10 * i + f;
  }
}

}  // namespace robust
