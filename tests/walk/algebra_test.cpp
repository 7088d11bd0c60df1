/*
 * Checks the 3x3 matrix and 3-vector operators, the 2x2, 3x3 and 4x4 determinants and the rotation
 * built from an axis and an angle, against literal expected values. Matrices go through one
 * comparison helper that takes nine numbers in row order, and two shared arrays supply the
 * identity and a sample matrix. The rotation tests rely on the same product and transpose
 * operators that the earlier tests check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/angles.h"
#include "walk/cmat.h"

namespace {

using test_angles::kPi;

// Taking a reference to an array of nine makes a wrong-sized table a compile error. EXPECT rather
// than ASSERT lets one run report every wrong element with its indices.
void ExpectMatrixNear(const Matrix_<double>& m, const double (&rows)[9], double tol = 1e-12) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], rows[3 * i + j], tol) << i << "," << j;
}

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// The last entry is 10 because 1 to 9 in order would be singular; with 10 the determinant is 2 + 4
// - 9 = -3.
const double kSample[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};

TEST(Matrix, DefaultIsIdentityAndArrayIsRowMajor) {
  ExpectMatrixNear(Matrix_<double>(), kIdentity);
  const double a[9] = {0, 0, 1, 0, -1, 0, 1, 0, 0};
  ExpectMatrixNear(Matrix_<double>(a), a);
}

TEST(Matrix, CopiesAreIndependentAndSelfAssignmentKeepsValues) {
  Matrix_<double> m(kSample);
  Matrix_<double> copy = m;
  // If the copy shared storage with m, this write would turn m's centre element from 5 into 42.
  copy[1][1] = 42;
  EXPECT_EQ(m[1][1], 5);
  Matrix_<double>& alias = m;
  // An assignment that cleared or released its own storage before reading the source would lose
  // the values here.
  m = alias;
  ExpectMatrixNear(m, kSample);
}

TEST(Matrix, TransposeTraceAndProducts) {
  const Matrix_<double> m(kSample);
  const double t[9] = {1, 4, 7, 2, 5, 8, 3, 6, 10};
  ExpectMatrixNear(transpose(m), t);
  ExpectMatrixNear(transpose(transpose(m)), kSample);
  EXPECT_EQ(trace(Matrix_<double>()), 3);
  EXPECT_EQ(trace(m), 16);

  // The first entry is row 0 times column 0: 1*1 + 2*4 + 3*7 = 30.
  const double mm[9] = {30, 36, 45, 66, 81, 102, 109, 134, 169};
  ExpectMatrixNear(m * m, mm);
  ExpectMatrixNear(m * Matrix_<double>(), kSample);
  const double twice[9] = {2, 4, 6, 8, 10, 12, 14, 16, 20};
  ExpectMatrixNear(2.0 * m, twice);
  ExpectMatrixNear(m + m, twice);
  const double zero[9] = {};
  ExpectMatrixNear(m - m, zero);

  const Vector_<double> v = m * Vector_<double>(1, 0, -1);
  EXPECT_EQ(v[0], -2);
  EXPECT_EQ(v[1], -2);
  EXPECT_EQ(v[2], -3);
}

TEST(Vector, OperatorsWorkElementByElement) {
  const Vector_<double> u(1, 2, 3), v(4, -5, 6);
  const Vector_<double> sum = u + v, diff = u - v, scaled = 0.5 * v;
  EXPECT_EQ(sum[0], 5);
  EXPECT_EQ(sum[1], -3);
  EXPECT_EQ(sum[2], 9);
  EXPECT_EQ(diff[0], -3);
  EXPECT_EQ(diff[1], 7);
  EXPECT_EQ(diff[2], -3);
  EXPECT_EQ(scaled[1], -2.5);
  // Between two vectors * is the dot product: 4 - 10 + 18 = 12.
  EXPECT_EQ(u * v, 12);

  Vector_<double> w = u;
  w[0] = 9;
  EXPECT_EQ(u[0], 1);
  w = v;
  EXPECT_EQ(w[2], 6);
}

TEST(Determinants, SmallArrays) {
  const double a22[4] = {3, 1, 4, 2};
  EXPECT_EQ(det22(a22), 2);
  EXPECT_NEAR(det33(kSample), -3, 1e-12);

  double id4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(det44(id4), 1);
  const double m4[16] = {2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 4, 1, 2, 0};
  double swapped[16];
  for (int i = 0; i < 16; ++i) swapped[i] = m4[i];
  // Row r starts at index 4r, so offset 8 is row 2. Exchanging two rows flips the determinant's
  // sign, from -32 to 32.
  for (int j = 0; j < 4; ++j) std::swap(swapped[j], swapped[8 + j]);  // rows 0 and 2
  const double det = det44(m4);
  EXPECT_NEAR(det, -32, 1e-12);
  EXPECT_NEAR(det44(swapped), -det, 1e-12);
}

TEST(Rotation, AboutTheVerticalAxis) {
  const Vector_<double> z(0, 0, 1);
  ExpectMatrixNear(get_rotation_matrix_from_rotation_vector(0.0, z), kIdentity);
  // A positive quarter turn about z takes x to +y, which fixes the sign convention; turning the
  // other way would give -1.
  const Vector_<double> turned =
      get_rotation_matrix_from_rotation_vector(kPi / 2, z) * Vector_<double>(1, 0, 0);
  EXPECT_NEAR(turned[0], 0, 1e-12);
  EXPECT_NEAR(turned[1], 1, 1e-12);
  EXPECT_NEAR(turned[2], 0, 1e-12);
}

TEST(Rotation, AboutATiltedAxisKeepsTheAxisAndIsOrthonormal) {
  const double s = 1 / std::sqrt(3.0);
  // The components make a unit vector, since 3 * s * s = 1.
  const Vector_<double> axis(s, s, s);
  const Matrix_<double> r = get_rotation_matrix_from_rotation_vector(2 * kPi / 3, axis);
  const Vector_<double> kept = r * axis;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(kept[i], s, 1e-12);
  ExpectMatrixNear(r * transpose(r), kIdentity);
  // A third of a turn about the diagonal permutes the axes: x goes to y.
  const Vector_<double> x = r * Vector_<double>(1, 0, 0);
  EXPECT_NEAR(x[1], 1, 1e-12);
}

}  // namespace
