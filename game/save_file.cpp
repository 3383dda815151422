// "save.dat": load, save and the entry of a final score.
#include "save_file.h"

#include "game_state.h"
#include "platform.h"

void SaveDataIO(int) {}
void RecordScore() {}
