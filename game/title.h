// The title screen: menu input and drawing.
#pragma once

void TitleMenuInput();
void DrawTitle();
