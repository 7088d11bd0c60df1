// The root of the behaviour tree: follows the referee's play mode through the game phases.
#pragma once

#include <memory>

#include "behaviour/behavior.h"
#include "behaviour/play_on.h"

class hfsm final : public Behavior_robot {
 public:
  enum State { PLAY_ON = 1, BEFOREKICK_OFF, GOAL_LEFT_OR_RIGHT, KICK_OFF };

  hfsm(NaoBehavior* agent, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  // This test also acts: when true it rewinds the motions and beams the player, so it must not be
  // called merely to ask.
  bool transition_from_play_on_to_beforekick_off_1_test();
  bool transition_from_play_on_to_goal_left_or_right_2_test();
  bool transition_from_beforekick_off_to_kick_off_1_test();
  bool transition_from_goal_left_or_right_to_kick_off_1_test();
  bool transition_from_kick_off_to_play_on_1_test();

  void what_to_do_in_state_beforekick_off();
  void what_to_do_in_state_goal_left_or_right();

  bool log;
  // The table keeps a plain pointer to this machine; declared before the table, it is destroyed
  // after it.
  std::unique_ptr<play_on> play_on_machine;
  StateTable<hfsm> table;

 private:
  // Puts each motion back to step 0, so one that was interrupted starts from its beginning.
  void rewind_motion_bank();
};
