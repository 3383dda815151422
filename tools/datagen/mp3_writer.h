// Encodes a sound as an MP3 file image through libmp3lame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

// The MP3 bytes of a 44.1 kHz sound at a constant bitrate (kbit/s). The file begins with LAME's
// tag frame, which tells decoders the encoder delay and padding, so they give back exactly the
// sound's samples (a loop stays a loop). Empty on an encoder failure, with the reason in *error.
std::vector<std::uint8_t> EncodeMp3(const Sound& sound, int kbps, std::string* error);

}  // namespace datagen
