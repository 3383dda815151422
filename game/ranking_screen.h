// The ranking screen: its two buttons, the heading and the ten rows.
#pragma once

// Faces and labels of the two buttons (a section of DrawHudAndOverlays).
void DrawRankingButtons();
// Highlight and input of the buttons, the erase, the heading and the rows.
void RankingScreen();
