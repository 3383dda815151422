// Files as the file-system tests see them: whole contents as bytes, and a folder's names with
// their kinds, so that a test can tell that nothing was written, made or replaced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zktest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every name in the folder, sorted, with its kind: "name" for a regular file, "name/" for a
// folder, "name|" for a FIFO, "name->text" for a link, "name?" for anything else.
inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) name += "->" + fs::read_symlink(entry.path()).string();
    else if (fs::is_directory(status)) name += "/";
    else if (fs::is_fifo(status)) name += "|";
    else if (!fs::is_regular_file(status)) name += "?";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zktest
