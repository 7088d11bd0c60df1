/*
 * Turns a match into three outputs: a JSON summary, a CSV table with one row per cycle, and an SVG
 * picture of the field. The summary reads the current state of the referee, the players and the
 * ball. The table's rows and the picture's trajectories come from match.samples() instead, so they
 * are there only if the match was recording. Bodies are matched across players, samples and labels
 * by their index, and angles are converted from radians to degrees on the way out.
 */
#include "practice/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "practice/field.h"

namespace practice {

namespace {

using nlohmann::json;

// To a number of decimals, as the double nearest that decimal, so that it prints short (and
// without a minus sign on zero).
double rounded(double value, int decimals = 3) {
  // With three decimals, 1.23456 becomes 1234.56, then 1235, then 1.235. A value of -0.0004 rounds
  // to negative zero, which adding 0.0 turns into plain zero.
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale + 0.0;
}

double degrees(double radians) {
  return rounded(radians * kDegPerRad, 1);
}

// One pass over the input, so the & of an entity just written is not escaped again. Bytes of
// multi-byte UTF-8 characters pass through unchanged, since the four special characters are ASCII.
std::string xml_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Column names of the bodies, side, team name and number: "left_Korvale_2"; a body that never
// registered is "body3".
std::vector<std::string> body_labels(const Match& match) {
  // Labels stay in body order, so labels[i] names the columns of samples' robots[i].
  std::vector<std::string> labels;
  std::set<std::string> used;
  const auto& players = match.players();
  for (size_t i = 0; i < players.size(); ++i) {
    const Player& p = players[i];
    std::string label = p.team == Team::kNone ? "body" + std::to_string(i)
                                              : std::string(team_text(p.team)) + "_" + p.team_name +
                                                    "_" + std::to_string(p.unum);
    // Two bodies can share side, name and number, for instance when a player has left and another
    // took its number. The later one gets its body index, as in "left_Korvale_2#5", to keep the
    // column names apart.
    if (!used.insert(label).second) label += "#" + std::to_string(i);
    labels.push_back(label);
  }
  return labels;
}

// The picture's name of a body beside its last position: "Korvale 2", or "body3".
std::string svg_label(const Player& p, size_t body) {
  if (p.team == Team::kNone) return "body" + std::to_string(body);
  return p.team_name + " " + std::to_string(p.unum);
}

// The pose as sent is written unrounded, to show exactly what the player asked for; only the
// body's true pose is rounded. A player without beams yields an empty array, not null.
json beams_json(const Player& p) {
  json beams = json::array();
  for (const BeamRecord& b : p.beams) {
    beams.push_back({{"time", rounded(b.time)},
                     {"mode", play_mode_text(b.mode)},
                     {"x", b.x},
                     {"y", b.y},
                     {"rot", b.rot},
                     {"accepted", b.accepted},
                     {"true_x", rounded(b.true_x)},
                     {"true_y", rounded(b.true_y)},
                     {"true_heading", degrees(b.true_heading)}});
  }
  return beams;
}

}  // namespace

std::string summary_json(const Match& match, const RunFacts& facts) {
  const Referee& referee = match.referee();
  json goals = json::array();
  for (const GoalRecord& g : referee.goals()) {
    goals.push_back({{"team", team_text(g.scorer)},
                     {"time", rounded(g.time)},
                     {"game_time", rounded(g.game_time)}});
  }
  json players = json::array();
  // Players whose connection has gone are listed too, with "connected" false, so array positions
  // remain body indices.
  for (const Player& p : match.players()) {
    const Robot& r = p.robot;
    players.push_back({{"team", team_text(p.team)},
                       {"name", p.team_name},
                       {"unum", p.unum},
                       {"type", r.type()},
                       {"connected", p.present},
                       {"x", rounded(r.x())},
                       {"y", rounded(r.y())},
                       {"heading", degrees(r.heading())},
                       {"fallen", r.fallen()},
                       {"distance", rounded(p.walk.distance())},
                       {"falls", r.falls},
                       {"getups", r.getups},
                       {"touches", p.touches},
                       {"late_answers", p.late_answers},
                       {"malformed", p.malformed},
                       {"slowest_answer_ms", rounded(p.slowest_answer * 1000, 2)},
                       {"beams_sent", p.beams_sent},
                       {"beams", beams_json(p)}});
  }
  // Negative until the game has left BeforeKickOff; the summary then holds null instead of a
  // made-up time.
  const double kickoff = referee.kicked_off_at();
  json summary = {
      {"score", {{"left", referee.score(Team::kLeft)}, {"right", referee.score(Team::kRight)}}},
      {"duration", rounded(match.time())},
      {"game_time", rounded(referee.game_time())},
      {"kickoff_at", kickoff >= 0 ? json(rounded(kickoff)) : json(nullptr)},
      {"cycles", match.cycle()},
      {"wall_time", rounded(facts.wall_seconds)},
      {"stop", facts.stop_reason},
      {"mode", play_mode_text(referee.mode())},
      {"field", match.field().size.Text()},
      {"teams",
       {{"left", std::string(match.team_name(Team::kLeft))},
        {"right", std::string(match.team_name(Team::kRight))}}},
      {"ball", {{"x", rounded(match.ball().x)}, {"y", rounded(match.ball().y)}}},
      {"goals", goals},
      {"players", players}};
  return summary.dump();
}

// Returns false when the file cannot be created or when closing it fails; fclose writes out what
// is still buffered, so an error can show up as late as that.
bool write_trace(const Match& match, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  const std::vector<std::string> labels = body_labels(match);
  std::fputs("time,mode,ball_x,ball_y", file);
  for (const std::string& label : labels) {
    std::fprintf(file, ",%s_x,%s_y,%s_heading,%s_fallen", label.c_str(), label.c_str(),
                 label.c_str(), label.c_str());
  }
  std::fputc('\n', file);
  for (const CycleSample& s : match.samples()) {
    std::fprintf(file, "%.2f,%s,%.3f,%.3f", s.time, play_mode_text(s.mode), s.ball_x, s.ball_y);
    // Runs over the labels, not the sample's robots, so that each row has as many cells as the
    // header. A body that joined after this cycle is not in the sample yet; like an absent one it
    // gets four empty cells.
    for (size_t i = 0; i < labels.size(); ++i) {
      if (i < s.robots.size() && s.robots[i].present) {
        const RobotSample& r = s.robots[i];
        std::fprintf(file, ",%.3f,%.3f,%.1f,%d", r.x, r.y, r.heading * kDegPerRad,
                     r.fallen ? 1 : 0);
      } else {
        std::fputs(",,,,", file);
      }
    }
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
}

bool write_svg(const Match& match, const std::string& path) {
  std::ofstream svg(path);
  if (!svg) return false;
  const Field& field = match.field();
  // Pixels per metre: a 21 m field is 840 pixels wide, a longer one as wide.
  const double scale = 40 * std::min(1.0, 10.5 / field.half_length);
  constexpr double kMargin = 1;  // metres around the field
  // A 21x14 field at 40 pixels per metre gives 2 * 11.5 * 40 = 920 wide and 2 * 8 * 40 + 30 = 670
  // high. The extra 30 pixels are the strip for the score line.
  const double width = 2 * (field.half_length + kMargin) * scale;
  const double height = 2 * (field.half_width + kMargin) * scale + 30;
  auto px = [&](double x) { return (x + field.half_length + kMargin) * scale; };
  // SVG's y grows downwards and the field's upwards, so y is flipped: on a 14 m wide field at
  // scale 40, y = 7 lands at 70 and y = -7 at 630.
  auto py = [&](double y) { return (field.half_width + kMargin - y) * scale + 30; };
  char buffer[256];
  // Returns a copy, so several calls can share `buffer` within one output expression. The trailing
  // space separates the points of a polyline.
  auto point = [&](double x, double y) {
    std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", px(x), py(y));
    return std::string(buffer);
  };

  const Referee& referee = match.referee();
  // SVG paints in document order: background first, then lines, trajectories and finally the ball,
  // which therefore lies on top.
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#2e7d32\"/>\n";
  svg << "<text x=\"10\" y=\"20\" fill=\"white\" font-size=\"16\">"
      << xml_escaped(match.team_name(Team::kLeft)) << " (left, blue) " << referee.score(Team::kLeft)
      << " : " << referee.score(Team::kRight) << " " << xml_escaped(match.team_name(Team::kRight))
      << " (right, red) — " << match.time() << " s simulated</text>\n";
  svg << "<g stroke=\"white\" stroke-width=\"2\" fill=\"none\">\n";
  for (const LineSegment& line : field.lines) {
    svg << "<polyline points=\"" << point(line.a.x, line.a.y) << point(line.b.x, line.b.y)
        << "\"/>\n";
  }
  const double goal_line = field.half_length, post = field.goal_half_width;
  // Each goal is an open line from one post back, across and forward to the other; its own stroke
  // overrides the group's white.
  for (double side : {-1.0, 1.0}) {
    const double back = side * (goal_line + kGoalDepth);
    svg << "<polyline stroke=\"#ffeb3b\" points=\"" << point(side * goal_line, post)
        << point(back, post) << point(back, -post) << point(side * goal_line, -post) << "\"/>\n";
  }
  svg << "</g>\n";

  // Trajectories, one point every ten cycles.
  const auto& samples = match.samples();
  const auto& players = match.players();
  for (size_t body = 0; body < players.size(); ++body) {
    const char* colour = players[body].team == Team::kRight  ? "#e53935"
                         : players[body].team == Team::kLeft ? "#1e88e5"
                                                             : "#9e9e9e";
    std::string points;
    double last_x = 0, last_y = 0;
    for (size_t i = 0; i < samples.size(); i += 10) {
      // Cycles without the body are skipped, so the polyline runs straight across such a gap. The
      // last point kept also places the circle and the name: with 25 samples the points are 0, 10
      // and 20.
      if (body >= samples[i].robots.size() || !samples[i].robots[body].present) continue;
      last_x = samples[i].robots[body].x;
      last_y = samples[i].robots[body].y;
      points += point(last_x, last_y);
    }
    // Without a point, last_x and last_y are still their initial zeros and would put a marker at
    // the centre of the field.
    if (points.empty()) continue;
    svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\""
        << points << "\"/>\n";
    svg << "<circle cx=\"" << px(last_x) << "\" cy=\"" << py(last_y) << "\" r=\"6\" fill=\""
        << colour << "\"/>\n";
    svg << "<text x=\"" << px(last_x) + 8 << "\" y=\"" << py(last_y) - 8 << "\" fill=\"white\">"
        << xml_escaped(svg_label(players[body], body)) << "</text>\n";
  }
  std::string ball_points;
  for (size_t i = 0; i < samples.size(); i += 10)
    ball_points += point(samples[i].ball_x, samples[i].ball_y);
  if (!ball_points.empty()) {
    svg << "<polyline fill=\"none\" stroke=\"#ff9800\" stroke-width=\"2\" stroke-dasharray=\"4 3\" "
           "points=\""
        << ball_points << "\"/>\n";
  }
  // Uses the ball's current position, not a sample, so the ball is drawn even when nothing was
  // recorded.
  svg << "<circle cx=\"" << px(match.ball().x) << "\" cy=\"" << py(match.ball().y)
      << "\" r=\"5\" fill=\"#ff9800\" stroke=\"black\"/>\n";
  svg << "</svg>\n";
  return static_cast<bool>(svg);
}

}  // namespace practice
