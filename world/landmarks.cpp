#include "world/landmarks.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "agent/nao_behavior.h"
#include "world/angles.h"

namespace {

constexpr int kLandmarkIds[] = {VO_F1L, VO_F2L, VO_F1R, VO_F2R, VO_G1L, VO_G1R, VO_G2L, VO_G2R};
const char* const kLandmarkNames[] = {"",    "F1L", "F2L", "F1R", "F2R",
                                      "G1L", "G1R", "G2L", "G2R"};  // by id
// Pairs closer than this tell too little against the sightings' noise.
constexpr float kShortestCheckedPair = 1.5f;
constexpr float kFieldTolerance = 0.10f;

// A landmark's position on a field of the given size, from the default field's table.
void PlaceLandmark(const FieldSize& field, int id, float& x, float& y) {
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
  for (const auto& entry : kTable) {
    if (entry.id != id) continue;
    x = entry.x * (field.length / standard.length);
    y = entry.y *
        (entry.post ? field.goal_width / standard.goal_width : field.width / standard.width);
  }
}

float PairDistance(const FieldSize& field, int a, int b) {
  float ax = 0, ay = 0, bx = 0, by = 0;
  PlaceLandmark(field, a, ax, ay);
  PlaceLandmark(field, b, bx, by);
  return std::hypot(ax - bx, ay - by);
}

// The sighting on the ground plane relative to the camera: the horizontal part of the reported
// distance, so posts (0.8 m high) and flags (at the ground) compare alike.
void GroundPoint(const NaoBehavior::VisionSense_t& sense, float& x, float& y) {
  const double ground = sense.dist * std::cos(sense.theta * kPi / 180);
  const double angle = sense.phi * kPi / 180;
  x = static_cast<float>(ground * std::cos(angle));
  y = static_cast<float>(ground * std::sin(angle));
}

// The field the sightings point to: a known one that fits within the tolerance, else the
// configured one scaled by what was seen.
FieldSize IndicatedField(const FieldSize& configured, int a, int b, float seen) {
  for (const FieldSize& known : {FieldSize{}, kCurrentServerField}) {
    const float expected = PairDistance(known, a, b);
    if (std::fabs(seen - expected) <= kFieldTolerance * expected) return known;
  }
  const float scale = seen / PairDistance(configured, a, b);
  const auto tenth = [](float v) { return std::round(v * 10) / 10; };
  return {tenth(configured.length * scale), tenth(configured.width * scale),
          tenth(configured.goal_width * scale)};
}

}  // namespace

void NaoBehavior::SetupLandmarks() {
  landmark_xy[VO_BALL][0] = 0;
  landmark_xy[VO_BALL][1] = 0;
  for (const int id : kLandmarkIds)
    PlaceLandmark(field, id, landmark_xy[id][0], landmark_xy[id][1]);
}

void NaoBehavior::SetField(const FieldSize& size) {
  field = size;
  SetupLandmarks();
}

float NaoBehavior::OwnFrameHeading(float heading) const {
  return side_number == 0 ? heading : WrapAngle(static_cast<float>(heading + kPi));
}

void NaoBehavior::CheckFieldSize() {
  // A lying camera does not look along the ground.
  if (field_warning_given || fallen) return;
  for (size_t i = 0; i < std::size(kLandmarkIds); ++i) {
    const int a = kLandmarkIds[i];
    if (!vision_sense[a].seen) continue;
    for (size_t j = i + 1; j < std::size(kLandmarkIds); ++j) {
      const int b = kLandmarkIds[j];
      if (!vision_sense[b].seen) continue;
      const float expected =
          std::hypot(landmark_xy[a][0] - landmark_xy[b][0], landmark_xy[a][1] - landmark_xy[b][1]);
      if (expected < kShortestCheckedPair) continue;
      float ax, ay, bx, by;
      GroundPoint(vision_sense[a], ax, ay);
      GroundPoint(vision_sense[b], bx, by);
      const float seen = std::hypot(ax - bx, ay - by);
      if (!std::isfinite(seen) || std::fabs(seen - expected) <= kFieldTolerance * expected)
        continue;
      field_warning_given = true;
      const std::string indicated = IndicatedField(field, a, b, seen).Text();
      char line[256];
      std::snprintf(line, sizeof line,
                    "vandrel: %s and %s are %.1f m apart, not %.1f m as on the %s field: the "
                    "server's field looks like %s; start the player with --field=%s\n",
                    kLandmarkNames[a], kLandmarkNames[b], seen, expected, field.Text().c_str(),
                    indicated.c_str(), indicated.c_str());
      std::cerr << line;
      return;
    }
  }
}
