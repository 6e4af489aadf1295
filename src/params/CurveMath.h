#pragma once
// Arithmetic shared by the curve editors and their hand-over: rounding to
// the nearest integer with halves to the even neighbour, the rounded
// straight segment between two control points, and the choice of control
// points that reproduce a loaded curve.
#include <cstdint>
#include <vector>

// x rounded to the nearest integer, halves to the even neighbour, computed
// in extended precision.
long double NearestEven(long double x);
// Trunc(nearest(x)) as an int.
int RoundEven(long double x);

// The slope of a segment as the editors keep it: a 32-bit float.
float SegmentSlope(int va, int vb, int a, int b);
// Value at j (a < j < b) of the rounded segment from (a, va) to (b, vb); a
// flat segment takes vb.
int SegmentValue(int a, int va, int b, int vb, int j);
// Rewrites values[a+1 .. b-1] with the rounded segment between a and b.
void FillSegment(int* values, int a, int b);
// Whether values[a+1 .. b-1] are exactly the rounded segment between a and b
// (a segment of length 1 always is).
bool SegmentMatches(const int* values, int a, int b);

// The fewest control points for values[0..end] whose segments all
// reproduce the curve, so that a later re-interpolation keeps it; among
// equally few, each segment reaches as far right as it can. At most
// `capacity` points: when the curve needs more, the last point is replaced
// by `end` and that segment does not reproduce the values (the editor keeps
// them untouched).
std::vector<int> ExtractControlPoints(const int* values, int end, int capacity);

// A curve stored in coarser steps than it is edited in (the 64-value
// editor's bytes, byte = value * scale / 256 rounded): the fewest control
// points, each given a value that stores as its own byte, whose rounded
// lines store as every byte between them. The points the curve was drawn
// with are one such choice, so a reopened curve never needs more. Writes
// that curve to values[0 .. bytes.size() - 1] and returns the points.
std::vector<int> FitStoredCurve(const std::vector<int>& bytes, int scale, int* values);

// Segments of a loaded curve that the rounded straight line does not
// reproduce: they keep their loaded values until an edit moves one of their
// ends or changes its value. Both curve editors hold one.
class KeptSegments {
 public:
  void clear() { kept_.clear(); }
  // Notes every segment between the control points that is not the rounded
  // line between its ends.
  void keepUnmatched(const int* values, const int* points, int pointCount);
  // Fills every segment between the control points: with its kept values
  // while its ends are as they were, else with the rounded line. A rising
  // curve first lifts each point to at least the one before it.
  void interpolate(int* values, const int* points, int pointCount, bool rising);

 private:
  struct Kept {
    int a, b, va, vb;
    std::vector<int> interior;
  };
  std::vector<Kept> kept_;
};
