#include "behaviour/team_choice.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kClearOfBall = 1.0f;    // m between a place and the ball
constexpr float kFieldMargin = 0.5f;    // m inside the lines
constexpr float kBehindBall = 1.5f;     // the support, m towards the own goal
constexpr float kAheadOfBall = 3.0f;    // the strikers ahead, m towards the other goal
constexpr float kStrikersApart = 2.0f;  // m between the strikers ahead and the ball's y
constexpr float kMidfieldBehind = 4.0f;
constexpr float kMidfieldApart = 3.0f;

// A defender's place: `share` of the way from the own goal's centre to the ball, `side` metres
// across that line.
struct DefenderPlace {
  int number;
  float share, side;
};
constexpr DefenderPlace kDefenders[] = {
    {6, 0.25f, -1.0f}, {7, 0.25f, 1.0f}, {8, 0.5f, 0.0f}, {10, 0.4f, -2.5f}, {11, 0.4f, 2.5f}};

PlacePoint Defender(const DefenderPlace& d, PlacePoint goal, PlacePoint ball) {
  const float dx = ball.x - goal.x, dy = ball.y - goal.y;
  const float length = std::max(std::hypot(dx, dy), 0.01f);
  return {goal.x + d.share * dx - d.side * dy / length,
          goal.y + d.share * dy + d.side * dx / length};
}

// Towards the middle of the field from the ball's side: +1 or -1.
float Inwards(float y) {
  return y > 0 ? -1.0f : 1.0f;
}

PlacePoint Unclamped(int number, PlacePoint ball, PlacePoint goal) {
  switch (number) {
    case 2:
      return {ball.x - kBehindBall, ball.y + 0.5f * Inwards(ball.y)};
    case 3:
      return {ball.x + kAheadOfBall, ball.y + kStrikersApart * Inwards(ball.y)};
    case 5:
      return {ball.x + kAheadOfBall, ball.y - kStrikersApart * Inwards(ball.y)};
    case 4:
      return {ball.x - kMidfieldBehind, ball.y + kMidfieldApart};
    case 9:
      return {ball.x - kMidfieldBehind, ball.y - kMidfieldApart};
    default:
      break;
  }
  for (const DefenderPlace& d : kDefenders) {
    if (d.number == number) return Defender(d, goal, ball);
  }
  return Defender(kDefenders[2], goal, ball);
}
}  // namespace

bool IsStriker(int number) {
  return number == 2 || number == 3 || number == 5;
}

int FirstToBall(const std::vector<BallCandidate>& candidates) {
  if (candidates.empty()) return 0;
  float fastest = candidates.front().reach_time;
  for (const BallCandidate& c : candidates) fastest = std::min(fastest, c.reach_time);
  int first = 0;
  for (const BallCandidate& c : candidates) {
    if (c.reach_time <= fastest + kReachTie && (first == 0 || c.number < first)) first = c.number;
  }
  return first;
}

int SecondToBall(const std::vector<BallCandidate>& candidates, int first) {
  std::vector<BallCandidate> others;
  for (const BallCandidate& c : candidates) {
    if (c.number != first) others.push_back(c);
  }
  return FirstToBall(others);
}

int PlaceNumber(int number, int first, int second) {
  if (second == 0) return number;
  if (number == second) return kSupportNumber;
  if (number == kSupportNumber && first != kSupportNumber) return second;
  return number;
}

PlacePoint PlaceFor(int number, PlacePoint ball, const FieldSize& field) {
  const PlacePoint goal{-field.length / 2, 0};
  PlacePoint place = Unclamped(number, ball, goal);
  const float x_edge = field.length / 2 - kFieldMargin, y_edge = field.width / 2 - kFieldMargin;
  place.x = std::clamp(place.x, -x_edge, x_edge);
  place.y = std::clamp(place.y, -y_edge, y_edge);
  // A place on the ball moves off it, away from where it was (or back towards the own goal),
  // and the other way where a line holds it there.
  const float dx = place.x - ball.x, dy = place.y - ball.y;
  const float off = std::hypot(dx, dy);
  if (off < kClearOfBall) {
    const float away_x = off > 0.01f ? dx / off : -1.0f, away_y = off > 0.01f ? dy / off : 0.0f;
    for (const float way : {1.0f, -1.0f}) {
      place.x = std::clamp(ball.x + way * kClearOfBall * away_x, -x_edge, x_edge);
      place.y = std::clamp(ball.y + way * kClearOfBall * away_y, -y_edge, y_edge);
      if (std::hypot(place.x - ball.x, place.y - ball.y) >= kClearOfBall - 0.001f) break;
    }
  }
  return place;
}
