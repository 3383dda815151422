// What the SDL platform's files share among themselves: the renderer, the blend state, the handle
// registry with its background loader, and archive reads. Never included by the game.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdlp {

// ---- Renderer and blend (window/drawing files) ----
SDL_Renderer* Renderer();  // nullptr before StartupPlatform
struct Blend {
  int mode;   // kBlendNone, kBlendAlpha, kBlendAdd
  int param;  // 0..255
};
Blend CurrentBlend();

// ---- Handle registry and background loading (loader file) ----
enum class Kind { Image = 1, Sound = 2, Font = 3 };

// Anything a handle stands for. Destroyed on the main thread.
struct Resource {
  virtual ~Resource() = default;
};

// Starts a load. `work` runs on a worker thread when async loading is on (else at once) and
// returns the decoded resource or nullptr on failure; `finish` then runs on the main thread (for
// texture upload etc.) and returns false on failure. Returns the handle, or -1 when loading at
// once failed. Async loads always return a handle; a failure later makes its state -1.
int StartLoad(Kind kind, std::function<std::unique_ptr<Resource>()> work,
              std::function<bool(Resource&)> finish);
// Registers a resource made at once (fonts, sub-pictures).
int Register(Kind kind, std::unique_ptr<Resource> resource);
// The resource of a handle of that kind; waits for a load still running. nullptr if not valid.
Resource* Lookup(int handle, Kind kind);
// Every valid handle of a kind, in creation order.
std::vector<int> HandlesOf(Kind kind);
bool Release(int handle);
// Called once per frame on the main thread to finish background loads whose work is done.
void FinishReadyLoads();
// Ends the worker threads and drops every handle (ShutdownPlatform).
void ShutdownLoader();

// ---- Archive (archive file) ----
// The bytes of "data\x\y.ext" from the archive named by SetPackExtension, or of a plain file when
// no archive is set; false when missing or damaged. Thread-safe.
bool ReadPackedFile(const std::string& path, std::vector<std::uint8_t>* out);

// ---- Sound and fonts (sound and text files) ----
bool StartAudio();   // StartupPlatform: opens the mixer, falling back to silent playback
void StopAudio();    // ShutdownPlatform
void StopText();     // ShutdownPlatform: drops fonts and the text cache, ends SDL_ttf

}  // namespace sdlp
