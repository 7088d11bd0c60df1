// Plane geometry of the position fix: where two circles around known points meet.
#pragma once

// Result codes of TwoCircles and TwoCircles0a.
enum TwoCirclesResult {
  TWO_CIRCLES_NONE = 0,   // the circles do not meet
  TWO_CIRCLES_TOUCH = 1,  // one common point
  TWO_CIRCLES_TWO = 2,    // two points; the one left of the way from the first centre
  TWO_CIRCLES_SAME = 3,   // the same circle; the point r1 along +x from the centre
};

// dx = ax - bx, dy = ay - by.
void SubVec(float ax, float ay, float bx, float by, float& dx, float& dy);
// x^2 + y^2 in double.
double Length2(float x, float y);

// Circle of radius r1 around (x1, y1) against radius r2 around (x2, y2). (x, y) is written only
// when the result is not TWO_CIRCLES_NONE.
int TwoCircles(float x1, float y1, float r1, float x2, float y2, float r2, float& x, float& y);
// The same with the first centre at the origin and the second at (dx, dy).
int TwoCircles0a(float r1, float dx, float dy, float r2, float& px, float& py);
// Two proper intersections; returns TWO_CIRCLES_TWO with the left one.
int TwoCircles0b(float r1, float dx, float dy, float r2, float& px, float& py);
// Centres d apart: the common chord lies `along` from the first centre, its half-length is h.
void TwoCircles00(float r1, double d, float r2, float& along, float& h);
