/*
 * Converts between the six joint angles of a leg and the pose of its sole, for either side and for
 * any leg dimensions. The direct model multiplies the joint rotations from the hip down; the
 * inverse starts at the foot, takes the knee from the hip-to-ankle distance, then the ankle, and
 * reads the hip angles from the rotation that is left. Both share the hip position, the sole
 * offset and the foot-frame turn, so a change of frame or zero angle must be made in both. The
 * public functions only choose the side and the dimensions, and no state is kept between calls.
 */
#include "walk/leg_kinematics.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double eps = 1e-06;  // singularity threshold of the inverse model
constexpr double kSolverTolerance = 1e-06;

// The turn from the last link frame to the foot frame.
constexpr double val_RF[9] = {0, 0, 1, 0, -1, 0, 1, 0, 0};
// Swaps x and z and negates y, so it is symmetric and its own inverse: the same matrix leads from
// link to foot frame and back.
constexpr Matrix_<double> RF(val_RF);

Matrix_<double> rows(double a, double b, double c, double d, double e, double f, double g, double h,
                     double i) {
  const double v[9] = {a, b, c, d, e, f, g, h, i};
  return Matrix_<double>(v);
}

// Takes the cosine and sine directly, so the inverse model can build the knee rotation without
// trigonometric calls.
Matrix_<double> rot_z(double c, double s) {
  return rows(c, -s, 0, s, c, 0, 0, 0, 1);
}
Matrix_<double> rot_z(double q) {
  return rot_z(std::cos(q), std::sin(q));
}

Vector_<double> hip(bool left, const leg_geometry& leg) {
  return Vector_<double>(0, left ? leg.hip_offset_y : -leg.hip_offset_y, -leg.hip_offset_z);
}

// The ankle-to-sole offset.
Vector_<double> vtrans_Foot(const leg_geometry& leg) {
  return Vector_<double>(0, 0, -leg.foot_height);
}

// Each link offset is turned by the joints above it and added to the hip position. With all angles
// 0 the plain left leg hangs straight: R is the identity and p is (0, 0.055, -0.385), the last
// being -(0.115 + 0.12 + 0.1 + 0.05).
int direct_model(bool left, const double* theta, Vector_<double>& p, Matrix_<double>& R,
                 const leg_geometry& leg) {
  // Thigh and tibia in their link frames.
  const Vector_<double> a4(-leg.thigh, 0, 0), a5(-leg.tibia, 0, 0);
  // These offsets make angle 0 the straight leg despite the inclined hip axis; inverse_model takes
  // them off again in theta[0] and theta[1].
  const double q0 = theta[0] - kPi / 2;
  const double q1 = left ? theta[1] + kPi / 4 : theta[1] - kPi / 4;
  const double c0 = std::cos(q0), s0 = std::sin(q0);
  const double c1 = std::cos(q1), s1 = std::sin(q1);
  const double c2 = std::cos(theta[2]), s2 = std::sin(theta[2]);
  const double c5 = std::cos(theta[5]), s5 = std::sin(theta[5]);

  // The hip yaw-pitch axis is inclined at 45 degrees in the y-z plane.
  const Matrix_<double> T1 = left ? rows(c0, -s0, 0, -s0 / kSqrt2, -c0 / kSqrt2, 1 / kSqrt2,
                                         -s0 / kSqrt2, -c0 / kSqrt2, -1 / kSqrt2)
                                  : rows(c0, -s0, 0, s0 / kSqrt2, c0 / kSqrt2, 1 / kSqrt2,
                                         -s0 / kSqrt2, -c0 / kSqrt2, 1 / kSqrt2);
  const Matrix_<double> T2 = rows(c1, -s1, 0, 0, 0, 1, -s1, -c1, 0);
  const Matrix_<double> T3 = rows(c2, -s2, 0, 0, 0, -1, s2, c2, 0);
  const Matrix_<double> T4 = rot_z(theta[3]);
  const Matrix_<double> T5 = rot_z(theta[4]);
  const Matrix_<double> T6 = rows(c5, -s5, 0, 0, 0, 1, -s5, -c5, 0);

  const Matrix_<double> A3 = T1 * T2 * T3;
  const Matrix_<double> A4 = A3 * T4;
  const Matrix_<double> A6 = A4 * T5 * T6;
  R = A6 * RF;
  // The two ankle joints meet in one point, so their angles move the sole only through R and the
  // foot height.
  p = hip(left, leg) + R * vtrans_Foot(leg) + A4 * a5 + A3 * a4;
  return 1;
}

