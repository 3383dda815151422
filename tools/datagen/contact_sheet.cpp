// The review sheet: every picture enlarged twice on a grey checker, each under its name.
#include <algorithm>
#include <cmath>

#include "datagen.h"
#include "lettering.h"

namespace datagen {

namespace {

constexpr int kScale = 2;
constexpr int kMargin = 16;
constexpr int kLabelHeight = 24;
// Leaves 1600 pixels between the margins, exactly the width of an 800-pixel picture at double
// size.
constexpr int kSheetWidth = 1600 + 2 * kMargin;

void DrawLabel(Image& img, int x, int y, const std::string& text) {
  const TextField field = LayOutText(text, 16.0f, 0.0f, 0.0f, 2);
  if (field.width == 0) return;
  const Vec2 origin = {static_cast<float>(x - 2), static_cast<float>(y - 2)};
  // The field is sampled relative to its own corner, hence the subtraction of origin; negative
  // distances are painted and the rest stays clear.
  DrawSupersampled(img, x - 2, y - 2, x - 2 + field.width, y - 2 + field.height, field.ss,
                   [&](Vec2 p) -> Colour { return field.At(p - origin) < 0 ? Rgb(235, 235, 240) : kClear; });
}

std::string Label(const NamedImage& pic) {
  return pic.name + "  (" + std::to_string(pic.image->width) + " x " + std::to_string(pic.image->height) + ")";
}

}  // namespace

// Works in two passes, because the sheet's height is known only once every picture has its place.
// The image pointers must be valid throughout.
Image DrawContactSheet(const std::vector<NamedImage>& pictures) {
  // Lay the pictures out in rows, left to right, in the order given.
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  int x = kMargin, y = kMargin, rowHeight = 0;
  for (const NamedImage& pic : pictures) {
    // Measures with the same text settings as DrawLabel, so a label wider than its picture still
    // gets enough room.
    const int labelWidth = LayOutText(Label(pic), 16.0f, 0.0f, 0.0f, 2).width;
    const int w = std::max(pic.image->width * kScale, labelWidth), h = pic.image->height * kScale + kLabelHeight;
    // The first test keeps an overwide picture from leaving an empty row. After an 800-pixel
    // picture x is 16 + 1600 + 16 = 1632, so the next one wraps.
    if (x > kMargin && x + w > kSheetWidth - kMargin) {
      x = kMargin;
      y += rowHeight + kMargin;
      rowHeight = 0;
    }
    places.push_back({x, y});
    x += w + kMargin;
    rowHeight = std::max(rowHeight, h);
  }
  Image sheet(kSheetWidth, y + rowHeight + kMargin);
  PaintRect(sheet, 0, 0, sheet.width, sheet.height, [](Vec2) { return Rgb(48, 48, 54); });

  for (size_t i = 0; i < pictures.size(); ++i) {
    const Image& pic = *pictures[i].image;
    const int px = places[i].x, py = places[i].y + kLabelHeight;
    DrawLabel(sheet, px, places[i].y, Label(pictures[i]));
    for (int yy = 0; yy < pic.height * kScale; ++yy) {
      for (int xx = 0; xx < pic.width * kScale; ++xx) {
        // Squares are 8 sheet pixels wide and counted from the picture's own corner, so each
        // checker starts light.
        const bool light = ((xx / 8) + (yy / 8)) % 2 == 0;
        BlendPixel(sheet, px + xx, py + yy, light ? Rgb(156, 156, 160) : Rgb(116, 116, 120), 1.0f);
      }
    }
    // Laid over the checker, which therefore shows through wherever the picture is transparent.
    Composite(sheet, ScaleNearest(pic, kScale), px, py);
  }
  return sheet;
}

}  // namespace datagen
