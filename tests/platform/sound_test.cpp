// Sound on the SDL platform over SDL's dummy audio device: the level rule, decoding and streaming,
// buffers taken in turn, loops and halts, the level heard, failures, background loads and the
// silent fallback without a device. The MP3s are tones encoded here with LAME.
#include "platform.h"
#include "platform_test_support.h"
#include "sdl_shared.h"
#include "sound_internal.h"
#include "sound_level.h"

#include <SDL_mixer.h>
#include <lame/lame.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sine tone as LAME writes it, with the tag frame at the start that tells the decoder the
// encoder's delay and padding, so the decoded sound has the tone's exact length.
std::vector<std::uint8_t> ToneMp3(double seconds, double frequency, double amplitude = 0.5, int rate = 44100) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, 64);
  lame_set_quality(lame, 7);
  lame_set_bWriteVbrTag(lame, 1);
  EXPECT_EQ(lame_init_params(lame), 0);
  const int samples = static_cast<int>(std::lround(seconds * rate));
  std::vector<short> pcm(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i)
    pcm[static_cast<std::size_t>(i)] = static_cast<short>(std::lround(32767.0 * amplitude * std::sin(2.0 * kPi * frequency * i / rate)));
  std::vector<std::uint8_t> mp3(static_cast<std::size_t>(samples) * 5 / 4 + 7200);
  int length = lame_encode_buffer(lame, pcm.data(), pcm.data(), samples, mp3.data(), static_cast<int>(mp3.size()));
  EXPECT_GE(length, 0);
  int tail = lame_encode_flush(lame, mp3.data() + length, static_cast<int>(mp3.size()) - length);
  EXPECT_GE(tail, 0);
  mp3.resize(static_cast<std::size_t>(length + tail));
  std::vector<std::uint8_t> tag(8192);
  std::size_t tagLength = lame_get_lametag_frame(lame, tag.data(), tag.size());
  EXPECT_GT(tagLength, 0u);
  EXPECT_LE(tagLength, mp3.size());
  std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagLength), mp3.begin());
  lame_close(lame);
  return mp3;
}

// What the mixer sends to the (dummy) device: its left channel, recorded while asked.
struct Recorder {
  std::mutex mutex;
  bool on = false;
  std::vector<int> samples;
};
Recorder g_recorder;

void SDLCALL Record(void*, Uint8* stream, int length) {
  std::lock_guard<std::mutex> lock(g_recorder.mutex);
  if (!g_recorder.on) return;
  const Sint16* frames = reinterpret_cast<const Sint16*>(stream);
  for (int i = 0; i + 1 < length / 2; i += 2) g_recorder.samples.push_back(frames[i]);
}

// Records until `seconds` of sound have been mixed, counted in the mixer's own time, so a loaded
// machine that runs the dummy device late changes nothing (gives up after 10 s).
std::vector<int> RecordFor(double seconds) {
  const std::size_t wanted = static_cast<std::size_t>(seconds * 44100);
  {
    std::lock_guard<std::mutex> lock(g_recorder.mutex);
    g_recorder.samples.clear();
    g_recorder.on = true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard<std::mutex> lock(g_recorder.mutex);
    if (g_recorder.samples.size() >= wanted || std::chrono::steady_clock::now() > deadline) {
      g_recorder.on = false;
      EXPECT_GE(g_recorder.samples.size(), wanted) << "the mixer stalled";
      return g_recorder.samples;
    }
  }
}

// The samples from the first one that is clearly heard: what a sound started meanwhile played.
std::vector<int> FromFirstHeard(const std::vector<int>& samples, int above) {
  std::size_t first = 0;
  while (first < samples.size() && std::abs(samples[first]) <= above) ++first;
  return std::vector<int>(samples.begin() + static_cast<std::ptrdiff_t>(first), samples.end());
}

