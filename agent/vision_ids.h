// Ids of the objects the camera reports; they index the per-object tables of the agent.
#pragma once

enum VisionObjectId {
  VO_BALL = 0,
  VO_F1L = 1,
  VO_F2L = 2,
  VO_F1R = 3,
  VO_F2R = 4,
  VO_G1L = 5,
  VO_G1R = 6,
  VO_G2L = 7,
  VO_G2R = 8,
  VO_L = 9,  // first of the ids reserved for field lines
  VO_P = 29  // first of the ids reserved for players
};
constexpr int MAX_NB_VO_L = 20;
constexpr int MAX_NB_VO_P = 30;
constexpr int VO_MAX_SIZE = 59;
