/*
 * Streams a match to disk as one JSON document. The calls must come in order: open writes the head
 * and leaves the frames array open, record runs after each cycle, and finish closes the array and
 * appends the teams and events. Frames go straight to the file, while events collect in events_
 * because they come after the frames in the document. note_events finds events by comparing the
 * match with what it saw in the previous cycle, and its result also decides whether record writes
 * an extra frame.
 */
#include "practice/replay.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "practice/field.h"

namespace practice {

namespace {

// The shortest text of a value rounded to `decimals`: "1.5", "-2", "0" (never "-0").
void append_compact(std::string& out, double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Adding 0.0 turns a negative zero into plain zero: -0.001 at two decimals rounds to -0.0 and
  // ends up as 0.
  value = std::round(value * scale) / scale + 0.0;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // snprintf returns the length it needed, which can exceed the buffer. Using that as n would read
  // past the text, so such a value becomes 0.
  if (n <= 0 || n >= int(sizeof text)) {
    out += '0';
    return;
  }
  // Strips "1.50" to "1.5" and "2.00" to "2". Without decimals the zeros are significant: a
  // heading of 90 would shrink to "9".
  if (decimals > 0) {
    while (text[n - 1] == '0') --n;
    if (text[n - 1] == '.') --n;
  }
  if (n == 2 && text[0] == '-' && text[1] == '0') {
    out += '0';
    return;
  }
  out.append(text, size_t(n));
}

// kNone would come out as "l", so callers pass only bodies or records that have a team.
const char* short_team(Team team) {
  return team == Team::kRight ? "r" : "l";
}

std::string team_field(Team team) {
  return std::string("\"team\":\"") + short_team(team) + '"';
}

// Who and where, for the events of one robot.
std::string robot_fields(const Player& p) {
  std::string out = team_field(p.team) + ",\"unum\":" + std::to_string(p.unum) + ",\"x\":";
  append_compact(out, p.robot.x(), 2);
  out += ",\"y\":";
  append_compact(out, p.robot.y(), 2);
  return out;
}

}  // namespace

ReplayWriter::~ReplayWriter() {
  if (file_) std::fclose(file_);
}

bool ReplayWriter::open(const std::string& path, const FieldSize& size) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  std::string head = "{\"replay\":\"vandrel\",\"version\":1,\"source\":\"practice\",\"field\":";
  const std::pair<const char*, double> field[] = {{"length", size.length},
                                                  {"width", size.width},
                                                  {"goal_width", size.goal_width},
                                                  {"goal_depth", kGoalDepth},
                                                  {"penalty_length", kPenaltyAreaLength},
                                                  {"penalty_width", 2 * kPenaltyAreaHalfWidth},
                                                  {"centre_circle", kCentreCircleRadius}};
  for (const auto& [name, value] : field) {
    // The head ends in ':' only before the first size, so this picks the opening brace once and a
    // comma afterwards.
    head += head.back() == ':' ? "{\"" : ",\"";
    head += name;
    head += "\":";
    append_compact(head, value, 3);  // the sizes are floats: 2.1 stays 2.1
  }
  head += "},\"frames\":[";
  std::fputs(head.c_str(), file_);
  return true;
}

void ReplayWriter::record(const Match& match) {
  if (!file_) return;
  // A cycle with an event gets a frame too, so that the event can be seen at its time.
  const bool eventful = note_events(match);
  // Cycles 1, 4, 7 and so on get a regular frame. note_events is called outside this condition
  // because it has to run in every cycle to keep its counters current.
  if (eventful || (match.cycle() - 1) % kCyclesPerFrame == 0) write_frame(match);
}

