/*
 * Finds where two circles meet from their centres and radii. TwoCircles moves the first centre to
 * the origin, TwoCircles0a sorts the cases by squared distance, and only proper crossings go on to
 * TwoCircles0b and TwoCircles00; the point is then shifted back.
 */
#include "world/circles.h"

#include <cmath>

void SubVec(float ax, float ay, float bx, float by, float& dx, float& dy) {
  dx = ax - bx;
  dy = ay - by;
}

double Length2(float x, float y) {
  return static_cast<double>(x) * x + static_cast<double>(y) * y;
}

int TwoCircles(float x1, float y1, float r1, float x2, float y2, float r2, float& x, float& y) {
  float dx, dy;
  SubVec(x2, y2, x1, y1, dx, dy);
  float px, py;
  const int code = TwoCircles0a(r1, dx, dy, r2, px, py);
  if (code != TWO_CIRCLES_NONE) {
    x = px + x1;
    y = py + y1;
  }
  return code;
}

int TwoCircles0a(float r1, float dx, float dy, float r2, float& px, float& py) {
  const double d2 = Length2(dx, dy);
  const float sum = r1 + r2;
  const float diff = r1 - r2;
  const double outer = sum * sum;
  const double inner = diff * diff;
  if (d2 > outer || d2 < inner) return TWO_CIRCLES_NONE;
  if (d2 == outer) {
    // Two circles of radius 0 on one centre meet in that centre; r1 / (r1 + r2) would be 0 / 0.
    const float k = sum == 0 ? 0 : r1 / sum;
    px = dx * k;
    py = dy * k;
    return TWO_CIRCLES_TOUCH;
  }
  if (d2 == inner) {
    if (inner == 0) {
      px = r1;
      py = 0;
      return TWO_CIRCLES_SAME;
    }
    // The sign of diff picks the side: with dx 3, radii 5 and 2 give px 5, while radii 2 and 5
    // give -2, behind the first centre.
    const float k = r1 / diff;
    px = dx * k;
    py = dy * k;
    return TWO_CIRCLES_TOUCH;
  }
  return TwoCircles0b(r1, dx, dy, r2, px, py);
}

int TwoCircles0b(float r1, float dx, float dy, float r2, float& px, float& py) {
  const double d = std::sqrt(Length2(dx, dy));
  const double ux = dx / d;
  const double uy = dy / d;
  float along, h;
  TwoCircles00(r1, d, r2, along, h);
  // (-uy, ux) is the centre line turned left: radii 5 and 5 with centres 6 apart along +x give
  // along 3, h 4 and the point (3, 4).
  px = static_cast<float>(along * ux - h * uy);
  py = static_cast<float>(along * uy + h * ux);
  return TWO_CIRCLES_TWO;
}

void TwoCircles00(float r1, double d, float r2, float& along, float& h) {
  along = static_cast<float>(((r1 * r1 - r2 * r2) / d + d) / 2);
  // Circles that only just meet can leave a rounding error below zero here: they touch.
  const float h2 = r1 * r1 - along * along;
  h = h2 > 0 ? std::sqrt(h2) : 0;
}
