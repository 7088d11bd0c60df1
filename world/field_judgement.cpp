#include "world/field_judgement.h"

#include <cmath>

#include "agent/vision_ids.h"
#include "world/angles.h"
#include "world/landmarks.h"

namespace {

// The distance between two landmarks of one view, taken in the camera's own frame, does not
// depend on where the camera points: a rotation keeps distances, so neither the head's pan and
// tilt nor the body's pitch and roll (several degrees while walking) move it, as they move a
// projection onto the ground. Only the vision noise does: about 0.15 degrees of angle and 0.1 %
// of distance per sighting, which at the furthest a landmark is seen on a 30 x 20 field (36 m)
// moves each end by 0.1 m across the line of sight and the pair's distance by 0.13 m (one
// standard deviation).
//
// A pair tells the field only when it is this long on the configured field: 0.13 m is 2.6 % of
// 5 m, so the tolerance below is four deviations. That leaves out the two posts of one goal,
// 2 m and 2.1 m apart on the known fields: 5 % apart, within the tolerance, they cannot tell
// those fields apart at any noise. Every other pair is 6 m long or more on both known fields.
constexpr double kShortestLongPair = 5.0;
// The long pairs of the two known fields differ by 38 % or more (F1R to G2R, 8.0 m against
// 11.1 m, the closest), so a pair within 10 % of one field is at least 20 % off the other.
constexpr double kTolerance = 0.10;
// Vision comes every third cycle: eight views are half a second of standing. A view that reads
// otherwise (a misreport, an object taken for another) starts a run of its own and decides
// nothing.
constexpr int kAgreeingViews = 8;
// A run lasts while its views come: one second without one (a fall, a look away) ends it.
constexpr int kLongestGap = 50;  // cycles
// No field the option accepts has a landmark further than this; beyond it a report is absurd.
constexpr double kFurthestSighting = 2000;

constexpr int kLandmarks = 8;

struct Point {
  double x, y, z;
};

double Distance(const Point& a, const Point& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

bool InCameraFrame(const LandmarkReport& report, Point& point) {
  if (!report.seen || !(report.distance > 0 && report.distance < kFurthestSighting) ||
      !std::isfinite(report.horizontal) || !std::isfinite(report.vertical)) {
    return false;
  }
  const double h = report.horizontal * kPi / 180, v = report.vertical * kPi / 180;
  point = {report.distance * std::cos(v) * std::cos(h), report.distance * std::cos(v) * std::sin(h),
           report.distance * std::sin(v)};
  return true;
}

Point OnField(const FieldSize& field, int index) {
  const LandmarkPlace place = PlaceOnField(field, VO_F1L + index);
  return {place.x, place.y, place.z};
}

double FieldDistance(const FieldSize& field, int a, int b) {
  return Distance(OnField(field, a), OnField(field, b));
}

struct SeenPair {
  int a, b;
  double distance;
};

struct LongPairs {
  SeenPair pairs[kLandmarks * (kLandmarks - 1) / 2];
  int count = 0;
};

LongPairs LongPairsInView(const FieldSize& configured, const LandmarkView& view) {
  Point seen[kLandmarks];
  bool valid[kLandmarks];
  for (int i = 0; i < kLandmarks; ++i) valid[i] = InCameraFrame(view[i], seen[i]);
  LongPairs found;
  for (int a = 0; a < kLandmarks; ++a) {
    for (int b = a + 1; b < kLandmarks && valid[a]; ++b) {
      if (!valid[b] || FieldDistance(configured, a, b) < kShortestLongPair) continue;
      found.pairs[found.count++] = {a, b, Distance(seen[a], seen[b])};
    }
  }
  return found;
}

bool Fits(const FieldSize& field, const LongPairs& found) {
  for (int i = 0; i < found.count; ++i) {
    const SeenPair& pair = found.pairs[i];
    const double expected = FieldDistance(field, pair.a, pair.b);
    if (!(std::fabs(pair.distance - expected) <= kTolerance * expected)) return false;
  }
  return true;
}

float Tenth(double value) {
  return static_cast<float>(std::round(value * 10) / 10);
}

// The configured field scaled to what was seen: its length by the pairs that join the two ends,
// its width by those at one end; either stands for the other when the view has none of it. The
// goal width is kept: long pairs tell it only as the difference of two of them.
FieldSize Estimate(const FieldSize& configured, const LongPairs& found) {
  double seen_across = 0, expected_across = 0, seen_at_end = 0, expected_at_end = 0;
  for (int i = 0; i < found.count; ++i) {
    const SeenPair& pair = found.pairs[i];
    const double expected = FieldDistance(configured, pair.a, pair.b);
    const bool one_end = (OnField(configured, pair.a).x > 0) == (OnField(configured, pair.b).x > 0);
    (one_end ? seen_at_end : seen_across) += pair.distance;
    (one_end ? expected_at_end : expected_across) += expected;
  }
  double length_scale = expected_across > 0 ? seen_across / expected_across : 0;
  double width_scale = expected_at_end > 0 ? seen_at_end / expected_at_end : 0;
  if (length_scale == 0) length_scale = width_scale;
  if (width_scale == 0) width_scale = length_scale;
  return {Tenth(configured.length * length_scale), Tenth(configured.width * width_scale),
          configured.goal_width};
}

bool Near(float value, float reference) {
  return std::fabs(value - reference) <= kTolerance * reference;
}

bool ReadAlike(const FieldReading& a, const FieldReading& b) {
  return a.fit == b.fit && Near(a.field.length, b.field.length) &&
         Near(a.field.width, b.field.width) && Near(a.field.goal_width, b.field.goal_width);
}

}  // namespace

FieldReading ReadView(const FieldSize& configured, const LandmarkView& view) {
  const LongPairs found = LongPairsInView(configured, view);
  if (found.count == 0) return {};
  if (Fits(configured, found)) return {FieldReading::kConfigured, configured};
  for (const FieldSize& known : {FieldSize{}, kCurrentServerField}) {
    if (Fits(known, found)) return {FieldReading::kKnown, known};
  }
  return {FieldReading::kUnknown, Estimate(configured, found)};
}

FieldJudgement::FieldJudgement(const FieldSize& configured) : configured_(configured) {}

FieldReading FieldJudgement::Add(int cycle, const LandmarkView& view) {
  if (decided_) return {};
  const FieldReading reading = ReadView(configured_, view);
  if (reading.fit == FieldReading::kNothing) return {};
  if (run_views_ == 0 || cycle - last_cycle_ > kLongestGap || !ReadAlike(reading, run_)) {
    run_ = reading;
    run_views_ = 0;
    length_sum_ = width_sum_ = 0;
  }
  ++run_views_;
  last_cycle_ = cycle;
  length_sum_ += reading.field.length;
  width_sum_ += reading.field.width;
  if (run_views_ < kAgreeingViews) return {};
  decided_ = true;
  FieldReading verdict = run_;
  if (verdict.fit == FieldReading::kUnknown) {
    verdict.field.length = Tenth(length_sum_ / run_views_);
    verdict.field.width = Tenth(width_sum_ / run_views_);
  }
  return verdict;
}
