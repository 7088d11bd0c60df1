// Team play's two judgements, the same in every robot that holds the same world model: who goes
// to the ball, and where each of the others stands.
#pragma once

#include <vector>

#include "world/field.h"

// The formation's strikers (uniform numbers 2, 3 and 5): with team play the only team players
// unless every field player is one.
bool IsStriker(int number);

// A robot that may go to the ball, with the seconds it needs to reach it.
struct BallCandidate {
  int number;
  float reach_time;
};

// The number of the candidate that reaches the ball first; times within kReachTie of the
// fastest count as a tie, which the lowest number wins. 0 for no candidates.
constexpr float kReachTie = 0.5f;
int FirstToBall(const std::vector<BallCandidate>& candidates);

// The number whose place a robot takes: the second to the ball takes the support place behind
// the ball, which is number 2's, and number 2 then takes the second's own.
constexpr int kSupportNumber = 2;
int PlaceNumber(int number, int first, int second);
// The second to the ball: the first among the others; 0 for none.
int SecondToBall(const std::vector<BallCandidate>& candidates, int first);

struct PlacePoint {
  float x, y;
};

// Where the robot with this number stands while another plays the ball, in the team's own frame
// (own goal at negative x), for the field players 2 to 11 (the goalkeeper keeps to its own
// machine): the strikers one behind the ball and two ahead, the midfielders behind it to either
// side, the defenders between it and the own goal. Always inside the field and clear of the
// ball.
PlacePoint PlaceFor(int number, PlacePoint ball, const FieldSize& field);
