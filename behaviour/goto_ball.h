// The striker's approach to the ball, one walk at a time: turn towards it, walk up to it, turn
// again, until it lies close and straight ahead; then shoot.
#pragma once

#include <memory>

#include "behaviour/behavior.h"
#include "behaviour/shoot.h"

class hfsm;

class goto_ball final : public Behavior {
 public:
  enum State {
    SHOOT = 1,
    READY_TO_GOTO_BALL,
    ROTATE_TO_BALL,
    APPROACH_TO_BALL,
    ROTATE_TO_APPROACH_TO_BALL,
    WALK_TO_APPROACH_TO_BALL
  };

  goto_ball(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_shoot_to_ready_to_goto_ball_1_test();
  bool transition_from_ready_to_goto_ball_to_shoot_1_test();
  bool transition_from_ready_to_goto_ball_to_rotate_to_ball_2_test();
  bool transition_from_ready_to_goto_ball_to_approach_to_ball_3_test();
  bool transition_from_rotate_to_ball_to_ready_to_goto_ball_1_test();
  bool transition_from_approach_to_ball_to_ready_to_goto_ball_1_test();
  bool transition_from_approach_to_ball_to_rotate_to_approach_to_ball_2_test();
  bool transition_from_approach_to_ball_to_walk_to_approach_to_ball_3_test();
  bool transition_from_rotate_to_approach_to_ball_to_approach_to_ball_1_test();
  bool transition_from_walk_to_approach_to_ball_to_approach_to_ball_1_test();

  void what_to_do_in_state_rotate_to_ball();
  void what_to_do_in_state_rotate_to_approach_to_ball();
  void what_to_do_in_state_walk_to_approach_to_ball();

  hfsm* root;
  bool log;
  std::unique_ptr<shoot> shoot_machine;
  StateTable<goto_ball> table;
};
