// The other robots in the world model: the robots in view placed on the field, and the reports
// team-mates say and hear.
#include <cmath>
#include <string_view>

#include "agent/nao_behavior.h"
#include "world/angles.h"
#include "world/team_message.h"

namespace {
constexpr float kStandingHeadHeight = 0.25f;  // m of head above the feet: less is a robot down
constexpr int kBallLostSweeps = 3;            // head-scan sweeps without the ball
constexpr float kBallLostPenalty = 30.0f;     // s: a robot that lost the ball claims it last
constexpr int kMaxHeardAtoms = 4;             // (hear TEAM TIME DIRECTION MESSAGE)

struct Ground {
  float x, y, height;  // relative to the camera, x along its heading
};

Ground OnGround(const NaoBehavior::VisionSense_t& part) {
  const double vertical = part.theta * kPi / 180, horizontal = part.phi * kPi / 180;
  const double ground = part.dist * std::cos(vertical);
  return {static_cast<float>(ground * std::cos(horizontal)),
          static_cast<float>(ground * std::sin(horizontal)),
          static_cast<float>(part.dist * std::sin(vertical))};
}

struct Mean {
  float x = 0, y = 0, height = 0;
  int count = 0;
  void Add(const Ground& g) {
    x += g.x;
    y += g.y;
    height += g.height;
    ++count;
  }
  Ground Value() const { return {x / count, y / count, height / count}; }
};
}  // namespace

void NaoBehavior::LocateRobots() {
  if (info_status.fix_cycle < 0) return;
  for (const RobotView& view : robot_views) {
    const bool team_mate = view.team == myTeamName;
    if (team_mate && view.number == player_number) continue;  // its own arms
    Mean feet, all;
    for (int part = 0; part < kRobotParts; ++part) {
      if (!view.parts[part].seen) continue;
      const Ground g = OnGround(view.parts[part]);
      all.Add(g);
      if (part == kRightFoot || part == kLeftFoot) feet.Add(g);
    }
    if (all.count == 0) continue;
    const Ground at = feet.count > 0 ? feet.Value() : all.Value();
    const float c = std::cos(head_orientation), s = std::sin(head_orientation);
    RobotSighting sighting;
    sighting.team_mate = team_mate;
    sighting.number = view.number;
    sighting.x = info_status.fix_x + c * at.x - s * at.y;
    sighting.y = info_status.fix_y + s * at.x + c * at.y;
    if (!std::isfinite(sighting.x) || !std::isfinite(sighting.y)) continue;
    if (view.parts[kHead].seen && feet.count > 0) {
      sighting.posture_known = true;
      sighting.down = OnGround(view.parts[kHead]).height - at.height < kStandingHeadHeight;
    }
    robots.See(sighting, cycle);
  }
}

void NaoBehavior::HearTeamMate(const sexp::Predicate& hear) {
  std::string_view atoms[kMaxHeardAtoms];
  int count = 0;
  for (sexp::Predicate::Iterator it(hear); it != hear.end(); ++it) {
    if (!it.is_atom() || count == kMaxHeardAtoms) return;
    atoms[count++] = it.atom();
  }
  // Current servers name the team first; older ones do not.
  if (count == 4 && atoms[0] != myTeamName) return;
  if (count != 3 && count != 4) return;
  const std::string_view direction = atoms[count - 2], message = atoms[count - 1];
  if (direction == "self") return;
  const std::optional<TeamReport> report = DecodeTeamReport(message, myTeamName);
  if (!report || report->number == player_number) return;
  robots.Hear(*report, cycle);
}

TeamReport NaoBehavior::OwnReport() const {
  TeamReport report;
  report.number = player_number;
  report.x = self_x;
  report.y = self_y;
  report.heading = self_orientation;
  report.down = fallen;
  report.reach_time = ReachTime(self_x, self_y, self_orientation, fallen, ball_x, ball_y);
  if (head_scan_swap_ball_unseen >= kBallLostSweeps) report.reach_time += kBallLostPenalty;
  return report;
}

std::string NaoBehavior::TeamSay() const {
  if (info_status.fix_cycle < 0 || !MaySay(player_number, server_time)) return "";
  return "(say " + EncodeTeamReport(OwnReport(), myTeamName) + ")";
}
