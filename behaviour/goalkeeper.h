// The goalkeeper: stands up once, then side-steps on its goal line to the ball's y, within
// 0.9 m of the field's long axis.
#pragma once

#include "behaviour/side_step_machine.h"

class goalkeeper final : public side_step_machine<goalkeeper> {
 public:
  goalkeeper(NaoBehavior* agent, hfsm* root, bool log);

  bool transition_from_init_to_look_for_ball_1_test();
  bool transition_from_translate_as_y_ball_to_look_for_ball_1_test();

  void what_to_do_in_state_init();

  bool& walk_flag();
  double band() const;
};
