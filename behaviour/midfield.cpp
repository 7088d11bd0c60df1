#include "behaviour/midfield.h"

#include "agent/nao_behavior.h"

namespace {
// The midfielder keeps off the side lines: its band on the default field, scaled with the width.
constexpr double kBand = 6.3;

double band(const NaoBehavior& agent) {
  return kBand * (agent.field.width / FieldSize{}.width);
}
}  // namespace

midfield::midfield(NaoBehavior* agent, hfsm* root, bool log)
    : Behavior(agent), root(root), log(log), table(*this) {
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

void midfield::Init_behavior() {
  state = INIT;
}
void midfield::Reinit_behavior() {
  state = INIT;
}
void midfield::Apply_behavior() {
  table.apply();
}
void midfield::SetLog() {
  log = true;
}

bool midfield::transition_from_init_to_look_for_ball_1_test() {
  return true;
}

// A running walk is the side-step's own in this role, so it is followed back to its state.
bool midfield::transition_from_look_for_ball_to_translate_as_y_ball_1_test() {
  return agent->midfield_translate_local_init || agent->walk_is_active() ||
         agent->head_scan_swap_ball_unseen <= 1;
}

bool midfield::transition_from_translate_as_y_ball_to_look_for_ball_1_test() {
  const double y = agent->self_y;
  const double b = band(*agent);
  return idle() && (y > b || y < -b || agent->head_scan_swap_ball_unseen > 1);
}

void midfield::what_to_do_in_state_translate_as_y_ball() {
  walk_action(agent->midfield_translate_local_init, walk_period(),
              [this] { return side_step_to_ball_y(band(*agent)); });
}
