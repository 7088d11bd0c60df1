// Placement before kick-off: the formation place and role by uniform number, and the beam.
#include <cstdio>

#include "agent/nao_behavior.h"

namespace {
struct FormationPlace {
  float x, y;
  bool NaoBehavior::*role;  // null: the player becomes a defender
};

// Uniform numbers 1 to 11, all in the own half.
const FormationPlace kFormation[11] = {
    {-10.5f, 0.0f, &NaoBehavior::is_goalkeeper},
    {-0.4f, 0.0f, &NaoBehavior::is_striker},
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
  // The server gets one decimal; the world model keeps the exact place.
  char beam[96];
  std::snprintf(beam, sizeof beam, "(beam %.1f %.1f %.1f)", info_status.fix_x, info_status.fix_y,
                body_orientation);
  out << beam;
}

void NaoBehavior::_3_2_3_formation() {
  for (int i = 0; i < 11; ++i) {
    formation_pos[i][0] = kFormation[i].x;
    formation_pos[i][1] = kFormation[i].y;
  }
  if (player_number < 1 || player_number > 11) return;

  // Believe the new place at once, as if a fix had been made there.
  const FormationPlace& place = kFormation[player_number - 1];
  info_status.fix_x = place.x;
  info_status.fix_y = place.y;
  info_status.fix_cycle = cycle;
  body_orientation = 0;
  self_x = place.x;
  self_y = place.y;
  self_orientation = 0;
  if (place.role) this->*place.role = true;

  if (player_number == kAccShootSetPlayer) {
    LoadDataCustomAcc();
  } else {
    LoadDataCustom();
  }
}
