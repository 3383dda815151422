// The resource archive "data.bin": writer (used by the packer) and reader (used by the platform).
// The format is described in docs/archive-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct Member {
  std::string name;                 // e.g. "graphics\\parts.png"; '\\' and '/' both separate
  std::vector<std::uint8_t> bytes;  // contents
};

// The key bytes the archive is enciphered with: the UTF-16 key in code page 932, at most 63 bytes.
// Empty on a conversion failure.
std::string KeyBytesFromUtf16(const char16_t* key);

// Builds a whole archive image from members and key bytes.
// Members are stored in the order given. Empty when a name is empty, longer than 65535 bytes, or the
// same as another member's name once normalised (see NormalisedName).
std::vector<std::uint8_t> BuildArchive(const std::vector<Member>& members, const std::string& keyBytes);

// The form names are matched in: ASCII letters lower-cased, '/' turned into '\\'.
std::string NormalisedName(const std::string& name);

// Format primitives, for tools and tests that build or inspect images by hand.
// CRC-32 (the zlib/PNG one, polynomial 0xEDB88320) of size bytes.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);
// XORs size bytes with the keystream for keyBytes and nonce, from stream position 0 (so applying
// it twice restores the bytes). The table uses nonce 0, a member its offset in the image.
void ApplyKeystream(std::uint8_t* data, std::size_t size, const std::string& keyBytes, std::uint64_t nonce);

// The archive's header: the first kArchiveHeaderSize bytes of the file. Where it is an archive's
// header (magic, version, reserved field and header CRC right), the whole archive's size it
// states, so that a file of another size is refused before it is read whole; false otherwise.
constexpr std::size_t kArchiveHeaderSize = 32;
bool ArchiveSizeFromHeader(const std::uint8_t* header, std::uint64_t* archiveSize);

// Reads members out of an archive image held in memory (or mapped). Every offset and size is
// checked against the image; a damaged member or a wrong key fails that member's read.
class Reader {
 public:
  // False when the image is not an archive at all (bad magic, table out of range, wrong key).
  // A failed Open leaves the reader empty: every Read fails until an Open succeeds.
  bool Open(std::vector<std::uint8_t> image, const std::string& keyBytes);
  // Names match without regard to ASCII case, with '\\' and '/' alike.
  // Leaves *out empty on failure (unknown name, damaged member). Safe from several threads at once.
  bool Read(const std::string& name, std::vector<std::uint8_t>* out) const;
  // Member names as stored, in normalised-name order.
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    std::string key;  // normalised name
    std::string name;
    std::uint64_t offset = 0, size = 0;
    std::uint32_t checksum = 0;
  };
  std::vector<std::uint8_t> image_;
  std::string keyBytes_;
  std::vector<Entry> entries_;
};

}  // namespace pack
