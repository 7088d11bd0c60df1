/*
 * Wires the midfielder's states to their tests and supplies the walk flag and band that
 * side_step_machine asks of its role. INIT is left at once; after that the player moves between
 * LOOK_FOR_BALL and the side-step to the ball's y.
 */
#include "behaviour/midfield.h"

#include "agent/nao_behavior.h"

namespace {
// The midfielder keeps off the side lines: its band on the default field, scaled with the width.
constexpr double kBand = 6.3;
}  // namespace

midfield::midfield(NaoBehavior* agent, hfsm* root, bool log)
    : side_step_machine(agent, root, log, *this) {
  table.leaf(INIT)
      .leaf(LOOK_FOR_BALL)
      .leaf(TRANSLATE_AS_Y_BALL, &midfield::what_to_do_in_state_translate_as_y_ball);
  table.from(INIT).to(LOOK_FOR_BALL, &midfield::transition_from_init_to_look_for_ball_1_test);
  table.from(LOOK_FOR_BALL)
      .to(TRANSLATE_AS_Y_BALL,
          &midfield::transition_from_look_for_ball_to_translate_as_y_ball_1_test);
  table.from(TRANSLATE_AS_Y_BALL)
      .to(LOOK_FOR_BALL, &midfield::transition_from_translate_as_y_ball_to_look_for_ball_1_test);
  Init_behavior();
}

bool midfield::transition_from_init_to_look_for_ball_1_test() {
  return true;
}

bool midfield::transition_from_translate_as_y_ball_to_look_for_ball_1_test() {
  const double y = agent->self_y;
  const double b = band();
  // A y of exactly b still counts as inside, and one unseen sweep is tolerated: the count must
  // reach 2.
  return idle() && (y > b || y < -b || agent->head_scan_swap_ball_unseen > 1);
}

bool& midfield::walk_flag() {
  return agent->midfield_translate_local_init;
}

double midfield::band() const {
  // On a field of half the default width the band is 6.3 * 0.5 = 3.15 m.
  return kBand * (agent->field.width / FieldSize{}.width);
}
