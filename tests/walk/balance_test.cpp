// The walk's balance feedback: the lean it reads, the corrections its gains make, and the walk
// as designed while every gain is 0.
#include "walk/balance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "walk/leg_kinematics.h"
#include "walk/walk.h"

namespace balance_test {

constexpr double kG = 9.81;

// A body held still at `pitch` forward and `roll` to the left, rad.
balance_reading Leaning(double pitch, double roll) {
  balance_reading r;
  // The three components always combine to length kG, as gravity alone gives. A pitch of 0.1 with
  // no roll gives acc_x -0.979 and acc_z 9.761, so a forward lean shows as a negative acc_x.
  r.acc_x = -kG * std::sin(pitch) * std::cos(roll);
  r.acc_y = -kG * std::sin(roll);
  r.acc_z = kG * std::cos(pitch) * std::cos(roll);
  return r;
}

balance_feedback Settled(const walk_params& params, const balance_reading& reading) {
  balance_feedback feedback(params);
  // 400 readings at 0.02 s are 8 s of the same input, long enough for the lean estimate to settle
  // within the tolerances below.
  for (int i = 0; i < 400; ++i) feedback.sense(reading, 0.02);
  return feedback;
}

std::unique_ptr<walk> NewWalk(const walk_params& params = walk_params()) {
  // The constructor prints its set-up, which is captured and dropped here. GoogleTest allows one
  // stdout capture at a time, so this one ends before the function returns.
  testing::internal::CaptureStdout();
  auto w = std::make_unique<walk>(params);
  testing::internal::GetCapturedStdout();
  return w;
}

struct LeanCase {
  const char* name;
  // A pointer to member lets one loop set a different gain for each row.
  double walk_params::*gain;
  double value;
  balance_reading reading;
  int joint;  // hip yaw-pitch 0 ... ankle roll 5
  double correction;
};

// Turning about the forward axis by a positive rate tips the body right, while a positive roll is
// a lean left. Turning about the left axis by a positive rate tips it forward, the same way as a
// positive pitch.
balance_reading Rates(double about_forward, double about_left) {
  balance_reading r;
  r.rate_x = about_forward;
  r.rate_y = about_left;
  return r;
}

balance_reading Pressure(double ahead, double left) {
  balance_reading r;
  r.cop_x = ahead;
  r.cop_y = left;
  return r;
}

// The correction is gain times reading: 0.2 * 0.1 rad of lean gives 0.02. The roll rate enters
// with its sign turned, so 0.05 * 1.0 gives -0.05. A negative gain, as at the hip pitch, turns the
// joint the other way.
const LeanCase kLeans[] = {
    {"ankles against a forward lean", &walk_params::balance_ankle_pitch_tilt, 0.2, Leaning(0.1, 0),
     4, 0.02},
    {"ankles against a backward lean", &walk_params::balance_ankle_pitch_tilt, 0.2,
     Leaning(-0.1, 0), 4, -0.02},
    {"ankles against tipping forward", &walk_params::balance_ankle_pitch_rate, 0.05, Rates(0, 1.0),
     4, 0.05},
    {"ankles against pressure on the toes", &walk_params::balance_ankle_pitch_cop, 1.0,
     Pressure(0.04, 0), 4, 0.04},
    {"ankles against a lean left", &walk_params::balance_ankle_roll_tilt, 0.2, Leaning(0, 0.1), 5,
     0.02},
    {"ankles against tipping right", &walk_params::balance_ankle_roll_rate, 0.05, Rates(1.0, 0), 5,
     -0.05},
    {"ankles against pressure on the right edge", &walk_params::balance_ankle_roll_cop, 1.0,
     Pressure(0, -0.03), 5, -0.03},
    {"hips against a forward lean", &walk_params::balance_hip_pitch_tilt, -0.3, Leaning(0.1, 0), 2,
     -0.03},
    {"hips against a lean left", &walk_params::balance_hip_roll_tilt, 0.2, Leaning(0, 0.1), 1,
     0.02},
};

TEST(BalanceFeedback, EachGainCorrectsItsJointOfTheSupportingLegsOnly) {
  for (const LeanCase& c : kLeans) {
    SCOPED_TRACE(c.name);
    walk_params params;
    // The other gains stay at their default of 0, so a change in a second joint would mean a gain
    // wired to the wrong place.
    params.*c.gain = c.value;
    const balance_feedback feedback = Settled(params, c.reading);
    for (const bool left_supports : {true, false}) {
      // Both legs start from zero angles, so what correct_legs leaves in them is the correction
      // itself.
      double left[6] = {}, right[6] = {};
      feedback.correct_legs(left, right, left_supports, !left_supports);
      const double* supporting = left_supports ? left : right;
      const double* swinging = left_supports ? right : left;
      for (int j = 0; j < 6; ++j) {
        EXPECT_NEAR(supporting[j], j == c.joint ? c.correction : 0, 1e-6) << "joint " << j;
        // Compared exactly: the swinging leg must get no correction at all, not just a small one.
        EXPECT_EQ(swinging[j], 0) << "joint " << j;
      }
    }
  }
}

TEST(BalanceFeedback, AnImpactOrACarriedBodyLeavesTheLeanToTheGyroscope) {
  walk_params params;
  balance_feedback feedback = Settled(params, Leaning(0.1, 0));
  balance_reading jolt = Leaning(0.1, 0);
  jolt.acc_z = 39.2;  // the landing after the robot is created
  // Together with acc_z this is about four times gravity. Taken as a lean it would mean some 0.13
  // rad backward, and 50 such readings would pull the estimate well away from 0.1.
  jolt.acc_x = 5;
  for (int i = 0; i < 50; ++i) feedback.sense(jolt, 0.02);
  EXPECT_NEAR(feedback.pitch, 0.1, 1e-9);
  balance_reading falling;
  // Far below gravity, so its direction says nothing about the lean either. The gyroscope alone
  // carries the estimate on: 0.1 + 0.5 * 0.02 = 0.11.
  falling.acc_z = 0.2;  // let go in the air
  falling.rate_y = 0.5;
  feedback.sense(falling, 0.02);
  EXPECT_NEAR(feedback.pitch, 0.11, 1e-9);
}

struct LandingCase {
  const char* name;
  double walk_params::*gain;
  double value;
  balance_reading reading;
  double forward, left;  // how far every landing moves, m
};
// The shift is gain times lean, 0.2 * 0.1 = 0.02 m. In the last row 0.3 * 0.4 = 0.12 m is cut to
// the 0.05 m limit.
const LandingCase kLandings[] = {
    {"forward, out along a forward lean", &walk_params::balance_step_forward, 0.2, Leaning(0.1, 0),
     0.02, 0},
    {"back, behind a backward lean", &walk_params::balance_step_forward, 0.2, Leaning(-0.1, 0),
     -0.02, 0},
    {"left, under a lean left", &walk_params::balance_step_sideways, 0.2, Leaning(0, 0.1), 0, 0.02},
    {"no farther than 5 cm", &walk_params::balance_step_forward, 0.3, Leaning(0.4, 0), 0.05, 0},
};

TEST(BalanceFeedback, LandingsMoveAlongTheLeanAndTheShiftsNeverAddUp) {
  for (const LandingCase& c : kLandings) {
    SCOPED_TRACE(c.name);
    walk_params params;
    params.*c.gain = c.value;
    auto tuned = NewWalk(params), designed = NewWalk();
    // The lean has to settle before the walk starts, or the first landings would move by less than
    // the later ones.
    for (int i = 0; i < 400; ++i) tuned->sense(c.reading);
    ASSERT_TRUE(tuned->init_walk_translate(0.6, 0, 0.24));
    ASSERT_TRUE(designed->init_walk_translate(0.6, 0, 0.24));
    int steps = 0;
    while (designed->update_walk()) {
      tuned->sense(c.reading);
      tuned->update_walk();
      // Both walks advance in lockstep, and the landing is compared once per step, at sample 1.
      if (!tuned->stepping || tuned->step_sample != 1) continue;
      ++steps;
      // The same difference is expected on each step. Were a shift added to an already shifted
      // landing, the second step would show 0.04 instead of 0.02.
      EXPECT_NEAR(tuned->foot_next.x - designed->foot_next.x, c.forward, 1e-9) << steps;
      EXPECT_NEAR(tuned->foot_next.y - designed->foot_next.y, c.left, 1e-9) << steps;
      EXPECT_EQ(tuned->com_x, designed->com_x) << "the pendulum keeps its plan";
    }
    EXPECT_GE(steps, 6);
  }
}

struct Request {
  const char* name;
  bool turn;
  double x, y, angle;
};
const Request kRequests[] = {
    {"forward", false, 0.5, 0, 0},
    {"backward and right", false, -0.2, -0.15, 0},
    {"a turn on the spot", true, 0, 0, 1.5},
};

// Every walk sample of `w` to the end: its sole poses, the arm swing and the leg angles the agent
// sends, corrected, exactly. A leaning walk is told of a body that rocks about.
std::string Samples(walk& w, const Request& request, bool leaning) {
  const bool started = request.turn ? w.init_walk_rotate(request.angle, -0.01, 0.18)
                                    : w.init_walk_translate(request.x, request.y, 0.24);
  EXPECT_TRUE(started);
  std::string text;
  const Vector_<double> up(0, 0, 1);
  for (int i = 0; i < 10000; ++i) {
    // The reading comes before the update, so that any influence it had would show in this very
    // sample.
    if (leaning) w.sense(Leaning(0.2 * std::sin(i * 0.3), 0.1 * std::cos(i * 0.2)));
    const bool more = w.update_walk();
    Vector_<double> soles[2] = {w.getFootLeft(), w.getFootRight()};
    Matrix_<double> directions[2] = {
        get_rotation_matrix_from_rotation_vector(w.getYawAngleFootLeft(), up),
        get_rotation_matrix_from_rotation_vector(w.getYawAngleFootRight(), up)};
    // The torso lean acts on the sole poses and so comes before the inverse models, whereas
    // correct_legs acts on joint angles and comes after them.
    for (int s = 0; s < 2; ++s) w.lean_torso(soles[s], directions[s]);
    double legs[2][6];
    nao_inverse_geometric_model_left_leg(soles[0], directions[0], legs[0], w.leg);
    nao_inverse_geometric_model_right_leg(soles[1], directions[1], legs[1], w.leg);
    w.correct_legs(legs[0], legs[1]);
    // "%a" prints a double in hexadecimal without rounding, so equal texts mean equal values to
    // the last bit. The longest such number fits well within 32 characters.
    char number[32];
    for (const Vector_<double>& sole : soles) {
      for (int c = 0; c < 3; ++c)
        text += (std::snprintf(number, sizeof number, "%a ", sole[c]), number);
    }
    for (const auto& leg : legs) {
      for (double angle : leg) text += (std::snprintf(number, sizeof number, "%a ", angle), number);
    }
    text += w.swings_arms() ? "arms\n" : "\n";
    if (!more) break;
  }
  return text;
}

TEST(BalanceFeedback, WithEveryGainZeroTheWalkIsTheDesignedOneWhateverTheReadings) {
  for (const Request& request : kRequests) {
    SCOPED_TRACE(request.name);
    // Each walk gets its own object because a walk keeps state. The deaf one is never given a
    // reading, not even a level one.
    auto sensing = NewWalk(), deaf = NewWalk();
    EXPECT_EQ(Samples(*sensing, request, true), Samples(*deaf, request, false));
  }
}

}  // namespace balance_test
