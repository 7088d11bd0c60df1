// The shot: side-step until the heading passes through the opponent's goal, then walk through the
// ball with short steps; or, with the kick on and the goal in range, step until the ball lies
// at its spot by one foot and kick it.
#pragma once

#include "behaviour/behavior.h"
#include "motion/kick.h"

class hfsm;

class shoot final : public Behavior {
 public:
  enum State { INIT = 1, ALIGN_TO_GOAL, REAL_SHOOT, PLACE_FOR_KICK, KICK };

  shoot(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_init_to_align_to_goal_1_test();
  bool transition_from_init_to_real_shoot_2_test();
  bool transition_from_align_to_goal_to_init_1_test();
  bool transition_from_real_shoot_to_init_1_test();
  bool transition_from_init_to_place_for_kick_3_test();
  bool transition_from_init_to_kick_4_test();
  void transition_from_init_to_kick_4_do();
  bool transition_from_place_for_kick_to_init_1_test();
  bool transition_from_kick_to_init_1_test();

  void what_to_do_in_state_align_to_goal();
  void what_to_do_in_state_real_shoot();
  void what_to_do_in_state_place_for_kick();
  void what_to_do_in_state_kick();

  hfsm* root;
  bool log;
  StateTable<shoot> table;

 private:
  bool kick_chosen() const;
  KickSpot kick_spot() const;
};
