// The stage-clear overlay and its button.
#pragma once

void RunStageClearOverlay();
