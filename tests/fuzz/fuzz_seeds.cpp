// Writes the seed corpora of the fuzzers: small PNGs of every colour type, depth and interlace
// libpng reads ("png DIR"), and save files whole, short and with each header field off ("save DIR").
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes fixed seed files into a directory that must already exist, since files are only ever
// opened there, not directories made. The first argument to main picks the set: PNGs go through
// libpng one by one, save files are built in memory as variations of one full save and then
// written as raw bytes. Both sets stop at the first file that fails and leave the earlier ones in
// place. An empty seed counts as written without a fwrite, and a failed close counts as a failed
// write, because buffered bytes may only reach the disk there.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
  return std::fclose(file) == 0 && ok;
}

// The name becomes the file name, so two seeds must not share one. Depth is bits per sample, or
// per index for a palette. Transparency asks for a tRNS chunk, which PNG allows only for types
// without an alpha channel.
struct PngSeed {
  const char* name;
  int width, height, colourType, depth;
  bool interlaced, transparency;
};

// Rows of a picture of this type with varied values, alpha included (clear, solid and between).
bool WritePng(const std::string& path, const PngSeed& seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null png leaves info null too, so the test stops before png_jmpbuf touches it. With no error
  // callbacks given, libpng's errors jump back to this point.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, seed.width, seed.height, seed.depth, seed.colourType,
               seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (seed.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[256];
    png_byte alphas[256];
    for (int i = 0; i < 256; ++i) {
      palette[i] = png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 40)};
      // Indices 0, 1, 2 get alpha 0, 1, 255, and so on by threes; the middle kind runs from 1 to
      // 253, so it is partly clear throughout.
      alphas[i] = static_cast<png_byte>(i % 3 == 0 ? 0 : (i % 3 == 1 ? i : 255));
    }
    // One entry for each index the depth can express: depth 4 gives 16, depth 8 fills the arrays.
    int entries = 1 << seed.depth;
    png_set_PLTE(png, info, palette, entries);
    if (seed.transparency) png_set_tRNS(png, info, alphas, entries, nullptr);
  } else if (seed.transparency) {
    // Samples equal to this zero key are clear. In the 8-bit grey seed the first byte of row 0 is
    // 0, so at least that pixel matches.
    png_color_16 key{};
    key.gray = 0;
    key.red = key.green = key.blue = 0;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  int channels = seed.colourType == PNG_COLOR_TYPE_RGBA ? 4
                 : seed.colourType == PNG_COLOR_TYPE_RGB ? 3
                 : seed.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                : 1;
  // Rows are packed and rounded up to whole bytes: 13 pixels of 1-bit grey take (13 + 7) / 8 = 2
  // bytes, 7 of 16-bit grey with alpha take 28.
  std::size_t rowBytes = (static_cast<std::size_t>(seed.width) * channels * seed.depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(seed.height, std::vector<png_byte>(rowBytes));
  // The pattern runs over bytes, not pixels. The flip every seventh byte moves through the four
  // RGBA channels; byte 3, the first alpha, becomes 33 ^ 0xFF = 222.
  for (int y = 0; y < seed.height; ++y)
    for (std::size_t i = 0; i < rowBytes; ++i) rows[y][i] = static_cast<png_byte>((y * 37 + i * 11) ^ (i % 7 == 3 ? 0xFF : 0));
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Takes full rows for Adam7 pictures as well; libpng picks out the passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

bool WritePngSeeds(const std::string& dir) {
  const PngSeed seeds[] = {
      {"grey1", 13, 5, PNG_COLOR_TYPE_GRAY, 1, false, false},
      {"grey4-adam7", 9, 9, PNG_COLOR_TYPE_GRAY, 4, true, false},
      {"grey8-trns", 16, 3, PNG_COLOR_TYPE_GRAY, 8, false, true},
      {"grey16", 5, 7, PNG_COLOR_TYPE_GRAY, 16, false, false},
      {"grey-alpha8", 17, 9, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {"grey-alpha16-adam7", 7, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
      {"rgb8-trns", 12, 4, PNG_COLOR_TYPE_RGB, 8, false, true},
      {"rgb16", 3, 3, PNG_COLOR_TYPE_RGB, 16, false, false},
      {"rgba8", 40, 20, PNG_COLOR_TYPE_RGBA, 8, false, false},
      {"rgba8-adam7", 33, 17, PNG_COLOR_TYPE_RGBA, 8, true, false},
      {"rgba16", 6, 4, PNG_COLOR_TYPE_RGBA, 16, false, false},
      {"palette1", 20, 2, PNG_COLOR_TYPE_PALETTE, 1, false, true},
      {"palette2", 11, 3, PNG_COLOR_TYPE_PALETTE, 2, false, false},
      {"palette4-trns", 64, 9, PNG_COLOR_TYPE_PALETTE, 4, false, true},
      {"palette8-adam7", 10, 10, PNG_COLOR_TYPE_PALETTE, 8, true, true},
  };
  for (const PngSeed& seed : seeds)
    if (!WritePng(dir + "/" + seed.name + ".png", seed)) return false;
  return true;
}

bool WriteSaveSeeds(const std::string& dir) {
  // Magic, then version 0x0113 with its low byte first; the 280 table bytes below bring the file
  // to 290.
  std::vector<std::uint8_t> whole = {'S', 'A', 'V', 'E', 'Q', 'W', 'Z', '0', 0x13, 0x01};
  // Read as little-endian 32-bit values these are 1992, 1990 and so on down to 1854, all
  // different, so a value loaded into the wrong place shows.
  for (int i = 0; i < 280; ++i) whole.push_back(static_cast<std::uint8_t>(i % 4 == 0 ? 200 - i / 2 : (i % 4 == 1 ? 7 : 0)));
  auto variant = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = whole;
    bytes[at] = value;
    return bytes;
  };
  struct Seed {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The version seeds sit at the edges of the accepted range: 0x0100 is the lowest that loads,
  // 0x0114 is one too high, 0x0013 is too low. The short table ends inside a value: 147 table
  // bytes are 36 whole values and 3 bytes of the next. The files cut at 0, 8 and 10 bytes end
  // exactly on a block boundary.
  const Seed seeds[] = {
      {"whole", whole},
      {"empty", {}},
      {"magic-only", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 8)},
      {"header-only", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10)},
      {"short-table", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 157)},
      {"oldest-version", variant(8, 0x00)},
      {"version-too-new", variant(8, 0x14)},
      {"version-too-old", variant(9, 0x00)},
      {"bad-magic", variant(7, '1')},
      {"trailing", [&] { std::vector<std::uint8_t> b = whole; b.insert(b.end(), 40, 0xEE); return b; }()},
  };
  for (const Seed& seed : seeds)
    if (!WriteFile(dir + "/" + seed.name + ".dat", seed.bytes)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds png|save DIR\n");
    return 2;
  }
  std::string kind = argv[1], dir = argv[2];
  // An unknown kind writes nothing and ends like a failed write, with exit code 1; a wrong
  // argument count gives 2.
  bool ok = kind == "png" ? WritePngSeeds(dir) : kind == "save" ? WriteSaveSeeds(dir) : false;
  if (!ok) std::fprintf(stderr, "fuzz_seeds: could not write the %s seeds into %s\n", kind.c_str(), dir.c_str());
  return ok ? 0 : 1;
}
