#include "behaviour/team_player.h"

#include <cmath>

#include "agent/nao_behavior.h"
#include "world/angles.h"

namespace {
constexpr int kFreshCycles = 75;      // 1.5 s: older news of a team-mate is not counted
constexpr int kBallLostSweeps = 6;    // head-scan sweeps without the ball: it is searched for
constexpr int kBallUnseenSweeps = 2;  // sweeps after which it turns to where it saw the ball
constexpr float kKeepOff = 0.5f;      // m from a team-mate, the least kept
constexpr float kCorridor = 0.4f;     // m either side of the walk's line that must be clear
// Every walk's start and stop risks a fall on real physics: a robot stands until its place is a
// metre away, and turns to the ball only when it looks well past it.
constexpr float kAtPlace = 1.0f;      // m
constexpr float kFacing = 0.35f;      // rad of bearing within which it walks rather than turns
constexpr float kFaceBall = 1.2f;     // rad
constexpr float kLongestWalk = 1.5f;  // m of one walk; then it judges again
constexpr float kSideStep = 0.3f;     // m round a team-mate in the way
}  // namespace

team_player::team_player(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent),
      root(root),
      log(log),
      striker_machine(std::make_unique<striker>(agent, root, log)),
      table(*this) {
  table.sub(TO_BALL, *striker_machine)
      .leaf(INIT, &team_player::what_to_do_in_state_init)
      .leaf(TO_PLACE, &team_player::what_to_do_in_state_to_place);
  table.from(INIT)
      .to(TO_BALL, &team_player::transition_from_init_to_to_ball_1_test)
      .to(TO_PLACE, &team_player::transition_from_init_to_to_place_2_test);
  table.from(TO_PLACE).to(TO_BALL, &team_player::transition_from_to_place_to_to_ball_1_test);
  table.from(TO_BALL).to(TO_PLACE, &team_player::transition_from_to_ball_to_to_place_1_test);
  Init_behavior();
}

void team_player::Init_behavior() {
  state = INIT;
}
void team_player::Reinit_behavior() {
  state = INIT;
}
void team_player::Apply_behavior() {
  table.apply();
}
void team_player::SetLog() {
  log = true;
  striker_machine->SetLog();
}

// A walk of the striker's that a fall or a goal cut is continued there: a new walk may not
// begin before it ends.
bool team_player::transition_from_init_to_to_ball_1_test() {
  return agent->init_pose_done &&
         (agent->rotate_for_search_local_init || agent->rotate_to_ball_local_init ||
          agent->rotate_to_approach_to_ball_local_init ||
          agent->walk_to_approach_to_ball_local_init || agent->real_shoot_local_init ||
          agent->align_to_goal_local_init || agent->place_for_kick_local_init ||
          agent->kick_local_init);
}

bool team_player::transition_from_init_to_to_place_2_test() {
  return agent->init_pose_done;
}

bool team_player::transition_from_to_place_to_to_ball_1_test() {
  return idle() && (first_to_ball() || ball_lost());
}

// Only between walks, so that the striker's approach or shot is never cut.
bool team_player::transition_from_to_ball_to_to_place_1_test() {
  return idle() && !agent->rotate_for_search_local_init && !first_to_ball() && !ball_lost();
}

void team_player::what_to_do_in_state_init() {
  standing_pose_start(AfterPose::stop_joints);
}

void team_player::what_to_do_in_state_to_place() {
  walk_action(agent->team_place_local_init, walk_period(), [this] { return walk_to_place(); });
}

bool team_player::ball_lost() const {
  return agent->head_scan_swap_ball_unseen >= kBallLostSweeps;
}

