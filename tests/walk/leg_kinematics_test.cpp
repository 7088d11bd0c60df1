/*
 * Checks the leg models in both directions, joint angles to foot position and rotation and back,
 * and the trigonometric equation solver. A table of function pointers runs the same checks on the
 * left and right legs. The direct model is first held against fixed positions, then its output is
 * fed to the inverse model, which must return the starting angles. Targets beyond reach and
 * equations without a definite solution are checked through their return codes and the values left
 * in the outputs.
 */
#include "walk/leg_kinematics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/angles.h"

namespace {

using test_angles::kDeg;

using Direct = int (*)(const double*, Vector_<double>&, Matrix_<double>&);
using Inverse = int (*)(Vector_<double>, Matrix_<double>, double*);

struct Leg {
  const char* name;
  Direct direct;
  Inverse inverse;
  double side;  // +1 left, -1 right
};
// The pointer types pick the overloads without a leg_geometry argument. A default argument on a
// longer signature would not do, because defaults are not part of a function's type.
const Leg kLegs[] = {
    {"left", nao_direct_geometric_model_left_leg, nao_inverse_geometric_model_left_leg, 1},
    {"right", nao_direct_geometric_model_right_leg, nao_inverse_geometric_model_right_leg, -1},
};

TEST(DirectModel, StraightLegsStandOnTheHipLines) {
  for (const Leg& leg : kLegs) {
    const double zero[6] = {};
    // Starting at 1 shows that the model overwrites every component instead of adding to it.
    Vector_<double> p(1, 1, 1);
    Matrix_<double> R;
    EXPECT_EQ(leg.direct(zero, p, R), 1);
    EXPECT_NEAR(p[0], 0, 1e-12) << leg.name;
    EXPECT_NEAR(p[1], leg.side * 0.055, 1e-12) << leg.name;
    EXPECT_NEAR(p[2], -0.385, 1e-12) << leg.name;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(R[i][j], i == j ? 1 : 0, 1e-12) << leg.name;
  }
}

TEST(DirectModel, StandPosture) {
  const double stand[6] = {-0.09 * kDeg, -0.09 * kDeg,  -22.85 * kDeg,
                           52.56 * kDeg, -31.03 * kDeg, 1.76 * kDeg};
  // Both legs get the same angles, not mirrored ones, so both feet shift towards +y by about 1.1
  // mm: the left from 0.055 to 0.056145, the right from -0.055 to -0.053851.
  const double expected[2][3] = {{-0.001538, 0.056145, -0.362405},
                                 {-0.001535, -0.053851, -0.362405}};
  for (int l = 0; l < 2; ++l) {
    Vector_<double> p(0, 0, 0);
    Matrix_<double> R;
    kLegs[l].direct(stand, p, R);
    // The tolerance is half a unit in the sixth decimal, the precision of the table.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], expected[l][i], 5e-7) << kLegs[l].name;
  }
}

// The inverse model returns the angles the direct model started from, over the walking range.
TEST(InverseModel, InvertsTheDirectModel) {
  const double poses[][6] = {
      {-0.09 * kDeg, -0.09 * kDeg, -22.85 * kDeg, 52.56 * kDeg, -31.03 * kDeg, 1.76 * kDeg},
      {-0.3, 0.2, -0.5, 0.9, -0.4, -0.1},
      {-0.5, -0.15, -0.9, 1.6, -0.7, 0.2},
      {0, 0.3, -0.2, 0.4, -0.2, -0.3},
      {-0.05, 0, -0.6, 1.2, -0.6, 0},
  };
  for (const Leg& leg : kLegs) {
    for (const auto& pose : poses) {
      Vector_<double> p(0, 0, 0);
      Matrix_<double> R;
      leg.direct(pose, p, R);
      double theta[6];
      // ASSERT stops here on a failed solve, so the loop below never compares angles that are not
      // a solution.
      ASSERT_EQ(leg.inverse(p, R, theta), 1) << leg.name;
      for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(theta[j], pose[j], 1e-9) << leg.name << " joint " << j;
    }
  }
}

TEST(InverseModel, LeftSoleTargetAheadAndBelow) {
  double theta[6];
  ASSERT_EQ(nao_inverse_geometric_model_left_leg(Vector_<double>(0.02, 0.055, -0.3),
                                                 Matrix_<double>(), theta),
            1);
  // The target rotation is the identity, so the sole must be level: joints 2 to 4 cancel, -0.9383
  // + 1.8138 - 0.8755 = 0.
  const double expected[6] = {0, 0, -0.9383, 1.8138, -0.8755, 0};
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(theta[j], expected[j], 1e-4) << "joint " << j;
}

TEST(InverseModel, OutOfReachIsRefusedWithZeros) {
  for (const Leg& leg : kLegs) {
    double theta[6] = {9, 9, 9, 9, 9, 9};
    // A straight leg ends 0.385 below the reference, so 0.40 is 15 mm too far. The preset 9s show
    // that a refusal really writes zeros.
    EXPECT_EQ(leg.inverse(Vector_<double>(0, leg.side * 0.055, -0.40), Matrix_<double>(), theta),
              -3)
        << leg.name;
    for (double t : theta) EXPECT_EQ(t, 0) << leg.name;
  }
}

struct SolverCase {
  double A, B, C;
  // A positive code is the number of solutions written. Here -1 means that no angle fits and -2
  // that every angle does.
  int code;
  double theta1, theta2;  // 999: that output stays preset
};
// A solution needs |C| to be at most sqrt(A*A + B*B). In the fourth row that root is 1 and C is 2,
// so there is none.
const SolverCase kSolverCases[] = {
    {0, 0, 0, -2, 999, 999},                                          // every angle solves it
    {1, 0, 0, 1, 0, 999},                                             // sin = 0, one solution given
    {1, 1, 0, 2, -3.141592653589793 / 4, 3 * 3.141592653589793 / 4},  // smaller |theta| first
    {0, 1, 2, -1, 999, 999},                                          // |C| too large
    {0, 1, 1, 1, 3.141592653589793, 999},                             // B = C, A = 0: theta = pi
    {1, -1, 1, 2, 0, -3.141592653589793 / 2},                         // sin - cos + 1 = 0
};

TEST(Solver, Cases) {
  for (const SolverCase& c : kSolverCases) {
    // These are left unset on purpose: the 999 expected below must come from the solver, and it
    // can never be mistaken for a sine or cosine.
    double s1, c1, s2, c2;
    SCOPED_TRACE(testing::Message() << c.A << " sin + " << c.B << " cos + " << c.C);
    ASSERT_EQ(solve_for_eq_Asin_plus_Bcos_plusC_equals_0(c.A, c.B, c.C, s1, c1, s2, c2), c.code);
    if (c.theta1 == 999) {
      EXPECT_EQ(s1, 999);
      EXPECT_EQ(c1, 999);
    } else {
      EXPECT_NEAR(s1, std::sin(c.theta1), 1e-12);
      EXPECT_NEAR(c1, std::cos(c.theta1), 1e-12);
      // Putting the result back into the equation checks it independently of the angle in the
      // table.
      EXPECT_NEAR(c.A * s1 + c.B * c1 + c.C, 0, 1e-12);
    }
    if (c.theta2 == 999) {
      EXPECT_EQ(s2, 999);
      EXPECT_EQ(c2, 999);
    } else {
      EXPECT_NEAR(s2, std::sin(c.theta2), 1e-12);
      EXPECT_NEAR(c2, std::cos(c.theta2), 1e-12);
    }
  }
}

}  // namespace
