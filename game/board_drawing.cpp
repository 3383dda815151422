// The background tiles and the board's cells, each gliding toward its rest position.
#include "board_drawing.h"

#include "game_state.h"
#include "platform.h"

void DrawBackgroundTiles() {}
void DrawBoard() {}
