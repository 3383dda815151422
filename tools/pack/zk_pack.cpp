// zk_pack: builds, lists and extracts the resource archive "data.bin" (format in docs/archive-format.md).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pack_archive.h"

namespace fs = std::filesystem;

namespace {

// Packs a directory into one archive, lists an archive's members with their sizes, or extracts a
// single member. The entry point parses the arguments and hands over to one command function,
// whose return value becomes the exit code. Each command first turns the key file into key bytes,
// because both building and opening an archive need them. The file, key and naming helpers return
// false and fill an error string, which the commands print through one failure function. Output
// files are written as the last step, so an earlier failure leaves an existing target untouched.
const char kUsage[] =
    "usage: zk_pack build --key-file FILE --out OUT.bin DIR\n"
    "       zk_pack list --key-file FILE ARCHIVE\n"
    "       zk_pack extract --key-file FILE ARCHIVE MEMBER OUTFILE\n";

// Every failure ends up here: one line on stderr, exit code 1.
int Fail(const std::string& message) {
  std::cerr << "zk_pack: " << message << "\n";
  return 1;
}

// For mistakes in the command line: same exit code as Fail, but the usage text follows the
// message.
int Usage(const std::string& message) {
  std::cerr << "zk_pack: " << message << "\n" << kUsage;
  return 1;
}

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>* out, std::string* error) {
  // Cleared first, so that a value left by some earlier call is not reported as the reason this
  // open failed.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path.u8string() + (errno ? ": " + std::generic_category().message(errno) : "");
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + path.u8string();
    return false;
  }
  return true;
}

// Writes to a temporary file beside the target and renames it into place, so a failure never leaves
// a half-written file under the target's name.
bool WriteFileAtomically(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  fs::path temp = path;
  // The suffix is appended to the full path, so the temporary file shares the target's directory
  // and the rename need not cross file systems. The random number keeps concurrent runs from
  // sharing a name, barring a chance match.
  temp += ".tmp" + std::to_string(std::random_device()());
  std::error_code ec;
  {
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      *error =
          "cannot create " + temp.u8string() + (errno ? ": " + std::generic_category().message(errno) : "");
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may only show here; the stream is
    // therefore tested after the close. The file must also be closed before it is removed or
    // renamed, which some platforms refuse for open files.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      *error = "cannot write " + temp.u8string();
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    // A separate code, so that the clean-up does not overwrite the rename error in ec, which the
    // message still needs.
    std::error_code ignored;
    fs::remove(temp, ignored);
    *error = "cannot write " + path.u8string() + ": " + ec.message();
    return false;
  }
  return true;
}

// UTF-8 to UTF-16; false on any malformed sequence (overlong forms, surrogates, beyond U+10FFFF).
bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
  // On failure, out keeps the units decoded before the bad sequence, so callers must use it only
  // after true.
  out->clear();
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    std::uint32_t cp;
    std::size_t extra;
    // The lead byte gives the number of continuation bytes. 0xC0 and 0xC1 could only begin
    // overlong forms and 0xF5 upwards would pass U+10FFFF, so they fall through to the rejection.
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if (b >= 0xC2 && b < 0xE0) {
      cp = b & 0x1Fu;
      extra = 1;
    } else if (b >= 0xE0 && b < 0xF0) {
      cp = b & 0x0Fu;
      extra = 2;
    } else if (b >= 0xF0 && b < 0xF5) {
      cp = b & 0x07u;
      extra = 3;
    } else {
      return false;
    }
    // A sequence needs extra + 1 bytes. With two bytes left and extra = 2, 2 <= 2 rejects it
    // before the loop could read past the end.
    if (in.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Smallest code point that needs each length, indexed by extra. E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    static const std::uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper
      // bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
      out->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FFu)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

