// The attacker: stands up once, then looks for the ball, goes to it and shoots, or turns on the
// spot to find it.
#pragma once

#include <memory>

#include "behaviour/behavior.h"
#include "behaviour/goto_ball.h"
#include "behaviour/search_for_ball.h"

class hfsm;

class striker final : public Behavior {
 public:
  enum State { GOTO_BALL = 1, SEARCH_FOR_BALL, INIT_PLAYING, LOOK_FOR_BALL };

  striker(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_goto_ball_to_look_for_ball_1_test();
  bool transition_from_search_for_ball_to_look_for_ball_1_test();
  bool transition_from_init_playing_to_look_for_ball_1_test();
  bool transition_from_look_for_ball_to_goto_ball_1_test();
  bool transition_from_look_for_ball_to_search_for_ball_2_test();

  void what_to_do_in_state_init_playing();

  hfsm* root;
  bool log;
  std::unique_ptr<goto_ball> goto_ball_machine;
  std::unique_ptr<search_for_ball> search_for_ball_machine;
  StateTable<striker> table;
};
