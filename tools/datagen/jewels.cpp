// Faceted jewels: each kind has its own colour and silhouette (round, square-cut, drop, diamond,
// triangle; the roulette jewel a rainbow star), so the kinds stay apart without colour vision.
#include "jewels.h"

#include <cmath>
#include <vector>

namespace datagen {

namespace {

struct Palette {
  Colour light, mid, dark, outline;
};

// The light comes from the upper left (screen coordinates, y down).
const Vec2 kLight = Normalise({-0.55f, -0.83f});

enum class Silhouette { kPolygon, kCircle, kDrop };

struct Shape {
  std::vector<Vec2> facets;  // facet corners around `centre`, in order of increasing angle
  Vec2 centre;               // the point the facets radiate from
  std::vector<float> rings;  // facet ring boundaries, as polygon scales from 1 inwards
  float table = 0.5f;        // scale of the flat top facet
  Silhouette silhouette = Silhouette::kPolygon;
  float rounding = 0.0f;      // corner rounding of a polygon silhouette, in shape units
  std::vector<Vec2> outline;  // the silhouette polygon, inset by `rounding`
  std::vector<float> angles;  // angle of each facet corner around the centre
};

Palette PaletteOf(int kind) {
  switch (kind) {
    case 1:
      return {Rgb(255, 172, 182), Rgb(226, 36, 66), Rgb(118, 8, 34), Rgb(46, 4, 16)};
    case 2:
      return {Rgb(178, 255, 204), Rgb(30, 184, 96), Rgb(8, 94, 54), Rgb(4, 38, 22)};
    case 3:
      return {Rgb(182, 226, 255), Rgb(48, 128, 246), Rgb(18, 44, 150), Rgb(8, 16, 62)};
    case 4:
      return {Rgb(255, 250, 194), Rgb(250, 194, 36), Rgb(184, 104, 10), Rgb(72, 38, 4)};
    case 5:
      return {Rgb(242, 194, 255), Rgb(176, 76, 226), Rgb(86, 24, 132), Rgb(36, 8, 58)};
    default:
      return {Rgb(255, 255, 255), Rgb(255, 236, 150), Rgb(200, 120, 40), Rgb(40, 20, 50)};
  }
}

// The star's five points, one rainbow hue each, starting from the top point.
Palette StarPointPalette(int point) {
  switch (point) {
    case 0:
      return {Rgb(255, 246, 180), Rgb(255, 206, 40), Rgb(200, 120, 10), {}};
    case 1:
      return {Rgb(190, 255, 200), Rgb(60, 210, 110), Rgb(10, 110, 60), {}};
    case 2:
      return {Rgb(190, 230, 255), Rgb(60, 150, 255), Rgb(20, 60, 170), {}};
    case 3:
      return {Rgb(240, 200, 255), Rgb(180, 90, 235), Rgb(90, 30, 140), {}};
    default:
      return {Rgb(255, 190, 200), Rgb(240, 60, 90), Rgb(130, 10, 40), {}};
  }
}

std::vector<Vec2> Subdivide(const std::vector<Vec2>& v) {
  std::vector<Vec2> out;
  for (size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    out.push_back((v[i] + v[(i + 1) % v.size()]) * 0.5f);
  }
  return out;
}

std::vector<Vec2> RegularPolygon(int n, float radius, float startAngle, Vec2 centre) {
  std::vector<Vec2> v;
  for (int i = 0; i < n; ++i) {
    const float a = startAngle + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
    v.push_back({centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius});
  }
  return v;
}

// The polygon with every edge moved inwards by r, so that SdPolygon(result) - r is the polygon
// with its corners rounded by r. Works for polygons that are star-shaped around `centre`.
std::vector<Vec2> Inset(const std::vector<Vec2>& v, Vec2 centre, float r) {
  const size_t n = v.size();
  std::vector<Vec2> normals(n);
  std::vector<float> offsets(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = v[i], b = v[(i + 1) % n];
    Vec2 nrm = Normalise({b.y - a.y, a.x - b.x});
    if (Dot(nrm, (a + b) * 0.5f - centre) < 0) nrm = nrm * -1.0f;
    normals[i] = nrm;
    offsets[i] = Dot(a, nrm) - r;
  }
  std::vector<Vec2> out(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t prev = (i + n - 1) % n;
    const Vec2 n0 = normals[prev], n1 = normals[i];
    const float det = n0.x * n1.y - n0.y * n1.x;
    if (std::fabs(det) < 1e-4f) {  // a corner on a straight edge (a subdivided side)
      out[i] = v[i] - n1 * r;
      continue;
    }
    out[i] = {(offsets[prev] * n1.y - offsets[i] * n0.y) / det, (n0.x * offsets[i] - n1.x * offsets[prev]) / det};
  }
  return out;
}

Shape MakeShape(int kind) {
  Shape s;
  switch (kind) {
    case 1: {  // round brilliant
      s.facets = RegularPolygon(16, 1.0f, -kPi / 2.0f + kPi / 16.0f, {0, 0});
      s.centre = {0, 0};
      s.rings = {1.0f};
      s.table = 0.52f;
      s.silhouette = Silhouette::kCircle;
      break;
    }
    case 2: {  // square cut with chamfered corners and stepped facets
      const float h = 0.86f, c = 0.3f;
      s.facets = {{-h + c, -h}, {h - c, -h}, {h, -h + c}, {h, h - c},
                  {h - c, h},   {-h + c, h}, {-h, h - c}, {-h, -h + c}};
      s.centre = {0, 0};
      s.rings = {1.0f, 0.76f};
      s.table = 0.54f;
      s.rounding = 0.04f;
      break;
    }
    case 3: {  // drop: a point at the top over a round belly
      const Vec2 c = {0, 0.24f};
      const float r = 0.74f;
      const float reach = std::acos(r / (0.98f + c.y));
      s.facets.push_back({0, -0.98f});
      const int arc = 11;
      for (int i = 0; i < arc; ++i) {
        const float phi = reach + (2.0f * kPi - 2.0f * reach) * static_cast<float>(i) / static_cast<float>(arc - 1);
        s.facets.push_back({c.x + std::sin(phi) * r, c.y - std::cos(phi) * r});
      }
      s.centre = {0, 0.16f};
      s.rings = {1.0f};
      s.table = 0.5f;
      s.silhouette = Silhouette::kDrop;
      break;
    }
    case 4: {  // diamond
      s.facets = Subdivide({{0, -1.0f}, {0.8f, 0}, {0, 1.0f}, {-0.8f, 0}});
      s.centre = {0, 0};
      s.rings = {1.0f};
      s.table = 0.48f;
      s.rounding = 0.05f;
      break;
    }
    case 5: {  // triangle, point up
      const std::vector<Vec2> corners = {{0, -0.98f}, {0.98f, 0.74f}, {-0.98f, 0.74f}};
      s.facets = Subdivide(corners);
      s.centre = {0, (-0.98f + 0.74f + 0.74f) / 3.0f};
      s.rings = {1.0f};
      s.table = 0.46f;
      s.rounding = 0.1f;
      break;
    }
    default: {  // the roulette jewel: a five-pointed star
      for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2.0f + kPi * static_cast<float>(i) / 5.0f;
        const float r = (i % 2 == 0) ? 1.04f : 0.5f;
        s.facets.push_back({std::cos(a) * r, std::sin(a) * r + 0.06f});
      }
      s.centre = {0, 0.06f};
      s.rings = {1.0f};
      s.table = 0.42f;
      s.rounding = 0.03f;
      break;
    }
  }
  // Keep the facets in order of increasing angle around the centre.
  std::vector<std::pair<float, Vec2>> byAngle;
  for (const Vec2& v : s.facets) byAngle.push_back({std::atan2(v.y - s.centre.y, v.x - s.centre.x), v});
  for (size_t i = 1; i < byAngle.size(); ++i) {
    for (size_t j = i; j > 0 && byAngle[j].first < byAngle[j - 1].first; --j) std::swap(byAngle[j], byAngle[j - 1]);
  }
  for (size_t i = 0; i < byAngle.size(); ++i) s.facets[i] = byAngle[i].second, s.angles.push_back(byAngle[i].first);
  s.outline = s.rounding > 0 ? Inset(s.facets, s.centre, s.rounding) : s.facets;
  return s;
}

// Signed distance to the jewel's silhouette in shape units.
float SilhouetteDistance(const Shape& s, Vec2 u) {
  switch (s.silhouette) {
    case Silhouette::kCircle:
      return Length(u) - 1.0f;
    case Silhouette::kDrop: {
      const Vec2 c = {0, 0.24f};
      const float r = 0.74f;
      const float belly = SdCircle(u, c, r);
      // The point: the two tangents from the tip, cut off where they meet the belly.
      const Vec2 tip = {0, -0.98f};
      const float reach = std::acos(r / (0.98f + c.y));
      const Vec2 t1 = {c.x + std::sin(reach) * r, c.y - std::cos(reach) * r};
      const Vec2 t2 = {c.x - std::sin(reach) * r, t1.y};
      const Vec2 tri[3] = {tip, t1, t2};
      return std::min(belly, SdPolygon(u, tri, 3));
    }
    case Silhouette::kPolygon:
    default:
      return SdPolygon(u, s.outline.data(), static_cast<int>(s.outline.size())) - s.rounding;
  }
}

struct Facet {
  int sector;   // index of the outer edge facets[sector] -> facets[sector + 1]
  float scale;  // the polygon scale through the point: 1 on the outer edge, 0 at the centre
  float along;  // 0 to 1 across the sector
};

Facet Locate(const Shape& s, Vec2 u) {
  const Vec2 d = u - s.centre;
  const float a = std::atan2(d.y, d.x);
  const int n = static_cast<int>(s.facets.size());
  int sector = n - 1;  // the wrap-around sector, from the last corner to the first
  for (int i = 0; i + 1 < n; ++i) {
    if (a >= s.angles[static_cast<size_t>(i)] && a < s.angles[static_cast<size_t>(i) + 1]) {
      sector = i;
      break;
    }
  }
  const Vec2 v0 = s.facets[sector] - s.centre;
  const Vec2 v1 = s.facets[(sector + 1) % n] - s.centre;
  // Outward normal of the edge; the scale is the distance along it relative to the edge's.
  Vec2 nrm = Normalise({v1.y - v0.y, v0.x - v1.x});
  if (Dot(nrm, v0 + v1) < 0) nrm = nrm * -1.0f;
  const float scale = Dot(d, nrm) / Dot(v0, nrm);
  // Where the ray from the centre crosses the edge, as a fraction from v0 to v1.
  const float c0 = Cross(v0, d), c1 = Cross(d, v1);
  const float along = (c0 + c1) != 0 ? c0 / (c0 + c1) : 0.5f;
  return {sector, scale, along};
}

Colour ShadeTone(const Palette& p, float b) {
  b = std::max(-1.0f, std::min(1.0f, b));
  return b >= 0 ? Mix(p.mid, p.light, b) : Mix(p.mid, p.dark, -b);
}

// The colour of the jewel body at u (inside the silhouette).
Colour BodyColour(const Shape& s, int kind, Vec2 u) {
  const Facet f = Locate(s, u);
  const int n = static_cast<int>(s.facets.size());
  Palette pal = PaletteOf(kind);
  if (kind == 6) pal = StarPointPalette(((f.sector + 1) % n) / 2);  // two sectors per point

  const Vec2 v0 = s.facets[f.sector], v1 = s.facets[(f.sector + 1) % n];
  Vec2 nrm = Normalise({v1.y - v0.y, v0.x - v1.x});
  if (Dot(nrm, (v0 + v1) * 0.5f - s.centre) < 0) nrm = nrm * -1.0f;
  const float facing = Dot(nrm, kLight);

  if (f.scale < s.table) {
    // The table: a gentle gradient towards the light.
    const float t = Dot(u - s.centre, kLight) / s.table;
    Colour c = Mix(pal.mid, pal.light, Clamp01(0.28f + 0.32f * t));
    if (kind == 6) c = Mix(Rgb(255, 250, 220), Rgb(255, 214, 120), Clamp01(0.5f - 0.5f * t));
    // A thin light line just inside the table's rim sharpens the cut.
    const float rim = (s.table - f.scale) / s.table;
    if (rim < 0.09f) c = Mix(c, Rgb(255, 255, 255), 0.35f);
    return c;
  }
  // Rings of facets between the table and the girdle; outer rings slope more steeply.
  int ring = 0;
  for (size_t i = 1; i < s.rings.size(); ++i) {
    if (f.scale < s.rings[i]) ring = static_cast<int>(i);
  }
  const float outer = s.rings[static_cast<size_t>(ring)];
  const float inner =
      (static_cast<size_t>(ring) + 1 < s.rings.size()) ? s.rings[static_cast<size_t>(ring) + 1] : s.table;
  const float radial = Clamp01((f.scale - inner) / (outer - inner));
  const float slope = (s.rings.size() > 1 && ring == 1) ? 0.6f : 1.15f;
  float b = facing * slope;
  if (s.rings.size() == 1) {
    // Each crown facet is split into two triangles that catch the light differently.
    b += (f.along > radial) ? 0.24f : -0.2f;
  } else {
    b += (ring == 0) ? -0.08f : 0.12f;
  }
  return ShadeTone(pal, b);
}

}  // namespace

