// The frame's command list: recording under the blend state, each command's bounds, comparison,
// and the two lists (the frame being recorded and the one presented last).
#include "frame_commands.h"

#include "platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sdlp {
namespace {

FrameList g_recording, g_presented;
// The picture's size, read when a frame's first command is recorded (a frame records hundreds).
long long g_width = 0, g_height = 0;

// How far the frame being recorded has repeated the presented one: while `on`, the frame is the
// presented frame's first `count` commands (using its first `turns` turns), held by that frame
// alone; `g_recording` stays empty. The first command that differs copies them in and ends it.
struct Repeat {
  bool on = true;
  std::size_t count = 0, turns = 0;
};
Repeat g_repeat;

void StartRecording() {
  g_recording.Clear();
  g_repeat = Repeat{};
}

void BeginCommand() {
  if (!g_recording.Empty() || g_repeat.count != 0) return;
  g_width = PictureWidth();
  g_height = PictureHeight();
}

// Counts the command as recorded when it is the presented frame's next one, as long as the frame
// has repeated that one so far. A repeated picture needs no classifying nor keeping: the
// presented frame keeps it, so the same address is the same picture. Inlined, as InsidePicture:
// a resting frame's hundreds of calls each go through both.
[[gnu::always_inline]] inline bool Repeated(const Command& command) {
  if (!g_repeat.on || g_repeat.count >= g_presented.Size()) return false;
  if (std::memcmp(&command, &g_presented.Commands()[g_repeat.count], sizeof command) != 0) return false;
  ++g_repeat.count;
  return true;
}

// The same for a turned picture, with the same turn; its index in the list is the old one's.
bool RepeatedTurn(Command& command, const Turn& turn) {
  if (!g_repeat.on || g_repeat.count >= g_presented.Size()) return false;
  const Command& old = g_presented.Commands()[g_repeat.count];
  if (old.op != Op::Transform || std::memcmp(&turn, &g_presented.TurnOf(old), sizeof turn) != 0) return false;
  command.colour = old.colour;
  if (!Repeated(command)) return false;
  ++g_repeat.turns;
  return true;
}

// The frame leaves the presented one's path: what it repeated becomes its own.
void StopRepeating() {
  if (!g_repeat.on) return;
  g_recording.CopyStart(g_presented, g_repeat.count, g_repeat.turns);
  g_repeat.on = false;
}

// Records a command that changes pixels, unless it repeats the presented frame.
void Store(const Command& command, const std::shared_ptr<PictureData>& keep) {
  if (Repeated(command)) return;
  StopRepeating();
  g_recording.Add(command, keep);
}

// The part of a box inside the picture; empty (w = 0) when none. 64-bit so that far-off boxes
// cannot overflow.
[[gnu::always_inline]] inline SDL_Rect InsidePicture(long long x, long long y, long long w, long long h) {
  long long left = std::max<long long>(x, 0), top = std::max<long long>(y, 0);
  long long right = std::min<long long>(x + w, g_width), bottom = std::min<long long>(y + h, g_height);
  if (right <= left || bottom <= top) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

// A command that changes nothing under this blend: alpha or additive at 0.
bool BlendChangesNothing(const Blend& blend) { return blend.mode != kBlendNone && blend.param == 0; }

// Empty lists have no data to compare (memcmp must not be given a null pointer).
bool SameBytes(const void* a, const void* b, std::size_t size) { return size == 0 || std::memcmp(a, b, size) == 0; }

Command Under(Op op, const Blend& blend) {
  Command command;
  command.op = op;
  command.blendMode = static_cast<std::uint8_t>(blend.mode);
  command.blendParam = static_cast<std::uint8_t>(blend.param);
  return command;
}

}  // namespace

void FrameList::Clear() {
  commands_.clear();
  turns_.clear();
  kept_.clear();
}

void FrameList::CopyStart(const FrameList& other, std::size_t count, std::size_t turns) {
  commands_.assign(other.commands_.begin(), other.commands_.begin() + static_cast<std::ptrdiff_t>(count));
  turns_.assign(other.turns_.begin(), other.turns_.begin() + static_cast<std::ptrdiff_t>(turns));
  // Only the pictures of these commands, found as Add kept them (once for each run of commands
  // that draw the same one): keeping all of `other`'s would keep every picture ever drawn.
  kept_.clear();
  std::size_t next = 0;
  for (const Command& command : commands_) {
    if (command.picture && (kept_.empty() || kept_.back().get() != command.picture)) kept_.push_back(other.kept_[next++]);
  }
}

void FrameList::AddTransform(Command command, const Turn& turn, const std::shared_ptr<PictureData>& keep) {
  command.colour = static_cast<std::uint32_t>(turns_.size());
  turns_.push_back(turn);
  Add(command, keep);
}

bool FrameList::SameAs(const FrameList& other) const {
  return commands_.size() == other.commands_.size() && turns_.size() == other.turns_.size() &&
         SameBytes(commands_.data(), other.commands_.data(), commands_.size() * sizeof(Command)) &&
         SameBytes(turns_.data(), other.turns_.data(), turns_.size() * sizeof(Turn));
}

bool FrameList::SameStart(const FrameList& other, std::size_t count) const {
  if (commands_.size() < count || other.commands_.size() < count ||
      !SameBytes(commands_.data(), other.commands_.data(), count * sizeof(Command)))
    return false;
  // The same commands name the same turns by index.
  const std::size_t turns = TurnsUsedBy(count);
  return SameBytes(turns_.data(), other.turns_.data(), turns * sizeof(Turn));
}

std::size_t FrameList::TurnsUsedBy(std::size_t count) const {
  std::size_t turns = 0;
  for (std::size_t i = 0; i < count && i < commands_.size(); ++i)
    if (commands_[i].op == Op::Transform) turns = std::max<std::size_t>(turns, commands_[i].colour + 1u);
  return turns;
}

bool FrameList::SameCommand(std::size_t index, const FrameList& other, std::size_t otherIndex) const {
  const Command& a = commands_[index];
  const Command& b = other.commands_[otherIndex];
  if (a.op == Op::Transform && b.op == Op::Transform) {
    Command withoutTurn = b;
    withoutTurn.colour = a.colour;
    return std::memcmp(&a, &withoutTurn, sizeof a) == 0 && std::memcmp(&TurnOf(a), &other.TurnOf(b), sizeof(Turn)) == 0;
  }
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool FrameList::SelfContained() const {
  if (commands_.empty()) return false;
  const Command& first = commands_.front();
  bool whole = first.bounds.x == 0 && first.bounds.y == 0 && first.bounds.w == PictureWidth() &&
               first.bounds.h == PictureHeight();
  return whole && (first.op == Op::Wipe || (first.op == Op::Fill && first.blendMode == kBlendNone));
}

void FrameList::Swap(FrameList& other) {
  commands_.swap(other.commands_);
  turns_.swap(other.turns_);
  kept_.swap(other.kept_);
}

FrameList& RecordingFrame() {
  StopRepeating();
  return g_recording;
}
FrameList& PresentedFrame() { return g_presented; }

bool RecordingRepeatsPresented() { return g_repeat.on && g_repeat.count == g_presented.Size(); }

void FinishRecording() {
  if (!RecordingRepeatsPresented()) {
    StopRepeating();
    g_presented.Swap(g_recording);
  }
  StartRecording();
}

void ClearFrames() {
  StartRecording();
  g_presented.Clear();
}

void RecordWipe() {
  StartRecording();
  BeginCommand();
  Command command = Under(Op::Wipe, Blend{kBlendNone, 0});
  command.bounds = InsidePicture(0, 0, g_width, g_height);
  Store(command, nullptr);
}

void RecordFill(const SDL_Rect& box, std::uint32_t colour) {
  Blend blend = CurrentBlend();
  if (BlendChangesNothing(blend)) return;
  BeginCommand();
  Command command = Under(Op::Fill, blend);
  command.box = box;
  command.colour = colour & 0xFFFFFFu;
  command.bounds = InsidePicture(box.x, box.y, box.w, box.h);
  if (command.bounds.w > 0) Store(command, nullptr);
}

void RecordBlit(const std::shared_ptr<PictureData>& picture, const SDL_Rect& source, int x, int y, bool opaque) {
  Blend blend = opaque ? Blend{kBlendNone, 0} : CurrentBlend();
  if (BlendChangesNothing(blend)) return;
  BeginCommand();
  Command command = Under(opaque ? Op::BlitOpaque : Op::Blit, blend);
  command.picture = picture.get();
  command.source = source;
  command.box = SDL_Rect{x, y, source.w, source.h};
  command.bounds = InsidePicture(x, y, source.w, source.h);
  if (command.bounds.w <= 0 || Repeated(command)) return;
  // A clear rectangle (an empty cell's sprite) is left out; the frame may still repeat past it.
  if (!opaque && picture->alpha.Classify(source) == AlphaMap::Clear) return;
  StopRepeating();
  g_recording.Add(command, picture);
}

void RecordTransform(const std::shared_ptr<PictureData>& picture, const SDL_Rect& source, const SDL_FRect& target,
                     double angle) {
  Blend blend = CurrentBlend();
  if (BlendChangesNothing(blend) || !std::isfinite(angle)) return;
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.w) || !std::isfinite(target.h) ||
      !(target.w > 0) || !(target.h > 0))
    return;
  // The box of the turned target, a pixel wider on every side for rounding: a pixel is drawn when
  // its centre falls in the turned target, so nothing outside this box is touched.
  double cx = target.x + target.w / 2.0, cy = target.y + target.h / 2.0;
  double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
  double halfW = (target.w * c + target.h * s) / 2.0, halfH = (target.w * s + target.h * c) / 2.0;
  auto clampToInt = [](double v) { return static_cast<long long>(std::clamp(v, -1e9, 1e9)); };
  long long left = clampToInt(std::floor(cx - halfW)) - 1, top = clampToInt(std::floor(cy - halfH)) - 1;
  long long right = clampToInt(std::ceil(cx + halfW)) + 1, bottom = clampToInt(std::ceil(cy + halfH)) + 1;
  BeginCommand();
  Command command = Under(Op::Transform, blend);
  command.picture = picture.get();
  command.source = source;
  command.bounds = InsidePicture(left, top, right - left, bottom - top);
  Turn turn{target, angle};
  if (command.bounds.w <= 0 || RepeatedTurn(command, turn)) return;
  if (picture->alpha.Classify(source) == AlphaMap::Clear) return;
  StopRepeating();
  g_recording.AddTransform(command, turn, picture);
}

}  // namespace sdlp
