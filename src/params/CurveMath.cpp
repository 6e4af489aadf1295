#include "params/CurveMath.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

long double NearestEven(long double x) {
  // nearbyint follows the current rounding mode, which is to-nearest-even
  // unless someone changed it; make sure of it for this one call.
  const int saved = std::fegetround();
  if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const long double r = std::nearbyintl(x);
  if (saved != FE_TONEAREST) std::fesetround(saved);
  return r;
}

int RoundEven(long double x) {
  return static_cast<int>(NearestEven(x));
}

float SegmentSlope(int va, int vb, int a, int b) {
  return static_cast<float>(static_cast<long double>(vb - va) / static_cast<long double>(b - a));
}

int SegmentValue(int a, int va, int b, int vb, int j) {
  if (va == vb) return vb;
  const float slope = SegmentSlope(va, vb, a, b);
  return RoundEven(static_cast<long double>(j - a) * static_cast<long double>(slope) + va);
}

void FillSegment(int* values, int a, int b) {
  for (int j = a + 1; j < b; ++j) values[j] = SegmentValue(a, values[a], b, values[b], j);
}

bool SegmentMatches(const int* values, int a, int b) {
  for (int j = a + 1; j < b; ++j)
    if (values[j] != SegmentValue(a, values[a], b, values[b], j)) return false;
  return true;
}

std::vector<int> ExtractControlPoints(const int* values, int end, int capacity) {
  std::vector<int> points{0};
  if (end <= 0) return points;
  int start = 0;
  while (start < end && static_cast<int>(points.size()) < capacity) {
    int found = start + 1;  // a neighbour always reproduces (nothing lies between)
    for (int e = end; e > start + 1; --e) {
      if (SegmentMatches(values, start, e)) {
        found = e;
        break;
      }
    }
    points.push_back(found);
    start = found;
  }
  if (points.back() != end) points.back() = end;
  return points;
}

void KeptSegments::keepUnmatched(const int* values, const int* points, int pointCount) {
  kept_.clear();
  for (int i = 1; i < pointCount; ++i) {
    const int a = points[i - 1], b = points[i];
    if (SegmentMatches(values, a, b)) continue;
    kept_.push_back({a, b, values[a], values[b], std::vector<int>(values + a + 1, values + b)});
  }
}

void KeptSegments::interpolate(int* values, const int* points, int pointCount, bool rising) {
  std::vector<Kept> still;
  for (int i = 1; i < pointCount; ++i) {
    const int a = points[i - 1], b = points[i];
    if (rising && values[a] > values[b]) values[b] = values[a];
    auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& s) { return s.a == a && s.b == b; });
    if (kept != kept_.end() && kept->va == values[a] && kept->vb == values[b]) {
      std::copy(kept->interior.begin(), kept->interior.end(), values + a + 1);
      still.push_back(*kept);
      continue;
    }
    FillSegment(values, a, b);
  }
  kept_ = std::move(still);
}
