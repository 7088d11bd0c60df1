// What the goalkeeper and the midfielder share: the same three states, and a side-step on the
// player's line to the ball's y, within a band about the field's long axis. Each role `M` keeps
// its own table and adds its start-up, its leaving test, its walk flag and its band:
//
//   bool& walk_flag();    // the agent flag of its translate_as_y_ball walk
//   double band() const;  // half-width of the band, metres
#pragma once

#include "behaviour/behavior.h"

class hfsm;

template <class M>
class side_step_machine : public Behavior {
 public:
  enum State { INIT = 1, LOOK_FOR_BALL, TRANSLATE_AS_Y_BALL };

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_look_for_ball_to_translate_as_y_ball_1_test();

  void what_to_do_in_state_translate_as_y_ball();

  hfsm* root;
  bool log;
  StateTable<M> table;

 protected:
  // `self` is the role being built, for its table.
  side_step_machine(NaoBehavior* agent, hfsm* root, bool log, M& self)
      : Behavior(agent), root(root), log(log), table(self) {}
  ~side_step_machine() = default;

 private:
  M& role() { return static_cast<M&>(*this); }
};
