// The defender: stands up once, searches the ball by eighth turns, and goes for a ball that has
// come within 3 m while it faces the opponent's half.
#pragma once

#include <memory>

#include "behaviour/behavior.h"
#include "behaviour/goto_ball_and_defend.h"

class hfsm;

class defender final : public Behavior {
 public:
  enum State { GOTO_BALL_AND_DEFEND = 1, INIT, LOOK_FOR_BALL, SEARCH_BALL };

  defender(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_goto_ball_and_defend_to_look_for_ball_1_test();
  bool transition_from_init_to_look_for_ball_1_test();
  bool transition_from_look_for_ball_to_goto_ball_and_defend_1_test();
  bool transition_from_look_for_ball_to_search_ball_2_test();
  bool transition_from_search_ball_to_look_for_ball_1_test();

  void what_to_do_in_state_init();
  void what_to_do_in_state_search_ball();

  hfsm* root;
  bool log;
  std::unique_ptr<goto_ball_and_defend> goto_ball_and_defend_machine;
  StateTable<defender> table;
};
