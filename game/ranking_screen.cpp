// The ranking screen's buttons, erase, heading and rows.
#include "ranking_screen.h"

#include "game_state.h"
#include "platform.h"

void DrawRankingButtons() {}
void RankingScreen() {}
