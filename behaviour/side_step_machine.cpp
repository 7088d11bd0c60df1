/*
 * Holds the shared side-step behaviour, reaching the role's own walk flag and band through role(),
 * a static cast that needs no virtual call.
 */
#include "behaviour/side_step_machine.h"

#include "agent/nao_behavior.h"
#include "behaviour/goalkeeper.h"
#include "behaviour/midfield.h"

template <class M>
void side_step_machine<M>::Init_behavior() {
  state = INIT;
}

template <class M>
void side_step_machine<M>::Reinit_behavior() {
  state = INIT;
}

template <class M>
void side_step_machine<M>::Apply_behavior() {
  table.apply();
}

template <class M>
void side_step_machine<M>::SetLog() {
  log = true;
}

// A running walk is the side-step's own in these roles, so it is followed back to its state.
template <class M>
bool side_step_machine<M>::transition_from_look_for_ball_to_translate_as_y_ball_1_test() {
  // The count of 0 or 1 mirrors the midfielder's leaving test, which asks for more than 1.
  return role().walk_flag() || agent->walk_is_active() || agent->head_scan_swap_ball_unseen <= 1;
}

template <class M>
void side_step_machine<M>::what_to_do_in_state_translate_as_y_ball() {
  walk_action(role().walk_flag(), walk_period(),
              [this] { return side_step_to_ball_y(role().band()); });
}

// The template bodies are visible only in this .cpp, so a further role needs its own instantiation
// here or it will not link.
template class side_step_machine<goalkeeper>;
template class side_step_machine<midfield>;
