// Stage generation, group removal, falling and column closing.
#include "board.h"

#include "game_state.h"
#include "platform.h"

void GenerateStage(int) {}
void FloodRemove(int, int, int) {}
void ApplyGravity() {}
void CloseEmptyColumns() {}
