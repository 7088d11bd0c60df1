// Angle constants for tests. Test files of one binary are compiled together (unity build), so
// they share these rather than each defining its own.
#pragma once

namespace test_angles {
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;  // one degree in radians
}  // namespace test_angles
