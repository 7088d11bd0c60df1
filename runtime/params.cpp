#include "runtime/params.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

#define TUNABLE_FIELD(member) [](Tunables& t) -> double& { return t.member; }

const std::vector<TunableEntry> kTable = {
    {"walk_step_duration", TUNABLE_FIELD(behaviour.walk_step_duration), 0.12, 0.24, false,
     "step duration of every walk but the shot, s"},
    {"shot_step_duration", TUNABLE_FIELD(behaviour.shot_step_duration), 0.12, 0.24, false,
     "step duration of the walk through the ball, s"},
    {"shot_run_through", TUNABLE_FIELD(behaviour.shot_run_through), 0.2, 3.0, false,
     "metres the shot walks on beyond the ball: a longer shot dribbles further"},
    {"ball_close_distance", TUNABLE_FIELD(behaviour.ball_close_distance), 0.15, 0.5, false,
     "ball distance within which a player shoots or turns at the ball, m"},
    {"ball_aligned_angle", TUNABLE_FIELD(behaviour.ball_aligned_angle), 0.05, 0.5, false,
     "ball bearing that counts as straight ahead, rad: fewer, coarser turns"},
    {"approach_share", TUNABLE_FIELD(behaviour.approach_share), 0.5, 1.2, false,
     "share of the ball's distance each approach walk covers"},
    {"align_side_step", TUNABLE_FIELD(motion.align_side_step), 0.05, 0.3, false,
     "side step that brings the heading onto the goal before a shot, m"},
    {"align_side_from_miss", TUNABLE_FIELD(motion.align_side_from_miss), 0, 1, true,
     "1: a heading that misses the goal picks the side step's side from where it misses"},
    {"turn_step_duration", TUNABLE_FIELD(motion.turn_step_duration), 0.12, 0.24, false,
     "step duration of a turn, s"},
    {"step_forward_max", TUNABLE_FIELD(walk.step_x_max), 0.04, 0.16, false,
     "largest step forward, m: longer strides, fewer steps"},
    {"step_sideways_max", TUNABLE_FIELD(walk.step_y_max), 0.03, 0.12, false,
     "largest step sideways, m"},
    {"step_turn_max", TUNABLE_FIELD(walk.step_angle_max), 0.2, 1.0, false,
     "largest turn per step of a turn on the spot, rad"},
    {"step_height", TUNABLE_FIELD(walk.step_height), 0.01, 0.05, false,
     "highest lift of the swing foot, m"},
    {"pendulum_height", TUNABLE_FIELD(walk.com_height), 0.2, 0.4, false,
     "height of the inverted pendulum, m: the sway's time constant"},
    {"double_support_ratio", TUNABLE_FIELD(walk.double_support_ratio), 0, 0.5, false,
     "share of each step with both feet on the ground"},
    {"torso_com_offset", TUNABLE_FIELD(walk.torso_com_offset), -0.03, 0.03, false,
     "centre of mass ahead of the torso reference point, m: leans the walk"},
    {"torso_ankle_offset", TUNABLE_FIELD(walk.torso_ankle_offset), -0.02, 0.04, false,
     "torso ahead of the mid-ankles at rest, m: leans the stance"},
    {"torso_height", TUNABLE_FIELD(walk.torso_height), 0.26, 0.34, false,
     "torso reference point above the soles, m: how bent the knees walk"},
    {"feet_distance", TUNABLE_FIELD(walk.feet_distance), 0.08, 0.14, false,
     "lateral distance between the feet, m"},
    {"turn_centre", TUNABLE_FIELD(motion.turn_centre), -0.1, 0.1, false,
     "turn centre on the forward axis, m"},
    {"walk_approach_steps", TUNABLE_FIELD(motion.walk_approach_steps), 1, 30, true,
     "increments of the move into the walk start pose before every walk (a cycle each)"},
    {"use_kick", TUNABLE_FIELD(behaviour.use_kick), 0, 1, true,
     "kick instead of walking through the ball"},
    {"kick_range", TUNABLE_FIELD(behaviour.kick_range), 2, 20, false,
     "goal distance within which the striker kicks rather than walks the ball on, m"},
    {"kick_ball_ahead", TUNABLE_FIELD(behaviour.kick_ball_ahead), 0.05, 0.3, false,
     "ball centre ahead of the kicking foot's sole point before a kick, m"},
    {"kick_ball_inside", TUNABLE_FIELD(behaviour.kick_ball_inside), -0.06, 0.06, false,
     "ball centre inside the kicking foot's centre line before a kick, m"},
    {"kick_tolerance_ahead", TUNABLE_FIELD(behaviour.kick_tolerance_ahead), 0.01, 0.15, false,
     "how far ahead or short of its spot the ball may lie for a kick, m"},
    {"kick_tolerance_side", TUNABLE_FIELD(behaviour.kick_tolerance_side), 0.005, 0.12, false,
     "how far to either side of its spot the ball may lie for a kick, m"},
    {"kick_speed_divisor", TUNABLE_FIELD(motion.kick_speed_divisor), 1, 4, false,
     "kick motions' joint speed, (target - angle) / this: smaller is quicker"},
};

#undef TUNABLE_FIELD

const TunableEntry* FindTunable(const std::string& name) {
  for (const TunableEntry& entry : kTable) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Why `value` cannot be the value of `entry`, or empty when it can.
std::string ValueProblem(const TunableEntry& entry, const nlohmann::json& value) {
  if (!value.is_number()) return "is not a number";
  const double number = value.get<double>();
  if (!std::isfinite(number)) return "is not a finite number";
  std::ostringstream range;
  range << "is outside " << entry.min << " to " << entry.max;
  if (number < entry.min || number > entry.max) return range.str();
  if (entry.integer && number != std::floor(number)) return "is not a whole number";
  return "";
}

}  // namespace

const std::vector<TunableEntry>& TunableTable() {
  return kTable;
}

std::string TunableTableJson() {
  nlohmann::json rows = nlohmann::json::array();
  for (const TunableEntry& entry : kTable) {
    Tunables defaults;
    rows.push_back({{"name", entry.name},
                    {"default", entry.field(defaults)},
                    {"min", entry.min},
                    {"max", entry.max},
                    {"integer", entry.integer},
                    {"about", entry.about}});
  }
  return nlohmann::json{{"tunables", rows}}.dump();
}

bool ReadParamsFile(const std::string& path, Tunables& tunables, std::string& error) {
  const std::string where = "params file " + path + ": ";
  std::error_code ignored;
  std::ifstream file(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path, ignored) || !file) {
    error = where + "cannot be read";
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) {
    error = where + "cannot be read";
    return false;
  }
  nlohmann::json params;
  try {
    params = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // The library's text after its "[json.exception.KIND.N] " tag says where and why.
    const std::string why = e.what();
    error = where + "is not JSON: " + why.substr(why.find(']') + 2);
    return false;
  }
  if (!params.is_object()) {
    error = where + "is not a JSON object of name -> number";
    return false;
  }
  Tunables read = tunables;
  for (const auto& [name, value] : params.items()) {
    const TunableEntry* entry = FindTunable(name);
    if (entry == nullptr) {
      error = where + "unknown key '" + name + "'";
      return false;
    }
    const std::string problem = ValueProblem(*entry, value);
    if (!problem.empty()) {
      error = where + "key '" + name + "': " + value.dump() + " " + problem;
      return false;
    }
    entry->field(read) = value.get<double>();
  }
  tunables = read;
  return true;
}
