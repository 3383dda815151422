// Sound over SDL_mixer: effects decoded whole into chunks with one mixer channel per buffer, long
// single-buffer pieces (the music) streamed from their archive bytes so they never sit decoded in
// memory. Without a sound device the mixer opens SDL's dummy device, so loads and calls still work
// and play silently.
#include "platform.h"
#include "sdl_shared.h"
#include "sound_internal.h"
#include "sound_level.h"

#include <SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace sdlp {
namespace {

constexpr int kRate = 44100;
constexpr int kDeviceChunk = 1024;  // samples per mix: ~23 ms
constexpr int kDummyChunk = 512;    // the dummy device closes faster with short mixes
constexpr int kMaxBuffers = 32;
// Longer single-buffer sounds are streamed: decoded whole they would take ~1 MB for every 6 s.
constexpr double kDefaultStreamAboveSeconds = 6.0;

// Opening state, shared by the main thread, the fallback opener and the loader's workers.
struct Audio {
  std::mutex mutex;
  std::condition_variable opened;
  enum Phase { Off, Opening, Ready } phase = Off;
  bool mixerOpen = false;
  bool ownSubsystem = false;
  std::thread opener;
  // Decoding holds this shared; closing the mixer takes it whole, so it never closes mid-decode.
  std::shared_mutex inUse;
  // SDL_mixer 2.6 cannot open two MP3s at once (its decoder set-up is not thread-safe): loads and
  // frees of decoded sounds take turns.
  std::mutex decoding;
  // Main thread only.
  std::vector<bool> channelTaken;
  const void* musicOwner = nullptr;  // the streamed sound that last started the music
  std::atomic<double> streamAboveSeconds{kDefaultStreamAboveSeconds};
};

// Never destroyed: a worker may still ask while the process exits.
Audio& A() {
  static Audio* audio = new Audio;
  return *audio;
}

// Blocks while the fallback device is still opening; true when the mixer is open. The caller holds
// `inUse` shared.
bool WaitForMixer() {
  Audio& a = A();
  std::unique_lock<std::mutex> lock(a.mutex);
  a.opened.wait(lock, [&] { return a.phase != Audio::Opening; });
  return a.phase == Audio::Ready && a.mixerOpen;
}

bool MixerReady() {
  Audio& a = A();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.phase == Audio::Ready && a.mixerOpen;
}

double BytesPerSecond() {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&frequency, &format, &channels)) return 0.0;
  return static_cast<double>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
}

struct Sound : Resource {
  int buffers = 1;
  bool silent = false;
  Mix_Chunk* chunk = nullptr;
  Mix_Music* music = nullptr;
  std::vector<std::uint8_t> bytes;  // the MP3 that streamed music reads while it plays
  double seconds = 0.0;
  std::vector<int> channels;  // one per buffer, taken on the main thread once decoded
  int next = 0;
  int level = 0;  // hundredths of a decibel

  ~Sound() override {
    Audio& a = A();
    std::lock_guard<std::mutex> turn(a.decoding);
    if (music) {
      if (a.musicOwner == this) {
        Mix_HaltMusic();
        a.musicOwner = nullptr;
      }
      Mix_FreeMusic(music);
    }
    for (int channel : channels) {
      Mix_HaltChannel(channel);
      if (channel >= 0 && static_cast<std::size_t>(channel) < a.channelTaken.size()) a.channelTaken[channel] = false;
    }
    if (chunk) Mix_FreeChunk(chunk);
  }
};

Sound* FindSound(int handle) { return static_cast<Sound*>(Lookup(handle, Kind::Sound)); }

