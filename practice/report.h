// What a run leaves behind: the summary line, the per-cycle trace and the picture.
#pragma once

#include <string>

#include "practice/match.h"

namespace practice {

struct RunFacts {
  std::string stop_reason;  // "time", "goal", "near", "half time", "interrupted"
  double wall_seconds = 0;
};

// One line of JSON: score, duration, goals, and per player its team, number and counts.
std::string summary_json(const Match& match, const RunFacts& facts);

// One CSV row per recorded cycle: time, play mode, ball, and x, y, heading (degrees), fallen
// of every robot that took part (empty cells while it was not on the field).
bool write_trace(const Match& match, const std::string& path);

// The field with the trajectories of the robots and of the ball.
bool write_svg(const Match& match, const std::string& path);

}  // namespace practice
