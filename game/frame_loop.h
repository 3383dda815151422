// The frame loop: one turn per presented frame, dispatching the scene table.
#pragma once

// Runs one frame. Returns 1 to go on, 0 once the loop must end (window closed, Escape, Quit).
int RunFrame();
// Runs frames until the loop ends.
void RunFrameLoop();
