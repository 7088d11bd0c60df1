/*
 * Turns scenario JSON into placements, events and stop conditions, then plays them into a running
 * match. The helpers throw at the first mistake they meet, and parse_scenario turns that into a
 * false return with one reason. Events are sorted by time while parsing, because the runner walks
 * them once with a single index. The runner expects start() before the first cycle and apply_due()
 * before each step; stop_reason() only looks at the match.
 */
#include "practice/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "practice/geometry.h"

namespace practice {

namespace {

using nlohmann::json;

// A scenario mistake, reported as the one-line reason.
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Refuses misspelled keys, which would otherwise pass as missing optional ones: "headng" in a
// robot would quietly leave its heading at 0.
void only_keys(const json& object, std::initializer_list<const char*> keys, const char* where) {
  if (!object.is_object()) throw ScenarioError(std::string(where) + " must be an object");
  for (const auto& item : object.items()) {
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; })) {
      throw ScenarioError(std::string("unknown key '") + item.key() + "' in " + where);
    }
  }
}

double number(const json& object, const char* key, const char* where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    throw ScenarioError(std::string(where) + " needs a number '" + key + "'");
  }
  const double value = it->get<double>();
  // Keeps NaN and infinities out of the sort by time, which needs a consistent order, and out of
  // the later comparisons with time and distance.
  if (!std::isfinite(value))
    throw ScenarioError(std::string(where) + ": '" + key + "' is not finite");
  return value;
}

// The fallback stands in for a missing key alone; a key that is present with a wrong type, such as
// "vx": null, still throws.
double number_or(const json& object, const char* key, double fallback, const char* where) {
  return object.contains(key) ? number(object, key, where) : fallback;
}

Team team_of(const json& object, const char* where) {
  const auto it = object.find("team");
  if (it != object.end() && it->is_string()) {
    if (*it == "left") return Team::kLeft;
    if (*it == "right") return Team::kRight;
  }
  throw ScenarioError(std::string(where) + " needs \"team\": \"left\" or \"right\"");
}

RobotRef robot_of(const json& object, const char* where) {
  RobotRef robot;
  robot.team = team_of(object, where);
  robot.unum = static_cast<int>(number(object, "unum", where));
  return robot;
}

// Each kind found fills the event and is counted. The kinds share fields such as x, y and robot,
// so a second one would overwrite the first; the count at the end refuses that.
ScenarioEvent event_of(const json& item) {
  if (!item.is_object() || !item.contains("at")) throw ScenarioError("an event needs \"at\"");
  ScenarioEvent event;
  event.at = number(item, "at", "event");
  int kinds = 0;
  if (item.contains("knock")) {
    ++kinds;
    const json& k = item["knock"];
    only_keys(k, {"team", "unum", "onto"}, "knock");
    event.kind = ScenarioEvent::Kind::kKnock;
    event.robot = robot_of(k, "knock");
    // A missing "onto" reads as an empty text and fails the test below; one that is not a string
    // throws a JSON exception, which parse_scenario reports as well.
    const std::string onto = k.value("onto", "");
    if (onto != "front" && onto != "back") {
      throw ScenarioError("knock needs \"onto\": \"front\" or \"back\"");
    }
    event.onto = onto == "front" ? Posture::kLyingOnFront : Posture::kLyingOnBack;
  }
  if (item.contains("ball")) {
    ++kinds;
    const json& b = item["ball"];
    only_keys(b, {"x", "y", "vx", "vy"}, "ball event");
    event.kind = ScenarioEvent::Kind::kBall;
    event.x = number(b, "x", "ball event");
    event.y = number(b, "y", "ball event");
    event.vx = number_or(b, "vx", 0, "ball event");
    event.vy = number_or(b, "vy", 0, "ball event");
  }
  if (item.contains("place")) {
    ++kinds;
    const json& p = item["place"];
    only_keys(p, {"team", "unum", "x", "y", "heading"}, "place");
    event.kind = ScenarioEvent::Kind::kPlace;
    event.robot = robot_of(p, "place");
    event.x = number(p, "x", "place");
    event.y = number(p, "y", "place");
    event.heading_deg = number_or(p, "heading", 0, "place");
  }
  if (item.contains("disconnect")) {
    ++kinds;
    const json& d = item["disconnect"];
    only_keys(d, {"team", "unum"}, "disconnect");
    event.kind = ScenarioEvent::Kind::kDisconnect;
    event.robot = robot_of(d, "disconnect");
  }
  only_keys(item, {"at", "knock", "ball", "place", "disconnect"}, "event");
  if (kinds != 1)
    throw ScenarioError("an event needs exactly one of knock, ball, place, disconnect");
  return event;
}

