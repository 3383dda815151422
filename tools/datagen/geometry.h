// Small 2-D vector maths and signed distance functions used by every picture of the generator.
#pragma once

#include <algorithm>
#include <cmath>

namespace datagen {

constexpr float kPi = 3.14159265358979323846f;

struct Vec2 {
  float x = 0, y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
inline Vec2 Normalise(Vec2 a) {
  const float l = Length(a);
  return l > 0 ? a * (1.0f / l) : Vec2{0, 0};
}
// Turns a by angle radians (screen coordinates: positive turns clockwise on screen).
inline Vec2 Rotate(Vec2 a, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}

inline float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Smoothstep(float e0, float e1, float v) {
  const float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Signed distances: negative inside, positive outside, in the units of the arguments.
inline float SdCircle(Vec2 p, Vec2 centre, float radius) { return Length(p - centre) - radius; }

inline float SdBox(Vec2 p, Vec2 centre, Vec2 half) {
  const float dx = std::fabs(p.x - centre.x) - half.x;
  const float dy = std::fabs(p.y - centre.y) - half.y;
  const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}

inline float SdRoundBox(Vec2 p, Vec2 centre, Vec2 half, float radius) {
  return SdBox(p, centre, {half.x - radius, half.y - radius}) - radius;
}

// Box given by its corners (x0, y0) to (x1, y1).
inline float SdRect(Vec2 p, float x0, float y0, float x1, float y1, float radius = 0) {
  return SdRoundBox(p, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, {(x1 - x0) * 0.5f, (y1 - y0) * 0.5f}, radius);
}

// Distance to the segment a-b (a capsule of radius r is SdSegment - r).
inline float SdSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = p - a, ba = b - a;
  const float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
  return Length(pa - ba * h);
}

// Ellipse, approximated by scaling a circle: exact on the axes, close enough for antialiasing.
inline float SdEllipse(Vec2 p, Vec2 centre, Vec2 radii) {
  const Vec2 q = {(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
  const float k = Length(q);
  return (k - 1.0f) * std::min(radii.x, radii.y);
}

// Any simple polygon, convex or not.
inline float SdPolygon(Vec2 p, const Vec2* v, int n) {
  float d = Dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    const Vec2 e = v[j] - v[i];
    const Vec2 w = p - v[i];
    const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
    d = std::min(d, Dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

}  // namespace datagen
