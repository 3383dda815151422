// The frame as a list of drawing commands: what each drawing operation asked for, recorded when it
// is called and turned into pixels when the frame is presented.
#pragma once

#include "sdl_core.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace sdlp {

enum class Op : std::uint8_t {
  Wipe,        // the whole picture black
  Fill,        // `box` in `colour` under the blend
  Blit,        // `source` with its alpha, its top-left corner at (box.x, box.y), under the blend
  BlitOpaque,  // the same, replacing what lies below (no blend, no alpha)
  Transform,   // `source` scaled and turned as its Turn says
};

// One drawing command, 64 bytes without padding so that lists compare as plain memory. Pictures
// are named by their pixel data: a picture that is replaced (or a text drawn anew) has other data,
// so a command that draws it counts as changed.
struct Command {
  Op op = Op::Wipe;
  std::uint8_t blendMode = 0;   // kBlendNone, kBlendAlpha, kBlendAdd
  std::uint8_t blendParam = 0;  // 0..255
  std::uint8_t unused = 0;
  std::uint32_t colour = 0;     // Fill: 0xRRGGBB; Transform: the index of its Turn in the list
  SDL_Rect box{0, 0, 0, 0};     // Fill: the box; Blit: where the source lands
  SDL_Rect source{0, 0, 0, 0};  // Blit, Transform: a rectangle of the picture's pixels
  PictureData* picture = nullptr;
  SDL_Rect bounds{0, 0, 0, 0};  // every pixel the command may change, within the picture
};
static_assert(sizeof(Command) == 64 && std::has_unique_object_representations_v<Command>,
              "commands compare byte for byte");

// Where a Transform command puts its source: scaled to `target`, turned by `angle` radians
// (clockwise on the y-down picture) about the target's centre.
struct Turn {
  SDL_FRect target{0, 0, 0, 0};
  double angle = 0;
};
static_assert(sizeof(Turn) == 24, "turns compare byte for byte");

// The commands of one frame, with the pictures they draw kept alive until the list is cleared
// (a sub-picture may be released right after its blit, a text's pixels dropped from the cache).
class FrameList {
 public:
  void Clear();
  void Add(const Command& command, const std::shared_ptr<PictureData>& keep) {
    commands_.push_back(command);
    // Runs of commands draw the same picture (the board's jewels): keep each run's picture once.
    if (keep && (kept_.empty() || kept_.back() != keep)) kept_.push_back(keep);
  }
  void AddTransform(Command command, const Turn& turn, const std::shared_ptr<PictureData>& keep);
  // Becomes the first `count` commands of `other` (whose first `turns` turns they use), keeping
  // the pictures they draw.
  void CopyStart(const FrameList& other, std::size_t count, std::size_t turns);
  const std::vector<Command>& Commands() const { return commands_; }
  const Turn& TurnOf(const Command& command) const { return turns_[command.colour]; }
  std::size_t Size() const { return commands_.size(); }
  bool Empty() const { return commands_.empty(); }
  // Whether the first command covers the whole picture with opaque pixels, so that the list alone
  // makes the picture, whatever was there before.
  bool SelfContained() const;
  // The same commands, turns included (a changed float or a replaced picture is a change).
  bool SameAs(const FrameList& other) const;
  // The same for the first `count` commands of both (false when either is shorter).
  bool SameStart(const FrameList& other, std::size_t count) const;
  // How many turns the first `count` commands use (they take the first ones).
  std::size_t TurnsUsedBy(std::size_t count) const;
  bool SameCommand(std::size_t index, const FrameList& other, std::size_t otherIndex) const;
  void Swap(FrameList& other);

 private:
  std::vector<Command> commands_;
  std::vector<Turn> turns_;
  std::vector<std::shared_ptr<PictureData>> kept_;
};

// The frame being recorded and the one presented last (frame_commands file). Main thread only.
// While a frame repeats the presented one command for command, its commands are only counted
// (a resting frame stores nothing and keeps no picture); RecordingFrame copies them in.
FrameList& RecordingFrame();
FrameList& PresentedFrame();
// Whether the frame recorded so far is the presented one, all of it and nothing else.
bool RecordingRepeatsPresented();
// The recording frame has been presented: it becomes the presented one, and recording starts
// afresh.
void FinishRecording();
// Drops both lists and what they keep (ShutdownPlatform, before the renderer goes).
void ClearFrames();

// Recording, under the current blend state. Each leaves out what could change no pixel.
void RecordWipe();  // also drops what the frame drew before: the wipe hides it
void RecordFill(const SDL_Rect& box, std::uint32_t colour);
void RecordBlit(const std::shared_ptr<PictureData>& picture, const SDL_Rect& source, int x, int y, bool opaque);
void RecordTransform(const std::shared_ptr<PictureData>& picture, const SDL_Rect& source, const SDL_FRect& target,
                     double angle);

}  // namespace sdlp
