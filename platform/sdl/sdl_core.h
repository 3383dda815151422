// What the window, drawing, image, input and system files of the SDL platform share beyond
// sdl_shared.h: the picture resource, the PNG decoder, the pointer mapping and the key table.
#pragma once

#include "pixel_bytes.h"
#include "sdl_shared.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sdlp {

// ---- Pictures (images file) ----
// Where a picture is clear, solid or in between, by blocks of 8 x 8 pixels, so that a blit of a
// clear rectangle (an empty cell's sprite) is left out of the frame at once.
class AlphaMap {
 public:
  enum Class : std::uint8_t { Clear, Solid, Mixed };
  static constexpr int kBlock = 8;
  void Build(const std::uint8_t* bgra, int width, int height);
  // The class of a rectangle of the picture (clipped to it); whole blocks decide, so a rectangle
  // that cuts a block may read Mixed where its own pixels are all clear or solid. Mixed before
  // Build.
  Class Classify(const SDL_Rect& source) const;

 private:
  int Count(const std::vector<int>& table, int bx0, int by0, int bx1, int by1) const;
  int blocksX_ = 0, blocksY_ = 0, width_ = 0, height_ = 0;
  std::vector<int> notClear_, notSolid_;  // summed-area tables over blocks, (blocksX+1) x (blocksY+1)
};

// The rows of a picture as runs of solid and of partly clear pixels (clear pixels left out), for
// the software rasteriser's blits. Each row keeps, for every 32nd column, the run that holds or
// follows it, so a blit of a sprite finds its first run at once; runs end only where the class
// changes, so a long one may hold many such columns.
class SpanMap {
 public:
  struct Run {
    std::uint16_t x, length;
    bool solid;
  };
  static constexpr int kColumnShift = 5;  // 32 columns
  void Build(const std::uint8_t* bgra, int width, int height);
  bool Empty() const { return start_.empty(); }
  // The runs of row y from one that ends after the first column of x's group of 32 (it may start
  // before x), to the row's end.
  const Run* From(int y, int x) const { return runs_.data() + start_[static_cast<std::size_t>(y) * stride_ + (x >> kColumnShift)]; }
  const Run* RowEnd(int y) const { return runs_.data() + start_[static_cast<std::size_t>(y) * stride_ + stride_ - 1]; }

 private:
  std::vector<Run> runs_;
  std::vector<std::uint32_t> start_;  // per row: the first run of each 32-column group, then the row's end
  int stride_ = 0;
};

// The pixels of one picture, shared by it and all its sub-pictures (and by the frames that draw
// it). On a hardware renderer they live in a texture; on the software renderer the decoded rows
// are kept for the software rasteriser.
struct PictureData {
  int width = 0, height = 0;
  PixelBytes pixels;  // BGRA rows; emptied once a hardware texture holds them
  AlphaMap alpha;
  SpanMap spans;  // present with `pixels`
  SDL_Texture* texture = nullptr;
  SDL_Renderer* owner = nullptr;  // the renderer that made it; destroying that renderer frees it
  PictureData() = default;
  PictureData(const PictureData&) = delete;
  PictureData& operator=(const PictureData&) = delete;
  ~PictureData();
  SDL_Texture* Texture();  // the texture, made from the kept pixels on first use; nullptr on failure
};

// A picture handle: an area of shared picture data.
struct Image : Resource {
  std::shared_ptr<PictureData> data;
  SDL_Rect area{0, 0, 0, 0};
};

// The picture of a handle, waiting for its load; nullptr when not a valid picture. Inline: every
// blit looks its picture up.
inline Image* LookupImage(int handle) { return static_cast<Image*>(Lookup(handle, Kind::Image)); }

// Decodes a PNG of any colour type into 8-bit BGRA rows (byte order B, G, R, A), straight alpha.
// False on a damaged, truncated or oversized file.
bool DecodePng(const std::uint8_t* data, std::size_t size, PixelBytes* bgra, int* width, int* height);

// ---- Window (window file) ----
SDL_Window* MainWindow();  // nullptr before StartupPlatform and after ShutdownPlatform
bool SoftwareRenderer();   // the renderer draws with the CPU into the window's surface
// Pacing, around each frame sent to the display: WaitForFrameTurn sleeps until the frame's time
// comes (its place in the 60 Hz schedule, or with vsync a short floor after the last one), and
// NoteFrameShown follows the send.
void WaitForFrameTurn();
void NoteFrameShown();
bool PacedByVsync();  // the renderer's present waits for the vertical blank
// The picture size from ConfigureDisplay (800 x 600 unless told otherwise).
int PictureWidth();
int PictureHeight();

// Window coordinates to picture pixels for a picture of picW x picH scaled to fit a window of
// winW x winH with its aspect kept and centred (letterboxed). Points in the bars or outside the
// window map outside 0..picW-1 / 0..picH-1.
void MapWindowToPicture(int windowX, int windowY, int winW, int winH, int picW, int picH, int* pictureX,
                        int* pictureY);

// ---- Input (input file) ----
// The SDL scancode of a keyboard scan code (set 1, extended keys as 0x80 | code); SDL_SCANCODE_UNKNOWN
// where the code names no key.
SDL_Scancode ScancodeFromKeyCode(int scanCode);
void StartInput();  // StartupPlatform
void StopInput();   // ShutdownPlatform
// PumpWindowMessages: forgets the presses of the frame before, then notes each event's presses,
// so a button or key pressed and released between two frames still reads as down for one frame.
void BeginInputFrame();
void NoteInputEvent(const SDL_Event& event);

// ---- Event pump (event_pump file) ----
// StartupPlatform, once the window exists / ShutdownPlatform.
void StartEventPump(SDL_Window* window);
void StopEventPump();
// PumpWindowMessages: whether this frame may leave out SDL's pump and only take the events SDL
// queued by itself (true only on X11, at rest, with nothing to read from the display); else it
// pumps and tells NotePumped whether any event came.
bool MayLeaveOutPump();
void NotePumped(bool foundEvents);
// A call that talked to the display (a frame sent, the cursor or the window changed): the next
// frame looks for what it may have left waiting before leaving out a pump.
void NoteDisplayTalked();

// ---- System (system file) ----
// Seeds the random-number generator: from ZAKURIMO_RANDOM_SEED when set, else from the system.
void SeedRandom();

}  // namespace sdlp
