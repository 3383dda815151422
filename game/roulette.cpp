// The roulette panel: fall, swing, stop, selection and rise.
#include "roulette.h"

#include "game_state.h"
#include "platform.h"

void RunRoulette() {}
