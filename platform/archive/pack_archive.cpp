// The resource archive "data.bin": key conversion, CRC-32, keystream, writer and bounds-checked reader.
#include "pack_archive.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

namespace pack {
namespace {

// Layout constants; docs/archive-format.md describes every field.
constexpr std::uint8_t kMagic[4] = {'Z', 'K', 'P', 'K'};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderSize = kArchiveHeaderSize;
constexpr std::size_t kHeaderCrcAt = 28;
constexpr std::size_t kEntryFixedSize = 22;  // offset 8, size 8, CRC 4, name length 2
constexpr std::size_t kMaxNameSize = 0xFFFF;
constexpr std::size_t kMaxKeyBytes = 63;
constexpr std::uint64_t kTableNonce = 0;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// ---- Little-endian fields ----------------------------------------------------------------------

std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Load64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Load32(p)) | (static_cast<std::uint64_t>(Load32(p + 4)) << 32);
}

void Store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The keystream's bytes are little-endian whatever the host; a no-op on every platform we ship on.
std::uint64_t LittleEndian(std::uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap64(v);
#else
  return v;
#endif
}

// ---- CRC-32, eight bytes a step (slicing-by-8): a 1 MB member checks in well under a millisecond ----

struct CrcTables {
  std::uint32_t t[8][256];
};

constexpr CrcTables MakeCrcTables() {
  CrcTables c{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    for (int k = 0; k < 8; ++k) v = (v & 1u) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    c.t[0][i] = v;
  }
  for (int s = 1; s < 8; ++s)
    for (int i = 0; i < 256; ++i) c.t[s][i] = (c.t[s - 1][i] >> 8) ^ c.t[0][c.t[s - 1][i] & 0xFFu];
  return c;
}

constexpr CrcTables kCrc = MakeCrcTables();

// One step of the running (inverted) CRC over eight bytes, and over one.
std::uint32_t CrcStep8(std::uint32_t crc, const std::uint8_t* p) {
  const auto& t = kCrc.t;
  const std::uint32_t lo = Load32(p) ^ crc;
  const std::uint32_t hi = Load32(p + 4);
  return t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
         t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
}

std::uint32_t CrcStep1(std::uint32_t crc, std::uint8_t b) {
  return kCrc.t[0][(crc ^ b) & 0xFFu] ^ (crc >> 8);
}

// ---- Keystream: SplitMix64 in counter mode, so any member deciphers on its own ------------------

std::uint64_t Mix64(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBull;
  z ^= z >> 31;
  return z;
}

std::uint64_t KeySeed(const std::string& keyBytes) {
  std::uint64_t h = 0x243F6A8885A308D3ull ^ keyBytes.size();
  for (unsigned char b : keyBytes) h = Mix64((h ^ b) + kGolden);
  return Mix64(h ^ keyBytes.size());
}

bool HasDuplicateKeys(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Deciphers size bytes from src into dst and returns the CRC-32 of the plain bytes, in one pass
// (the same stream as ApplyKeystream).
std::uint32_t DecipherWithCrc(const std::uint8_t* src, std::uint8_t* dst, std::size_t size,
                              const std::string& keyBytes, std::uint64_t nonce) {
  std::uint64_t counter = Mix64(KeySeed(keyBytes) ^ Mix64(nonce + kGolden));
  std::uint32_t crc = 0xFFFFFFFFu;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    counter += kGolden;
    std::uint64_t word;
    std::memcpy(&word, src + i, 8);
    word ^= LittleEndian(Mix64(counter));
    std::memcpy(dst + i, &word, 8);
    crc = CrcStep8(crc, dst + i);
  }
  if (i < size) {
    counter += kGolden;
    std::uint8_t word[8];
    Store64(word, Mix64(counter));
    for (std::size_t k = 0; i + k < size; ++k) {
      dst[i + k] = src[i + k] ^ word[k];
      crc = CrcStep1(crc, dst[i + k]);
    }
  }
  return ~crc;
}

}  // namespace

