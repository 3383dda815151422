// Resource reads: "data\graphics\x.png" from the archive "data.<extension>" (read into memory once,
// opened with the key), or from a plain file where no archive serves the path.
#include "pack_archive.h"
#include "platform.h"
#include "sdl_shared.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <map>
#include <mutex>

namespace sdlp {
namespace {

struct ArchiveState {
  std::mutex mutex;
  std::string extension;  // empty: no archives, plain files only
  std::string keyBytes;
  // Archives opened so far, by file name; a null reader is an archive that failed to open.
  std::map<std::string, std::shared_ptr<const pack::Reader>> opened;
};

// Never destroyed: worker threads may still read while the process exits.
ArchiveState& A() {
  static ArchiveState* state = new ArchiveState;
  return *state;
}

// Reads a whole file; an archive only when its size is the one its header states, so that a padded
// or huge file is refused without being read.
bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>* out, bool archive) {
  out->clear();
  // Only a regular file, and never waiting for a FIFO or a device in its place.
  std::FILE* file = nullptr;
  if (fopen_s(&file, name.c_str(), "rb") != 0 || !file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok && archive) {
    std::uint8_t header[pack::kArchiveHeaderSize];
    std::uint64_t stated = 0;
    ok = std::fread(header, sizeof header, 1, file) == 1 && pack::ArchiveSizeFromHeader(header, &stated) &&
         stated == static_cast<std::uint64_t>(size) && std::fseek(file, 0, SEEK_SET) == 0;
  }
  if (ok) {
    try {
      out->resize(static_cast<std::size_t>(size));
      ok = size == 0 || std::fread(out->data(), 1, out->size(), file) == out->size();
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  std::fclose(file);
  if (!ok) out->clear();
  return ok;
}

bool FileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

// "data\graphics\x.png" and "./data/graphics/x.png" alike: the path's components.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + '/') {
    if (c == '\\' || c == '/') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

std::string Join(const std::vector<std::string>& parts, std::size_t from, std::size_t to, char separator) {
  std::string joined;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) joined += separator;
    joined += parts[i];
  }
  return joined;
}

}  // namespace

bool ReadPackedFile(const std::string& path, std::vector<std::uint8_t>* out) {
  out->clear();
  ArchiveState& a = A();
  std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return false;
  std::shared_ptr<const pack::Reader> reader;
  std::size_t memberFrom = 0;
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.extension.empty()) {
      // The shortest leading folder that has an archive beside it serves the rest of the path.
      for (std::size_t k = 1; k < parts.size(); ++k) {
        std::string archiveName = Join(parts, 0, k, '/') + "." + a.extension;
        auto it = a.opened.find(archiveName);
        if (it == a.opened.end()) {
          if (!FileExists(archiveName)) continue;
          std::vector<std::uint8_t> image;
          std::shared_ptr<pack::Reader> opening;
          if (ReadWholeFile(archiveName, &image, true)) {
            opening = std::make_shared<pack::Reader>();
            if (!opening->Open(std::move(image), a.keyBytes)) opening.reset();
          }
          it = a.opened.emplace(archiveName, std::move(opening)).first;
        }
        if (!it->second) return false;  // the archive is there but damaged or keyed otherwise
        reader = it->second;
        memberFrom = k;
        break;
      }
    }
  }
  if (reader) return reader->Read(Join(parts, memberFrom, parts.size(), '\\'), out);
  std::string plain = path;
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  return ReadWholeFile(plain, out, false);
}

}  // namespace sdlp

int SetPackExtension(const char* extension) {
  sdlp::ArchiveState& a = sdlp::A();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.extension = extension ? extension : "";
  a.opened.clear();
  return 0;
}

int SetPackKey(const char16_t* key) {
  std::string bytes = key ? pack::KeyBytesFromUtf16(key) : std::string();
  sdlp::ArchiveState& a = sdlp::A();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.keyBytes = bytes;
  a.opened.clear();
  return 0;
}
