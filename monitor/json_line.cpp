/*
 * Builds one line of JSON text from the current state of a scene, without changing the scene.
 * JsonLine fills an insertion-ordered object, so the order of its assignments is the order of the
 * keys in the output. Small helpers turn positions, teams and the environment into values, and a
 * missing ball or goal width becomes null instead of a missing key.
 */
#include "monitor/json_line.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace monitor {
namespace {

// Keeps the keys in the documented order.
using json = nlohmann::ordered_json;

// Millimetres and hundredths of a degree are finer than anything a reader needs.
double Rounded(double value, double per_unit) {
  // With per_unit 1000, 1.23456 becomes 1234.56, then 1235, then 1.235.
  return std::round(value * per_unit) / per_unit;
}

json Position(const Vec3& v) {
  return json::array({Rounded(v.x, 1000), Rounded(v.y, 1000), Rounded(v.z, 1000)});
}

const char* TeamName(Team team) {
  switch (team) {
    case Team::kLeft:
      return "left";
    case Team::kRight:
      return "right";
    case Team::kUnknown:
      break;
  }
  return "unknown";
}

json EnvironmentJson(const Environment& environment) {
  json env = {{"field_length", environment.field_length},
              {"field_width", environment.field_width},
              {"goal_width", nullptr},
              {"play_modes", environment.play_modes}};
  // The key was already placed as null above, so assigning here changes its value but not its
  // position.
  if (environment.goal_width) env["goal_width"] = *environment.goal_width;
  return env;
}

}  // namespace

std::string JsonLine(const Scene& scene, bool with_environment) {
  const GameState& game = scene.game();
  json line;
  if (with_environment) line["env"] = EnvironmentJson(scene.environment());
  line["time"] = Rounded(game.time, 1000);
  line["half"] = game.half;
  line["play_mode"] = scene.play_mode_name();
  line["score"] = json::array({game.score_left, game.score_right});
  line["teams"] = json::array({game.team_left, game.team_right});
  // The explicit json(nullptr) gives both branches of the conditional the same type.
  line["ball"] = scene.ball() ? Position(*scene.ball()) : json(nullptr);
  json robots = json::array();
  for (const Robot& robot : scene.robots()) {
    robots.push_back({{"team", TeamName(robot.team)},
                      {"unum", robot.unum},
                      {"pos", Position(robot.torso)},
                      {"heading", Rounded(robot.heading_deg, 100)},
                      {"tilt", Rounded(robot.tilt_deg, 100)}});
  }
  line["robots"] = std::move(robots);
  // Names come from the server as bytes: invalid UTF-8 is replaced rather than thrown on.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace monitor
