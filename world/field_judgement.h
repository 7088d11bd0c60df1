// Which field the landmarks in view belong to: the configured one, one of the two known fields
// (the player's default 21x14x2 and current servers' 30x20x2.1), or none of them, told from
// several views while the robot stands.
#pragma once

#include <array>

#include "world/field.h"

// One landmark as the camera reported it: distance (m), horizontal and vertical angle (deg).
struct LandmarkReport {
  bool seen = false;
  float distance = 0;
  float horizontal = 0;
  float vertical = 0;
};

// The eight landmarks of one view, at their vision id less one: F1L F2L F1R F2R G1L G1R G2L G2R.
using LandmarkView = std::array<LandmarkReport, 8>;

struct FieldReading {
  enum Fit { kNothing, kConfigured, kKnown, kUnknown };
  Fit fit = kNothing;
  // kKnown: the known field that fits; kUnknown: the configured one scaled to what was seen.
  FieldSize field;
};

// What one view tells: kNothing without a long pair in view, else the first of the configured
// field, the default one and the current servers' that every long pair fits, else an estimate.
FieldReading ReadView(const FieldSize& configured, const LandmarkView& view);

// The verdict of a run of views that read alike. It is given once, and the views after it are
// not read.
class FieldJudgement {
 public:
  explicit FieldJudgement(const FieldSize& configured = {});

  // A view taken at `cycle` while the robot stands. Returns the verdict in the call whose view
  // completes the run, kNothing in every other.
  FieldReading Add(int cycle, const LandmarkView& view);

  bool decided() const { return decided_; }
  const FieldSize& configured() const { return configured_; }

 private:
  FieldSize configured_;
  bool decided_ = false;
  FieldReading run_;  // the run's first reading: the others must read alike
  int run_views_ = 0;
  int last_cycle_ = 0;
  double length_sum_ = 0, width_sum_ = 0;  // an estimate is the run's mean
};