// The key file holds the key as text on its first line; the bytes are the ones the game derives
// from the same key in UTF-16.
bool LoadKey(const std::string& keyFile, std::string* keyBytes, std::string* error) {
  std::vector<std::uint8_t> raw;
  if (!ReadWholeFile(keyFile, &raw, error)) {
    *error = "key file: " + *error;
    return false;
  }
  std::string text(raw.begin(), raw.end());
  // Drops a UTF-8 byte order mark, which would otherwise become part of the key. Below, the line
  // feed and one carriage return go too, but spaces are kept and count as key characters.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::u16string key;
  // A zero character is refused because the key is passed on as a zero-terminated string and would
  // be cut short there.
  if (text.empty() || text.find('\0') != std::string::npos) {
    *error = "key file " + keyFile + ": no key on its first line";
    return false;
  }
  if (!Utf8ToUtf16(text, &key)) {
    *error = "key file " + keyFile + ": the key is not UTF-8";
    return false;
  }
  *keyBytes = pack::KeyBytesFromUtf16(key.c_str());
  if (keyBytes->empty()) {
    *error = "key file " + keyFile + ": the key does not convert to code page 932";
    return false;
  }
  return true;
}

bool OpenArchive(const std::string& path, const std::string& keyBytes, pack::Reader* reader,
                 std::string* error) {
  std::vector<std::uint8_t> image;
  if (!ReadWholeFile(path, &image, error)) return false;
  // Open gives a single yes or no, so the message has to name all the possible causes.
  if (!reader->Open(std::move(image), keyBytes)) {
    *error = path + ": not an archive, damaged, or enciphered with another key";
    return false;
  }
  return true;
}

// Member name of a file below dir: its relative path with '\' between the parts.
bool MemberName(const fs::path& dir, const fs::path& file, std::string* name, std::string* error) {
  name->clear();
  // The relative path is worked out from the text alone: for dir "assets", the file
  // "assets/img/a.png" becomes "img\a.png".
  for (const fs::path& part : file.lexically_relative(dir)) {
    const std::string text = part.u8string();
    // Some systems allow a backslash inside a file name; there it would look the same as a
    // directory boundary in the member name.
    if (text.find('\\') != std::string::npos) {
      *error = "file name contains '\\', which separates member names: " + file.u8string();
      return false;
    }
    if (!name->empty()) name->push_back('\\');
    *name += text;
  }
  return true;
}

int Build(const std::string& keyFile, const std::string& outFile, const std::string& dir) {
  std::string keyBytes, error;
  if (!LoadKey(keyFile, &keyBytes, &error)) return Fail(error);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Fail("not a directory: " + dir);

  std::vector<pack::Member> members;
  fs::recursive_directory_iterator it(dir, ec), end;
  // A failed step sets ec and ends the loop, so the check after the loop tells a broken listing
  // from a finished one.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const fs::file_status status = it->status(ec);  // follows symbolic links
    // A link to nothing is a missing asset, not something to leave out quietly.
    if (ec || status.type() == fs::file_type::not_found)
      return Fail("cannot read " + path.u8string() + (ec ? ": " + ec.message() : ": broken link"));
    if (!fs::is_regular_file(status)) continue;
    // An old archive inside the input must not pack itself.
    if (fs::equivalent(path, outFile, ec)) continue;
    // The comparison may report an error when the output does not exist yet, which is normal for a
    // first build.
    ec.clear();
    pack::Member m;
    if (!MemberName(dir, path, &m.name, &error)) return Fail(error);
    if (!ReadWholeFile(path, &m.bytes, &error)) return Fail(error);
    members.push_back(std::move(m));
  }
  if (ec) return Fail("cannot list " + dir + ": " + ec.message());

  // Sorted by the name readers match on, so the same files always give the same bytes.
  std::vector<std::pair<std::string, std::size_t>> order;
  for (std::size_t i = 0; i < members.size(); ++i)
    order.emplace_back(pack::NormalisedName(members[i].name), i);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    // The raw name breaks ties, so the order, and the clash message below, do not depend on how
    // the directory was listed.
    return a.first != b.first ? a.first < b.first : members[a.second].name < members[b.second].name;
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& name = members[order[i].second].name;
    // Sorting has put equal normalised names side by side, so comparing neighbours finds every
    // clash.
    if (i > 0 && order[i].first == order[i - 1].first)
      return Fail("two files answer to one member name (names ignore case): " +
                  members[order[i - 1].second].name + " and " + name);
    if (name.size() > 0xFFFF) return Fail("path too long: " + name);
  }
  std::vector<pack::Member> sorted;
  for (const auto& o : order) sorted.push_back(std::move(members[o.second]));

  const std::vector<std::uint8_t> image = pack::BuildArchive(sorted, keyBytes);
  // An empty result is how a failed build shows itself.
  if (image.empty()) return Fail("cannot build the archive");
  if (!WriteFileAtomically(outFile, image, &error)) return Fail(error);
  return 0;
}

