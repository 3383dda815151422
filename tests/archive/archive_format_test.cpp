// Tests of the archive library: round trips, damage of every kind, forged tables, name matching, keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pack_archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks an in-memory archive from build to read: BuildArchive turns members and a key into an
// image, and Reader opens that image and hands the members back by name. The image is a plain
// 32-byte header, an enciphered table and then the member data, with integers stored low byte
// first. The damage tests change finished bytes directly, while the forged ones go through Forge,
// which keeps the checksums valid. Open answers for the header and the table, Read for one
// member's contents, so a test has to expect a failure at the right one of the two.
const std::string kKey = "Test-Key-123456";
// An archive without members is exactly this long. Header fields used by the tests: version at 4,
// a reserved field at 6, member count at 8, table size at 12, archive size at 16, table checksum
// at 24, header checksum at 28.
constexpr std::size_t kHeaderSize = 32;

// The seed fixes the generator, so a failing case gets the same bytes on the next run.
Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads the low byte first: 20 01 00 00 gives 0x120, which is 288. The top byte is widened before
// its shift because a plain byte promotes to int, where 0x80 or more shifted by 24 would not fit.
// The caller makes sure that four bytes remain at the position.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Overwrites two bytes in place, low byte first, so 2 becomes 02 00; the vector does not grow.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Three members as the game has them: a picture, a sound in a subfolder, an empty file.
std::vector<pack::Member> SmallMembers() {
  // Listed in the order in which the archive sorts them, so the tests can work out offsets by
  // walking this list. The table takes 3 * 22 + 18 + 12 + 12 = 108 bytes and the data 19 + 9 + 0,
  // which makes an image of 168 bytes. The empty member comes last and so starts at the very end.
  return {{"graphics\\parts.png", TextBytes("\x89PNG\r\n\x1a\n-IHDR-parts")},
          {"se\\click.mp3", TextBytes("ID3-click")},
          {"se\\empty.mp3", {}}};
}

// Rewrites an image's plain table (and then its header) as someone holding the key could, and signs
// both again, so only the reader's range checks stand between the forged fields and the image.
Bytes Forge(const Bytes& image, const std::string& key, const std::function<void(Bytes&)>& editTable,
            const std::function<void(Bytes&)>& editHeader = nullptr) {
  // The header is not enciphered, so the table size can be read without the key.
  const std::size_t tableSize = Get32(image, 12);
  Bytes header(image.begin(), image.begin() + kHeaderSize);
  Bytes table(image.begin() + kHeaderSize, image.begin() + kHeaderSize + tableSize);
  const Bytes data(image.begin() + kHeaderSize + tableSize, image.end());
  // Applying the same stretch of keystream twice restores the bytes, so this call deciphers the
  // table and the same call further down enciphers it again.
  pack::ApplyKeystream(table.data(), table.size(), key, 0);
  editTable(table);
  // An edit may change the table's length, so both sizes are derived again. The data moves along
  // with the table, but the offsets inside the entries stay as the edit left them.
  Put32(header, 12, static_cast<std::uint32_t>(table.size()));
  Put64(header, 16, kHeaderSize + table.size() + data.size());
  // The checksum covers the plain table, so it is taken before the table is enciphered again.
  Put32(header, 24, pack::Crc32(table.data(), table.size()));
  // Runs after the derived fields are set, which would otherwise overwrite its changes, and before
  // the header checksum, which has to cover them.
  if (editHeader) editHeader(header);
  Put32(header, 28, pack::Crc32(header.data(), 28));
  pack::ApplyKeystream(table.data(), table.size(), key, 0);
  Bytes out = header;
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Every member of the archive reads back as it went in (all or nothing, checked by name).
void ExpectAllRead(const pack::Reader& reader, const std::vector<pack::Member>& members) {
  for (const auto& m : members) {
    Bytes got;
    EXPECT_TRUE(reader.Read(m.name, &got)) << m.name;
    EXPECT_EQ(got, m.bytes) << m.name;
  }
}

TEST(ArchiveRoundTrip, MembersOfEverySizeReadBackExactly) {
  // Sizes around the keystream's and the checksum's 8-byte steps, and one as big as a music file.
  const std::size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, (1u << 20) + 3};
  std::vector<pack::Member> members;
  // The index gives both the name and the seed. The names do not sort in numeric order (m\10.bin
  // comes before m\2.bin), so members are looked up by name and not by position.
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    members.push_back({"m\\" + std::to_string(i) + ".bin", RandomBytes(sizes[i], static_cast<unsigned>(i))});
  const Bytes image = pack::BuildArchive(members, kKey);
  // BuildArchive reports failure as an empty image, so a failed build stops the test here and is
  // not mistaken for a failed Open.
  ASSERT_FALSE(image.empty());
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(image, kKey));
  ExpectAllRead(reader, members);
  EXPECT_EQ(reader.Names().size(), members.size());
}

