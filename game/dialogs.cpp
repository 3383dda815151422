// The game-over and back-to-title dialogs, sharing one layout and button behaviour.
#include "dialogs.h"

#include "game_state.h"
#include "platform.h"

void RunGameOverDialog() {}
void RunBackToTitleDialog() {}
