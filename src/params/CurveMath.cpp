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

namespace {

// To-nearest rounding for a run of checks (see NearestEven).
class NearestRounding {
 public:
  NearestRounding() : saved_(std::fegetround()) {
    if (saved_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~NearestRounding() {
    if (saved_ != FE_TONEAREST) std::fesetround(saved_);
  }
  NearestRounding(const NearestRounding&) = delete;
  NearestRounding& operator=(const NearestRounding&) = delete;

 private:
  int saved_;
};

// Whether the rounded line from (a, va) to (b, vb) gives a value within
// lo[j]..hi[j] at every j between, as SegmentValue rounds it. Double is exact
// here as extended precision is: (j - a) times a float slope needs at most
// 32 significant bits, and the sum with a value below 2^10 at most 42.
// Runs inside a NearestRounding.
bool LineWithin(const int* lo, const int* hi, int a, int va, int b, int vb) {
  if (va == vb) {
    for (int j = a + 1; j < b; ++j)
      if (vb < lo[j] || vb > hi[j]) return false;
    return true;
  }
  const double slope = SegmentSlope(va, vb, a, b);
  for (int j = a + 1; j < b; ++j) {
    const double v = std::nearbyint(static_cast<double>(j - a) * slope + va);
    if (v < lo[j] || v > hi[j]) return false;
  }
  return true;
}

int StoredByte(int v, int scale) {
  return RoundEven(static_cast<long double>(v) / 256 * scale);
}

}  // namespace

std::vector<int> ExtractControlPoints(const int* values, int end, int capacity) {
  if (end <= 0) return {0};
  const NearestRounding nearest;
  // Taking the farthest matching end at each step is not the fewest: a
  // rounded straight run can reach one index past the node it was drawn to,
  // and the rest then needs more points. Count from the right instead.
  // count[s] = points from s to end; next[s] = the point after s.
  std::vector<int> count(static_cast<size_t>(end + 1), 0), next(static_cast<size_t>(end + 1), end);
  count[static_cast<size_t>(end)] = 1;
  for (int s = end - 1; s >= 0; --s) {
    int best = -1;
    for (int e = end; e > s; --e) {
      const int c = count[static_cast<size_t>(e)] + 1;
      if (best >= 0 && c >= count[static_cast<size_t>(s)]) continue;
      // A neighbour always reproduces: nothing lies between.
      if (e == s + 1 || LineWithin(values, values, s, values[s], e, values[e])) {
        best = e;
        count[static_cast<size_t>(s)] = c;
        next[static_cast<size_t>(s)] = e;
      }
    }
  }
  std::vector<int> points{0};
  for (int p = 0; p != end && static_cast<int>(points.size()) < capacity;) {
    p = next[static_cast<size_t>(p)];
    points.push_back(p);
  }
  if (points.back() != end) points.back() = end;
  return points;
}

std::vector<int> FitStoredCurve(const std::vector<int>& bytes, int scale, int* values) {
  const int end = static_cast<int>(bytes.size()) - 1;
  if (end < 0 || scale <= 0) return {0};
  // The values each byte stands for, the loaded one (byte * 256 / scale)
  // first and the others by their distance from it; the editor draws 0..256.
  // lo[j]..hi[j]: every value that stores as byte j.
  std::vector<std::vector<int>> choices(static_cast<size_t>(end + 1));
  std::vector<int> lo(static_cast<size_t>(end + 1)), hi(static_cast<size_t>(end + 1));
  const int reach = 256 / scale;
  for (int j = 0; j <= end; ++j) {
    const int b = bytes[static_cast<size_t>(j)];
    const int loaded = b * 256 / scale;
    auto& c = choices[static_cast<size_t>(j)];
    c.push_back(loaded);
    lo[static_cast<size_t>(j)] = hi[static_cast<size_t>(j)] = loaded;
    for (int d = 1; d <= reach; ++d)
      for (int v : {loaded - d, loaded + d}) {
        if (StoredByte(v, scale) != b) continue;
        lo[static_cast<size_t>(j)] = std::min(lo[static_cast<size_t>(j)], v);
        hi[static_cast<size_t>(j)] = std::max(hi[static_cast<size_t>(j)], v);
        if (v >= 0 && v <= 256) c.push_back(v);
      }
  }
  const NearestRounding nearest;
  // count[j][i]: points from j (with its i-th value) to the end; then the
  // point after it and that point's value. Fewest points first, then the
  // farthest next point, then the value nearest the loaded one.
  struct Step {
    int count = 0, next = -1, nextChoice = 0;
  };
  std::vector<std::vector<Step>> best(static_cast<size_t>(end + 1));
  for (int j = 0; j <= end; ++j) best[static_cast<size_t>(j)].resize(choices[static_cast<size_t>(j)].size());
  for (Step& st : best[static_cast<size_t>(end)]) st.count = 1;
  for (int s = end - 1; s >= 0; --s) {
    for (size_t cs = 0; cs < choices[static_cast<size_t>(s)].size(); ++cs) {
      Step& st = best[static_cast<size_t>(s)][cs];
      const int vs = choices[static_cast<size_t>(s)][cs];
      for (int e = end; e > s; --e) {
        for (size_t ce = 0; ce < choices[static_cast<size_t>(e)].size(); ++ce) {
          const int c = best[static_cast<size_t>(e)][ce].count + 1;
          if (st.count > 0 && c >= st.count) continue;
          if (!LineWithin(lo.data(), hi.data(), s, vs, e, choices[static_cast<size_t>(e)][ce])) continue;
          st = {c, e, static_cast<int>(ce)};
        }
      }
    }
  }
  size_t choice = 0;
  for (size_t c = 1; c < best[0].size(); ++c)
    if (best[0][c].count < best[0][choice].count) choice = c;
  std::vector<int> points{0};
  values[0] = choices[0][choice];
  for (int p = 0; p != end;) {
    const Step& st = best[static_cast<size_t>(p)][choice];
    const int e = st.next;
    choice = static_cast<size_t>(st.nextChoice);
    values[e] = choices[static_cast<size_t>(e)][choice];
    FillSegment(values, p, e);
    points.push_back(e);
    p = e;
  }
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
