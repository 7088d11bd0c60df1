#include "world/landmarks.h"

#include <iostream>
#include <string>

#include "agent/nao_behavior.h"
#include "agent/play_modes.h"
#include "world/angles.h"

namespace {

constexpr int kLandmarkIds[] = {VO_F1L, VO_F2L, VO_F1R, VO_F2R, VO_G1L, VO_G1R, VO_G2L, VO_G2R};
LandmarkView CurrentView(const NaoBehavior::VisionSense_t* sense) {
  LandmarkView view;
  for (const int id : kLandmarkIds) {
    const NaoBehavior::VisionSense_t& s = sense[id];
    view[id - VO_F1L] = {s.seen, s.dist, s.phi, s.theta};
  }
  return view;
}

// "neither A nor B", or "none of A, B and C" when the configured field is neither known one.
std::string KnownFieldsText(const FieldSize& configured) {
  const std::string standard = FieldSize{}.Text(), current = kCurrentServerField.Text();
  const std::string told = configured.Text();
  if (told == standard || told == current) return "neither " + standard + " nor " + current;
  return "none of " + told + ", " + standard + " and " + current;
}

}  // namespace

LandmarkPlace PlaceOnField(const FieldSize& field, int id) {
  const struct {
    int id;
    float x, y;
    bool post;
  } kTable[] = {
      {VO_F1L, F1L_X_COORD, F1L_Y_COORD, false}, {VO_F2L, F2L_X_COORD, F2L_Y_COORD, false},
      {VO_F1R, F1R_X_COORD, F1R_Y_COORD, false}, {VO_F2R, F2R_X_COORD, F2R_Y_COORD, false},
      {VO_G1L, G1L_X_COORD, G1L_Y_COORD, true},  {VO_G1R, G1R_X_COORD, G1R_Y_COORD, true},
      {VO_G2L, G2L_X_COORD, G2L_Y_COORD, true},  {VO_G2R, G2R_X_COORD, G2R_Y_COORD, true},
  };
  const FieldSize standard;
  LandmarkPlace place{0, 0, 0};
  for (const auto& entry : kTable) {
    if (entry.id != id) continue;
    place.x = entry.x * (field.length / standard.length);
    place.y = entry.y *
              (entry.post ? field.goal_width / standard.goal_width : field.width / standard.width);
    place.z = entry.post ? kGoalPostHeight : 0;
  }
  return place;
}

void NaoBehavior::SetupLandmarks() {
  landmark_xy[VO_BALL][0] = 0;
  landmark_xy[VO_BALL][1] = 0;
  for (const int id : kLandmarkIds) {
    const LandmarkPlace place = PlaceOnField(field, id);
    landmark_xy[id][0] = place.x;
    landmark_xy[id][1] = place.y;
  }
}

void NaoBehavior::SetField(const FieldSize& size) {
  field = size;
  field_told = true;
  field_judgement = FieldJudgement(size);
  SetupLandmarks();
}

void NaoBehavior::AssumeField(const FieldSize& size) {
  SetField(size);
  field_told = false;
}

float NaoBehavior::OwnFrameHeading(float heading) const {
  return side_number == 0 ? heading : WrapAngle(static_cast<float>(heading + kPi));
}

void NaoBehavior::CheckFieldSize() {
  if (fallen || field_judgement.decided()) return;
  const FieldReading verdict = field_judgement.Add(cycle, CurrentView(vision_sense));
  if (verdict.fit != FieldReading::kKnown && verdict.fit != FieldReading::kUnknown) return;
  const std::string shown = verdict.field.Text();
  std::string line = "vandrel: the landmarks fit ";
  if (verdict.fit == FieldReading::kUnknown) {
    line += KnownFieldsText(field) + ": the server's field looks like " + shown +
            "; start the player with --field=" + shown;
  } else if (field_told) {
    line +=
        "the " + shown + " field, not " + field.Text() + ": start the player with --field=" + shown;
  } else {
    line += "the " + shown + " field, not " + field.Text() + ": playing on " + shown;
    TakeShownField(verdict.field);
  }
  std::cerr << line + "\n";
}

void NaoBehavior::TakeShownField(const FieldSize& shown) {
  field = shown;
  SetupLandmarks();
  // The formation place is computed at each beam: the next one goes to the new field's. Before
  // the kick-off that is this cycle's (the behaviour beams there when mCounter is 0); after a
  // goal the behaviour beams every cycle anyway; in play it waits for the next goal or half.
  beam_done = false;
  if (play_mode == kBeforeKickOff) mCounter = 0;
  // Sightings from before a beam would place the robot where it no longer stands.
  if (play_mode == kBeforeKickOff || play_mode == kGoalLeft || play_mode == kGoalRight) {
    for (VisionStatus_t& status : vision_status) status.reset();
  }
}

void NaoBehavior::RestartFieldJudgement() {
  field = field_judgement.configured();
  field_judgement = FieldJudgement(field);
  SetupLandmarks();
}
