// The game's save code over the real platform's file operations, as a program of its own: the save
// tests run it in prepared folders, as an unprivileged user or as two copies at once.
//   save_runner load             loads "save.dat" as start-up does (creating it when missing)
//   save_runner save T [N]       saves table T (0 or 1) N times (default 1)
// Exit code 0 when all went well; the save-file error ends it with -1 and its text on stderr.
#include <cstdlib>
#include <cstring>

#include "game_state.h"
#include "save_file.h"
#include "save_tables.h"

int main(int argc, char** argv) {
  // The error's box then only writes its text to standard error.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (argc == 2 && std::strcmp(argv[1], "load") == 0) {
    SaveDataIO(0);
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "save") == 0) {
    robust::PutTable(std::atoi(argv[2]));
    for (long n = argc == 4 ? std::atol(argv[3]) : 1; n > 0; --n) SaveDataIO(1);
    return 0;
  }
  return 2;
}
