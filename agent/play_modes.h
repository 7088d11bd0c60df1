// The play modes as the game-state perceptor codes them in NaoBehavior::play_mode.
#pragma once

constexpr int kNoPlayModeYet = 0;
constexpr int kBeforeKickOff = 1;
constexpr int kKickOffLeft = 2;
constexpr int kKickOffRight = 3;
constexpr int kKickIn = 4;  // either side's
constexpr int kPlayOn = 5;
constexpr int kGoalLeft = 6;
constexpr int kGoalRight = 7;
