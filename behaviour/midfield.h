// The midfielder: side-steps on its line to the ball's y, and leaves off outside 6.3 m of the
// field's long axis.
#pragma once

#include "behaviour/behavior.h"

class hfsm;

class midfield final : public Behavior {
 public:
  enum State { INIT = 1, LOOK_FOR_BALL, TRANSLATE_AS_Y_BALL };

  midfield(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_init_to_look_for_ball_1_test();
  bool transition_from_look_for_ball_to_translate_as_y_ball_1_test();
  bool transition_from_translate_as_y_ball_to_look_for_ball_1_test();

  void what_to_do_in_state_translate_as_y_ball();

  hfsm* root;
  bool log;
  StateTable<midfield> table;
};