std::string KeyBytesFromUtf16(const char16_t* key) {
  if (key == nullptr) return std::string();
  // iconv reads bytes: spell the units out little-endian so the host's byte order does not matter.
  std::string in;
  for (const char16_t* u = key; *u != 0; ++u) {
    in.push_back(static_cast<char>(*u & 0xFF));
    in.push_back(static_cast<char>(*u >> 8));
  }
  if (in.empty()) return std::string();
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  // One UTF-16 unit never takes more than two bytes in code page 932.
  std::string out(in.size() + 8, '\0');
  char* inAt = in.data();
  std::size_t inLeft = in.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t converted = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  const std::size_t flushed = iconv(cd, nullptr, nullptr, &outAt, &outLeft);
  iconv_close(cd);
  // An unmappable character or a lone surrogate fails the whole key: a key with a hole in it
  // would open no archive.
  if (converted == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) || inLeft != 0)
    return std::string();
  out.resize(out.size() - outLeft);
  if (out.size() > kMaxKeyBytes) out.resize(kMaxKeyBytes);
  return out;
}

std::string NormalisedName(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (c == '/')
      c = '\\';
  }
  return key;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  while (size >= 8) {
    crc = CrcStep8(crc, data);
    data += 8;
    size -= 8;
  }
  while (size-- > 0) crc = CrcStep1(crc, *data++);
  return ~crc;
}

void ApplyKeystream(std::uint8_t* data, std::size_t size, const std::string& keyBytes, std::uint64_t nonce) {
  std::uint64_t counter = Mix64(KeySeed(keyBytes) ^ Mix64(nonce + kGolden));
  std::size_t i = 0;
  // Whole words with one load and store each: a 1 MB member deciphers in a fraction of a millisecond.
  for (; i + 8 <= size; i += 8) {
    counter += kGolden;
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    word ^= LittleEndian(Mix64(counter));
    std::memcpy(data + i, &word, 8);
  }
  if (i < size) {
    counter += kGolden;
    std::uint8_t word[8];
    Store64(word, Mix64(counter));
    for (std::size_t k = 0; i + k < size; ++k) data[i + k] ^= word[k];
  }
}

std::vector<std::uint8_t> BuildArchive(const std::vector<Member>& members, const std::string& keyBytes) {
  std::vector<std::string> keys;
  keys.reserve(members.size());
  std::uint64_t tableSize = 0, dataSize = 0;
  for (const Member& m : members) {
    if (m.name.empty() || m.name.size() > kMaxNameSize) return {};
    keys.push_back(NormalisedName(m.name));
    tableSize += kEntryFixedSize + m.name.size();
    dataSize += m.bytes.size();
  }
  if (HasDuplicateKeys(std::move(keys))) return {};
  if (members.size() > 0xFFFFFFFFu || tableSize > 0xFFFFFFFFu) return {};

  std::vector<std::uint8_t> image(kHeaderSize + tableSize + dataSize);
  std::uint8_t* table = image.data() + kHeaderSize;
  std::uint64_t offset = kHeaderSize + tableSize;
  std::size_t at = 0;
  for (const Member& m : members) {
    std::uint8_t* data = image.data() + offset;
    if (!m.bytes.empty()) std::memcpy(data, m.bytes.data(), m.bytes.size());
    Store64(table + at, offset);
    Store64(table + at + 8, m.bytes.size());
    Store32(table + at + 16, Crc32(data, m.bytes.size()));
    Store16(table + at + 20, static_cast<std::uint16_t>(m.name.size()));
    std::memcpy(table + at + kEntryFixedSize, m.name.data(), m.name.size());
    at += kEntryFixedSize + m.name.size();
    ApplyKeystream(data, m.bytes.size(), keyBytes, offset);
    offset += m.bytes.size();
  }
  const std::uint32_t tableCrc = Crc32(table, tableSize);
  ApplyKeystream(table, tableSize, keyBytes, kTableNonce);

  std::uint8_t* h = image.data();
  std::memcpy(h, kMagic, 4);
  Store16(h + 4, kVersion);
  Store16(h + 6, 0);
  Store32(h + 8, static_cast<std::uint32_t>(members.size()));
  Store32(h + 12, static_cast<std::uint32_t>(tableSize));
  Store64(h + 16, image.size());
  Store32(h + 24, tableCrc);
  Store32(h + kHeaderCrcAt, Crc32(h, kHeaderCrcAt));
  return image;
}

