// libFuzzer target: Reader::Open and Read of arbitrary bytes must never crash, read out of bounds or
// hand back anything from a failed read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack_archive.h"

namespace {

// The seed corpus is packed with this key, so mutations start from real archives.
const std::string kKey = ZK_FUZZ_KEY;

void Store(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void OpenAndReadAll(std::vector<std::uint8_t> image) {
  pack::Reader reader;
  if (!reader.Open(std::move(image), kKey)) return;
  std::vector<std::uint8_t> bytes;
  for (const std::string& name : reader.Names()) {
    if (!reader.Read(name, &bytes) && !bytes.empty()) std::abort();  // a failed read leaves nothing
  }
  reader.Read("graphics\\parts.png", &bytes);
}

// Puts right the archive size and the table and header checksums (header fields at 16, 24 and 28,
// see docs/archive-format.md), so mutated table fields reach the reader's range checks instead of
// stopping at a checksum the fuzzer cannot forge.
std::vector<std::uint8_t> Resigned(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  const std::size_t tableSize = std::min<std::size_t>(
      data[12] | (data[13] << 8) | (data[14] << 16) | (static_cast<std::uint32_t>(data[15]) << 24),
      size - 32);
  pack::ApplyKeystream(image.data() + 32, tableSize, kKey, 0);
  const std::uint32_t tableCrc = pack::Crc32(image.data() + 32, tableSize);
  pack::ApplyKeystream(image.data() + 32, tableSize, kKey, 0);
  Store(image, 16, size, 8);
  Store(image, 24, tableCrc, 4);
  Store(image, 28, pack::Crc32(image.data(), 28), 4);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OpenAndReadAll(std::vector<std::uint8_t>(data, data + size));
  if (size >= 32) OpenAndReadAll(Resigned(data, size));
  return 0;
}
