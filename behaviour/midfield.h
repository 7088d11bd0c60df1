// The midfielder: side-steps on its line to the ball's y, and leaves off outside 6.3 m of the
// field's long axis.
#pragma once

#include "behaviour/side_step_machine.h"

class midfield final : public side_step_machine<midfield> {
 public:
  midfield(NaoBehavior* agent, hfsm* root, bool log);

  bool transition_from_init_to_look_for_ball_1_test();
  bool transition_from_translate_as_y_ball_to_look_for_ball_1_test();

  bool& walk_flag();
  double band() const;
};