int List(const std::string& keyFile, const std::string& archive) {
  std::string keyBytes, error;
  if (!LoadKey(keyFile, &keyBytes, &error)) return Fail(error);
  pack::Reader reader;
  if (!OpenArchive(archive, keyBytes, &reader, &error)) return Fail(error);
  // Reading every member checks it too: a damaged one is reported and fails the command.
  int result = 0;
  std::vector<std::uint8_t> bytes;
  for (const std::string& name : reader.Names()) {
    if (reader.Read(name, &bytes)) {
      std::cout << name << "\t" << bytes.size() << "\n";
    } else {
      // The loop goes on after a damaged member, so one run reports them all, and result stays 1
      // whatever follows.
      result = Fail(archive + ": member " + name + " is damaged");
    }
  }
  // Flushing forces buffered lines out, so that a write failure is seen by the test below.
  std::cout.flush();
  if (!std::cout) return Fail("cannot write the listing");
  return result;
}

int Extract(const std::string& keyFile, const std::string& archive, const std::string& member,
            const std::string& outFile) {
  std::string keyBytes, error;
  if (!LoadKey(keyFile, &keyBytes, &error)) return Fail(error);
  pack::Reader reader;
  if (!OpenArchive(archive, keyBytes, &reader, &error)) return Fail(error);
  std::vector<std::uint8_t> bytes;
  if (!reader.Read(member, &bytes)) {
    // Read fails alike for a damaged and an absent member; looking through the names, normalised
    // on both sides, tells which message fits.
    bool known = false;
    for (const std::string& name : reader.Names())
      known = known || pack::NormalisedName(name) == pack::NormalisedName(member);
    return Fail(archive + (known ? ": member " + member + " is damaged" : ": no member " + member));
  }
  if (!WriteFileAtomically(outFile, bytes, &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command");
  const std::string command = argv[1];
  std::string keyFile, outFile;
  // Separate flags, because an option given with an empty value still counts as given.
  bool haveKey = false, haveOut = false;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // The next argument is taken as the value whatever it looks like. Options may stand before or
    // after the plain arguments, and a repeated one keeps its last value.
    if (a == "--key-file" || a == "--out") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      (a == "--out" ? outFile : keyFile) = argv[++i];
      (a == "--out" ? haveOut : haveKey) = true;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return Usage("unknown option " + a);
    } else {
      args.push_back(a);
    }
  }
  if (command != "build" && command != "list" && command != "extract")
    return Usage("unknown command " + command);
  if (!haveKey) return Usage("--key-file is required");
  if (command == "build") {
    if (!haveOut) return Usage("build needs --out");
    if (args.size() != 1) return Usage("build takes one directory");
    return Build(keyFile, outFile, args[0]);
  }
  if (haveOut) return Usage("--out is only for build");
  if (command == "list") {
    if (args.size() != 1) return Usage("list takes one archive");
    return List(keyFile, args[0]);
  }
  if (args.size() != 3) return Usage("extract takes an archive, a member name and an output file");
  return Extract(keyFile, args[0], args[1], args[2]);
}
