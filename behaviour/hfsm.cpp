#include "behaviour/hfsm.h"

#include "agent/nao_behavior.h"
#include "agent/play_modes.h"

namespace {
constexpr int kSettleCycles = 50;  // the application that sees one more settles the player

bool is_goal(int play_mode) {
  return play_mode == kGoalLeft || play_mode == kGoalRight;
}
}  // namespace

hfsm::hfsm(NaoBehavior* agent, bool log)
    : Behavior_robot(agent),
      log(log),
      play_on_machine(std::make_unique<play_on>(agent, this, log)),
      table(*this) {
  table.sub(PLAY_ON, *play_on_machine)
      .leaf(BEFOREKICK_OFF, &hfsm::what_to_do_in_state_beforekick_off)
      .leaf(GOAL_LEFT_OR_RIGHT, &hfsm::what_to_do_in_state_goal_left_or_right)
      .leaf(KICK_OFF);
  table.from(PLAY_ON)
      .to(BEFOREKICK_OFF, &hfsm::transition_from_play_on_to_beforekick_off_1_test)
      .to(GOAL_LEFT_OR_RIGHT, &hfsm::transition_from_play_on_to_goal_left_or_right_2_test);
  table.from(BEFOREKICK_OFF).to(KICK_OFF, &hfsm::transition_from_beforekick_off_to_kick_off_1_test);
  table.from(GOAL_LEFT_OR_RIGHT)
      .to(KICK_OFF, &hfsm::transition_from_goal_left_or_right_to_kick_off_1_test);
  table.from(KICK_OFF).to(PLAY_ON, &hfsm::transition_from_kick_off_to_play_on_1_test);
  Init_behavior();
}

void hfsm::Init_behavior() {
  state = BEFOREKICK_OFF;
}
void hfsm::Reinit_behavior() {
  state = BEFOREKICK_OFF;
}
void hfsm::Apply_behavior() {
  table.apply();
}

void hfsm::SetLog() {
  log = true;
  play_on_machine->SetLog();
}

// BeforeKickOff during play: place the player again and stop its arms and legs.
bool hfsm::transition_from_play_on_to_beforekick_off_1_test() {
  if (agent->play_mode != kBeforeKickOff) return false;
  agent->mCounter = 0;
  rewind_motion_bank();
  agent->phase = 1;
  agent->beam_done = false;
  agent->InitialBeamPosition(agent->output_stream);
  agent->ClearAllEffector(agent->output_stream);
  return true;
}

bool hfsm::transition_from_play_on_to_goal_left_or_right_2_test() {
  return is_goal(agent->play_mode);
}

bool hfsm::transition_from_beforekick_off_to_kick_off_1_test() {
  return agent->play_mode != kBeforeKickOff;
}

bool hfsm::transition_from_goal_left_or_right_to_kick_off_1_test() {
  return !is_goal(agent->play_mode);
}

// The side with the kick-off plays at once; the other waits for the next play mode.
bool hfsm::transition_from_kick_off_to_play_on_1_test() {
  const int mode = agent->play_mode;
  const bool left = agent->side_number == 0;
  if (mode == kKickOffLeft) return left;
  if (mode == kKickOffRight) return !left;
  return mode != kNoPlayModeYet;
}

// A robot knocked over before the kick-off (a real server in real time lags while players
// join, and a robot in motion then topples) is beamed again: the beam sets it upright.
void hfsm::what_to_do_in_state_beforekick_off() {
  if (agent->fallen) {
    agent->fallen = agent->fallen_on_back = agent->fallen_on_front = false;
    nb_parse_inc = 0;
    agent->mCounter = 0;
    agent->phase = 1;
    agent->beam_done = false;
    agent->ClearAllEffector(agent->output_stream);
  }
  if (agent->mCounter == 0) agent->InitialBeamPosition(agent->output_stream);
  if (agent->mCounter > kSettleCycles) {
    agent->mCounter = 0;
    agent->phase = 2;
  }
}

// Every cycle after a goal: beam to the formation place and hold every joint.
void hfsm::what_to_do_in_state_goal_left_or_right() {
  agent->mCounter = 0;
  rewind_motion_bank();
  agent->phase = 2;
  agent->beam_done = false;
  agent->InitialBeamPosition(agent->output_stream);
  agent->output_stream << "(he1 0) (he2 0) ";
  agent->ClearAllEffector(agent->output_stream);
}

void hfsm::rewind_motion_bank() {
  for (bh_step& motion : agent->motion_bank) motion.current_step = 0;
}
