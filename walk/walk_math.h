// Small helpers shared by the walk's source files.
#pragma once

#include <cmath>
#include <cstdint>

#include "walk/walk.h"

namespace walk_math {

// Every sample count of the walk: the quotient in single precision, then the nearest integer,
// halves away from zero.
inline int64_t nearest(double q) {
  return std::llround(static_cast<float>(q));
}

// (-1)^n
inline double alternating(int64_t n) {
  return n % 2 == 0 ? 1.0 : -1.0;
}

// p turned by phi (counter-clockwise) about c.
inline walk::Point rotated(walk::Point p, double phi, walk::Point c) {
  const double cs = std::cos(phi), sn = std::sin(phi);
  const double x = p.x - c.x, y = p.y - c.y;
  return {c.x + x * cs - y * sn, c.y + x * sn + y * cs};
}

// artanh, or false when the argument is not inside (-1, 1).
inline bool artanh(double arg, double& result) {
  if (!(std::fabs(arg) < 1)) return false;
  result = std::atanh(arg);
  return true;
}

}  // namespace walk_math
