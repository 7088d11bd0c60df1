// Placement before kick-off: the formation place and role by uniform number, and the beam.
#include <cstdio>

#include "agent/nao_behavior.h"

namespace {
struct FormationPlace {
  float x, y;
  bool NaoBehavior::*role;  // null: the player becomes a defender
  bool scales = true;       // false: a robot-sized distance from the ball, kept on any field
};

// Uniform numbers 1 to 11, all in the own half of the default field, in the team's own frame.
// On another field x scales with its length (the goalkeeper stays on its goal line) and y with
// its width, except for the kick-off striker, who stands just behind the ball.
const FormationPlace kFormation[11] = {
    {-10.5f, 0.0f, &NaoBehavior::is_goalkeeper},
    {-0.4f, 0.0f, &NaoBehavior::is_striker, false},
    {-3.0f, 1.75f, &NaoBehavior::is_striker},
    {-5.0f, -0.7f, &NaoBehavior::is_midfield},
    {-3.5f, -1.75f, &NaoBehavior::is_striker},
    {-8.076923f, 1.2727273f, nullptr},
    {-8.076923f, 0.0f, nullptr},
    {-8.076923f, -1.2727273f, nullptr},
    {-6.5625f, 0.7f, &NaoBehavior::is_midfield},
    {-6.5f, -1.0f, nullptr},
    {-4.0f, 0.0f, nullptr},
};

constexpr int kAccShootSetPlayer = 2;
}  // namespace

void NaoBehavior::InitialBeamPosition(std::ostream& out) {
  if (beam_done) return;
  beam_done = true;
  _3_2_3_formation();
  // The server gets one decimal, in the team's own frame (a right team's is turned by half a
  // turn); the world model keeps the exact place in the field frame.
  const float sign = OwnSideSign();
  char beam[96];
  std::snprintf(beam, sizeof beam, "(beam %.1f %.1f %.1f)", info_status.fix_x * sign,
                info_status.fix_y * sign, OwnFrameHeading(body_orientation));
  out << beam;
}

void NaoBehavior::_3_2_3_formation() {
  const FieldSize standard;
  const float length_scale = field.length / standard.length;
  const float width_scale = field.width / standard.width;
  for (int i = 0; i < 11; ++i) {
    const FormationPlace& place = kFormation[i];
    formation_pos[i][0] = place.scales ? place.x * length_scale : place.x;
    formation_pos[i][1] = place.scales ? place.y * width_scale : place.y;
  }
  if (player_number < 1 || player_number > 11) return;

  // Believe the new place at once, as if a fix had been made there, in the field frame.
  const FormationPlace& place = kFormation[player_number - 1];
  const float sign = OwnSideSign();
  const float heading = OwnFrameHeading(0);
  info_status.fix_x = formation_pos[player_number - 1][0] * sign;
  info_status.fix_y = formation_pos[player_number - 1][1] * sign;
  info_status.fix_cycle = cycle;
  body_orientation = heading;
  self_x = info_status.fix_x;
  self_y = info_status.fix_y;
  self_orientation = heading;
  if (place.role) this->*place.role = true;

  if (player_number == kAccShootSetPlayer) {
    LoadDataCustomAcc();
  } else {
    LoadDataCustom();
  }
}