std::vector<BallCandidate> team_player::ball_candidates() const {
  std::vector<BallCandidate> candidates;
  // The goalkeeper keeps to its goal; without team_play_all only the strikers take part.
  const bool all = agent->tunables.behaviour.team_play_all != 0;
  for (int number = 2; number <= RobotTracker::kMaxNumber; ++number) {
    if (!all && !IsStriker(number)) continue;
    if (number == agent->player_number) {
      candidates.push_back({number, agent->OwnReport().reach_time});
      continue;
    }
    const TrackedRobot& mate = agent->robots.TeamMate(number);
    if (!fresh(mate)) continue;
    const float reach =
        mate.heard ? mate.reach_time
                   : ReachTimeUnturned(mate.x, mate.y, mate.down, agent->ball_x, agent->ball_y);
    candidates.push_back({number, reach});
  }
  return candidates;
}

bool team_player::fresh(const TrackedRobot& mate) const {
  return RobotTracker::Age(mate, agent->cycle) <= kFreshCycles;
}

std::vector<const TrackedRobot*> team_player::fresh_mates() const {
  std::vector<const TrackedRobot*> mates;
  for (int number = 1; number <= RobotTracker::kMaxNumber; ++number) {
    const TrackedRobot& mate = agent->robots.TeamMate(number);
    if (number != agent->player_number && fresh(mate)) mates.push_back(&mate);
  }
  return mates;
}

bool team_player::first_to_ball() const {
  return FirstToBall(ball_candidates()) == agent->player_number;
}

PlacePoint team_player::place() const {
  const float sign = agent->OwnSideSign();
  const std::vector<BallCandidate> candidates = ball_candidates();
  const int first = FirstToBall(candidates);
  const int taken = PlaceNumber(agent->player_number, first, SecondToBall(candidates, first));
  const PlacePoint own =
      PlaceFor(taken, {sign * agent->ball_x, sign * agent->ball_y}, agent->field);
  PlacePoint at{sign * own.x, sign * own.y};
  for (const TrackedRobot* mate : fresh_mates()) {
    const float dx = at.x - mate->x, dy = at.y - mate->y, apart = std::hypot(dx, dy);
    if (apart >= kKeepOff) continue;
    const float ux = apart > 0.01f ? dx / apart : 1.0f, uy = apart > 0.01f ? dy / apart : 0.0f;
    at = {mate->x + kKeepOff * ux, mate->y + kKeepOff * uy};
  }
  return at;
}

// One walk towards the place: a turn to face it, or a straight walk that stops short of a
// team-mate in the way (a side step round one close ahead); at the place, or with the ball out of
// sight, a turn to the ball.
std::optional<WalkRequest> team_player::walk_to_place() const {
  const PlacePoint target = place();
  const float x = agent->self_x, y = agent->self_y, heading = agent->self_orientation;
  const float distance = std::hypot(target.x - x, target.y - y);
  const float to_ball = WrapAngle(std::atan2(agent->ball_y - y, agent->ball_x - x) - heading);
  const bool ball_unseen = agent->head_scan_swap_ball_unseen >= kBallUnseenSweeps;
  if (ball_unseen && std::fabs(to_ball) > kFacing) return WalkRequest{0, 0, to_ball};
  if (distance < kAtPlace) {
    if (std::fabs(to_ball) <= kFaceBall) return std::nullopt;
    return WalkRequest{0, 0, to_ball};
  }
  const float bearing = WrapAngle(std::atan2(target.y - y, target.x - x) - heading);
  if (std::fabs(bearing) > kFacing) return WalkRequest{0, 0, bearing};
  float walk = std::fmin(distance, kLongestWalk);
  float side = 0;
  for (const TrackedRobot* mate : fresh_mates()) {
    const float dx = mate->x - x, dy = mate->y - y;
    const float along = dx * std::cos(heading) + dy * std::sin(heading);
    const float across = -dx * std::sin(heading) + dy * std::cos(heading);
    if (along <= 0 || along > walk + kKeepOff || std::fabs(across) > kCorridor) continue;
    walk = std::fmin(walk, along - kKeepOff);
    side = across > 0 ? -kSideStep : kSideStep;
  }
  if (walk < 0.1f)
    return side != 0 ? std::optional<WalkRequest>(WalkRequest{0, side, 0}) : std::nullopt;
  return WalkRequest{walk, 0, 0};
}
