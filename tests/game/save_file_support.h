// Helpers for the save-file and ranking tests: "save.dat" images built byte by byte, real files in
// the test's working directory, and the report that a dying save-file error leaves on stderr.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "game_state.h"
#include "recording_platform.h"

namespace savefile {

// One table: ten scores and ten date-time records (year, month, day, hour, minute, second).
struct Table {
  std::int32_t scores[kRankingPlaces] = {};
  std::int32_t dates[kRankingPlaces][6] = {};
};

inline void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The 280-byte image: scores first, then the date records, 4 bytes each, low byte first.
inline std::string ImageOf(const Table& t) {
  std::string out;
  for (std::int32_t s : t.scores) PutLittleEndian(out, static_cast<std::uint32_t>(s), 4);
  for (const auto& d : t.dates)
    for (std::int32_t f : d) PutLittleEndian(out, static_cast<std::uint32_t>(f), 4);
  return out;
}

inline std::string HeaderOf(std::uint16_t version) {
  std::string out = "SAVEQWZ0";
  PutLittleEndian(out, version, 2);
  return out;
}

inline std::string FileOf(const Table& t, std::uint16_t version = 0x0113) { return HeaderOf(version) + ImageOf(t); }

inline Table TableInGame() {
  Table t;
  for (int i = 0; i < kRankingPlaces; ++i) {
    t.scores[i] = g.rankScores[i];
    for (int f = 0; f < 6; ++f) t.dates[i][f] = g.rankDates[i][f];
  }
  return t;
}

inline void PutTableInGame(const Table& t) {
  for (int i = 0; i < kRankingPlaces; ++i) {
    g.rankScores[i] = t.scores[i];
    for (int f = 0; f < 6; ++f) g.rankDates[i][f] = t.dates[i][f];
  }
}

// A full table whose every field differs: scores 1000, 900, ... 100; dates by place.
inline Table FullTable() {
  Table t;
  for (int i = 0; i < kRankingPlaces; ++i) {
    t.scores[i] = 1000 - 100 * i;
    const std::int32_t d[6] = {2020 + i, 1 + i, 10 + i, 3 + i, 20 + i, 40 + i};
    for (int f = 0; f < 6; ++f) t.dates[i][f] = d[f];
  }
  return t;
}

inline bool operator==(const Table& a, const Table& b) { return ImageOf(a) == ImageOf(b); }
inline std::ostream& operator<<(std::ostream& os, const Table& t) {
  os << "scores";
  for (std::int32_t s : t.scores) os << ' ' << s;
  return os;
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::exists(name, ignored);
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether this process holds "save.dat" or a new file of the save ("save.dat.<pid>.tmp") open
// (Linux: /proc/self/fd).
inline bool SaveFileIsOpen() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code ignored;
    std::string name = std::filesystem::read_symlink(entry.path(), ignored).filename().string();
    if (name == "save.dat" || (name.rfind("save.dat.", 0) == 0 && name.size() > 13 && name.compare(name.size() - 4, 4, ".tmp") == 0))
      return true;
  }
  return false;
}

// The names in the working directory besides "data.bin" and "save.dat": a save's leftovers.
inline std::vector<std::string> FilesBesideTheSave() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::string name = entry.path().filename().string();
    if (name != "data.bin" && name != "save.dat") names.push_back(name);
  }
  return names;
}

// What the child of a death test saw, printed at its exit: every box shown, each with whether the
// save file was open and how often the platform had been ended while it showed.
inline std::string& Report() {
  static std::string report;
  return report;
}

// Also how often "save.dat" was opened for reading.
inline void PrintReportAtExit() {
  int reads = 0;
  for (const rec::FileCall& c : rec::FileCalls()) reads += c.op == "fopen_s" && c.name == "save.dat" && c.detail == "rb";
  std::fprintf(stderr, "BOXES%s SHUTDOWN=%d READS=%d\n", Report().c_str(), rec::CountOf("ShutdownPlatform"), reads);
}

// Call first inside a death test's statement.
inline void ReportWhenDying() {
  rec::SetMessageBoxHook([] {
    const rec::Call& box = rec::Calls().back();
    std::string text = U8(box.text.substr(0, box.text.find(u'\0')));
    std::string caption = U8(box.text.substr(box.text.find(u'\0') + 1));
    Report() += "[" + text + "|" + caption + "|" + std::to_string(box.iarg(1)) + "|open=" + (SaveFileIsOpen() ? "1" : "0") +
                "|shutdown=" + std::to_string(rec::CountOf("ShutdownPlatform")) + "]";
  });
  // Made before the handler is registered, so it is destroyed only after the handler has run.
  Report().clear();
  std::atexit(PrintReportAtExit);
}

// The save-file error as the last box, after the boxes that `before` matches: shown while the
// platform runs (with the file still open when `open`), then the platform ended once.
inline std::string SaveErrorReport(bool open, const std::string& before = "") {
  return "BOXES" + before + "\\[セーブデータの読み書きに失敗しました。\\|ザクリモ\\|16\\|open=" + (open ? "1" : "0") +
         "\\|shutdown=0\\] SHUTDOWN=1";
}

}  // namespace savefile

// Runs `statement` in a child process and expects it to end in the save-file error (exit code
// 255) whose box is the first one shown; `open` tells whether the file stays open during the box.
#define EXPECT_SAVE_FILE_ERROR(statement, open)                                                \
  EXPECT_EXIT(                                                                                 \
      {                                                                                        \
        savefile::ReportWhenDying();                                                           \
        statement;                                                                             \
      },                                                                                       \
      ::testing::ExitedWithCode(255), savefile::SaveErrorReport(open))