TEST(ArchiveRoundTrip, EmptyArchiveOpensWithNoMembers) {
  const Bytes image = pack::BuildArchive({}, kKey);
  ASSERT_EQ(image.size(), kHeaderSize);
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(image, kKey));
  EXPECT_TRUE(reader.Names().empty());
  // Filled beforehand to show that a failed Read clears the output and leaves no old bytes in it.
  Bytes got{1, 2};
  EXPECT_FALSE(reader.Read("anything", &got));
  EXPECT_TRUE(got.empty());
}

TEST(ArchiveRoundTrip, EmptyMemberReadsAsEmptyNotAsMissing) {
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(pack::BuildArchive(SmallMembers(), kKey), kKey));
  // The old byte must go although there is nothing to copy; only the return value tells an empty
  // member from a missing one.
  Bytes got{9};
  EXPECT_TRUE(reader.Read("se\\empty.mp3", &got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(reader.Read("se\\missing.mp3", &got));
}

TEST(ArchiveRoundTrip, SameInputGivesSameBytesAndNothingShowsInPlain) {
  const auto members = SmallMembers();
  const Bytes a = pack::BuildArchive(members, kKey);
  // Two builds must agree, so nothing that varies between runs, such as a time or a random salt,
  // may enter the image.
  EXPECT_EQ(a, pack::BuildArchive(members, kKey));
  EXPECT_NE(a, pack::BuildArchive(members, "Test-Key-123457"));
  // Neither names nor contents may be readable in the image.
  for (const std::string& plain :
       {std::string("graphics"), std::string("parts"), std::string("IHDR"), std::string("click")})
    EXPECT_EQ(std::search(a.begin(), a.end(), plain.begin(), plain.end()), a.end()) << plain;
}

TEST(ArchiveRoundTrip, NamesAreListedAsStored) {
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(pack::BuildArchive({{"B/Two.png", {1}}, {"a\\One.png", {2}}}, kKey), kKey));
  // The order ignores case: by plain byte values B (0x42) would come before a (0x61). The names
  // themselves keep their case and separators.
  EXPECT_EQ(reader.Names(), (std::vector<std::string>{"a\\One.png", "B/Two.png"}));
}

TEST(ArchiveBuild, RejectsNamesReadersCouldNotTellApart) {
  // An empty name, a name one byte too long for the 16-bit length field (0x10000 would be stored
  // as 0), and two names that are equal once case and separator kind are ignored.
  const std::vector<std::vector<pack::Member>> bad = {
      {{"", {1}}},
      {{std::string(0x10000, 'x'), {1}}},
      {{"graphics\\parts.png", {1}}, {"GRAPHICS/Parts.PNG", {2}}},
  };
  for (const auto& members : bad) EXPECT_TRUE(pack::BuildArchive(members, kKey).empty()) << members[0].name;
  // 65535 is the largest length the field can hold, so the limit itself must still be accepted.
  EXPECT_FALSE(pack::BuildArchive({{std::string(0xFFFF, 'x'), {1}}}, kKey).empty());
}

TEST(ArchiveKey, WrongKeyFailsTheOpen) {
  const Bytes image = pack::BuildArchive(SmallMembers(), kKey);
  for (const std::string& wrong :
       {std::string(""), std::string("Test-Key-123457"), std::string("test-Key-123456"),
        std::string("Test-Key-12345"), kKey + " "}) {
    pack::Reader reader;
    EXPECT_FALSE(reader.Open(image, wrong)) << "'" << wrong << "'";
    // After a failed Open the reader must act as if it had no members.
    Bytes got;
    EXPECT_FALSE(reader.Read("se\\click.mp3", &got));
  }
}

