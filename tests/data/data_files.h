// Shared helpers of the data tests: where the generated files are, reading members (from data.bin
// when the build packed one), and decoding pictures (libpng) and sounds (libmpg123).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datatest {

using Bytes = std::vector<std::uint8_t>;

// The members the game loads, as named inside the archive.
const std::vector<std::string>& MemberNames();

// The build's generated folder (data_src) and, when the build packs one, data.bin.
std::string DataSourceDir();
bool HaveArchive();

// A member's bytes: from data.bin when there is one, else from the generated folder. Empty when
// missing.
Bytes ReadMember(const std::string& name);
Bytes ReadFileBytes(const std::string& path);
// A member name as a path below the generated folder ("graphics\\x.png" -> "graphics/x.png").
std::string WithSlashes(std::string name);

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, row by row
  std::uint8_t Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
// Decodes a PNG file image; false when it is not one.
bool DecodePicture(const Bytes& png, Picture* out);

struct DecodedSound {
  long rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, full scale +-1 (not clipped by the decoder)
  size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
  double Seconds() const { return rate ? static_cast<double>(Frames()) / static_cast<double>(rate) : 0.0; }
};
// Decodes an MP3 file image with gapless trimming; false when it does not decode.
bool DecodeSound(const Bytes& mp3, DecodedSound* out);

// A fresh folder for one test's files under the build tree.
std::string ScratchDir(const std::string& name);

}  // namespace datatest
