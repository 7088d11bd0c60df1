#include "behaviour/play_on.h"

#include "agent/nao_behavior.h"

namespace {
// Slots of the get-up motions in the motion bank.
constexpr int kLyingCross = 45;
constexpr int kBackToFront = 46;
constexpr int kFrontToStandUp = 47;

enum GetUpStage { BACK_TO_LYING_POSE = 0, ROLL_OVER, FRONT_TO_LYING_POSE, STAND_UP_FROM_FRONT };
}  // namespace

play_on::play_on(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent),
      root(root),
      log(log),
      playing_machine(std::make_unique<playing>(agent, root, log)),
      table(*this) {
  table.sub(PLAYING, *playing_machine)
      .leaf(INIT)
      .leaf(STAND_UP, &play_on::what_to_do_in_state_stand_up);
  table.from(PLAYING).to(STAND_UP, &play_on::transition_from_playing_to_stand_up_1_test,
                         &play_on::transition_from_playing_to_stand_up_1_do);
  table.from(INIT).to(PLAYING, &play_on::transition_from_init_to_playing_1_test,
                      &play_on::transition_from_init_to_playing_1_do);
  table.from(STAND_UP).to(PLAYING, &play_on::transition_from_stand_up_to_playing_1_test);
  Init_behavior();
}

void play_on::Init_behavior() {
  state = INIT;
  move_id = BACK_TO_LYING_POSE;
}
void play_on::Reinit_behavior() {
  state = INIT;
}
void play_on::Apply_behavior() {
  table.apply();
}

void play_on::SetLog() {
  log = true;
  playing_machine->SetLog();
}

bool play_on::transition_from_playing_to_stand_up_1_test() {
  return agent->fallen;
}

void play_on::transition_from_playing_to_stand_up_1_do() {
  agent->ClearAllEffector(agent->output_stream);
}

bool play_on::transition_from_init_to_playing_1_test() {
  return agent->phase == 2;
}

void play_on::transition_from_init_to_playing_1_do() {
  agent->phase = 3;
}

bool play_on::transition_from_stand_up_to_playing_1_test() {
  if (agent->fallen) return false;
  agent->ClearAllEffector(agent->output_stream);
  return true;
}

// On the back: lying pose, roll onto the front; on the front: lying pose, stand up; on the side:
// lying pose until the robot tips onto its back or front. One motion call per cycle; a stage
// that ends starts the next one in the following cycle.
void play_on::what_to_do_in_state_stand_up() {
  bh_step* bank = agent->motion_bank;
  std::ostream& out = agent->output_stream;
  if (agent->fallen_on_back) {
    if (move_id > ROLL_OVER) move_id = BACK_TO_LYING_POSE;
    if (move_id == BACK_TO_LYING_POSE) {
      if (!bank[kLyingCross].interpolate(0, out, agent)) move_id = ROLL_OVER;
    } else if (move_id == ROLL_OVER) {
      if (!bank[kBackToFront].next(out, agent)) {
        bank[kBackToFront].current_step = 0;
        move_id = FRONT_TO_LYING_POSE;
        agent->fallen_on_front = true;
        agent->fallen_on_back = false;
      }
    }
  } else if (agent->fallen_on_front) {
    if (move_id <= ROLL_OVER) move_id = FRONT_TO_LYING_POSE;
    if (move_id == FRONT_TO_LYING_POSE) {
      if (!bank[kLyingCross].interpolate(0, out, agent)) move_id = STAND_UP_FROM_FRONT;
    } else if (move_id == STAND_UP_FROM_FRONT) {
      if (!bank[kFrontToStandUp].next(out, agent)) {
        bank[kFrontToStandUp].current_step = 0;
        move_id = BACK_TO_LYING_POSE;
        agent->fallen_on_front = false;
        agent->fallen = false;
      }
    }
  } else {
    // On its side no lying flag is ever set: the lying pose's outstretched arms tip the robot
    // onto its back or front, where the accelerometer sets one and the sequence takes over.
    bank[kLyingCross].interpolate(0, out, agent);
  }
}
