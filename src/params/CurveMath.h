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

// Control points for values[0..end]: point 0, then from each point the
// farthest end whose segment reproduces every value between, so that a later
// re-interpolation keeps the curve. At most `capacity` points; when the
// capacity runs out the last point is replaced by `end` and the remaining
// segment does not reproduce the values (the editor keeps them untouched).
std::vector<int> ExtractControlPoints(const int* values, int end, int capacity);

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
