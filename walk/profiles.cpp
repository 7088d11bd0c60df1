/*
 * Samples a move of length dx whose velocity rises smoothly from 0, cruises and falls back to 0.
 * profiles_5_parts derives the cruise velocity from the timing, gets the peak accelerations from
 * calculate_accmax and shapes each half of a bump as a cubic with poly_degre3. The cubics are
 * integrated in closed form, and since each piece starts from the last sample of the one before,
 * they must be filled in time order.
 */
#include "walk/profiles.h"

#include <cmath>

#include "walk/cmat.h"

namespace {

// An absolute limit on the determinant. In calculate_accmax with t0 = 0 that is t1^5 / 2 in size,
// 1.6e-9 for 0.02 s.
constexpr double kSingular = 1e-15;

// Cramer's rule for a 4x4 row-major system; false when it is singular.
bool solve44(const double* m, const double* rhs, double* x) {
  const double det = det44(m);
  if (std::fabs(det) < kSingular) return false;
  for (int col = 0; col < 4; ++col) {
    // A fresh copy for each unknown, because the column replaced last time must be restored.
    double replaced[16];
    for (int i = 0; i < 16; ++i) replaced[i] = m[i];
    for (int row = 0; row < 4; ++row) replaced[4 * row + col] = rhs[row];
    x[col] = det44(replaced) / det;
  }
  return true;
}

struct Cubic {
  double A = 0, B = 0, C = 0, D = 0;
};

// The integral of an acceleration cubic from its start state (ts, vs, ps) to t.
struct Piece {
  // The cubic is in time since the start of the whole move, not since ts, hence the differences of
  // powers below.
  Cubic a;
  double ts, vs, ps;

  double velocity(double t) const {
    return vs + a.A / 4 * (std::pow(t, 4) - std::pow(ts, 4)) +
           a.B / 3 * (std::pow(t, 3) - std::pow(ts, 3)) + a.C / 2 * (t * t - ts * ts) +
           a.D * (t - ts);
  }
  double position(double t) const {
    const double d = t - ts;
    return ps + vs * d + a.A / 4 * ((std::pow(t, 5) - std::pow(ts, 5)) / 5 - std::pow(ts, 4) * d) +
           a.B / 3 * ((std::pow(t, 4) - std::pow(ts, 4)) / 4 - std::pow(ts, 3) * d) +
           a.C / 2 * ((std::pow(t, 3) - std::pow(ts, 3)) / 3 - ts * ts * d) +
           a.D * ((t * t - ts * ts) / 2 - ts * d);
  }
};

// Each bump needs a sample at its middle, where its two cubics meet: 5 becomes 4, and 1 becomes 2
// so that it does not vanish. 0 stays 0 and ends in a singular system.
int even_part(int count) {
  if (count == 1) return 2;
  return count % 2 != 0 ? count - 1 : count;
}

// Fills samples first..last (1-based) of the piece.
void fill(const Piece& piece, int first, int last, double dt, double* pos, double* vel) {
  // Sample i belongs to time i * dt, so the start position itself is not stored.
  for (int i = first; i <= last; ++i) {
    const double t = i * dt;
    pos[i - 1] = piece.position(t);
    vel[i - 1] = piece.velocity(t);
  }
}

}  // namespace

bool poly_degre3(double t0, double x0, double t1, double x1, double v0, double v1, double& A,
                 double& B, double& C, double& D) {
  const double m[16] = {t0 * t0 * t0, t0 * t0, t0, 1, t1 * t1 * t1, t1 * t1, t1, 1,
                        3 * t0 * t0,  2 * t0,  1,  0, 3 * t1 * t1,  2 * t1,  1,  0};
  const double rhs[4] = {x0, x1, v0, v1};
  double x[4];
  if (!solve44(m, rhs, x)) return false;
  A = x[0];
  B = x[1];
  C = x[2];
  D = x[3];
  return true;
}

// Finds the cubic that starts at a0, is flat at t0 and t1 and integrates to v / 2, and returns its
// value at t1. From a0 = 0 at t0 = 0 this is v / t1: 1 and 0.2 give 5. A singular system gives 0.
double calculate_accmax(double t0, double a0, double t1, double v) {
  const double m[16] = {t0 * t0 * t0,
                        t0 * t0,
                        t0,
                        1,
                        3 * t0 * t0,
                        2 * t0,
                        1,
                        0,
                        3 * t1 * t1,
                        2 * t1,
                        1,
                        0,
                        (std::pow(t1, 4) - std::pow(t0, 4)) / 4,
                        (std::pow(t1, 3) - std::pow(t0, 3)) / 3,
                        (t1 * t1 - t0 * t0) / 2,
                        t1 - t0};
  const double rhs[4] = {a0, 0, 0, v / 2};
  double x[4];
  if (!solve44(m, rhs, x)) return 0;
  return x[0] * t1 * t1 * t1 + x[1] * t1 * t1 + x[2] * t1 + x[3];
}

// pos and vel need room for n samples; they are untouched when the result is false.
bool profiles_5_parts(int n1, int n2, int n, double dt, double x0, double dx, double* pos,
                      double* vel) {
  n1 = even_part(n1);
  n2 = even_part(n2);
  // Overlapping bumps would make the cruise time negative (or the cruise velocity infinite).
  if (n < n1 + n2) return false;

  const double T1 = n1 * dt, T2 = n2 * dt, Tc = (n - n1 - n2) * dt;
  // Each symmetric bump covers half of what cruising would in the same time. With bumps of 0.4 s,
  // a cruise of 0.2 s and dx = 0.6, vmax is 0.6 / 0.6 = 1.
  const double vmax = dx / (0.5 * T1 + Tc + 0.5 * T2);
  const double a1 = calculate_accmax(0, 0, T1 / 2, vmax);
  const double a2 = calculate_accmax(0, 0, T2 / 2, vmax);

  Cubic c1, c2, c3, c4;
  const double t3 = T1 + Tc, t4 = T1 + Tc + T2 / 2;
  if (!poly_degre3(0, 0, T1 / 2, a1, 0, 0, c1.A, c1.B, c1.C, c1.D) ||
      !poly_degre3(T1 / 2, a1, T1, 0, 0, 0, c2.A, c2.B, c2.C, c2.D) ||
      !poly_degre3(t3, 0, t4, -a2, 0, 0, c3.A, c3.B, c3.C, c3.D) ||
      !poly_degre3(t4, -a2, T1 + Tc + T2, 0, 0, 0, c4.A, c4.B, c4.C, c4.D))
    return false;

  const int h1 = n1 / 2, h2 = n2 / 2;
  fill(Piece{c1, 0, 0, x0}, 1, h1, dt, pos, vel);
  // By symmetry exactly half the cruise velocity is reached at the middle sample.
  fill(Piece{c2, h1 * dt, vmax / 2, pos[h1 - 1]}, h1 + 1, n1, dt, pos, vel);
  // Runs zero times when the bumps fill all n samples; slowing down then starts from the last
  // sample of the first bump.
  for (int i = n1 + 1; i <= n - n2; ++i) {
    pos[i - 1] = pos[n1 - 1] + (i - n1) * dt * vmax;
    vel[i - 1] = vmax;
  }
  fill(Piece{c3, (n - n2) * dt, vmax, pos[n - n2 - 1]}, n - n2 + 1, n - h2, dt, pos, vel);
  fill(Piece{c4, (n - h2) * dt, vmax / 2, pos[n - h2 - 1]}, n - h2 + 1, n, dt, pos, vel);
  return true;
}
