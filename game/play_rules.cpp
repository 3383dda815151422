// The rule step of a stage, once per frame.
#include "play_rules.h"

#include "board.h"
#include "game_state.h"
#include "platform.h"

void UpdatePlay() {}
