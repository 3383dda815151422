// The data tests' file access and decoders.
#include "data_files.h"

#include <mpg123.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#ifdef ZK_DATA_BIN
#include "pack_archive.h"
#endif

namespace datatest {

// Supplies the data tests with bytes and decodes them. ReadMember takes a member from the packed
// archive or from a plain file, a choice fixed at compile time by ZK_DATA_BIN, and its result can
// go straight to DecodePicture or DecodeSound, which work on memory and open no files. A failed
// read shows up as an empty vector, which both decoders reject before calling their library's
// decoder. The archive reader is kept between calls.
const std::vector<std::string>& MemberNames() {
  static const std::vector<std::string> names = {
      "graphics\\parts.png",  "graphics\\check.png",         "graphics\\frame.png",   "graphics\\title.png",
      "graphics\\cursor.png", "graphics\\rouletteframe.png", "graphics\\nukeran.png", "graphics\\wait.png",
      "bgm\\title.mp3",       "bgm\\gamemain.mp3",           "se\\select1.mp3",       "se\\select2.mp3",
      "se\\get.mp3"};
  return names;
}

std::string DataSourceDir() { return ZK_DATA_SRC; }

bool HaveArchive() {
#ifdef ZK_DATA_BIN
  return true;
#else
  return false;
#endif
}

std::string WithSlashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

Bytes ReadFileBytes(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::uint8_t buffer[65536];
  // A file of 70000 bytes arrives as blocks of 65536 and 4464, and the zero count after them ends
  // the loop.
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

namespace {

#ifdef ZK_DATA_BIN
const pack::Reader* Archive() {
  static pack::Reader reader;
  // The lambda runs once, on the first call, and its result is kept: after a failed open every
  // later call returns null without trying again.
  static bool opened = [] {
    Bytes key = ReadFileBytes(ZK_KEY_FILE);
    std::u16string key16;
    for (std::uint8_t c : key) {
      // The key ends at the first line break, so a newline closing the key file does not become
      // part of it.
      if (c == '\n' || c == '\r') break;
      key16.push_back(static_cast<char16_t>(c));  // the key is ASCII
    }
    return reader.Open(ReadFileBytes(ZK_DATA_BIN), pack::KeyBytesFromUtf16(key16.c_str()));
  }();
  return opened ? &reader : nullptr;
}
#endif

}  // namespace

Bytes ReadMember(const std::string& name) {
#ifdef ZK_DATA_BIN
  Bytes out;
  const pack::Reader* reader = Archive();
  if (reader && reader->Read(name, &out)) return out;
  return {};
#else
  return ReadFileBytes(DataSourceDir() + "/" + WithSlashes(name));
#endif
}

bool DecodePicture(const Bytes& png, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  // Set between the two read calls, this makes libpng convert any PNG colour type to four 8-bit
  // channels; a 64 x 64 picture then needs 16384 bytes.
  image.format = PNG_FORMAT_RGBA;
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  png_image_free(&image);
  return ok;
}

namespace {

struct MemoryReader {
  const Bytes* data;
  size_t at = 0;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t size) {
  auto* r = static_cast<MemoryReader*>(handle);
  // Clamped to what is left, so a read at the end returns 0, which mpg123 takes as the end of the
  // stream.
  const size_t n = std::min(size, r->data->size() - r->at);
  std::memcpy(buffer, r->data->data() + r->at, n);
  r->at += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(handle);
  const off_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<off_t>(r->at)
                                          : static_cast<off_t>(r->data->size());
  const off_t to = base + offset;
  // The position just past the last byte is allowed. With 1000 bytes, SEEK_END and -128 give 872,
  // while SEEK_END and +1 is refused and leaves the position alone.
  if (to < 0 || to > static_cast<off_t>(r->data->size())) return -1;
  r->at = static_cast<size_t>(to);
  return to;
}

}  // namespace

bool DecodeSound(const Bytes& mp3, DecodedSound* out) {
  *out = DecodedSound{};
  if (mp3.empty()) return false;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return false;
  // Borrows the bytes and lives on the stack, so the handle must be finished with before this
  // function returns.
  MemoryReader reader{&mp3};
  // The chain stops at the first failure. Clearing the formats before adding one leaves 44100 Hz
  // float as the sole output, and the callbacks must be in place before the open.
  bool ok = mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0) == MPG123_OK &&
            mpg123_format_none(mh) == MPG123_OK &&
            mpg123_format(mh, 44100, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32) == MPG123_OK &&
            mpg123_replace_reader_handle(mh, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
            mpg123_open_handle(mh, &reader) == MPG123_OK;
  if (ok) {
    long rate = 0;
    int channels = 0, encoding = 0;
    ok = mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && encoding == MPG123_ENC_FLOAT_32;
    out->rate = rate;
    out->channels = channels;
    std::vector<unsigned char> buffer(65536);
    while (ok) {
      size_t done = 0;
      const int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
      const float* f = reinterpret_cast<const float*>(buffer.data());
      // Samples are appended before the status is looked at, because a read can deliver data along
      // with a status other than MPG123_OK.
      out->samples.insert(out->samples.end(), f, f + done / sizeof(float));
      if (r == MPG123_DONE) break;
      if (r != MPG123_OK) ok = false;
    }
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return ok && !out->samples.empty();
}

std::string ScratchDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(ZK_TEST_SCRATCH) / name;
  std::error_code ec;
  // Clearing first keeps an earlier run's files out, but also means a second call with the same
  // name empties the folder.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir.string();
}

}  // namespace datatest
