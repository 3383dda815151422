// Child processes for the robustness tests: started in a folder, watched to their end.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace robust {

// Starts a child with its standard error on a pipe, then reads that pipe until it closes or the
// time runs out, and collects the exit status and memory use. StartProgram hands over the process
// id and the pipe's read end; FinishProgram closes the one and reaps the other, so it must be
// called once for each started child. A failed start leaves the id at -1.
Running StartProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  Running running;
  // Everything the child needs is made before the fork: after it, only plain system calls.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  static const char* const kSettings[] = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ZAKURIMO_EXIT_AFTER_LOADED_FRAMES=1"};
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    // The comparison includes the equals sign: 16 characters for "SDL_VIDEODRIVER=", so a variable
    // whose name is merely longer is kept.
    bool replaced = false;
    for (const char* setting : kSettings)
      replaced = replaced || std::strncmp(*e, setting, std::strchr(setting, '=') - setting + 1) == 0;
    if (!replaced) env.push_back(*e);
  }
  for (const char* setting : kSettings) env.push_back(const_cast<char*>(setting));
  env.push_back(nullptr);
  int pipeFds[2];
  // Both ends close on exec; the copy that dup2 puts on descriptor 2 stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return running;
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(121);
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(pipeFds[1], 2);
    execve(args[0], args.data(), env.data());
    _exit(122);
  }
  // While the parent held this end, its reads would never see the end of the output.
  close(pipeFds[1]);
  if (child < 0) {
    close(pipeFds[0]);
    return running;
  }
  running.pid = child;
  running.errFd = pipeFds[0];
  return running;
}

Outcome FinishProgram(const Running& running, std::chrono::milliseconds limit) {
  Outcome outcome;
  // With an id of -1, kill would signal every process it may reach.
  if (running.pid < 0) return outcome;
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      kill(running.pid, SIGKILL);
      break;
    }
    pollfd p{running.errFd, POLLIN, 0};
    // A timeout or an interrupted wait goes round again, where the time left is worked out anew.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(running.errFd, buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(running.errFd);
  int status = 0;
  rusage usage{};
  wait4(running.pid, &status, 0, &usage);
  outcome.exited = WIFEXITED(status);
  outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.peakKilobytes = usage.ru_maxrss;
  return outcome;
}

Outcome RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir, std::chrono::milliseconds limit) {
  return FinishProgram(StartProgram(argv, dir), limit);
}

}  // namespace robust
