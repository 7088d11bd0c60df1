// Camera views of a field as a server reports them: the eight landmarks from a robot's pose, the
// camera turned by the head and tilted by the body, with the server's vision noise.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "agent/vision_ids.h"
#include "world/field.h"
#include "world/field_judgement.h"

namespace field_views {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
constexpr double kHalfView = 60 * kDeg;
constexpr double kDistanceNoise = 0.001;  // of the distance
constexpr double kAngleNoise = 0.15;      // degrees

const char* const kNames[] = {"F1L", "F2L", "F1R", "F2R", "G1L", "G1R", "G2L", "G2R"};

struct Vec {
  double x, y, z;
};

// The true place of a landmark, by its index in a LandmarkView.
inline Vec Landmark(const FieldSize& field, int index) {
  const int id = VO_F1L + index;
  const bool post = id >= VO_G1L;
  const bool left = id == VO_F1L || id == VO_F2L || id == VO_G1L || id == VO_G2L;
  const bool positive_y = id == VO_F1L || id == VO_F1R || id == VO_G1L || id == VO_G1R;
  const double half_y = post ? field.GoalHalfWidth() : field.HalfWidth();
  return {left ? -field.HalfLength() : field.HalfLength(), positive_y ? half_y : -half_y,
          post ? 0.8 : 0.0};
}

// Where the camera is and how it is turned: the body's heading and the head's pan about the
// vertical, then the pitch (head tilt and body pitch, positive looks down) and the body's roll.
struct Camera {
  double x, y, height;
  double yaw, pitch, roll;  // radians
};

// The point in the camera's frame: x ahead, y to the left, z up.
inline Vec InCameraFrame(const Camera& camera, const Vec& point) {
  Vec v{point.x - camera.x, point.y - camera.y, point.z - camera.height};
  const double cy = std::cos(camera.yaw), sy = std::sin(camera.yaw);
  v = {cy * v.x + sy * v.y, -sy * v.x + cy * v.y, v.z};
  const double cp = std::cos(camera.pitch), sp = std::sin(camera.pitch);
  v = {cp * v.x - sp * v.z, v.y, sp * v.x + cp * v.z};
  const double cr = std::cos(camera.roll), sr = std::sin(camera.roll);
  return {v.x, cr * v.y + sr * v.z, -sr * v.y + cr * v.z};
}

// The view as the server reports it: landmarks within 60 degrees both ways, values noisy and
// rounded to hundredths as a server prints them. `scale` stretches every distance (an outlier).
inline LandmarkView See(const FieldSize& field, const Camera& camera, std::mt19937& random,
                        double scale = 1) {
  std::normal_distribution<double> normal(0, 1);
  const auto hundredths = [](double v) { return static_cast<float>(std::round(v * 100) / 100); };
  LandmarkView view;
  for (int i = 0; i < 8; ++i) {
    const Vec v = InCameraFrame(camera, Landmark(field, i));
    const double horizontal = std::atan2(v.y, v.x),
                 vertical = std::atan2(v.z, std::hypot(v.x, v.y));
    if (v.x <= 0 || std::fabs(horizontal) > kHalfView || std::fabs(vertical) > kHalfView) continue;
    const double distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    view[i] = {true, hundredths(scale * distance * (1 + kDistanceNoise * normal(random))),
               hundredths(horizontal / kDeg + kAngleNoise * normal(random)),
               hundredths(vertical / kDeg + kAngleNoise * normal(random))};
  }
  return view;
}

// A robot standing at (x, y) facing `heading` whose head scans and whose body sways: pan within
// 45 degrees, head tilt from 35 degrees down to 10 up, body pitch and roll within `sway`.
inline Camera Standing(double x, double y, double heading, double sway, std::mt19937& random) {
  std::uniform_real_distribution<double> pan(-45 * kDeg, 45 * kDeg), tilt(-10 * kDeg, 35 * kDeg),
      body(-sway, sway);
  return {x, y, 0.5, heading + pan(random), tilt(random) + body(random), body(random)};
}

// The See part of a server message.
inline std::string SeeText(const LandmarkView& view) {
  std::string text = "(See";
  for (int i = 0; i < 8; ++i) {
    if (!view[i].seen) continue;
    char object[96];
    std::snprintf(object, sizeof object, " (%s (pol %.2f %.2f %.2f))", kNames[i], view[i].distance,
                  view[i].horizontal, view[i].vertical);
    text += object;
  }
  return text + ")";
}

}  // namespace field_views
