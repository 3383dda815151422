// Every picture and sound of the game's data, one function each, and the generator's shared types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace datagen {

// Board (pictures_board.cpp).
Image DrawParts();  // graphics/parts.png: seven 32 x 32 cell sprites
Image DrawCheck();  // graphics/check.png: the 64 x 64 background tile

// Play screen and cursor (pictures_ui.cpp).
Image DrawFrame();          // graphics/frame.png: the 800 x 600 frame around the board window
Image DrawCursor();         // graphics/cursor.png: arrow and pointing hand
Image DrawRouletteFrame();  // graphics/rouletteframe.png: roulette panel and marker

// Loading screen (pictures_loading.cpp).
Image DrawNukeran();  // graphics/nukeran.png: six walking frames of the mascot
Image DrawWait();     // graphics/wait.png: the "Now Loading" sign

// Title (title_logo.cpp).
Image DrawTitle();  // graphics/title.png: the logo

// The window icon (icon_source.cpp).
Image DrawWindowIcon();
// A C++ source defining kWindowIconPng / kWindowIconPngSize from the PNG bytes.
std::string WindowIconSource(const std::vector<std::uint8_t>& png);

// Review aids (contact_sheet.cpp, mockup.cpp).
struct NamedImage {
  std::string name;
  const Image* image;
};
Image DrawContactSheet(const std::vector<NamedImage>& pictures);
// Screens composed from the pictures as the game lays them out: play, title, roulette, loading.
struct Mockup {
  std::string name;
  Image image;
};
std::vector<Mockup> DrawMockups();

// 44.1 kHz sample data, channels interleaved, full scale at +-1.
struct Sound {
  int channels = 1;
  std::vector<float> samples;
  size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
};
constexpr int kSampleRate = 44100;

// Music (music.cpp): loops whose end runs on into their start.
Sound ComposeTitleMusic();     // bgm/title.mp3
Sound ComposeGamemainMusic();  // bgm/gamemain.mp3

// Sound effects (sound_effects.cpp).
Sound SynthSelect1();  // se/select1.mp3: hover blip
Sound SynthSelect2();  // se/select2.mp3: click
Sound SynthGet();      // se/get.mp3: removal chime

}  // namespace datagen
