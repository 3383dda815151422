// The game-over and back-to-title dialogs.
#pragma once

void RunGameOverDialog();
void RunBackToTitleDialog();