StopCondition stop_of(const json& item) {
  only_keys(item, {"goal", "time", "near"}, "stop condition");
  // With the keys checked and exactly one present, the last branch below can take "near" for
  // granted.
  if (item.size() != 1)
    throw ScenarioError("a stop condition needs exactly one of goal, time, near");
  StopCondition stop;
  if (item.contains("goal")) {
    stop.kind = StopCondition::Kind::kGoal;
    const json& g = item["goal"];
    if (g == "any") {
      stop.goal_by = Team::kNone;
    } else if (g == "left") {
      stop.goal_by = Team::kLeft;
    } else if (g == "right") {
      stop.goal_by = Team::kRight;
    } else {
      throw ScenarioError("goal must be \"any\", \"left\" or \"right\"");
    }
  } else if (item.contains("time")) {
    stop.kind = StopCondition::Kind::kTime;
    stop.time = number(item, "time", "stop condition");
  } else {
    stop.kind = StopCondition::Kind::kNear;
    const json& n = item["near"];
    only_keys(n, {"team", "unum", "x", "y", "within"}, "near");
    stop.robot = robot_of(n, "near");
    stop.x = number(n, "x", "near");
    stop.y = number(n, "y", "near");
    stop.within = number(n, "within", "near");
  }
  return stop;
}

// Each key is optional: {} gives a scenario without placements, events or stops, and with duration
// and kickoff_at unset rather than 0.
Scenario scenario_of(const json& root) {
  only_keys(root, {"duration", "kickoff_at", "ball", "robots", "events", "stop"}, "the scenario");
  Scenario s;
  if (root.contains("duration")) s.duration = number(root, "duration", "the scenario");
  if (root.contains("kickoff_at")) s.kickoff_at = number(root, "kickoff_at", "the scenario");
  if (root.contains("ball")) {
    const json& b = root["ball"];
    only_keys(b, {"x", "y"}, "ball");
    Ball ball;
    ball.place(number(b, "x", "ball"), number(b, "y", "ball"));
    s.ball = ball;
  }
  for (const json& r : root.value("robots", json::array())) {
    only_keys(r, {"team", "unum", "x", "y", "heading"}, "a robot");
    s.robots.push_back({robot_of(r, "a robot"), number(r, "x", "a robot"),
                        number(r, "y", "a robot"), number_or(r, "heading", 0, "a robot")});
  }
  for (const json& e : root.value("events", json::array())) s.events.push_back(event_of(e));
  // apply_due stops at the first event that lies ahead, so a late one listed early would hold back
  // the rest. The stable sort keeps the file's order for equal times: a place and then a knock,
  // both at 5, stay in that order.
  std::stable_sort(s.events.begin(), s.events.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
  for (const json& c : root.value("stop", json::array())) s.stops.push_back(stop_of(c));
  return s;
}

}  // namespace

bool parse_scenario(const std::string& json_text, Scenario& out, std::string& error) {
  try {
    // The assignment comes after the whole text has been read, so a failure leaves `out` as it
    // was.
    out = scenario_of(json::parse(json_text));
    return true;
  } catch (const json::exception& e) {
    error = e.what();
  } catch (const ScenarioError& e) {
    error = e.what();
  }
  return false;
}

