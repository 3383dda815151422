// Children of the tests that must meet refused permissions for real: where the tests run as root
// (as CI does), such a child runs as the unprivileged user 65534 through setpriv (util-linux); an
// ordinary user is refused already.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zktest {

// What goes before a child's program and arguments so that it runs unprivileged.
inline std::vector<std::string> UnprivilegedPrefix() {
  if (geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

// Makes the unprivileged user the owner of what the test made (nothing to do for an ordinary user).
inline bool GiveToUnprivilegedUser(const std::filesystem::path& path) {
  return geteuid() != 0 || lchown(path.c_str(), 65534, 65534) == 0;
}

// A new folder below the system's temporary folder that anyone may enter and read: the build tree
// may lie below a home folder that the unprivileged user cannot enter. Empty on failure.
inline std::filesystem::path MakeOpenScratchFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data()) || chmod(pattern.c_str(), 0755) != 0) return {};
  return pattern;
}

// A path to `program` that anyone may run: the program itself where every folder above it lets
// anyone through, else a copy in `folder`; "" on failure.
inline std::string RunnablePath(const std::filesystem::path& program, const std::filesystem::path& folder) {
  std::filesystem::path absolute = std::filesystem::absolute(program);
  bool reachable = true;
  for (std::filesystem::path p = absolute; reachable; p = p.parent_path()) {
    struct stat status;
    reachable = stat(p.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) != 0;
    if (p == p.root_path()) break;
  }
  if (reachable) return absolute.string();
  std::filesystem::path copy = folder / program.filename();
  std::error_code error;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
  if (error || chmod(copy.c_str(), 0755) != 0) return "";
  return copy.string();
}

}  // namespace zktest