// A first look at bytes that cannot be decoded (no mixer): an ID3 tag or an MPEG frame header.
bool LooksLikeMp3(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
  return bytes.size() >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

// Worker thread (or at once): reads and decodes. nullptr when the member is missing or is no MP3.
std::unique_ptr<Resource> DecodeSound(const std::string& path, int buffers) {
  auto sound = std::make_unique<Sound>();
  sound->buffers = buffers;
  if (!ReadPackedFile(path, &sound->bytes) || sound->bytes.empty()) return nullptr;
  std::shared_lock<std::shared_mutex> use(A().inUse);
  if (!WaitForMixer()) {
    if (!LooksLikeMp3(sound->bytes)) return nullptr;
    sound->silent = true;
    sound->bytes.clear();
    return sound;
  }
  const int size = static_cast<int>(sound->bytes.size());
  std::lock_guard<std::mutex> turn(A().decoding);
  if (buffers == 1) {
    // Only one piece streams at a time (the mixer's music), which is how music is played anyway.
    Mix_Music* music = Mix_LoadMUSType_RW(SDL_RWFromConstMem(sound->bytes.data(), size), MUS_MP3, 1);
    if (!music) return nullptr;
    double seconds = Mix_MusicDuration(music);
    if (seconds > A().streamAboveSeconds.load()) {
      sound->music = music;
      sound->seconds = seconds;
      return sound;
    }
    Mix_FreeMusic(music);
  }
  sound->chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(sound->bytes.data(), size), 1);
  sound->bytes.clear();
  sound->bytes.shrink_to_fit();
  if (!sound->chunk || sound->chunk->alen == 0) return nullptr;
  double rate = BytesPerSecond();
  sound->seconds = rate > 0.0 ? sound->chunk->alen / rate : 0.0;
  return sound;
}

// Main thread, once decoded: a channel of its own for every buffer.
bool AttachChannels(Resource& resource) {
  Sound& sound = static_cast<Sound&>(resource);
  if (!sound.chunk || !MixerReady()) return true;
  Audio& a = A();
  int volume = MixerVolumeForLevel(sound.level);
  for (std::size_t channel = 0; sound.channels.size() < static_cast<std::size_t>(sound.buffers); ++channel) {
    if (channel == a.channelTaken.size()) {
      a.channelTaken.push_back(false);
      Mix_AllocateChannels(static_cast<int>(a.channelTaken.size()));
    }
    if (a.channelTaken[channel]) continue;
    a.channelTaken[channel] = true;
    Mix_Volume(static_cast<int>(channel), volume);
    sound.channels.push_back(static_cast<int>(channel));
  }
  return true;
}

// The fallback: the device SDL picked cannot open, so start over on SDL's dummy device. Run on a
// thread of its own, as taking down a failed driver can take 100 ms (ALSA ends its hot-plug thread).
void OpenDummyDevice() {
  Audio& a = A();
  SDL_AudioQuit();
  bool ok = SDL_AudioInit("dummy") == 0 && Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kDummyChunk) == 0;
  if (!ok) std::fprintf(stderr, "zakurimo: no sound (%s)\n", SDL_GetError());
  std::lock_guard<std::mutex> lock(a.mutex);
  a.mixerOpen = ok;
  a.phase = Audio::Ready;
  a.opened.notify_all();
}

}  // namespace

bool StartAudio() {
  Audio& a = A();
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    if (a.phase != Audio::Off) return true;
  }
  bool subsystem = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (!subsystem) {
    subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!subsystem) {
      // No driver starts at all (or SDL_AUDIODRIVER names a broken one): ask for the dummy one.
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
      subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
      SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    a.ownSubsystem = subsystem;
  }
  if (!subsystem) {
    std::fprintf(stderr, "zakurimo: no sound (%s)\n", SDL_GetError());
    std::lock_guard<std::mutex> lock(a.mutex);
    a.phase = Audio::Ready;
    a.mixerOpen = false;
    return true;
  }
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kDeviceChunk) == 0) {
    std::lock_guard<std::mutex> lock(a.mutex);
    a.phase = Audio::Ready;
    a.mixerOpen = true;
    return true;
  }
  std::fprintf(stderr, "zakurimo: %s; playing silently\n", Mix_GetError());
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    a.phase = Audio::Opening;
  }
  a.opener = std::thread(OpenDummyDevice);
  return true;
}