void DrawJewel(Image& img, float cx, float cy, float cell, int kind) {
  const Shape shape = MakeShape(kind);
  const float unit = cell / 32.0f;
  const float radius = 13.3f * unit;        // shape unit in pixels
  const float outlineWidth = 1.35f * unit;  // in pixels
  const Vec2 centre = {cx, cy - 0.4f * unit};
  const Vec2 shadowOffset = {0.7f * unit, 1.3f * unit};
  const Palette pal = PaletteOf(kind);
  const Colour outline = (kind == 6) ? Rgb(60, 24, 70) : pal.outline;
  const Vec2 glint = {-0.36f, -0.42f};

  const int x0 = static_cast<int>(std::floor(cx - cell * 0.5f)), y0 = static_cast<int>(std::floor(cy - cell * 0.5f));
  const int x1 = static_cast<int>(std::ceil(cx + cell * 0.5f)), y1 = static_cast<int>(std::ceil(cy + cell * 0.5f));
  const int ss = cell <= 48 ? 8 : 5;
  // The cell's outermost pixels stay clear, so sprites side by side never bleed into each other.
  DrawSupersampled(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, ss, [&](Vec2 p) -> Colour {
    const Vec2 u = (p - centre) * (1.0f / radius);
    const float dPx = SilhouetteDistance(shape, u) * radius;
    if (dPx > outlineWidth) {
      // Soft shadow beneath the jewel.
      const Vec2 us = (p - centre - shadowOffset) * (1.0f / radius);
      const float ds = SilhouetteDistance(shape, us) * radius - outlineWidth;
      const float a = 0.42f * (1.0f - Smoothstep(-0.5f * unit, 1.6f * unit, ds));
      return {0.02f, 0.02f, 0.06f, a};
    }
    if (dPx > 0) return outline;
    Colour c = BodyColour(shape, kind, u);
    // Darken a little just inside the girdle for depth, lighter on the side away from the light
    // (light passing through the stone).
    const float edge = Smoothstep(-2.2f * unit, 0.0f, dPx);
    const float back = Clamp01(-Dot(Normalise(u - shape.centre), kLight));
    c = Mix(c, Mix(pal.dark, pal.light, back * 0.7f), edge * 0.35f);
    // The highlight: a bright oval towards the light.
    const Vec2 g = Rotate(u - glint, 0.7f);
    const float h = std::sqrt((g.x / 0.22f) * (g.x / 0.22f) + (g.y / 0.1f) * (g.y / 0.1f));
    const float spot = 1.0f - Smoothstep(0.55f, 1.0f, h);
    c = Mix(c, Rgb(255, 255, 255), spot * 0.9f);
    c.a = 1.0f;
    return c;
  });
}

void DrawSparkle(Image& img, float cx, float cy, float radius, Colour colour) {
  const int x0 = static_cast<int>(std::floor(cx - radius)) - 1, y0 = static_cast<int>(std::floor(cy - radius)) - 1;
  const int x1 = static_cast<int>(std::ceil(cx + radius)) + 1, y1 = static_cast<int>(std::ceil(cy + radius)) + 1;
  DrawSupersampled(img, x0, y0, x1, y1, 4, [&](Vec2 p) -> Colour {
    const float dx = std::fabs(p.x - cx) / radius, dy = std::fabs(p.y - cy) / radius;
    // A four-pointed star: |x|^0.5 + |y|^0.5 < 1, with a glowing core.
    const float star = std::sqrt(dx) + std::sqrt(dy);
    const float core = std::sqrt(dx * dx + dy * dy);
    float a = (star < 1.0f) ? 1.0f : 0.0f;
    a = std::max(a, 0.55f * (1.0f - Smoothstep(0.0f, 0.45f, core)));
    return WithAlpha(Mix(colour, Rgb(255, 255, 255), 1.0f - Smoothstep(0.0f, 0.5f, core)), a * colour.a);
  });
}

}  // namespace datagen
