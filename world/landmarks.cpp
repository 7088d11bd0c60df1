#include "world/landmarks.h"

#include "agent/nao_behavior.h"

void NaoBehavior::SetupLandmarks() {
  const struct {
    int id;
    float x, y;
  } kLandmarks[] = {
      {VO_F1L, F1L_X_COORD, F1L_Y_COORD}, {VO_F2L, F2L_X_COORD, F2L_Y_COORD},
      {VO_F1R, F1R_X_COORD, F1R_Y_COORD}, {VO_F2R, F2R_X_COORD, F2R_Y_COORD},
      {VO_G1L, G1L_X_COORD, G1L_Y_COORD}, {VO_G1R, G1R_X_COORD, G1R_Y_COORD},
      {VO_G2L, G2L_X_COORD, G2L_Y_COORD}, {VO_G2R, G2R_X_COORD, G2R_Y_COORD},
  };
  landmark_xy[VO_BALL][0] = 0;
  landmark_xy[VO_BALL][1] = 0;
  for (const auto& landmark : kLandmarks) {
    landmark_xy[landmark.id][0] = landmark.x;
    landmark_xy[landmark.id][1] = landmark.y;
  }
}
