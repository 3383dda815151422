// Signed distance by two squared distance transforms (Felzenszwalb and Huttenlocher), one for the
// outside and one for the inside; separable, so rows then columns.
#include "distance_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace datagen {

namespace {

constexpr double kFar = 1e20;

// One-dimensional squared distance transform of f (n values) into d.
void Transform1d(const double* f, int n, double* d, std::vector<int>& v, std::vector<double>& z) {
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  auto meet = [&](int q, int p) {
    return ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) / (2.0 * q - 2.0 * p);
  };
  for (int q = 1; q < n; ++q) {
    // z[0] is minus infinity, so the walk back stops at the first parabola at the latest.
    double s = meet(q, v[static_cast<size_t>(k)]);
    while (s <= z[static_cast<size_t>(k)]) {
      --k;
      s = meet(q, v[static_cast<size_t>(k)]);
    }
    ++k;
    v[static_cast<size_t>(k)] = q;
    z[static_cast<size_t>(k)] = s;
    z[static_cast<size_t>(k) + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[static_cast<size_t>(k) + 1] < q) ++k;
    const int p = v[static_cast<size_t>(k)];
    d[q] = static_cast<double>(q - p) * (q - p) + f[p];
  }
}

// Squared distance from every pixel to the nearest pixel where `target` holds.
std::vector<double> SquaredDistanceTo(const std::vector<std::uint8_t>& mask, bool target, int w, int h) {
  std::vector<double> grid(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = ((mask[i] != 0) == target) ? 0.0 : kFar;
  const int n = std::max(w, h);
  std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
  std::vector<int> v(static_cast<size_t>(n));
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[static_cast<size_t>(y)] = grid[static_cast<size_t>(y) * w + x];
    Transform1d(f.data(), h, d.data(), v, z);
    for (int y = 0; y < h; ++y) grid[static_cast<size_t>(y) * w + x] = d[static_cast<size_t>(y)];
  }
  for (int y = 0; y < h; ++y) {
    double* row = &grid[static_cast<size_t>(y) * w];
    for (int x = 0; x < w; ++x) f[static_cast<size_t>(x)] = row[x];
    Transform1d(f.data(), w, d.data(), v, z);
    for (int x = 0; x < w; ++x) row[x] = d[static_cast<size_t>(x)];
  }
  return grid;
}

}  // namespace

std::vector<float> SignedDistance(const std::vector<std::uint8_t>& inside, int w, int h) {
  const std::vector<double> toInside = SquaredDistanceTo(inside, true, w, h);
  const std::vector<double> toOutside = SquaredDistanceTo(inside, false, w, h);
  std::vector<float> out(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out.size(); ++i) {
    // Half a pixel puts the edge between the last inside and the first outside pixel centre.
    out[i] = inside[i] ? static_cast<float>(0.5 - std::sqrt(toOutside[i]))
                       : static_cast<float>(std::sqrt(toInside[i]) - 0.5);
  }
  return out;
}

}  // namespace datagen
