// The camera: what a robot sees, as polar coordinates relative to its camera, and the See
// report in the server's format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "practice/field.h"
#include "practice/geometry.h"

namespace practice {

constexpr double kHalfViewAngleDeg = 60;  // both horizontally and vertically
constexpr int kVisionInterval = 3;        // a See report every third cycle

struct Polar {
  double distance;
  double horizontal_deg;  // positive to the left
  double vertical_deg;    // positive up
};

// `point` (field frame) as seen from `camera` (a pose whose x axis is the viewing direction).
Polar to_polar(const Pose& camera, const Vec3& point);
bool in_view(const Polar& p);

// The visible parts of the segment a-b (field frame), as pieces in the camera frame; returns
// how many (0, 1 or 2: a line passing below the camera can leave the cone at the bottom and
// come back).
int clip_to_view(const Pose& camera, const Vec3& a, const Vec3& b, Vec3 pieces[4]);

// Gaussian noise on what the camera reports, off unless enabled; seeded, so runs repeat. Each
// robot draws from a stream of its own (the seed, its side and its number), so that messages can
// be built in any order, or at once, and still be the same for the same seed. The generator is
// xoshiro256** with Marsaglia's polar method: the standard library's engines and distributions
// took a third of the time of a noisy message.
class VisionNoise {
 public:
  static constexpr double kDistanceFraction = 0.001;  // about 0.1 % of the distance
  static constexpr double kAngleDeg = 0.15;

  VisionNoise(bool enabled, unsigned seed) : VisionNoise(enabled, seed, 0, 0) {}
  VisionNoise(bool enabled, unsigned seed, unsigned side, unsigned number);
  Polar apply(Polar p);
  // Uniform in [-range, range); 0 when disabled.
  double uniform(double range);

 private:
  uint64_t next();
  double canonical() { return double(next() >> 11) * 0x1.0p-53; }  // in [0, 1)
  double normal();

  bool enabled_;
  uint64_t state_[4];
  double spare_ = 0;  // the polar method makes two normal numbers at a time
  bool has_spare_ = false;
};

// A robot on the field (of the viewer itself only the lower arms are reported).
struct SeenRobot {
  std::string_view team;
  int unum;
  Vec3 head, right_lower_arm, left_lower_arm, right_foot, left_foot;
};

// Appends "(See …)" for a camera at `camera` on `field`; nothing visible still gives "(See )".
// The viewer is robots[viewer] (-1: none of them): one list of the robots on the field serves
// every viewer of a cycle.
void append_see(std::string& out, const Field& field, const Pose& camera, const Vec3& ball,
                const std::vector<SeenRobot>& robots, VisionNoise& noise, int viewer = -1);

}  // namespace practice
