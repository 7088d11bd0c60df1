/*
 * Turns world positions into the text of one camera's "(See" report. append_see builds a
 * CameraView once, moves each landmark, the ball and the robots' parts into the camera's frame,
 * drops what lies outside the view, and passes the rest through VisionNoise to append_pol. Field
 * lines are cut to their visible pieces instead of being dropped whole. The noise generator's
 * state advances with each draw, so the order of items in the report also decides which noise an
 * item gets.
 */
#include "practice/vision.h"

#include <algorithm>
#include <cmath>

#include "practice/field.h"
#include "practice/format.h"

namespace practice {

namespace {

// Lets the view tests compare coordinates directly instead of computing an arctangent for each
// point.
const double kTanHalfView = std::tan(kHalfViewAngleDeg / kDegPerRad);

Polar polar_of_local(const Vec3& v) {
  return {norm(v), std::atan2(v.y, v.x) * kDegPerRad,
          std::atan2(v.z, std::hypot(v.x, v.y)) * kDegPerRad};
}

// A camera's frame, computed once per report: points go into it by one subtraction and one
// product with the transposed rotation, exactly as `transpose(camera.R) * (point - camera.t)`.
struct CameraView {
  explicit CameraView(const Pose& camera) : to_local(transpose(camera.R)), origin(camera.t) {}
  Vec3 local(const Vec3& point) const { return to_local * (point - origin); }

  Rot to_local;
  Vec3 origin;
};

// The polar coordinates of a point if the camera sees it; the cone is tested before any angle
// is computed, as most points of a crowded field are out of view, and the horizontal distance
// the test needs is the one the vertical angle takes.
bool seen(const CameraView& camera, const Vec3& point, Polar& p) {
  const Vec3 v = camera.local(point);
  // The sign test must come first: the second comparison bounds the angle only for points in front
  // of the camera.
  if (v.x <= 0 || std::fabs(v.y) > kTanHalfView * v.x) return false;
  const double ground = std::hypot(v.x, v.y);
  if (std::fabs(v.z) > kTanHalfView * ground) return false;
  p = {norm(v), std::atan2(v.y, v.x) * kDegPerRad, std::atan2(v.z, ground) * kDegPerRad};
  // The same test in degrees settles points that rounding puts on the boundary, so the result
  // agrees with in_view.
  return in_view(p);
}

// Appends " (pol D H V)" (with its leading space when `space`), written in one piece.
void append_pol(std::string& out, const Polar& p, bool space) {
  // The 16 extra characters cover the fixed text: six for the opening, two separating spaces and
  // the closing bracket.
  char text[3 * kMaxNumberText + 16];
  char* end = write_text(text, space ? " (pol " : "(pol ");
  end = write_number(end, p.distance);
  *end++ = ' ';
  end = write_number(end, p.horizontal_deg);
  *end++ = ' ';
  end = write_number(end, p.vertical_deg);
  *end++ = ')';
  out.append(text, static_cast<size_t>(end - text));
}

struct Interval {
  double lo, hi;
};

// Keeps the part of [lo, hi] where f0 + t (f1 - f0) >= 0.
void keep_nonnegative_linear(double f0, double f1, Interval& range) {
  if (f0 >= 0 && f1 >= 0) return;
  if (f0 < 0 && f1 < 0) {
    // An inverted interval means empty. Later calls only raise lo or lower hi, so it stays empty.
    range.hi = range.lo - 1;
    return;
  }
  // The signs differ here, so the divisor is not zero. With f0 = -1 and f1 = 3, t is 0.25 and the
  // part kept starts there.
  const double t = f0 / (f0 - f1);
  if (f0 < 0) {
    range.lo = std::max(range.lo, t);
  } else {
    range.hi = std::min(range.hi, t);
  }
}

// The parts of `range` where a t² + b t + c >= 0; returns how many (0 to 2).
int nonnegative_quadratic(double a, double b, double c, const Interval& range, Interval out[2]) {
  Interval candidates[2];
  int n = 0;
  // With almost no quadratic term, dividing by 2a would blow up, so the expression is solved as
  // linear, or as constant if b vanishes too.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) < 1e-15) {
      if (c >= 0) candidates[n++] = range;
    } else if (b > 0) {
      candidates[n++] = {std::max(range.lo, -c / b), range.hi};
    } else {
      candidates[n++] = {range.lo, std::min(range.hi, -c / b)};
    }
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc < 0) {
      // Without real roots the sign never changes: the whole range stays for a positive a, and
      // nothing for a negative one.
      if (a > 0) candidates[n++] = range;
    } else {
      const double root = std::sqrt(disc);
      double r1 = (-b - root) / (2 * a), r2 = (-b + root) / (2 * a);
      // Dividing by a negative a reverses the roots, and the cases below need them ascending.
      if (r1 > r2) std::swap(r1, r2);
      // An upward parabola is nonnegative outside its roots. For a = 1, b = -1, c = 0.1875 the
      // roots are 0.25 and 0.75, so [0, 1] leaves [0, 0.25] and [0.75, 1].
      if (a > 0) {
        candidates[n++] = {range.lo, std::min(range.hi, r1)};
        candidates[n++] = {std::max(range.lo, r2), range.hi};
      } else {
        candidates[n++] = {std::max(range.lo, r1), std::min(range.hi, r2)};
      }
    }
  }
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    // Roots outside the range give inverted candidates; this drops them along with pieces too
    // short to matter.
    if (candidates[i].hi - candidates[i].lo > 1e-9) out[kept++] = candidates[i];
  }
  return kept;
}

