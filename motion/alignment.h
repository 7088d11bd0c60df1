// Plane segments: where the heading ray meets the goal mouth.
#pragma once

struct Point_t {
  double x;
  double y;
};

// Intersection of segments ab and cd:
//   '1' proper crossing, 'v' at an endpoint, 'e' collinear and overlapping, '0' none,
//   '?' undecided (a parameter rounded to exactly 0 or 1).
// p gets the crossing on the line ab whenever the segments are not parallel (also for '0'),
// and for parallel ones only with 'e'.
char SegSegInt(Point_t a, Point_t b, Point_t c, Point_t d, Point_t& p);
// Parallel segments: 'e' with p the first of c, d, a, b that lies on the other one, else '0'.
char ParallelInt(Point_t a, Point_t b, Point_t c, Point_t d, Point_t& p);
// c lies between a and b along x, or along y for a vertical ab. Collinearity is not checked.
bool Between(Point_t a, Point_t b, Point_t c);
bool Collinear(Point_t a, Point_t b, Point_t c);
// Sign of twice the triangle area abc, with |area2| <= 0.5 m^2 counted as 0.
int AreaSign(const Point_t& a, const Point_t& b, const Point_t& c);
void Assigndi(Point_t& p, Point_t a);