// A frame is a positional array of time, game time, mode, both scores, ball x and y, and the
// robots, for example [12.34,10.2,"PlayOn",1,0,3.5,-2,[["l",2,-1,0.25,90,0]]]. The last two values
// of a robot are its heading in whole degrees and its fallen flag. The order is part of the file
// format.
void ReplayWriter::write_frame(const Match& match) {
  const Referee& referee = match.referee();
  line_.clear();
  line_ += first_frame_ ? "\n[" : ",\n[";
  first_frame_ = false;
  append_compact(line_, match.time(), 2);
  line_ += ',';
  append_compact(line_, referee.game_time(), 2);
  line_ += ",\"";
  line_ += play_mode_text(referee.mode());
  line_ += "\",";
  line_ += std::to_string(referee.score(Team::kLeft));
  line_ += ',';
  line_ += std::to_string(referee.score(Team::kRight));
  line_ += ',';
  append_compact(line_, match.ball().x, 2);
  line_ += ',';
  append_compact(line_, match.ball().y, 2);
  line_ += ",[";
  bool first_robot = true;
  for (const int body : match.play_order()) {
    const Player& p = match.players()[body];
    if (p.team == Team::kNone) continue;  // beside the field until it registers
    line_ += first_robot ? "[\"" : ",[\"";
    first_robot = false;
    line_ += short_team(p.team);
    line_ += "\",";
    line_ += std::to_string(p.unum);
    line_ += ',';
    append_compact(line_, p.robot.x(), 2);
    line_ += ',';
    append_compact(line_, p.robot.y(), 2);
    line_ += ',';
    append_compact(line_, p.robot.heading() * kDegPerRad, 0);
    line_ += p.robot.fallen() ? ",1]" : ",0]";
  }
  line_ += "]]";
  std::fputs(line_.c_str(), file_);
}

bool ReplayWriter::note_events(const Match& match) {
  const size_t length_before = events_.size();
  // Has to be read before last_mode_ is updated below.
  const bool mode_changed = match.referee().mode() != last_mode_;
  const double now = match.time();
  const Referee& referee = match.referee();
  const PlayMode mode = referee.mode();
  if (mode != last_mode_ && (mode == PlayMode::kKickOffLeft || mode == PlayMode::kKickOffRight)) {
    add_event(now, "kickoff",
              team_field(mode == PlayMode::kKickOffLeft ? Team::kLeft : Team::kRight));
  }
  last_mode_ = mode;
  // goals_seen_ indexes the referee's growing list, so each goal is reported once.
  for (; goals_seen_ < referee.goals().size(); ++goals_seen_) {
    const GoalRecord& goal = referee.goals()[goals_seen_];
    add_event(goal.time, "goal",
              team_field(goal.scorer) + ",\"score\":[" +
                  std::to_string(referee.score(Team::kLeft)) + "," +
                  std::to_string(referee.score(Team::kRight)) + "]");
  }
  const auto& players = match.players();
  // Bodies that are new since the last cycle start with zero counters.
  seen_.resize(players.size());
  for (size_t body = 0; body < players.size(); ++body) {
    const Player& p = players[body];
    Seen& seen = seen_[body];
    const Robot& r = p.robot;
    if (p.team != Team::kNone && p.present) {
      if (r.falls > seen.falls) add_event(now, "fall", robot_fields(p));
      if (r.getups > seen.getups) add_event(now, "getup", robot_fields(p));
      // The first accepted beam of each phase: players repeat theirs every cycle of it.
      if (p.beams.size() > seen.beams && p.beams.back().accepted)
        add_event(now, "beam", robot_fields(p));
    }
    // Updated for absent and unregistered bodies too, so what happened to them meanwhile is not
    // reported as an event later.
    seen = {r.falls, r.getups, p.beams.size()};
  }
  return mode_changed || events_.size() != length_before;
}

// type and fields are inserted unescaped, so they must already be valid inside JSON.
void ReplayWriter::add_event(double time, const char* type, const std::string& fields) {
  if (!events_.empty()) events_ += ",\n";
  events_ += "{\"t\":";
  append_compact(events_, time, 2);
  events_ += ",\"type\":\"";
  events_ += type;
  events_ += "\",";
  events_ += fields;
  events_ += '}';
}

bool ReplayWriter::finish(const Match& match) {
  if (!file_) return false;
  // Team names pass through the JSON library so that quotes and backslashes in them are escaped.
  const nlohmann::json teams = {{"left", std::string(match.team_name(Team::kLeft))},
                                {"right", std::string(match.team_name(Team::kRight))}};
  std::string tail = "],\n\"teams\":" + teams.dump() + ",\"duration\":";
  append_compact(tail, match.time(), 2);
  tail += ",\"events\":[\n" + events_ + "]}\n";
  std::fputs(tail.c_str(), file_);
  const bool ok = !std::ferror(file_);
  // Closing flushes buffered text and can fail by itself, so its result counts as well. Clearing
  // file_ afterwards keeps the destructor from closing it again.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

}  // namespace practice