void StopAudio() {
  Audio& a = A();
  if (a.opener.joinable()) a.opener.join();
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    if (a.phase == Audio::Off) return;
  }
  ReleaseAllSounds();
  std::unique_lock<std::shared_mutex> closing(a.inUse);
  bool wasOpen;
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    wasOpen = a.mixerOpen;
    a.phase = Audio::Off;
    a.mixerOpen = false;
  }
  if (wasOpen) {
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
  }
  Mix_Quit();
  if (a.ownSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  a.ownSubsystem = false;
  a.channelTaken.clear();
  a.musicOwner = nullptr;
}

bool ProbeSound(int handle, SoundProbe* probe) {
  Sound* sound = FindSound(handle);
  if (!sound) return false;
  probe->silent = sound->silent;
  probe->streamed = sound->music != nullptr;
  probe->buffers = sound->buffers;
  probe->channels = sound->channels;
  probe->nextBuffer = sound->next;
  probe->decodedBytes = sound->chunk ? sound->chunk->alen : 0;
  probe->seconds = sound->seconds;
  return true;
}

bool MixerOpen() {
  std::shared_lock<std::shared_mutex> use(A().inUse);
  return WaitForMixer();
}

void SetStreamAboveSeconds(double seconds) { A().streamAboveSeconds = seconds; }

}  // namespace sdlp

int LoadSoundToHandle(const char* path, int buffers) {
  if (!path) return -1;
  if (buffers < 1) buffers = 1;
  if (buffers > sdlp::kMaxBuffers) buffers = sdlp::kMaxBuffers;
  std::string name = path;
  const std::thread::id caller = std::this_thread::get_id();
  auto work = [name, buffers, caller] {
    std::unique_ptr<sdlp::Resource> sound = sdlp::DecodeSound(name, buffers);
    // SDL keeps error texts per thread and frees them only for its own threads; the loader's
    // workers are not, so drop what decoding left there (never on the caller's thread, whose
    // thread-local state includes the renderer's).
    if (std::this_thread::get_id() != caller) SDL_TLSCleanup();
    return sound;
  };
  return sdlp::StartLoad(sdlp::Kind::Sound, std::move(work), sdlp::AttachChannels);
}

// Every start plays from the beginning; fromStart is always 1 in this game.
int StartSound(int sound, int playType, int /*fromStart*/) {
  sdlp::Sound* s = sdlp::FindSound(sound);
  if (!s) return -1;
  const int loops = playType == kPlayLoop ? -1 : 0;
  if (s->music) {
    Mix_VolumeMusic(sdlp::MixerVolumeForLevel(s->level));
    sdlp::A().musicOwner = s;
    return Mix_PlayMusic(s->music, loops) == 0 ? 0 : -1;
  }
  if (!s->chunk || s->channels.empty()) return 0;  // silent
  int channel = s->channels[static_cast<std::size_t>(s->next)];
  s->next = (s->next + 1) % static_cast<int>(s->channels.size());
  return Mix_PlayChannel(channel, s->chunk, loops) == channel ? 0 : -1;
}

int HaltSound(int sound) {
  sdlp::Sound* s = sdlp::FindSound(sound);
  if (!s) return -1;
  if (s->music && sdlp::A().musicOwner == s) {
    Mix_HaltMusic();
    sdlp::A().musicOwner = nullptr;
  }
  for (int channel : s->channels) Mix_HaltChannel(channel);
  return 0;
}

int SetSoundLevel(int volume, int sound) {
  sdlp::Sound* s = sdlp::FindSound(sound);
  if (!s) return -1;
  s->level = sdlp::SoundLevelHundredths(volume);
  const int mixerVolume = sdlp::MixerVolumeForLevel(s->level);
  for (int channel : s->channels) Mix_Volume(channel, mixerVolume);
  if (s->music && sdlp::A().musicOwner == s) Mix_VolumeMusic(mixerVolume);
  return 0;
}

int ReleaseAllSounds() {
  for (int handle : sdlp::HandlesOf(sdlp::Kind::Sound)) sdlp::Release(handle);
  return 0;
}
