// Chooses the player's role once per entry, from the role flags of its formation place, and
// from then on hands every cycle to that role's machine; with team play on, the strikers (or
// every field player) play the team player's machine.
#pragma once

#include <memory>

#include "behaviour/behavior.h"
#include "behaviour/defender.h"
#include "behaviour/goalkeeper.h"
#include "behaviour/midfield.h"
#include "behaviour/striker.h"
#include "behaviour/team_player.h"

class hfsm;

class playing final : public Behavior {
 public:
  enum State { STRIKER = 1, GOALKEEPER, DEFENDER, MIDFIELD, INIT, TEAM_PLAYER };

  playing(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_init_to_team_player_test();
  bool transition_from_init_to_striker_1_test();
  bool transition_from_init_to_goalkeeper_2_test();
  bool transition_from_init_to_defender_3_test();
  bool transition_from_init_to_midfield_4_test();

  hfsm* root;
  bool log;
  std::unique_ptr<striker> striker_machine;
  std::unique_ptr<goalkeeper> goalkeeper_machine;
  std::unique_ptr<defender> defender_machine;
  std::unique_ptr<midfield> midfield_machine;
  std::unique_ptr<team_player> team_player_machine;
  StateTable<playing> table;
};
