// In play: lets the role machines play once the player has settled, and gets the robot up
// whenever it has fallen.
#pragma once

#include <memory>

#include "behaviour/behavior.h"
#include "behaviour/playing.h"

class hfsm;

class play_on final : public Behavior {
 public:
  enum State { PLAYING = 1, INIT, STAND_UP };

  play_on(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_playing_to_stand_up_1_test();
  void transition_from_playing_to_stand_up_1_do();
  bool transition_from_init_to_playing_1_test();
  void transition_from_init_to_playing_1_do();
  bool transition_from_stand_up_to_playing_1_test();

  void what_to_do_in_state_stand_up();

  hfsm* root;
  bool log;
  std::unique_ptr<playing> playing_machine;
  StateTable<play_on> table;
  // Get-up progress: 0 on the back, to the lying pose; 1 rolling over; 2 on the front, to the
  // lying pose; 3 standing up. Kept over interrupted get-ups.
  int move_id = 0;
};