TEST(ArchiveKey, EmptyKeyIsAKeyLikeAnyOther) {
  const Bytes image = pack::BuildArchive(SmallMembers(), "");
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(image, ""));
  ExpectAllRead(reader, SmallMembers());
  EXPECT_FALSE(reader.Open(image, kKey));
}

TEST(ArchiveKey, Utf16KeyConvertsToCodePage932) {
  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  struct Case {
    const char16_t* key;
    std::string bytes;
  } cases[] = {
      {u"Hoshi-Kuri-1.13", "Hoshi-Kuri-1.13"},
      {u"スコア", "\x83\x58\x83\x52\x83\x41"},
      {u"～", "\x81\x60"},  // U+FF5E: in code page 932, not in plain Shift_JIS
      {u"é", ""},           // not in code page 932: the conversion fails
      {loneSurrogate, ""},
      {u"", ""},
      {nullptr, ""},
  };
  // A failed conversion and a null pointer both give an empty string, so a caller cannot tell them
  // apart by the result.
  for (const auto& c : cases) EXPECT_EQ(pack::KeyBytesFromUtf16(c.key), c.bytes);
}

TEST(ArchiveKey, LongKeyKeepsItsFirst63Bytes) {
  const std::u16string key(40, u'ア');  // 80 bytes in code page 932
  std::string kept;
  for (int i = 0; i < 32; ++i) kept += "\x83\x41";
  // The 32 characters make 64 bytes and the cut leaves 63, so the last character is split and its
  // lead byte 0x83 stands alone at the end. The limit counts bytes, not characters.
  kept.resize(63);
  EXPECT_EQ(pack::KeyBytesFromUtf16(key.c_str()), kept);
}

TEST(ArchiveNames, MatchIgnoringAsciiCaseAndSeparatorKind) {
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(pack::BuildArchive({{"graphics\\parts.png", TextBytes("parts")},
                                              {"Bgm/Title.mp3", TextBytes("title")},
                                              {"\xC3\xA9t\xC3\xA9.png", TextBytes("utf8")}},
                                             kKey),
                          kKey));
  // Lookups fold ASCII letters and take both separators as equal, but forgive nothing else: a
  // doubled or leading separator, a trailing space or a bare file name finds no member.
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no such member
  } cases[] = {
      {"graphics\\parts.png", "parts"},
      {"graphics/parts.png", "parts"},
      {"GRAPHICS/Parts.PNG", "parts"},
      {"Graphics\\PARTS.png", "parts"},
      {"bgm\\title.mp3", "title"},
      {"BGM/TITLE.MP3", "title"},
      {"\xC3\xA9t\xC3\xA9.png", "utf8"},
      {"\xC3\xA9T\xC3\xA9.PNG", "utf8"},
      {"graphics\\parts.pn", nullptr},
      {"graphics\\\\parts.png", nullptr},
      {"parts.png", nullptr},
      {"\\graphics\\parts.png", nullptr},
      {"graphics\\parts.png ", nullptr},
      {"", nullptr},
      {"\xC3\x89t\xC3\xA9.png", nullptr},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    Bytes got;
    EXPECT_EQ(reader.Read(c.name, &got), c.contents != nullptr) << c.name;
    EXPECT_EQ(got, c.contents != nullptr ? TextBytes(c.contents) : Bytes()) << c.name;
  }
}

TEST(ArchiveDamage, FlippedByteFailsTheOpenOrJustThatMember) {
  const auto members = SmallMembers();
  const Bytes image = pack::BuildArchive(members, kKey);
  const std::size_t dataStart = kHeaderSize + Get32(image, 12);
  for (std::size_t at = 0; at < image.size(); ++at) {
    for (std::uint8_t pattern : {0x01, 0x80, 0xFF}) {
      Bytes bad = image;
      bad[at] ^= pattern;
      pack::Reader reader;
      const bool opened = reader.Open(bad, kKey);
      // Open covers these bytes with its own checks, so it must fail already and there is no
      // member left to try.
      if (at < dataStart) {  // header or table
        EXPECT_FALSE(opened) << "byte " << at;
        continue;
      }
      ASSERT_TRUE(opened) << "byte " << at;
      std::size_t offset = dataStart;
      for (const auto& m : members) {
        // The data lies in member order without gaps. With dataStart at 140, the picture takes
        // bytes 140 to 158 and the sound 159 to 167. An empty member has an empty range, so it is
        // never hit and must stay readable.
        const bool hit = at >= offset && at < offset + m.bytes.size();
        Bytes got;
        EXPECT_EQ(reader.Read(m.name, &got), !hit) << "byte " << at << " member " << m.name;
        EXPECT_EQ(got, hit ? Bytes() : m.bytes) << "byte " << at << " member " << m.name;
        offset += m.bytes.size();
      }
    }
  }
}

