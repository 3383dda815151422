// The roulette: panel, marker, stop button and the removal of the chosen kind.
#pragma once

void RunRoulette();
