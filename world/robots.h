// The other robots on the field: team-mates and opponents as the camera last showed them or, for
// team-mates, as they last said of themselves, each with the cycle of that news.
#pragma once

#include <array>

// One robot of a view, on the field.
struct RobotSighting {
  bool team_mate = false;
  int number = 0;  // uniform number, 1 to RobotTracker::kMaxNumber
  float x = 0, y = 0;
  bool down = false;
  bool posture_known = false;  // head and a foot both seen: `down` is measured, not guessed
};

// What a team-mate said of itself (world/team_message.h carries it).
struct TeamReport {
  int number = 0;
  float x = 0, y = 0;
  float heading = 0;  // radians, field frame
  bool down = false;
  float reach_time = 0;  // its own estimate of the seconds it needs to reach the ball
};

struct TrackedRobot {
  bool known = false;
  float x = 0, y = 0;
  bool down = false;
  int news_cycle = 0;  // of the last sighting or report
  bool heard = false;  // the last news was a report: heading and reach_time hold
  float heading = 0;
  float reach_time = 0;
};

class RobotTracker {
 public:
  static constexpr int kMaxNumber = 11;

  // A sighting of a number out of range is dropped.
  void See(const RobotSighting& sighting, int cycle);
  void Hear(const TeamReport& report, int cycle);
  void Clear();

  const TrackedRobot& TeamMate(int number) const;
  const TrackedRobot& Opponent(int number) const;
  // Cycles since the last news of a known robot; a large number for one never seen.
  static int Age(const TrackedRobot& robot, int cycle);

 private:
  std::array<TrackedRobot, kMaxNumber + 1> mates_{}, opponents_{};  // by number; 0 unused
};

// Seconds a robot at (x, y) facing `heading` needs to reach the ball: the walk, the turn towards
// it and, for a robot that is down, the get-up.
float ReachTime(float x, float y, float heading, bool down, float ball_x, float ball_y);
// The same without the heading (a robot only seen): the turn taken as a quarter turn, the mean
// turn for a heading that is not known.
float ReachTimeUnturned(float x, float y, bool down, float ball_x, float ball_y);
