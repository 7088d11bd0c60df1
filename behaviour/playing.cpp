/*
 * Builds a machine for each role and runs the one that fits the player's flags. The tests all
 * start from INIT and no transition leaves a role, so the choice holds until Init_behavior or
 * Reinit_behavior puts the state back to INIT; flags that change in between do not alter it.
 */
#include "behaviour/playing.h"

#include "agent/nao_behavior.h"

playing::playing(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent),
      root(root),
      log(log),
      striker_machine(std::make_unique<striker>(agent, root, log)),
      goalkeeper_machine(std::make_unique<goalkeeper>(agent, root, log)),
      defender_machine(std::make_unique<defender>(agent, root, log)),
      midfield_machine(std::make_unique<midfield>(agent, root, log)),
      team_player_machine(std::make_unique<team_player>(agent, root, log)),
      table(*this) {
  table.sub(STRIKER, *striker_machine)
      .sub(GOALKEEPER, *goalkeeper_machine)
      .sub(DEFENDER, *defender_machine)
      .sub(MIDFIELD, *midfield_machine)
      .sub(TEAM_PLAYER, *team_player_machine)
      .leaf(INIT);
  // The team player's test overlaps those below it: with team play on a striker passes both, and
  // so does a midfielder when team_play_all is set.
  table.from(INIT)
      .to(TEAM_PLAYER, &playing::transition_from_init_to_team_player_test)
      .to(STRIKER, &playing::transition_from_init_to_striker_1_test)
      .to(GOALKEEPER, &playing::transition_from_init_to_goalkeeper_2_test)
      .to(DEFENDER, &playing::transition_from_init_to_defender_3_test)
      .to(MIDFIELD, &playing::transition_from_init_to_midfield_4_test);
  Init_behavior();
}

void playing::Init_behavior() {
  state = INIT;
}
void playing::Reinit_behavior() {
  state = INIT;
}
void playing::Apply_behavior() {
  table.apply();
}

// The machines were given the log value at construction, so switching it on later has to be passed
// down to each.
void playing::SetLog() {
  log = true;
  striker_machine->SetLog();
  goalkeeper_machine->SetLog();
  defender_machine->SetLog();
  midfield_machine->SetLog();
  team_player_machine->SetLog();
}

// The strikers, or with team_play_all every field player; the goalkeeper keeps its own machine
// (on its line it walks least, and falls least).
bool playing::transition_from_init_to_team_player_test() {
  if (!agent->TeamPlay() || agent->is_goalkeeper) return false;
  return agent->is_striker || agent->tunables.behaviour.team_play_all != 0;
}

bool playing::transition_from_init_to_striker_1_test() {
  return agent->is_striker;
}

bool playing::transition_from_init_to_goalkeeper_2_test() {
  return agent->is_goalkeeper;
}

// A player the formation gives no role defends.
bool playing::transition_from_init_to_defender_3_test() {
  // As the complement of the three role flags, this leaves no combination of them without a test
  // that holds, so INIT always has a way out.
  return !agent->is_striker && !agent->is_goalkeeper && !agent->is_midfield;
}

bool playing::transition_from_init_to_midfield_4_test() {
  return agent->is_midfield;
}
