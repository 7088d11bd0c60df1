// Sampled five-part point-to-point profiles: a smooth acceleration bump, a constant-velocity
// middle and a smooth deceleration bump, so that position, velocity and acceleration are
// continuous and velocity and acceleration are zero at both ends.
#pragma once

// Moves from x0 by dx in n samples of period dt, accelerating over n1 samples and decelerating
// over n2 (odd counts are rounded down to even, 1 up to 2). Sample i (1..n) is at time i*dt and
// is stored at index i-1. Returns false, writing nothing, when a cubic fit fails (n1 or n2 is 0)
// or when the two bumps do not fit into n samples.
bool profiles_5_parts(int n1, int n2, int n, double dt, double x0, double dx, double* pos,
                      double* vel);

// Cubic x(t) = A t^3 + B t^2 + C t + D through (t0, x0) and (t1, x1) with slopes v0 and v1.
// False, outputs unchanged, when the system is singular.
bool poly_degre3(double t0, double x0, double t1, double x1, double v0, double v1, double& A,
                 double& B, double& C, double& D);

// Peak a(t1) of the cubic a(t) with a(t0) = a0, zero slope at t0 and t1 and integral v/2 over
// [t0, t1]; 0 when the system is singular.
double calculate_accmax(double t0, double a0, double t1, double v);