int Peak(const std::vector<int>& samples) {
  int peak = 0;
  for (int s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

// The longest run of samples near silence: a gap in what should be one continuous tone.
int LongestQuietRun(const std::vector<int>& samples, int below) {
  int longest = 0, run = 0;
  for (int s : samples) {
    run = std::abs(s) < below ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

int PlayingCount(const sdlp::SoundProbe& probe) {
  int count = 0;
  for (int channel : probe.channels) count += Mix_Playing(channel);
  return count;
}

sdlp::SoundProbe Probe(int handle) {
  sdlp::SoundProbe probe;
  EXPECT_TRUE(sdlp::ProbeSound(handle, &probe)) << "handle " << handle;
  return probe;
}

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

TEST(SoundLevel, FollowsTheDecibelRule) {
  struct Case {
    int volume, hundredths, mixerVolume;
  } cases[] = {
      {-5, -10000, 0}, {0, -10000, 0}, {1, -10000, 0},  // 5000 log10(1/255) = -12033, held at -10000
      {64, -3001, 4},  {128, -1496, 23}, {200, -527, 70}, {254, -8, 127}, {255, 0, 128}, {300, 0, 128},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdlp::SoundLevelHundredths(c.volume), c.hundredths) << "volume " << c.volume;
    EXPECT_EQ(sdlp::MixerVolumeForLevel(sdlp::SoundLevelHundredths(c.volume)), c.mixerVolume) << "volume " << c.volume;
  }
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // as CTest sets it; also when run by hand
    zktest::EnterScratchFolder();
    SetPackExtension(nullptr);
    SetAsyncLoading(0);
    ASSERT_TRUE(sdlp::StartAudio());
    ASSERT_TRUE(sdlp::MixerOpen());
    Mix_SetPostMix(Record, nullptr);
  }
  void TearDown() override {
    Mix_SetPostMix(nullptr, nullptr);
    sdlp::ShutdownLoader();
    sdlp::StopAudio();
    sdlp::SetStreamAboveSeconds(6.0);
  }
  int Load(const std::string& name, const std::vector<std::uint8_t>& mp3, int buffers) {
    zktest::WriteFile(name, mp3);
    return LoadSoundToHandle(name.c_str(), buffers);
  }
};

TEST_F(SoundTest, EffectsDecodeWholeWithAChannelPerBuffer) {
  int sound = Load("data/se/tone.mp3", ToneMp3(0.5, 440), 3);
  ASSERT_NE(sound, -1);
  sdlp::SoundProbe probe = Probe(sound);
  EXPECT_FALSE(probe.silent);
  EXPECT_FALSE(probe.streamed);
  EXPECT_EQ(probe.buffers, 3);
  EXPECT_NEAR(probe.seconds, 0.5, 0.001);  // the tag frame trims the encoder's delay and padding
  EXPECT_EQ(probe.decodedBytes, 88200u);   // 0.5 s of 44.1 kHz 16-bit stereo
  ASSERT_EQ(probe.channels.size(), 3u);
  EXPECT_EQ(std::set<int>(probe.channels.begin(), probe.channels.end()).size(), 3u);

  // A second sound gets channels of its own.
  sdlp::SoundProbe other = Probe(Load("data/se/other.mp3", ToneMp3(0.2, 660), 3));
  for (int channel : other.channels) EXPECT_EQ(std::count(probe.channels.begin(), probe.channels.end(), channel), 0);
}

TEST_F(SoundTest, LongSingleBufferPiecesStream) {
  // At the platform's own threshold: a 7-second piece (at a low rate, so it encodes fast).
  sdlp::SoundProbe music = Probe(Load("data/bgm/long.mp3", ToneMp3(7.0, 300, 0.5, 8000), 1));
  EXPECT_TRUE(music.streamed);
  EXPECT_EQ(music.decodedBytes, 0u);
  EXPECT_NEAR(music.seconds, 7.0, 0.05);
  EXPECT_TRUE(music.channels.empty());

  sdlp::SetStreamAboveSeconds(0.5);
  struct Case {
    double seconds;
    int buffers;
    bool streamed;
  } cases[] = {{1.0, 1, true}, {1.0, 3, false}, {0.3, 1, false}};
  for (const Case& c : cases) {
    sdlp::SoundProbe probe = Probe(Load("data/bgm/tone.mp3", ToneMp3(c.seconds, 440), c.buffers));
    EXPECT_EQ(probe.streamed, c.streamed) << c.seconds << " s, " << c.buffers << " buffers";
  }
}

TEST_F(SoundTest, StartsTakeTheBuffersInTurn) {
  int sound = Load("data/se/tone.mp3", ToneMp3(0.5, 440), 3);
  sdlp::SoundProbe probe = Probe(sound);
  ASSERT_EQ(probe.channels.size(), 3u);
  const std::vector<int>& ch = probe.channels;
  ASSERT_EQ(StartSound(sound, kPlayBackground, 1), 0);
  ASSERT_EQ(StartSound(sound, kPlayBackground, 1), 0);
  EXPECT_EQ(Mix_Playing(ch[0]) + Mix_Playing(ch[1]), 2);
  EXPECT_EQ(Mix_Playing(ch[2]), 0);
  // The first buffer falls free; the next start still takes the third, then the first again.
  Mix_HaltChannel(ch[0]);
  ASSERT_EQ(StartSound(sound, kPlayBackground, 1), 0);
  EXPECT_EQ(Mix_Playing(ch[2]), 1);
  EXPECT_EQ(Mix_Playing(ch[0]), 0);
  ASSERT_EQ(StartSound(sound, kPlayBackground, 1), 0);
  EXPECT_EQ(Mix_Playing(ch[0]), 1);
  EXPECT_EQ(Probe(sound).nextBuffer, 1);

  // One buffer: a new start cuts the playing one short and starts over.
  int single = Load("data/se/single.mp3", ToneMp3(0.3, 440), 1);
  sdlp::SoundProbe one = Probe(single);
  ASSERT_EQ(one.channels.size(), 1u);
  StartSound(single, kPlayBackground, 1);
  StartSound(single, kPlayBackground, 1);
  EXPECT_EQ(PlayingCount(one), 1);
}

TEST_F(SoundTest, OnceEndsLoopPlaysOnHaltStopsEveryBuffer) {
  int sound = Load("data/se/tone.mp3", ToneMp3(0.1, 440), 3);
  int other = Load("data/se/other.mp3", ToneMp3(0.1, 660), 3);
  sdlp::SoundProbe probe = Probe(sound);
  ASSERT_EQ(StartSound(sound, kPlayBackground, 1), 0);
  EXPECT_EQ(PlayingCount(probe), 1);
  RecordFor(0.3);
  EXPECT_EQ(PlayingCount(probe), 0) << "a sound played once ends by itself";

  for (int i = 0; i < 3; ++i) ASSERT_EQ(StartSound(sound, kPlayLoop, 1), 0);
  ASSERT_EQ(StartSound(other, kPlayLoop, 1), 0);
  RecordFor(0.3);
  EXPECT_EQ(PlayingCount(probe), 3) << "looped buffers play on";
  EXPECT_EQ(HaltSound(sound), 0);
  EXPECT_EQ(PlayingCount(probe), 0);
  EXPECT_EQ(PlayingCount(Probe(other)), 1) << "halting one sound leaves the others";
  HaltSound(other);

  sdlp::SetStreamAboveSeconds(0.5);
  int music = Load("data/bgm/title.mp3", ToneMp3(1.0, 440), 1);
  ASSERT_TRUE(Probe(music).streamed);
  ASSERT_EQ(StartSound(music, kPlayLoop, 1), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(HaltSound(music), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SoundTest, LevelHoldsForEveryBufferPlayingOrNot) {
  int sound = Load("data/se/tone.mp3", ToneMp3(0.5, 440), 3);
  sdlp::SoundProbe probe = Probe(sound);
  ASSERT_EQ(SetSoundLevel(128, sound), 0);
  for (int channel : probe.channels) EXPECT_EQ(Mix_Volume(channel, -1), 23);
  StartSound(sound, kPlayLoop, 1);
  StartSound(sound, kPlayLoop, 1);
  ASSERT_EQ(SetSoundLevel(200, sound), 0);
  StartSound(sound, kPlayLoop, 1);
  for (int channel : probe.channels) EXPECT_EQ(Mix_Volume(channel, -1), 70) << "channel " << channel;
  HaltSound(sound);

  sdlp::SetStreamAboveSeconds(0.5);
  int title = Load("data/bgm/title.mp3", ToneMp3(1.0, 440), 1);
  int play = Load("data/bgm/play.mp3", ToneMp3(1.0, 660), 1);
  ASSERT_TRUE(Probe(title).streamed && Probe(play).streamed);
  SetSoundLevel(128, title);
  SetSoundLevel(255, play);
  StartSound(title, kPlayLoop, 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 23);
  SetSoundLevel(0, play);  // not the piece playing: its level waits for its own start
  EXPECT_EQ(Mix_VolumeMusic(-1), 23);
  SetSoundLevel(200, title);
  EXPECT_EQ(Mix_VolumeMusic(-1), 70);
  StartSound(play, kPlayLoop, 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  HaltSound(play);
}

// What reaches the device: the tone at full level, then at volume 128 (-14.96 dB, 0.179 of it).
TEST_F(SoundTest, LevelIsHeard) {
  int sound = Load("data/se/tone.mp3", ToneMp3(0.5, 440, 0.5), 1);
  StartSound(sound, kPlayLoop, 1);
  int full = Peak(RecordFor(0.15));
  SetSoundLevel(128, sound);
  RecordFor(0.03);  // a mix begun before the change
  int lowered = Peak(RecordFor(0.15));
  HaltSound(sound);
  ASSERT_GT(full, 15000);  // amplitude 0.5
  EXPECT_NEAR(static_cast<double>(lowered) / full, 23.0 / 128.0, 0.01);
}

// A looped tone of whole periods has no gap where it starts over: the tag frame's trimming of the
// encoder's delay and padding works for decoded effects and for streamed music alike.
TEST_F(SoundTest, LoopsAreSeamless) {
  int effect = Load("data/se/loop.mp3", ToneMp3(0.1, 500, 0.5), 1);  // 50 periods
  StartSound(effect, kPlayLoop, 1);
  std::vector<int> effectSamples = FromFirstHeard(RecordFor(0.35), 1000);  // three joins
  HaltSound(effect);
  EXPECT_GT(effectSamples.size(), 44100u * 3 / 10);
  ASSERT_GT(Peak(effectSamples), 15000);
  EXPECT_LE(LongestQuietRun(effectSamples, 300), 3) << "a gap where the effect starts over";

  sdlp::SetStreamAboveSeconds(0.5);
  int music = Load("data/bgm/loop.mp3", ToneMp3(0.8, 500, 0.5), 1);  // 400 periods
  ASSERT_TRUE(Probe(music).streamed);
  StartSound(music, kPlayLoop, 1);
  std::vector<int> musicSamples = FromFirstHeard(RecordFor(1.0), 1000);  // across the join at 0.8 s
  HaltSound(music);
  EXPECT_GT(musicSamples.size(), 44100u * 9 / 10);
  ASSERT_GT(Peak(musicSamples), 15000);
  EXPECT_LE(LongestQuietRun(musicSamples, 300), 3) << "a gap where the music starts over";
}

TEST_F(SoundTest, MissingOrDamagedMembersFail) {
  EXPECT_EQ(LoadSoundToHandle("data/se/missing.mp3", 3), -1);
  EXPECT_EQ(Load("data/se/empty.mp3", {}, 3), -1);
  EXPECT_EQ(Load("data/se/junk.mp3", std::vector<std::uint8_t>(4000, 0x55), 3), -1);
  EXPECT_EQ(Load("data/bgm/junk.mp3", std::vector<std::uint8_t>(4000, 0x55), 1), -1);
  std::vector<std::uint8_t> text(std::begin("not a sound at all"), std::end("not a sound at all"));
  EXPECT_EQ(Load("data/se/text.mp3", text, 1), -1);

  // In the background the handle comes at once and its state turns -1.
  SetAsyncLoading(1);
  int missing = LoadSoundToHandle("data/se/missing.mp3", 3);
  int junk = Load("data/se/junk2.mp3", std::vector<std::uint8_t>(4000, 0x55), 1);
  SetAsyncLoading(0);
  ASSERT_NE(missing, -1);
  ASSERT_NE(junk, -1);
  for (int i = 0; i < 500 && PendingLoadCount() != 0; ++i) Sleep(10);
  EXPECT_EQ(PendingLoadCount(), 0);
  EXPECT_EQ(HandleLoadState(missing), -1);
  EXPECT_EQ(HandleLoadState(junk), -1);
  EXPECT_EQ(StartSound(missing, kPlayBackground, 1), -1);
}

TEST_F(SoundTest, BackgroundLoadsFinishAndCanBeUsedAtOnce) {
  std::vector<std::uint8_t> tone = ToneMp3(0.3, 440);
  zktest::WriteFile("data/se/a.mp3", tone);
  zktest::WriteFile("data/se/b.mp3", tone);
  SetAsyncLoading(1);
  int a = LoadSoundToHandle("data/se/a.mp3", 3);
  int b = LoadSoundToHandle("data/se/b.mp3", 1);
  SetAsyncLoading(0);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  // Using a handle still loading waits for it.
  EXPECT_EQ(StartSound(a, kPlayBackground, 1), 0);
  EXPECT_EQ(PlayingCount(Probe(a)), 1);
  for (int i = 0; i < 500 && PendingLoadCount() != 0; ++i) Sleep(10);
  EXPECT_EQ(PendingLoadCount(), 0);
  EXPECT_EQ(HandleLoadState(a), 0);
  EXPECT_EQ(HandleLoadState(b), 0);
  EXPECT_EQ(Probe(b).channels.size(), 1u);
}

TEST_F(SoundTest, ReleasingGivesBackChannelsAndStopsPlaying) {
  std::vector<std::uint8_t> tone = ToneMp3(0.5, 440);
  int first = Load("data/se/a.mp3", tone, 3);
  std::vector<int> firstChannels = Probe(first).channels;
  StartSound(first, kPlayLoop, 1);
  ASSERT_EQ(ReleaseHandle(first), 0);
  for (int channel : firstChannels) EXPECT_EQ(Mix_Playing(channel), 0);
  EXPECT_EQ(StartSound(first, kPlayBackground, 1), -1);

  const int channelsBefore = Mix_AllocateChannels(-1);
  for (int round = 0; round < 20; ++round) {
    int a = Load("data/se/a.mp3", tone, 3);
    int b = Load("data/se/b.mp3", tone, 3);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    StartSound(a, kPlayLoop, 1);
    EXPECT_EQ(ReleaseAllSounds(), 0);
    EXPECT_EQ(HandleLoadState(a), -1);
    EXPECT_EQ(HandleLoadState(b), -1);
  }
  EXPECT_LE(Mix_AllocateChannels(-1), std::max(channelsBefore, 6));
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SoundTest, CallsOnInvalidHandlesFail) {
  EXPECT_EQ(StartSound(-1, kPlayBackground, 1), -1);
  EXPECT_EQ(HaltSound(424242), -1);
  EXPECT_EQ(SetSoundLevel(128, 0), -1);
  EXPECT_EQ(LoadSoundToHandle(nullptr, 1), -1);
}

// Without a device that opens, sound goes to SDL's dummy device: loads succeed and calls play
// nothing audible. "alsa" here has no card; a driver that does not exist fails at once.
TEST(SoundWithoutDevice, LoadsAndPlaysSilently) {
  zktest::EnterScratchFolder();
  std::vector<std::uint8_t> tone = ToneMp3(0.2, 440);
  zktest::WriteFile("data/se/tone.mp3", tone);
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  std::string restore = saved ? saved : "";
  for (const char* driver : {"alsa", "no-such-driver"}) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    SetPackExtension(nullptr);
    ASSERT_TRUE(sdlp::StartAudio()) << driver;
    int sound = LoadSoundToHandle("data/se/tone.mp3", 3);
    EXPECT_NE(sound, -1) << driver;
    EXPECT_EQ(StartSound(sound, kPlayBackground, 1), 0) << driver;
    EXPECT_EQ(SetSoundLevel(128, sound), 0) << driver;
    EXPECT_EQ(HaltSound(sound), 0) << driver;
    EXPECT_EQ(LoadSoundToHandle("data/se/missing.mp3", 3), -1) << driver;
    sdlp::ShutdownLoader();
    sdlp::StopAudio();
  }
  if (saved) setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

// The whole platform: sound starts with it, and shutting down with sound loads still queued is
// clean.
class SoundPlatformTest : public zktest::PlatformTest {};

TEST_F(SoundPlatformTest, ShutdownWithLoadsQueued) {
  std::vector<std::uint8_t> tone = ToneMp3(0.3, 440);
  zktest::WriteFile("data/se/tone.mp3", tone);
  int now = LoadSoundToHandle("data/se/tone.mp3", 3);
  ASSERT_NE(now, -1);
  EXPECT_EQ(StartSound(now, kPlayLoop, 1), 0);
  SetAsyncLoading(1);
  for (int i = 0; i < 12; ++i) EXPECT_NE(LoadSoundToHandle("data/se/tone.mp3", 3), -1);
  SetAsyncLoading(0);
  EXPECT_EQ(ShutdownPlatform(), 0);
  EXPECT_EQ(StartupPlatform(), 0);  // and starts again afterwards, with its sound
  EXPECT_NE(LoadSoundToHandle("data/se/tone.mp3", 3), -1);
}

}  // namespace