TEST(ArchiveDamage, EveryTruncationAndPaddingFailsTheOpen) {
  auto members = SmallMembers();
  members.push_back({"bgm\\title.mp3", RandomBytes(3000, 7)});
  const Bytes image = pack::BuildArchive(members, kKey);
  // Cuts inside the data must fail the Open too, although damaged contents alone would not; the
  // archive size in the header gives them away.
  for (std::size_t length = 0; length < image.size(); ++length) {
    pack::Reader reader;
    EXPECT_FALSE(reader.Open(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length)), kKey))
        << length;
  }
  Bytes padded = image;
  padded.push_back(0);
  pack::Reader reader;
  EXPECT_FALSE(reader.Open(padded, kKey));
}

TEST(ArchiveDamage, NotAnArchiveFailsTheOpen) {
  Bytes other = RandomBytes(4096, 3);
  pack::Reader reader;
  EXPECT_FALSE(reader.Open(other, kKey));
  // Eight bytes are fewer than a header, so Open has to look at the length before it reads fields.
  const Bytes png = TextBytes("\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(reader.Open(png, kKey));
  EXPECT_FALSE(reader.Open({}, kKey));
}

TEST(ArchiveDamage, FailedOpenForgetsTheArchiveBefore) {
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(pack::BuildArchive(SmallMembers(), kKey), kKey));
  EXPECT_FALSE(reader.Open(RandomBytes(100, 1), kKey));
  Bytes got;
  EXPECT_FALSE(reader.Read("se\\click.mp3", &got));
  EXPECT_TRUE(reader.Names().empty());
  // A null output must be tolerated while no archive is open.
  EXPECT_FALSE(reader.Read("se\\click.mp3", nullptr));
}

// Table entries: offset 8, size 8, CRC 4, name length 2, name. The first member's entry is at 0.
TEST(ArchiveForged, FieldsThatLieAboutTheImageFailTheOpen) {
  const auto members = SmallMembers();
  const Bytes image = pack::BuildArchive(members, kKey);
  const std::uint64_t end = image.size();
  // 22 fixed bytes and the 18-byte name put the second entry at 40; the third then starts at 40 +
  // 22 + 12 = 74.
  const std::size_t second = 22 + members[0].name.size();  // start of the second entry
  const std::size_t third = second + 22 + members[1].name.size();
  // A case edits the plain table, the header or neither, and Forge signs the result. The first
  // member lies at offset 140 of a 168-byte image, so with the size 2^64 - 17 the sum of offset
  // and size wraps to 123, which a simple comparison with the end would accept. Likewise, a table
  // size of 0xFFFFFFF0 plus the 32 header bytes gives 16 in 32-bit arithmetic.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> table;
    std::function<void(Bytes&)> header;
    bool opens;
  } cases[] = {
      {"unchanged", [](Bytes&) {}, nullptr, true},
      {"empty member at the very end", [&](Bytes& t) { Put64(t, third, end); }, nullptr, true},
      {"offset past the end", [&](Bytes& t) { Put64(t, 0, end + 1); }, nullptr, false},
      {"offset into the header", [](Bytes& t) { Put64(t, 0, 0); }, nullptr, false},
      {"offset into the table", [](Bytes& t) { Put64(t, 0, kHeaderSize); }, nullptr, false},
      {"size past the end", [&](Bytes& t) { Put64(t, 8, end); }, nullptr, false},
      {"size that wraps offset + size", [](Bytes& t) { Put64(t, 8, ~0ull - 16); }, nullptr, false},
      {"size 2^63", [](Bytes& t) { Put64(t, 8, 1ull << 63); }, nullptr, false},
      {"name length 0", [](Bytes& t) { Put16(t, 20, 0); }, nullptr, false},
      {"name length past the table", [](Bytes& t) { Put16(t, 20, 0xFFFF); }, nullptr, false},
      {"entry cut short", [](Bytes& t) { t.resize(t.size() - 1); }, nullptr, false},
      {"bytes after the last entry", [](Bytes& t) { t.push_back(0); }, nullptr, false},
      {"two members with one name", [&](Bytes& t) { std::memcpy(&t[second + 22], "SE\\EMPTY.MP3", 12); },
       nullptr, false},
      {"count one too many", [](Bytes&) {}, [](Bytes& h) { Put32(h, 8, 4); }, false},
      {"count one too few", [](Bytes&) {}, [](Bytes& h) { Put32(h, 8, 2); }, false},
      {"count 2^32 - 1", [](Bytes&) {}, [](Bytes& h) { Put32(h, 8, 0xFFFFFFFFu); }, false},
      {"table size past the end", [](Bytes&) {}, [](Bytes& h) { Put32(h, 12, 0xFFFFFFF0u); }, false},
      {"archive size too big", [](Bytes&) {}, [&](Bytes& h) { Put64(h, 16, end + 1); }, false},
      {"archive size 2^64 - 1", [](Bytes&) {}, [](Bytes& h) { Put64(h, 16, ~0ull); }, false},
      {"version 2", [](Bytes&) {}, [](Bytes& h) { Put16(h, 4, 2); }, false},
      {"reserved field set", [](Bytes&) {}, [](Bytes& h) { Put16(h, 6, 1); }, false},
  };
  for (const auto& c : cases) {
    pack::Reader reader;
    EXPECT_EQ(reader.Open(Forge(image, kKey, c.table, c.header), kKey), c.opens) << c.what;
  }
}

