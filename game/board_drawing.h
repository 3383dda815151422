// Board drawing: the background tiles and the gliding jewels.
#pragma once

void DrawBackgroundTiles();
void DrawBoard();