// On failure the angles found so far remain: none at -3, the knee when the ankle-roll equation
// fails, knee and both ankle angles at -4.
int inverse_model(bool left, const Vector_<double>& p, const Matrix_<double>& R, double* theta,
                  const leg_geometry& leg) {
  for (int j = 0; j < 6; ++j) theta[j] = 0;
  const double thigh = leg.thigh, tibia = leg.tibia;

  // Hip joint to ankle joint, in the foot frame.
  const Vector_<double> v = transpose(R) * (p - hip(left, leg)) - vtrans_Foot(leg);
  // Law of cosines. For the plain leg an ankle 0.2 m from the hip gives (0.04 - 0.01 - 0.0144) /
  // 0.024 = 0.65, a knee angle of about 49 degrees. Beyond 1 in size, the ankle is farther than
  // 0.22 m or nearer than 0.02 m.
  const double c3 = (v * v - tibia * tibia - thigh * thigh) / (2 * thigh * tibia);
  if (std::fabs(c3) > 1) return -3;
  theta[3] = std::acos(c3);
  // The positive root matches acos, whose range 0 to pi means the knee never bends backwards.
  const double s3 = std::sqrt(1 - c3 * c3);

  const Vector_<double> e = RF * v;
  const Matrix_<double> K = rot_z(c3, s3);
  // Hip to ankle as seen from the tibia's frame; e is the same vector in the last link frame, so
  // the two ankle angles are those that turn e into u.
  const Vector_<double> u(-tibia - thigh * c3, thigh * s3, 0);

  double s5, c5, s5b, c5b;
  // Ankle pitch turns about z and cannot change that component, so roll alone must bring it to
  // u[2] = 0. The two solutions lie half a turn apart; the first, smaller one is used.
  const int solved = solve_for_eq_Asin_plus_Bcos_plusC_equals_0(e[0], e[1], u[2], s5, c5, s5b, c5b);
  if (solved < 0) return solved;
  theta[5] = std::atan2(s5, c5);

  // Cosines and sines of the angles found with atan2 come from its arguments: the model runs
  // twice per cycle, and each trigonometric call saved counts.
  const double w = e[0] * c5 - e[1] * s5;
  const double y4 = u[1] * w - u[0] * e[2], x4 = u[0] * w + u[1] * e[2];
  theta[4] = std::atan2(y4, x4);
  const double r4 = std::sqrt(x4 * x4 + y4 * y4);
  // At zero length atan2 gives 0, and the fallback cosine 1 and sine 0 agree with it.
  const double c4 = r4 > 0 ? x4 / r4 : 1, s4 = r4 > 0 ? y4 / r4 : 0;

  // The ankle rotations T5 * T6 of the direct model, multiplied out. Taking them and the knee off
  // R leaves M = T1 * T2 * T3.
  const Matrix_<double> B = rows(c5 * c4, -s5 * c4, -s4, c5 * s4, -s5 * s4, c4, -s5, -c5, 0);
  // What is left for the three hip joints.
  const Matrix_<double> M = R * transpose(RF) * transpose(B) * transpose(K);

  // With q0 and q1 as in direct_model, n is sin(q0) sin(q1) and x is cos(q0) sin(q1). Both vanish
  // when sin(q1) is 0: the yaw-pitch and pitch axes are then parallel and only their combined turn
  // is determined.
  const double n = left ? -(M[1][2] + M[2][2]) / kSqrt2 : (M[1][2] - M[2][2]) / kSqrt2;
  const double x = M[0][2];
  if (std::fabs(n) < eps && std::fabs(x) < eps) return -4;
  // The signs pick the solution with sin(q1) positive on the left and negative on the right, as in
  // the straight leg, where q1 is 45 or -45 degrees.
  const double a = left ? std::atan2(n, x) : std::atan2(-n, -x);
  theta[0] = a + kPi / 2;

  const double r = std::sqrt(n * n + x * x);
  const double sa = (left ? n : -n) / r, ca = (left ? x : -x) / r;
  // k is sin(q1); dividing by ca when sa is almost 0 avoids a division by zero.
  const double k = std::fabs(sa) < eps ? x / ca : n / sa;
  const double m = left ? (M[1][2] - M[2][2]) / kSqrt2 : (M[1][2] + M[2][2]) / kSqrt2;
  theta[1] = left ? std::atan2(k, m) - kPi / 4 : std::atan2(k, m) + kPi / 4;
  // Both arguments carry the same factor sa * sa + ca * ca * m * m, which drops out in atan2.
  theta[2] = std::atan2(-(M[0][0] * sa + M[0][1] * ca * m), -(M[0][1] * sa - M[0][0] * ca * m));
  return 1;
}

