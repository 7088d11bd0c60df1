/*
 * Alternates between turning to the ball and walking at it. ALIGN_BALL turns until the ball is
 * within the alignment limit, and WALK goes on only while its test accepts the ball and the
 * heading. Neither state gives up the run; the defender machine above does that when the ball is
 * unseen.
 */
#include "behaviour/goto_ball_and_defend.h"

#include "agent/nao_behavior.h"

namespace {
// Half-width of the heading cone around the direction of the opponents' goal.
constexpr double kQuarterPi = 0.7853981633974483;
constexpr float kDefendDistance = 3.0f;
}  // namespace

goto_ball_and_defend::goto_ball_and_defend(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent), root(root), log(log), table(*this) {
  table.leaf(ALIGN_BALL, &goto_ball_and_defend::what_to_do_in_state_align_ball)
      .leaf(WALK, &goto_ball_and_defend::what_to_do_in_state_walk);
  table.from(ALIGN_BALL).to(WALK, &goto_ball_and_defend::transition_from_align_ball_to_walk_1_test);
  table.from(WALK).to(ALIGN_BALL, &goto_ball_and_defend::transition_from_walk_to_align_ball_1_test);
  Init_behavior();
}

void goto_ball_and_defend::Init_behavior() {
  state = ALIGN_BALL;
}
void goto_ball_and_defend::Reinit_behavior() {
  state = ALIGN_BALL;
}
void goto_ball_and_defend::Apply_behavior() {
  table.apply();
}
void goto_ball_and_defend::SetLog() {
  log = true;
}

bool goto_ball_and_defend::transition_from_align_ball_to_walk_1_test() {
  if (agent->defend_walk_local_init) return true;
  return idle() && ball_aligned();
}

// Stays walking only for a seen ball within 3 m while the body faces the opponent's half.
bool goto_ball_and_defend::transition_from_walk_to_align_ball_1_test() {
  // A running walk is finished before anything is judged. After it, a heading of 0.5 rad with the
  // ball at 2.5 m stays in WALK, while a heading of 1.0 rad or a ball at 3.2 m goes back to
  // ALIGN_BALL, before a new walk is asked for.
  if (agent->walk_is_active()) return false;
  if (!ball_seen()) return true;
  const double heading = agent->OwnFrameHeading(agent->body_orientation);
  const bool facing_forward = heading < kQuarterPi && heading > -kQuarterPi;
  return !(facing_forward && ball_distance() <= kDefendDistance);
}

void goto_ball_and_defend::what_to_do_in_state_align_ball() {
  walk_action(agent->align_ball_local_init, walk_period(), [this] {
    return WalkRequest{0, 0, ball_angle()};
  });
}

void goto_ball_and_defend::what_to_do_in_state_walk() {
  walk_action(agent->defend_walk_local_init, walk_period(), [this] {
    // With no walk active, the test earlier in this cycle has already limited this distance to 3
    // m.
    return WalkRequest{ball_distance(), 0, 0};
  });
}
