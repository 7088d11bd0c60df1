// The defender's run at the ball: turn to it, then walk the ball distance straight ahead, for a
// ball within 3 m while the body faces within 45 degrees of +x.
#pragma once

#include "behaviour/behavior.h"

class hfsm;

class goto_ball_and_defend final : public Behavior {
 public:
  enum State { ALIGN_BALL = 1, WALK };

  goto_ball_and_defend(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_align_ball_to_walk_1_test();
  bool transition_from_walk_to_align_ball_1_test();

  void what_to_do_in_state_align_ball();
  void what_to_do_in_state_walk();

  hfsm* root;
  bool log;
  StateTable<goto_ball_and_defend> table;
};
