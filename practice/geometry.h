// Small 3-D geometry for the practice server: vectors, rotations and rigid transforms.
// Frames follow the player's convention: x forward, y to the left, z up; metres and radians.
#pragma once

#include <cmath>

namespace practice {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kRadPerDeg = kPi / 180.0;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double k, const Vec3& a) {
  return {k * a.x, k * a.y, k * a.z};
}
inline double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double norm(const Vec3& a) {
  return std::sqrt(dot(a, a));
}

// A rotation matrix, row-major: m[i][j] is row i, column j. Its columns are the rotated frame's
// axes expressed in the outer frame.
struct Rot {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  Vec3 column(int j) const { return {m[0][j], m[1][j], m[2][j]}; }
};

inline Vec3 operator*(const Rot& r, const Vec3& v) {
  return {r.m[0][0] * v.x + r.m[0][1] * v.y + r.m[0][2] * v.z,
          r.m[1][0] * v.x + r.m[1][1] * v.y + r.m[1][2] * v.z,
          r.m[2][0] * v.x + r.m[2][1] * v.y + r.m[2][2] * v.z};
}

inline Rot operator*(const Rot& a, const Rot& b) {
  Rot r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

inline Rot transpose(const Rot& a) {
  Rot r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

// Rotation by `angle` about the unit axis `a` (right-hand rule).
inline Rot axis_angle(const Vec3& a, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  Rot r;
  r.m[0][0] = t * a.x * a.x + c;
  r.m[0][1] = t * a.x * a.y - s * a.z;
  r.m[0][2] = t * a.x * a.z + s * a.y;
  r.m[1][0] = t * a.x * a.y + s * a.z;
  r.m[1][1] = t * a.y * a.y + c;
  r.m[1][2] = t * a.y * a.z - s * a.x;
  r.m[2][0] = t * a.x * a.z - s * a.y;
  r.m[2][1] = t * a.y * a.z + s * a.x;
  r.m[2][2] = t * a.z * a.z + c;
  return r;
}

inline Rot rot_z(double angle) {
  return axis_angle({0, 0, 1}, angle);
}

// The angle of a rotation (0 … π) and its rotation vector (axis times angle).
inline Vec3 rotation_vector(const Rot& r) {
  const double c = std::fmax(-1.0, std::fmin(1.0, (r.m[0][0] + r.m[1][1] + r.m[2][2] - 1) / 2));
  const double angle = std::acos(c);
  const Vec3 w{r.m[2][1] - r.m[1][2], r.m[0][2] - r.m[2][0], r.m[1][0] - r.m[0][1]};
  const double n = norm(w);
  if (n < 1e-12) return {};
  return (angle / n) * w;
}

// A rigid transform x -> R x + t.
struct Pose {
  Rot R;
  Vec3 t;

  Vec3 operator*(const Vec3& x) const { return R * x + t; }
};

inline Pose operator*(const Pose& a, const Pose& b) {
  return {a.R * b.R, a.R * b.t + a.t};
}

inline Pose inverse(const Pose& p) {
  const Rot rt = transpose(p.R);
  return {rt, -1.0 * (rt * p.t)};
}

// Heading of a frame: its turn about the vertical once its tilt is undone (the frame is the
// tilt that brings the vertical onto its up axis, after that turn). Unlike the direction of the
// forward axis, it does not flip when the frame leans past 90°.
inline double heading_of(const Rot& r) {
  const Vec3 up = r.column(2);
  const Vec3 axis{-up.y, up.x, 0};  // vertical × up
  const double s = norm(axis);
  Rot tilt;
  if (s > 1e-12) {
    tilt = axis_angle((1 / s) * axis, std::atan2(s, up.z));
  } else if (up.z < 0) {
    tilt = axis_angle({1, 0, 0}, kPi);
  }
  const Rot turn = transpose(tilt) * r;
  return std::atan2(turn.m[1][0], turn.m[0][0]);
}

inline double normalize_angle(double a) {
  a = std::fmod(a + kPi, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  return a - kPi;
}

}  // namespace practice
