// MP3 encoding through libmp3lame into memory; the placeholder frame LAME leaves at the start is
// replaced by the final tag frame once the whole sound is encoded.
#include "mp3_writer.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace datagen {

namespace {

// Turns float samples into a complete constant-bitrate MP3 held in memory. Encoder setup runs
// under a process-wide lock; then the samples are split into 16-bit channels, encoded in chunks
// and flushed, and finally the tag frame overwrites the start of the output. The handle closes
// itself on every return path.
struct Encoder {
  lame_t lame = lame_init();
  ~Encoder() {
    if (lame) lame_close(lame);
  }
};

short ToPcm16(float v) {
  const float s = std::max(-1.0f, std::min(1.0f, v)) * 32767.0f;
  return static_cast<short>(std::lround(s));
}

}  // namespace

std::vector<std::uint8_t> EncodeMp3(const Sound& sound, int kbps, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return std::vector<std::uint8_t>{};
  };
  // LAME fills some shared tables while it sets up, and the encoders run on several threads.
  static std::mutex setup;
  // Taken before the encoder is constructed, so a failure during setup closes the encoder before
  // the lock is released.
  std::unique_lock<std::mutex> lock(setup);
  Encoder enc;
  if (!enc.lame) return fail("lame_init failed");
  lame_set_in_samplerate(enc.lame, kSampleRate);
  lame_set_out_samplerate(enc.lame, kSampleRate);
  lame_set_num_channels(enc.lame, sound.channels);
  lame_set_mode(enc.lame, sound.channels == 2 ? JOINT_STEREO : MONO);
  lame_set_VBR(enc.lame, vbr_off);
  lame_set_brate(enc.lame, kbps);
  lame_set_quality(enc.lame, 7);
  lame_set_bWriteVbrTag(enc.lame, 1);
  // With no ID3 tag in front, the output begins with the placeholder frame, which the copy at the
  // end relies on.
  lame_set_write_id3tag_automatic(enc.lame, 0);
  if (lame_init_params(enc.lame) < 0) return fail("lame_init_params rejected the settings");
  lock.unlock();

  const size_t frames = sound.Frames();
  std::vector<short> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = ToPcm16(sound.samples[i * static_cast<size_t>(sound.channels)]);
    right[i] = sound.channels == 2 ? ToPcm16(sound.samples[i * 2 + 1]) : left[i];
  }

  std::vector<std::uint8_t> out;
  const size_t chunk = 8192;
  // LAME's worst case is 1.25 bytes per sample plus 7200, here 17440 bytes.
  std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
  for (size_t at = 0; at < frames; at += chunk) {
    const int n = static_cast<int>(std::min(chunk, frames - at));
    const int written =
        lame_encode_buffer(enc.lame, &left[at], &right[at], n, buffer.data(), static_cast<int>(buffer.size()));
    // Zero is a normal result: LAME holds samples back until it can complete a frame.
    if (written < 0) return fail("lame_encode_buffer failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
  }
  const int tail = lame_encode_flush(enc.lame, buffer.data(), static_cast<int>(buffer.size()));
  if (tail < 0) return fail("lame_encode_flush failed");
  out.insert(out.end(), buffer.begin(), buffer.begin() + tail);

  std::vector<unsigned char> tag(2880);
  // Asked for only after the flush, when the totals are final. A size above the buffer's means the
  // frame did not fit.
  const size_t tagSize = lame_get_lametag_frame(enc.lame, tag.data(), tag.size());
  if (tagSize == 0 || tagSize > tag.size() || tagSize > out.size()) return fail("no LAME tag frame");
  std::copy(tag.begin(), tag.begin() + static_cast<long>(tagSize), out.begin());
  return out;
}

}  // namespace datagen
