// The striker's ball search: quarter turns on the spot while the ball stays unseen.
#pragma once

#include "behaviour/behavior.h"

class hfsm;

class search_for_ball final : public Behavior {
 public:
  enum State { FIRST_SEACH = 1, ROTATE_FOR_SEARCH };

  search_for_ball(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_first_seach_to_rotate_for_search_1_test();
  bool transition_from_rotate_for_search_to_first_seach_1_test();

  void what_to_do_in_state_rotate_for_search();

  hfsm* root;
  bool log;
  StateTable<search_for_ball> table;
};