bool load_scenario(const std::string& path, Scenario& out, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  if (!parse_scenario(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

void ScenarioRunner::start(Match& match) {
  // Where it lies, with the match's physics.
  if (scenario_.ball) match.ball().place(scenario_.ball->x, scenario_.ball->y);
}

// Returns a negative number when the match has no such robot, since body 0 is a valid one. That is
// logged and not fatal: players come and go while the scenario runs.
int ScenarioRunner::body_of(const Match& match, const RobotRef& robot, const char* what) const {
  const int body = match.find(robot.team, robot.unum);
  if (body < 0) {
    std::cerr << "practice: scenario " << what << ": no robot " << team_text(robot.team) << ' '
              << robot.unum << " at " << match.time() << " s\n";
  }
  return body;
}

std::vector<int> ScenarioRunner::apply_due(Match& match) {
  std::vector<int> to_close;
  // kicked_off_at() is negative until the kick-off. The flag is set before the loop, so a robot
  // missing at that moment is logged once and not placed later. Placements come before the events,
  // so an event due in the same cycle has the last word.
  if (!placed_at_kickoff_ && match.referee().kicked_off_at() >= 0) {
    placed_at_kickoff_ = true;
    for (const Placement& p : scenario_.robots) {
      const int body = body_of(match, p.robot, "placement");
      if (body >= 0) match.place(body, p.x, p.y, p.heading_deg * kRadPerDeg);
    }
  }
  for (; next_event_ < scenario_.events.size(); ++next_event_) {
    const ScenarioEvent& e = scenario_.events[next_event_];
    // The tolerance absorbs rounding: an event at 0.06 still fires when the clock reads
    // 0.0599999999999. The break keeps next_event_ on this event for the next call, while an event
    // whose robot is missing is passed over for good.
    if (e.at > match.time() + 1e-9) break;
    switch (e.kind) {
      case ScenarioEvent::Kind::kBall:
        match.ball().place(e.x, e.y);
        match.ball().vx = e.vx;
        match.ball().vy = e.vy;
        break;
      case ScenarioEvent::Kind::kKnock:
        if (const int body = body_of(match, e.robot, "knock"); body >= 0) {
          match.players()[body].robot.knock_over(e.onto);
        }
        break;
      case ScenarioEvent::Kind::kPlace:
        if (const int body = body_of(match, e.robot, "place"); body >= 0) {
          match.place(body, e.x, e.y, e.heading_deg * kRadPerDeg);
        }
        break;
      case ScenarioEvent::Kind::kDisconnect:
        if (const int body = body_of(match, e.robot, "disconnect"); body >= 0) {
          // Only noted here, because the connections belong to the caller.
          to_close.push_back(body);
        }
        break;
    }
  }
  return to_close;
}

std::string ScenarioRunner::stop_reason(const Match& match) const {
  for (const StopCondition& stop : scenario_.stops) {
    switch (stop.kind) {
      case StopCondition::Kind::kGoal: {
        const Referee& r = match.referee();
        const int goals = stop.goal_by == Team::kNone ? r.score(Team::kLeft) + r.score(Team::kRight)
                                                      : r.score(stop.goal_by);
        if (goals > 0) return "goal";
        break;
      }
      case StopCondition::Kind::kTime:
        if (match.time() + 1e-9 >= stop.time) return "time";
        break;
      case StopCondition::Kind::kNear: {
        // Looked up without body_of, which would log a missing robot again in each cycle; for now
        // the condition just does not hold.
        const int body = match.find(stop.robot.team, stop.robot.unum);
        if (body < 0) break;
        const Robot& r = match.players()[body].robot;
        // The limit itself counts: from (0, 0) to a target at (3, 4) the distance is 5, so
        // "within": 5 stops the run.
        if (std::hypot(r.x() - stop.x, r.y() - stop.y) <= stop.within) return "near";
        break;
      }
    }
  }
  return "";
}

}  // namespace practice
