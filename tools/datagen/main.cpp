// zk_datagen: draws and composes the game's data (pictures, music, sound effects, window icon)
// and writes them as files for the packer.
//
//   zk_datagen [--out DIR] [--contact-sheet FILE.png] [--icon-source FILE.cpp] [--mockups DIR]
//
// --out writes DIR/graphics/*.png, DIR/bgm/*.mp3 and DIR/se/*.mp3; the other options write the
// review sheet, the icon's C++ source and composed review screens. Output depends on nothing but
// this program and the gothic font, so every run gives the same bytes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "datagen.h"
#include "lettering.h"
#include "mp3_writer.h"
#include "png_writer.h"

namespace {

using namespace datagen;

struct PictureMember {
  const char* path;
  Image (*draw)();
};

const PictureMember kPictures[] = {
    {"graphics/parts.png", DrawParts},     {"graphics/check.png", DrawCheck},
    {"graphics/frame.png", DrawFrame},     {"graphics/title.png", DrawTitle},
    {"graphics/cursor.png", DrawCursor},   {"graphics/rouletteframe.png", DrawRouletteFrame},
    {"graphics/nukeran.png", DrawNukeran}, {"graphics/wait.png", DrawWait},
};

struct SoundMember {
  const char* path;
  Sound (*make)();
  int kbps;
};

// Music in joint stereo at a moderate rate; the short effects in mono.
const SoundMember kSounds[] = {
    {"bgm/title.mp3", ComposeTitleMusic, 128},
    {"bgm/gamemain.mp3", ComposeGamemainMusic, 128},
    {"se/select1.mp3", SynthSelect1, 96},
    {"se/select2.mp3", SynthSelect2, 96},
    {"se/get.mp3", SynthGet, 96},
};

struct Encoded {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

bool WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "zk_datagen: cannot write %s\n", path.string().c_str());
    return false;
  }
  const bool ok = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "zk_datagen: writing %s failed\n", path.string().c_str());
    return false;
  }
  return true;
}

bool WritePng(const std::filesystem::path& path, const Image& img, int level = 9) {
  std::string error;
  const std::vector<std::uint8_t> png = EncodePng(img, &error, level);
  if (png.empty()) {
    std::fprintf(stderr, "zk_datagen: %s: %s\n", path.string().c_str(), error.c_str());
    return false;
  }
  return WriteFile(path, png.data(), png.size());
}

void Usage() {
  std::fprintf(stderr,
               "usage: zk_datagen [--out DIR] [--contact-sheet FILE.png] [--icon-source FILE.cpp] [--mockups DIR]\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, sheetPath, iconPath, mockupDir;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--out") == 0 && hasValue)
      outDir = argv[++i];
    else if (std::strcmp(argv[i], "--contact-sheet") == 0 && hasValue)
      sheetPath = argv[++i];
    else if (std::strcmp(argv[i], "--icon-source") == 0 && hasValue)
      iconPath = argv[++i];
    else if (std::strcmp(argv[i], "--mockups") == 0 && hasValue)
      mockupDir = argv[++i];
    else {
      Usage();
      return 2;
    }
  }
  if (outDir.empty() && sheetPath.empty() && iconPath.empty() && mockupDir.empty()) {
    Usage();
    return 2;
  }

  std::string error;
  if ((!outDir.empty() || !sheetPath.empty() || !mockupDir.empty()) && !OpenGothicFace(&error)) {
    std::fprintf(stderr, "zk_datagen: %s\n", error.c_str());
    return 1;
  }

  if (!iconPath.empty()) {
    const std::vector<std::uint8_t> png = EncodePng(DrawWindowIcon(), &error);
    if (png.empty()) {
      std::fprintf(stderr, "zk_datagen: window icon: %s\n", error.c_str());
      return 1;
    }
    const std::string source = WindowIconSource(png);
    if (!WriteFile(iconPath, source.data(), source.size())) return 1;
  }

  if (!outDir.empty() || !sheetPath.empty()) {
    // The pictures on one thread (they share the FreeType face), each sound on its own; every
    // job is a pure function of the program, so the threads cannot change a byte.
    std::vector<Image> pictures;
    std::vector<Encoded> soundFiles(std::size(kSounds));
    std::vector<std::thread> workers;
    if (!outDir.empty()) {
      for (size_t i = 0; i < std::size(kSounds); ++i) {
        workers.emplace_back([i, &soundFiles] {
          soundFiles[i].bytes = EncodeMp3(kSounds[i].make(), kSounds[i].kbps, &soundFiles[i].error);
        });
      }
    }
    for (const PictureMember& m : kPictures) pictures.push_back(m.draw());
    bool sheetWritten = true;
    if (!sheetPath.empty()) {
      const Image icon = DrawWindowIcon();
      std::vector<NamedImage> named;
      for (size_t i = 0; i < pictures.size(); ++i) named.push_back({kPictures[i].path, &pictures[i]});
      named.push_back({"window icon", &icon});
      sheetWritten = WritePng(sheetPath, DrawContactSheet(named), 3);
    }
    for (std::thread& t : workers) t.join();
    if (!sheetWritten) return 1;

    if (!outDir.empty()) {
      for (size_t i = 0; i < pictures.size(); ++i) {
        if (!WritePng(std::filesystem::path(outDir) / kPictures[i].path, pictures[i])) return 1;
      }
      for (size_t i = 0; i < std::size(kSounds); ++i) {
        if (soundFiles[i].bytes.empty()) {
          std::fprintf(stderr, "zk_datagen: %s: %s\n", kSounds[i].path, soundFiles[i].error.c_str());
          return 1;
        }
        const std::vector<std::uint8_t>& mp3 = soundFiles[i].bytes;
        if (!WriteFile(std::filesystem::path(outDir) / kSounds[i].path, mp3.data(), mp3.size())) return 1;
      }
    }
  }

  if (!mockupDir.empty()) {
    for (const Mockup& m : DrawMockups()) {
      if (!WritePng(std::filesystem::path(mockupDir) / (m.name + ".png"), m.image, 3)) return 1;
    }
  }
  return 0;
}
