// Runs the real program, or the save test program, as a child in a given folder on SDL's dummy
// drivers, with its standard error captured, its peak memory taken, and a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace robust {

struct Outcome {
  bool exited = false;
  int code = -1;
  int signal = 0;
  bool timedOut = false;  // ended by force at the limit
  std::string err;
  long peakKilobytes = 0;  // the child's peak resident memory
};

struct Running {
  pid_t pid = -1;
  int errFd = -1;
};

// argv[0] is the program's path. Standard input and output are /dev/null. A game whose data loads
// ends at its first title frame, with 0.
Running StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir);
// Collects standard error until the child ends, killing it once `limit` has passed since the call.
Outcome FinishProgram(const Running& running, std::chrono::milliseconds limit);
Outcome RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir, std::chrono::milliseconds limit);

}  // namespace robust
