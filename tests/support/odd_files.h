// The kinds of file that are no regular file, as a player's folder might hold them in the place of
// "save.dat" or "data.bin": each made in the working directory under a given name.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zktest {

struct OddFile {
  const char* what;
  bool (*make)(const std::string& name);
};

// A folder, a FIFO, a link to a FIFO ("pipe" beside it) and a link to /dev/zero.
inline const std::vector<OddFile>& OddFiles() {
  static const std::vector<OddFile> kinds = {
      {"folder", [](const std::string& name) { return std::filesystem::create_directory(name); }},
      {"FIFO", [](const std::string& name) { return mkfifo(name.c_str(), 0644) == 0; }},
      {"link to a FIFO",
       [](const std::string& name) {
         std::error_code error;
         std::filesystem::create_symlink("pipe", name, error);
         return mkfifo("pipe", 0644) == 0 && !error;
       }},
      {"link to /dev/zero",
       [](const std::string& name) {
         std::error_code error;
         std::filesystem::create_symlink("/dev/zero", name, error);
         return !error;
       }},
  };
  return kinds;
}

}  // namespace zktest
