// The shot: side-step until the heading passes through the opponent's goal, then walk through the
// ball with short steps.
#pragma once

#include "behaviour/behavior.h"

class hfsm;

class shoot final : public Behavior {
 public:
  enum State { INIT = 1, ALIGN_TO_GOAL, REAL_SHOOT };

  shoot(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_init_to_align_to_goal_1_test();
  bool transition_from_init_to_real_shoot_2_test();
  bool transition_from_align_to_goal_to_init_1_test();
  bool transition_from_real_shoot_to_init_1_test();

  void what_to_do_in_state_align_to_goal();
  void what_to_do_in_state_real_shoot();

  hfsm* root;
  bool log;
  StateTable<shoot> table;
};
