// The one static GameState.
#include "game_state.h"

GameState g;
