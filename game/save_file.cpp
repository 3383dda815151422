// "save.dat": load, save and the entry of a final score.
#include "save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "game_state.h"
#include "platform.h"

namespace {

const char kSaveName[] = "save.dat";
const char16_t kCaption[] = u"ザクリモ";
const char16_t kSaveErrorText[] = u"セーブデータの読み書きに失敗しました。";

enum {
  kMagicBytes = 8,
  kVersionBytes = 2,
  kImageBytes = 280,
  kVersionWritten = 0x0113,
  kVersionOldest = 0x0100,
};
const unsigned char kMagic[kMagicBytes] = {'S', 'A', 'V', 'E', 'Q', 'W', 'Z', '0'};

// The table's image: the ten scores, then the ten date-time records, each field 4 bytes,
// little-endian, whatever the machine's own layout.
void PutInt32(unsigned char* at, std::int32_t value) {
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

void EncodeTable(unsigned char* image) {
  for (int i = 0; i < kRankingPlaces; ++i) PutInt32(image + 4 * i, g.rankScores[i]);
  for (int i = 0; i < kRankingPlaces; ++i)
    for (int f = 0; f < 6; ++f) PutInt32(image + 40 + 24 * i + 4 * f, g.rankDates[i][f]);
}

void DecodeTable(const unsigned char* image) {
  for (int i = 0; i < kRankingPlaces; ++i) g.rankScores[i] = GetInt32(image + 4 * i);
  for (int i = 0; i < kRankingPlaces; ++i)
    for (int f = 0; f < 6; ++f) g.rankDates[i][f] = GetInt32(image + 40 + 24 * i + 4 * f);
}

// Fatal: the box first (an open file stays open while it shows), then the file closed (a new one
// that was being written abandoned), the platform ended, exit code -1.
[[noreturn]] void SaveFileError(FILE* openFile, bool replacement) {
  MessageBoxW(QueryTopWindow(), kSaveErrorText, kCaption, MB_ICONERROR);
  if (openFile && replacement) AbandonReplacement(openFile);
  else if (openFile) std::fclose(openFile);
  ShutdownPlatform();
  std::exit(-1);
}

// Writes the header and the table as a new file that takes the place of "save.dat" only once it is
// whole, so a failure at any point leaves the old file whole.
void WriteSaveFile() {
  unsigned char version[kVersionBytes] = {kVersionWritten & 0xFF, kVersionWritten >> 8};
  unsigned char image[kImageBytes];
  EncodeTable(image);

  FILE* file = nullptr;
  if (OpenReplacement(&file, kSaveName) != 0 || !file) SaveFileError(nullptr, false);
  if (std::fwrite(kMagic, kMagicBytes, 1, file) != 1) SaveFileError(file, true);
  if (std::fwrite(version, kVersionBytes, 1, file) != 1) SaveFileError(file, true);
  if (std::fwrite(image, kImageBytes, 1, file) != 1) SaveFileError(file, true);
  if (std::fflush(file) != 0) SaveFileError(file, true);
  if (SyncFileToDisk(file) != 0) SaveFileError(file, true);
  // The file is closed by the commit, whatever it answers; a failed one leaves nothing behind.
  if (CommitReplacement(file) != 0) SaveFileError(nullptr, false);
}

// Reads an open "save.dat" into the table. A short file fills only the beginning of each buffer,
// which already holds what a complete file would agree with; the byte counts are not looked at.
// A failing read (not the end of the file) is the error, before it can reach the table.
void ReadSaveFile(FILE* file) {
  std::fseek(file, 0, SEEK_SET);

  unsigned char magic[kMagicBytes];
  for (int i = 0; i < kMagicBytes; ++i) magic[i] = kMagic[i];
  std::fread(magic, kMagicBytes, 1, file);
  if (std::ferror(file)) SaveFileError(file, false);
  for (int i = 0; i < kMagicBytes; ++i)
    if (magic[i] != kMagic[i]) SaveFileError(file, false);

  unsigned char version[kVersionBytes] = {kVersionWritten & 0xFF, kVersionWritten >> 8};
  std::fread(version, kVersionBytes, 1, file);
  if (std::ferror(file)) SaveFileError(file, false);
  unsigned versionValue = static_cast<unsigned>(version[0]) | (static_cast<unsigned>(version[1]) << 8);
  if (versionValue < kVersionOldest || versionValue > kVersionWritten) SaveFileError(file, false);

  unsigned char image[kImageBytes];
  EncodeTable(image);
  std::fread(image, kImageBytes, 1, file);
  if (std::ferror(file)) SaveFileError(file, false);
  DecodeTable(image);

  std::fclose(file);
}

// Only a missing file is created; one that exists but cannot be read is left alone, and a file
// just created that still cannot be read ends the load instead of creating it again.
void LoadSaveFile() {
  FILE* file = nullptr;
  int opened = fopen_s(&file, kSaveName, "rb");
  if (opened != 0 || !file) {
    if (opened != ENOENT) SaveFileError(nullptr, false);
    WriteSaveFile();
    file = nullptr;
    if (fopen_s(&file, kSaveName, "rb") != 0 || !file) SaveFileError(nullptr, false);
  }
  ReadSaveFile(file);
}

}  // namespace

void SaveDataIO(int mode) {
  if (mode == 0) LoadSaveFile();
  else if (mode == 1) WriteSaveFile();
}

void RecordScore() {
  std::int32_t score = g.score;
  int place = -1;
  for (int i = 0; i < kRankingPlaces; ++i) {
    if (score > g.rankScores[i]) {
      place = i;
      break;
    }
  }
  // Not above any stored score (an equal one stays above): nothing changes, nothing is written.
  if (place < 0) return;

  for (int i = kRankingPlaces - 2; i >= place; --i) {
    g.rankScores[i + 1] = g.rankScores[i];
    for (int f = 0; f < 6; ++f) g.rankDates[i + 1][f] = g.rankDates[i][f];
  }
  g.rankScores[place] = score;

  LocalClock clock = {};
  ReadLocalClock(&clock);
  g.rankDates[place][0] = clock.year;
  g.rankDates[place][1] = clock.month;
  g.rankDates[place][2] = clock.day;
  g.rankDates[place][3] = clock.hour;
  g.rankDates[place][4] = clock.minute;
  g.rankDates[place][5] = clock.second;

  SaveDataIO(1);
}
