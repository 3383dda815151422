// libFuzzer target: any bytes as "save.dat" either load into the ranking table exactly as the file
// format says, or end in the save-file error; never a crash, a stray read or a leaked file.
//
// The game's save-file error shows its box, closes the file, ends the platform and calls exit(-1).
// Over the recording platform the harness leaves that path from ShutdownPlatform with longjmp:
// by then the game has closed its file, and the frames jumped over hold only plain arrays, so
// nothing is skipped that would need undoing. Each input then checks that no descriptor was left
// open, so a leak on either path is found at once.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game_state.h"
#include "recording_platform.h"
#include "save_file.h"

namespace {

const std::uint8_t kMagic[8] = {'S', 'A', 'V', 'E', 'Q', 'W', 'Z', '0'};
const char16_t kSaveError[] = u"セーブデータの読み書きに失敗しました。";

std::jmp_buf g_escape;
int g_baselineDescriptor = -1;
std::string g_scratch;  // the working directory of each load
int g_home = -1;        // the directory the fuzzer was started in, for its corpus paths

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_save_file: %s\n", what);
  std::abort();
}

int NextFreeDescriptor() {
  int fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd;
}

// A table unlike anything a file would give, so a short file's untouched tail is seen to stay.
void FillPriorTable() {
  for (int i = 0; i < kRankingPlaces; ++i) {
    g.rankScores[i] = 1000003 * (i + 1);
    for (int f = 0; f < 6; ++f) g.rankDates[i][f] = -(100 * i + f + 1);
  }
}

// What loading these bytes must give: false for the save-file error, else the table in *scores
// and *dates. The file is read as three blocks (magic, version, table); a short file fills the
// beginning of each block that it reaches, the rest keeps what a complete file would agree with.
bool ExpectedLoad(const std::uint8_t* data, std::size_t size, std::int32_t* scores, std::int32_t (*dates)[6]) {
  std::uint8_t block[290];
  std::memcpy(block, kMagic, 8);
  block[8] = 0x13;
  block[9] = 0x01;
  for (int i = 0; i < kRankingPlaces; ++i) {
    scores[i] = g.rankScores[i];
    for (int f = 0; f < 6; ++f) dates[i][f] = g.rankDates[i][f];
  }
  auto put = [&](std::size_t at, std::int32_t v) {
    for (int b = 0; b < 4; ++b) block[at + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b));
  };
  for (int i = 0; i < kRankingPlaces; ++i) put(10 + 4 * i, scores[i]);
  for (int i = 0; i < kRankingPlaces; ++i)
    for (int f = 0; f < 6; ++f) put(10 + 40 + 24 * i + 4 * f, dates[i][f]);
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);

  if (std::memcmp(block, kMagic, 8) != 0) return false;
  unsigned version = block[8] | (block[9] << 8);
  if (version < 0x0100 || version > 0x0113) return false;
  auto get = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(block[at + b]) << (8 * b);
    return static_cast<std::int32_t>(v);
  };
  for (int i = 0; i < kRankingPlaces; ++i) scores[i] = get(10 + 4 * i);
  for (int i = 0; i < kRankingPlaces; ++i)
    for (int f = 0; f < 6; ++f) dates[i][f] = get(10 + 40 + 24 * i + 4 * f);
  return true;
}

bool FileHolds(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

// Whether the working directory holds "save.dat" and nothing else.
bool OnlySaveFileHere() {
  DIR* listing = opendir(".");
  if (!listing) return false;
  bool only = true;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "save.dat") only = false;
  }
  closedir(listing);
  return only;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A scratch directory of this process's own, the working directory only while a load runs:
  // the loader opens "save.dat" where it stands, libFuzzer its corpus paths where it started.
  const char* base = std::getenv("TMPDIR");
  g_scratch = std::string(base && *base ? base : "/tmp") + "/fuzz_save_file-XXXXXX";
  if (!mkdtemp(g_scratch.data())) Fail("no scratch directory");
  g_home = open(".", O_RDONLY | O_DIRECTORY);
  if (g_home < 0) Fail("cannot keep the working directory");
  std::atexit([] {
    std::remove((g_scratch + "/save.dat").c_str());
    rmdir(g_scratch.c_str());
  });
  g_baselineDescriptor = NextFreeDescriptor();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (chdir(g_scratch.c_str()) != 0) Fail("cannot enter the scratch directory");
  std::FILE* file = std::fopen("save.dat", "wb");
  if (!file) Fail("cannot write save.dat");
  if (size > 0 && std::fwrite(data, size, 1, file) != 1) Fail("cannot write save.dat");
  std::fclose(file);

  rec::Reset();
  rec::SetShutdownHook([] { std::longjmp(g_escape, 1); });
  FillPriorTable();
  std::int32_t scores[kRankingPlaces];
  std::int32_t dates[kRankingPlaces][6];
  bool loads = ExpectedLoad(data, size, scores, dates);

  if (setjmp(g_escape) == 0) {
    SaveDataIO(0);
    if (!loads) Fail("a file that is not a save loaded");
    if (rec::CountOf("MessageBoxW") != 0 || rec::CountOf("ShutdownPlatform") != 0) Fail("a load showed an error");
    for (int i = 0; i < kRankingPlaces; ++i) {
      if (g.rankScores[i] != scores[i]) Fail("score loaded wrong");
      for (int f = 0; f < 6; ++f)
        if (g.rankDates[i][f] != dates[i][f]) Fail("date loaded wrong");
    }
  } else {
    if (loads) Fail("a good save ended in the error");
    const std::vector<rec::Call>& calls = rec::Calls();
    std::vector<rec::Call> boxes = rec::CallsNamed("MessageBoxW");
    if (boxes.size() != 1 || calls.empty() || std::string(calls.back().op) != "ShutdownPlatform")
      Fail("the error is not one box, then the end of the platform");
    std::u16string text = boxes[0].text.substr(0, boxes[0].text.find(u'\0'));
    if (text != kSaveError) Fail("the error box shows another text");
  }
  rec::SetShutdownHook(nullptr);

  // Loading never writes: the file is as it was, and nothing was left beside it or open.
  if (!FileHolds("save.dat", data, size)) Fail("loading changed save.dat");
  if (!OnlySaveFileHere()) Fail("loading left a file beside save.dat");
  if (NextFreeDescriptor() != g_baselineDescriptor) Fail("a file was left open");
  std::remove("save.dat");
  if (fchdir(g_home) != 0) Fail("cannot return to the working directory");
  return 0;
}