// The visible pieces of a segment, in the camera frame (see clip_to_view).
int clip(const CameraView& camera, const Vec3& a, const Vec3& b, Vec3 pieces[4]) {
  const Vec3 A = camera.local(a);
  const Vec3 D = camera.local(b) - A;
  const Vec3 B = A + D;
  // Horizontally: between the two planes at ±60° (they also keep it in front of the camera).
  Interval range{0, 1};
  keep_nonnegative_linear(kTanHalfView * A.x - A.y, kTanHalfView * B.x - B.y, range);
  keep_nonnegative_linear(kTanHalfView * A.x + A.y, kTanHalfView * B.x + B.y, range);
  if (range.hi - range.lo <= 1e-9) return 0;
  // Vertically: outside the cone |z| > tan 60° · (horizontal distance), which is quadratic.
  const double k = kTanHalfView * kTanHalfView;
  // These are the coefficients of k(x² + y²) - z² along A + tD. The squared form needs no root and
  // treats points above and below the camera alike.
  const double qa = k * (D.x * D.x + D.y * D.y) - D.z * D.z;
  const double qb = 2 * (k * (A.x * D.x + A.y * D.y) - A.z * D.z);
  const double qc = k * (A.x * A.x + A.y * A.y) - A.z * A.z;
  Interval visible[2];
  const int n = nonnegative_quadratic(qa, qb, qc, range, visible);
  for (int i = 0; i < n; ++i) {
    // Each piece fills two neighbouring slots, running from a towards b. Two pieces arise when the
    // middle of a segment passes too steeply above or below the camera, hence the four slots.
    pieces[2 * i] = A + visible[i].lo * D;
    pieces[2 * i + 1] = A + visible[i].hi * D;
  }
  return n;
}

}  // namespace

Polar to_polar(const Pose& camera, const Vec3& point) {
  return polar_of_local(CameraView(camera).local(point));
}

bool in_view(const Polar& p) {
  // A point at the camera's own position has no direction and counts as unseen; both angle limits
  // are inclusive.
  return p.distance > 0 && std::fabs(p.horizontal_deg) <= kHalfViewAngleDeg &&
         std::fabs(p.vertical_deg) <= kHalfViewAngleDeg;
}

int clip_to_view(const Pose& camera, const Vec3& a, const Vec3& b, Vec3 pieces[4]) {
  return clip(CameraView(camera), a, b, pieces);
}

namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

VisionNoise::VisionNoise(bool enabled, unsigned seed, unsigned side, unsigned number)
    : enabled_(enabled) {
  uint64_t key = seed;
  // Mixing between the two XORs keeps side and number from cancelling or swapping roles, as they
  // would in a plain XOR of both.
  key = splitmix64(key) ^ side;
  key = splitmix64(key) ^ number;
  key = splitmix64(key);
  // The argument advances by reference, so the four words come from different counters and differ.
  // The state therefore can't be all zero, which next() would never leave.
  for (uint64_t& word : state_) word = splitmix64(key);
}

