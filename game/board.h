// The board model: stage generation, group removal, falling and column closing.
#pragma once

// Builds the board of a stage, 0 (the title board) to 6.
void GenerateStage(int stage);
// Removes the orthogonally connected group of `kind` that holds (row, col); counts into removedCount.
void FloodRemove(int row, int col, int kind);
// Lets every jewel fall into the empty cells below it, column by column.
void ApplyGravity();
// Shifts occupied columns left over empty ones; expects ApplyGravity right before.
void CloseEmptyColumns();
