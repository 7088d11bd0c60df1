#include "behaviour/shoot.h"

#include <cstdio>

#include "agent/nao_behavior.h"

shoot::shoot(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent), root(root), log(log), table(*this) {
  table.leaf(INIT)
      .leaf(ALIGN_TO_GOAL, &shoot::what_to_do_in_state_align_to_goal)
      .leaf(REAL_SHOOT, &shoot::what_to_do_in_state_real_shoot);
  table.from(INIT)
      .to(ALIGN_TO_GOAL, &shoot::transition_from_init_to_align_to_goal_1_test)
      .to(REAL_SHOOT, &shoot::transition_from_init_to_real_shoot_2_test);
  table.from(ALIGN_TO_GOAL).to(INIT, &shoot::transition_from_align_to_goal_to_init_1_test);
  table.from(REAL_SHOOT).to(INIT, &shoot::transition_from_real_shoot_to_init_1_test);
  Init_behavior();
}

void shoot::Init_behavior() {
  state = INIT;
}
void shoot::Reinit_behavior() {
  state = INIT;
}
void shoot::Apply_behavior() {
  table.apply();
}
void shoot::SetLog() {
  log = true;
}

// While idle the alignment is checked every cycle; a misaligned heading side-steps first.
bool shoot::transition_from_init_to_align_to_goal_1_test() {
  if (agent->align_to_goal_local_init) return true;
  if (agent->walk_is_active()) return false;
  if (!agent->IsAlignForRotateAndShoot()) return true;
  std::fprintf(stderr, " IsAlignForRotateAndShoot OK \n");
  return false;
}

bool shoot::transition_from_init_to_real_shoot_2_test() {
  if (agent->real_shoot_local_init) return true;
  return idle() && ball_close() && ball_aligned();
}

bool shoot::transition_from_align_to_goal_to_init_1_test() {
  return idle() && (!ball_seen() || ball_far() || agent->IsAlignForRotateAndShoot());
}

bool shoot::transition_from_real_shoot_to_init_1_test() {
  return idle() && !(ball_seen() && ball_close() && ball_aligned());
}

void shoot::what_to_do_in_state_align_to_goal() {
  walk_action(agent->align_to_goal_local_init, walk_period(), [this] {
    return WalkRequest{0, agent->align_side_step, 0};
  });
}

void shoot::what_to_do_in_state_real_shoot() {
  walk_action(agent->real_shoot_local_init, shot_period(), [this] {
    std::fprintf(stderr, "[%d]shoot::what_to_do_in_state_real_shoot() LOCAL_INIT\n", agent->cycle);
    const auto run_through = static_cast<float>(agent->tunables.behaviour.shot_run_through);
    return WalkRequest{ball_distance() + run_through, 0, 0};
  });
}
