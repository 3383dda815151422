// The process entry point: hands the joined command line to GameMain and returns its result.
#include "platform.h"

#include <string>

int main(int argc, char** argv) {
  // As on Windows, the command line is the arguments after the program's name.
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return GameMain(nullptr, nullptr, commandLine.data(), 1);
}