// Flips the lowest bit of the stored table checksum. Forge signs the header after that edit, so
// the header checksum is right and only the comparison with the table can fail the Open.
TEST(ArchiveForged, ChecksumOfTheTableIsChecked) {
  const Bytes image = pack::BuildArchive(SmallMembers(), kKey);
  // A table changed without its checksum following fails, even where its fields stay in range.
  const Bytes bad = Forge(
      image, kKey, [](Bytes&) {}, [](Bytes& h) { Put32(h, 24, Get32(h, 24) ^ 1); });
  pack::Reader reader;
  EXPECT_FALSE(reader.Open(bad, kKey));
}

TEST(ArchiveThreads, ConcurrentReadsAllSucceed) {
  std::vector<pack::Member> members;
  for (int i = 0; i < 8; ++i) members.push_back({"m" + std::to_string(i), RandomBytes(40000 + i, i)});
  pack::Reader reader;
  ASSERT_TRUE(reader.Open(pack::BuildArchive(members, kKey), kKey));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // captured by reference, which holds because the threads are joined before those objects go
    // away.
    threads.emplace_back([&, t] {
      Bytes got;
      for (int round = 0; round < 10; ++round)
        for (std::size_t i = 0; i < members.size(); ++i) {
          // Thread 3 starts at m3, thread 4 at m4 and so on, so different members are being read
          // from one reader at the same time.
          const auto& m = members[(i + t) % members.size()];
          if (!reader.Read(m.name, &got) || got != m.bytes) ++failures;
        }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(ArchivePrimitives, Crc32AndKeystreamAgreeWithTheirDefinitions) {
  const Bytes check = TextBytes("123456789");
  EXPECT_EQ(pack::Crc32(check.data(), check.size()), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(pack::Crc32(nullptr, 0), 0u);
  // The stream at any offset equals the stream read from the start (members decipher on their own).
  Bytes whole(100, 0), tail(37, 0);
  // Both buffers start at position 500, which lies inside an 8-byte step (62 * 8 + 4), and differ
  // only in length. Their first 37 bytes must agree, so the length of a call has no influence on
  // the stream.
  pack::ApplyKeystream(whole.data(), whole.size(), kKey, 500);
  pack::ApplyKeystream(tail.data(), tail.size(), kKey, 500);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin()));
  Bytes other(100, 0);
  // Moving by a single byte must change the result, so positions count bytes and not whole steps.
  pack::ApplyKeystream(other.data(), other.size(), kKey, 501);
  EXPECT_NE(other, whole);
}

}  // namespace
