/*
 * Runs the attacker around LOOK_FOR_BALL: once the standing pose is done, both the ball approach
 * and the search are entered from there and return there, so neither hands over directly to the
 * other. The two sub-machines do the walking, while the tests here read the agent's flags to find
 * out which of them owns an unfinished walk.
 */
#include "behaviour/striker.h"

#include <cstdio>

#include "agent/nao_behavior.h"

striker::striker(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent),
      root(root),
      log(log),
      goto_ball_machine(std::make_unique<goto_ball>(agent, root, log)),
      search_for_ball_machine(std::make_unique<search_for_ball>(agent, root, log)),
      table(*this) {
  table.sub(GOTO_BALL, *goto_ball_machine)
      .sub(SEARCH_FOR_BALL, *search_for_ball_machine)
      .leaf(INIT_PLAYING, &striker::what_to_do_in_state_init_playing)
      .leaf(LOOK_FOR_BALL);
  table.from(GOTO_BALL).to(LOOK_FOR_BALL,
                           &striker::transition_from_goto_ball_to_look_for_ball_1_test);
  table.from(SEARCH_FOR_BALL)
      .to(LOOK_FOR_BALL, &striker::transition_from_search_for_ball_to_look_for_ball_1_test);
  table.from(INIT_PLAYING)
      .to(LOOK_FOR_BALL, &striker::transition_from_init_playing_to_look_for_ball_1_test);
  table.from(LOOK_FOR_BALL)
      .to(GOTO_BALL, &striker::transition_from_look_for_ball_to_goto_ball_1_test)
      .to(SEARCH_FOR_BALL, &striker::transition_from_look_for_ball_to_search_for_ball_2_test);
  Init_behavior();
}

void striker::Init_behavior() {
  state = INIT_PLAYING;
}
void striker::Reinit_behavior() {
  state = INIT_PLAYING;
}
void striker::Apply_behavior() {
  table.apply();
}

void striker::SetLog() {
  log = true;
  goto_ball_machine->SetLog();
  search_for_ball_machine->SetLog();
}

bool striker::transition_from_goto_ball_to_look_for_ball_1_test() {
  return idle() && !ball_seen();
}

bool striker::transition_from_search_for_ball_to_look_for_ball_1_test() {
  return idle() && ball_seen();
}

bool striker::transition_from_init_playing_to_look_for_ball_1_test() {
  // The flag is kept on the agent, not in this machine, so a striker put back to INIT_PLAYING
  // moves straight on while it is set.
  return agent->init_pose_done;
}

// A walk of the ball approach or of the shot that was interrupted is continued first.
bool striker::transition_from_look_for_ball_to_goto_ball_1_test() {
  // These flags belong to goto_ball's side of the table. A new walk there needs its flag in this
  // list; otherwise, once interrupted, it would be stopped by the walk_is_active check below
  // instead of being continued.
  if (agent->rotate_to_ball_local_init || agent->real_shoot_local_init ||
      agent->align_to_goal_local_init || agent->rotate_to_approach_to_ball_local_init ||
      agent->walk_to_approach_to_ball_local_init || agent->place_for_kick_local_init ||
      agent->kick_local_init) {
    return true;
  }
  std::fprintf(stderr,
               "walk_isiactive:%d last_head_scan_swap_ball_seen:%d head_scan_swap_ball_unseen:%d\n",
               agent->walk_is_active() ? 1 : 0, agent->last_head_scan_swap_ball_seen ? 1 : 0,
               agent->head_scan_swap_ball_unseen);
  // A walk still running with none of those flags set, such as a search turn, is not the
  // approach's to take over.
  if (agent->walk_is_active()) return false;
  return ball_seen();
}

bool striker::transition_from_look_for_ball_to_search_for_ball_2_test() {
  // An unfinished search turn goes back to its own state even if the ball has been seen meanwhile;
  // the search is then left when the player is idle.
  if (agent->rotate_for_search_local_init) return true;
  return idle() && !ball_seen();
}

void striker::what_to_do_in_state_init_playing() {
  standing_pose_start(AfterPose::stop_joints);
}
