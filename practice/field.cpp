#include "practice/field.h"

#include <array>
#include <cmath>

namespace practice {

namespace {

std::array<LineSegment, kFieldLineCount> make_field_lines() {
  constexpr double L = kHalfLength, W = kHalfWidth;
  constexpr double P = kHalfLength - kPenaltyAreaLength, H = kPenaltyAreaHalfWidth;
  std::array<LineSegment, kFieldLineCount> lines = {{
      {{-L, W, 0}, {L, W, 0}},
      {{-L, -W, 0}, {L, -W, 0}},
      {{-L, -W, 0}, {-L, W, 0}},
      {{L, -W, 0}, {L, W, 0}},
      {{0, -W, 0}, {0, W, 0}},
      {{-L, H, 0}, {-P, H, 0}},
      {{-L, -H, 0}, {-P, -H, 0}},
      {{-P, -H, 0}, {-P, H, 0}},
      {{L, H, 0}, {P, H, 0}},
      {{L, -H, 0}, {P, -H, 0}},
      {{P, -H, 0}, {P, H, 0}},
  }};
  for (int i = 0; i < kCentreCircleSegments; ++i) {
    const double a0 = 2 * kPi * i / kCentreCircleSegments;
    const double a1 = 2 * kPi * (i + 1) / kCentreCircleSegments;
    const double r = kCentreCircleRadius;
    lines[11 + i] = {{r * std::cos(a0), r * std::sin(a0), 0},
                     {r * std::cos(a1), r * std::sin(a1), 0}};
  }
  return lines;
}

}  // namespace

const LineSegment* field_lines() {
  static const std::array<LineSegment, kFieldLineCount> lines = make_field_lines();
  return lines.data();
}

}  // namespace practice