// One solution of the half-angle substitution t = tan(theta / 2).
void from_half_angle_tangent(double t, double& s, double& c) {
  s = 2 * t / (1 + t * t);
  c = (1 - t * t) / (1 + t * t);
}

}  // namespace

int nao_inverse_geometric_model_left_leg(Vector_<double> p, Matrix_<double> R, double* theta) {
  return inverse_model(true, p, R, theta, leg_geometry());
}

int nao_inverse_geometric_model_right_leg(Vector_<double> p, Matrix_<double> R, double* theta) {
  return inverse_model(false, p, R, theta, leg_geometry());
}

int nao_direct_geometric_model_left_leg(const double* theta, Vector_<double>& p,
                                        Matrix_<double>& R) {
  return direct_model(true, theta, p, R, leg_geometry());
}

int nao_direct_geometric_model_right_leg(const double* theta, Vector_<double>& p,
                                         Matrix_<double>& R) {
  return direct_model(false, theta, p, R, leg_geometry());
}

int nao_inverse_geometric_model_left_leg(Vector_<double> p, Matrix_<double> R, double* theta,
                                         const leg_geometry& leg) {
  return inverse_model(true, p, R, theta, leg);
}

int nao_inverse_geometric_model_right_leg(Vector_<double> p, Matrix_<double> R, double* theta,
                                          const leg_geometry& leg) {
  return inverse_model(false, p, R, theta, leg);
}

int nao_direct_geometric_model_left_leg(const double* theta, Vector_<double>& p, Matrix_<double>& R,
                                        const leg_geometry& leg) {
  return direct_model(true, theta, p, R, leg);
}

int nao_direct_geometric_model_right_leg(const double* theta, Vector_<double>& p,
                                         Matrix_<double>& R, const leg_geometry& leg) {
  return direct_model(false, theta, p, R, leg);
}

// With t = tan(theta / 2) the equation becomes (C - B) t^2 + 2 A t + (B + C) = 0, and D is a
// quarter of its discriminant.
int solve_for_eq_Asin_plus_Bcos_plusC_equals_0(double A, double B, double C, double& s1, double& c1,
                                               double& s2, double& c2) {
  s1 = c1 = s2 = c2 = 999;
  const double tol = kSolverTolerance;
  if (std::fabs(A) < tol && std::fabs(B) < tol && std::fabs(C) < tol) return -2;
  double D = A * A + B * B - C * C;
  if (D < -tol) return -1;
  // Rounding can push a double solution just below zero, where sqrt would give NaN.
  if (std::fabs(D) < tol) D = 0;

  if (std::fabs(B - C) > tol) {
    // A = 3, B = 4, C = 0 give D = 25 and t = 2 or -0.5; after the swap the first solution is sine
    // -0.8, cosine 0.6.
    double t1 = (A + std::sqrt(D)) / (B - C);
    double t2 = (A - std::sqrt(D)) / (B - C);
    // |t| grows with |theta| on (-pi, pi): the first solution is the smaller angle.
    if (std::fabs(t1) > std::fabs(t2)) std::swap(t1, t2);
    from_half_angle_tangent(t1, s1, c1);
    from_half_angle_tangent(t2, s2, c2);
    return 2;
  }
  // With B equal to C the quadratic term is gone and the linear rest gives t = -B / A.
  if (std::fabs(A) >= tol) {
    from_half_angle_tangent(-B / A, s1, c1);
    return 1;
  }
  // What remains is B (cos(theta) + 1) = 0; theta = pi has no finite t, so it is set directly.
  s1 = 0;  // theta = pi
  c1 = -1;
  return 1;
}
