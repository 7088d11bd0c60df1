// Headings in radians, counter-clockwise from +x, kept in [-pi, pi].
#pragma once

#include <cmath>

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Brings a heading into [-pi, pi] by whole turns, each step in double and stored back as a
// float. A value many turns out (only absurd sensor readings give one) is first reduced with
// remainder: adding 2 pi to a float that large would not change it and the loop would not end.
inline float WrapAngle(float angle) {
  if (std::fabs(angle) > 8 * kTwoPi) angle = static_cast<float>(std::remainder(angle, kTwoPi));
  while (angle < -kPi) angle = static_cast<float>(angle + kTwoPi);
  while (angle > kPi) angle = static_cast<float>(angle - kTwoPi);
  return angle;
}
