// The play rules: board clicks, the bottom buttons, shuffles, game over and stage clear.
#pragma once

void UpdatePlay();