// One step of xoshiro256**; the result is taken from the state before it is updated.
uint64_t VisionNoise::next() {
  const uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

// Marsaglia's polar method: each accepted pair gives two independent normal values, and the second
// waits in spare_ for the next call.
double VisionNoise::normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  double u, v, s;
  do {
    u = 2 * canonical() - 1;
    v = 2 * canonical() - 1;
    // Points outside the unit circle would skew the distribution, and s = 0 would break the
    // logarithm and the division.
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double f = std::sqrt(-2 * std::log(s) / s);
  spare_ = v * f;
  has_spare_ = true;
  return u * f;
}

Polar VisionNoise::apply(Polar p) {
  if (!enabled_) return p;
  // Distance noise grows with distance, while angle noise does not. Separate statements fix the
  // order of the three draws, which keeps a seed's results repeatable.
  p.distance *= 1 + kDistanceFraction * normal();
  p.horizontal_deg += kAngleDeg * normal();
  p.vertical_deg += kAngleDeg * normal();
  return p;
}

double VisionNoise::uniform(double range) {
  if (!enabled_) return 0;
  // The range is a half-width: a draw of 0.75 with range 2 gives 1.
  return (2 * canonical() - 1) * range;
}

void append_see(std::string& out, const Field& field, const Pose& camera_pose, const Vec3& ball,
                const std::vector<SeenRobot>& robots, VisionNoise& noise, int viewer) {
  const CameraView camera(camera_pose);
  out += "(See";
  Polar p;
  for (const Landmark& landmark : field.landmarks) {
    if (!seen(camera, landmark.position, p)) continue;
    out += " (";
    out += landmark.name;
    // Noise comes after the visibility test, so a reported angle may lie slightly beyond the view
    // limit.
    append_pol(out, noise.apply(p), true);
    out += ')';
  }
  if (seen(camera, ball, p)) {
    out += " (B";
    append_pol(out, noise.apply(p), true);
    out += ')';
  }
  for (size_t r = 0; r < robots.size(); ++r) {
    const SeenRobot& robot = robots[r];
    struct Part {
      const char* name;
      const Vec3* at;
    };
    const Part all_parts[] = {{" (head", &robot.head},
                              {" (rlowerarm", &robot.right_lower_arm},
                              {" (llowerarm", &robot.left_lower_arm},
                              {" (rfoot", &robot.right_foot},
                              {" (lfoot", &robot.left_foot}};
    const bool is_viewer = int(r) == viewer;
    // The viewer's own entry skips the head and stops before the feet, leaving the two lower arms.
    // A viewer index matching no robot gives everyone all five parts.
    const Part* parts = is_viewer ? all_parts + 1 : all_parts;
    const int part_count = is_viewer ? 2 : 5;
    bool opened = false;
    for (int i = 0; i < part_count; ++i) {
      if (!seen(camera, *parts[i].at, p)) continue;
      // The team and id are written at the first visible part, so a robot with none leaves no
      // trace in the report.
      if (!opened) {
        out += " (P (team ";
        out += robot.team;
        out += ") (id ";
        char number[16];
        out.append(number, static_cast<size_t>(write_integer(number, robot.unum) - number));
        out += ')';
        opened = true;
      }
      out += parts[i].name;
      append_pol(out, noise.apply(p), true);
      out += ')';
    }
    if (opened) out += ')';
  }
  for (const LineSegment& line : field.lines) {
    Vec3 pieces[4];
    const int n = clip(camera, line.a, line.b, pieces);
    for (int k = 0; k < n; ++k) {
      out += " (L ";
      // Cut ends lie right on the view's edge, where rounding could make seen() reject them, so
      // they are converted without another test.
      append_pol(out, noise.apply(polar_of_local(pieces[2 * k])), false);
      append_pol(out, noise.apply(polar_of_local(pieces[2 * k + 1])), true);
      out += ')';
    }
  }
  out += ')';
}

}  // namespace practice
