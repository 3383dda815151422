// The stage-clear overlay: headline, bonus, count-up and the button onward.
#include "stage_clear.h"

#include "game_state.h"
#include "platform.h"

void RunStageClearOverlay() {}
