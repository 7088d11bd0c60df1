/*
 * Alternates between FIRST_SEACH, which has no action, and ROTATE_FOR_SEARCH, which asks for a
 * turn, depending on whether the ball is seen.
 */
#include "behaviour/search_for_ball.h"

#include "agent/nao_behavior.h"

namespace {
constexpr float kQuarterTurn = 1.5707964f;
}  // namespace

search_for_ball::search_for_ball(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent), root(root), log(log), table(*this) {
  table.leaf(FIRST_SEACH)
      .leaf(ROTATE_FOR_SEARCH, &search_for_ball::what_to_do_in_state_rotate_for_search);
  table.from(FIRST_SEACH)
      .to(ROTATE_FOR_SEARCH,
          &search_for_ball::transition_from_first_seach_to_rotate_for_search_1_test);
  table.from(ROTATE_FOR_SEARCH)
      .to(FIRST_SEACH, &search_for_ball::transition_from_rotate_for_search_to_first_seach_1_test);
  Init_behavior();
}

void search_for_ball::Init_behavior() {
  state = FIRST_SEACH;
}
void search_for_ball::Reinit_behavior() {
  state = FIRST_SEACH;
}
void search_for_ball::Apply_behavior() {
  table.apply();
}
void search_for_ball::SetLog() {
  log = true;
}

bool search_for_ball::transition_from_first_seach_to_rotate_for_search_1_test() {
  return !ball_seen();
}

bool search_for_ball::transition_from_rotate_for_search_to_first_seach_1_test() {
  // A ball seen in mid-turn does not end the state; idle() has to hold as well.
  return idle() && ball_seen();
}

void search_for_ball::what_to_do_in_state_rotate_for_search() {
  // The flag lives on the agent, not in this machine, so a reset of the state leaves it alone and
  // the striker can read it to come back to an unfinished turn.
  walk_action(agent->rotate_for_search_local_init, walk_period(), [] {
    return WalkRequest{0, 0, kQuarterTurn};
  });
}