bool ArchiveSizeFromHeader(const std::uint8_t* h, std::uint64_t* archiveSize) {
  if (std::memcmp(h, kMagic, 4) != 0 || Load16(h + 4) != kVersion || Load16(h + 6) != 0) return false;
  if (Crc32(h, kHeaderCrcAt) != Load32(h + kHeaderCrcAt)) return false;
  *archiveSize = Load64(h + 16);
  return true;
}

bool Reader::Open(std::vector<std::uint8_t> image, const std::string& keyBytes) {
  image_.clear();
  keyBytes_.clear();
  entries_.clear();

  const std::size_t n = image.size();
  if (n < kHeaderSize) return false;
  const std::uint8_t* h = image.data();
  std::uint64_t archiveSize = 0;
  if (!ArchiveSizeFromHeader(h, &archiveSize)) return false;
  const std::uint32_t count = Load32(h + 8);
  const std::uint32_t tableSize = Load32(h + 12);
  // A short or padded image fails here, before any member is looked at.
  if (archiveSize != n) return false;
  if (tableSize > n - kHeaderSize) return false;
  if (count > tableSize / kEntryFixedSize) return false;

  // Both allocations below are bounded by the image itself, whatever the fields claim.
  std::vector<std::uint8_t> table(h + kHeaderSize, h + kHeaderSize + tableSize);
  ApplyKeystream(table.data(), table.size(), keyBytes, kTableNonce);
  // A wrong key shows here: the deciphered table does not match its checksum.
  if (Crc32(table.data(), table.size()) != Load32(h + 24)) return false;

  const std::uint64_t dataStart = kHeaderSize + tableSize;
  std::vector<Entry> entries;
  entries.reserve(count);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (table.size() - at < kEntryFixedSize) return false;
    const std::uint8_t* e = table.data() + at;
    Entry entry;
    entry.offset = Load64(e);
    entry.size = Load64(e + 8);
    entry.checksum = Load32(e + 16);
    const std::size_t nameSize = Load16(e + 20);
    at += kEntryFixedSize;
    if (nameSize == 0 || nameSize > table.size() - at) return false;
    entry.name.assign(reinterpret_cast<const char*>(table.data() + at), nameSize);
    at += nameSize;
    // Members lie in the data region after the table; written without overflow.
    if (entry.offset < dataStart || entry.offset > n || entry.size > n - entry.offset) return false;
    entry.key = NormalisedName(entry.name);
    entries.push_back(std::move(entry));
  }
  if (at != table.size()) return false;

  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // Two members answering to one name would make a read ambiguous.
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i - 1].key == entries[i].key) return false;

  image_ = std::move(image);
  keyBytes_ = keyBytes;
  entries_ = std::move(entries);
  return true;
}

bool Reader::Read(const std::string& name, std::vector<std::uint8_t>* out) const {
  if (out == nullptr) return false;
  out->clear();
  const std::string key = NormalisedName(name);
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, const std::string& k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return false;
  // Open checked the range against the image; only this member is deciphered.
  out->resize(it->size);
  if (DecipherWithCrc(image_.data() + it->offset, out->data(), out->size(), keyBytes_, it->offset) !=
      it->checksum) {
    out->clear();
    return false;
  }
  return true;
}

std::vector<std::string> Reader::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

}  // namespace pack
