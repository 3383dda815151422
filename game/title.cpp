// The title menu over the title board.
#include "title.h"

#include "game_state.h"
#include "platform.h"

void TitleMenuInput() {}
void DrawTitle() {}
