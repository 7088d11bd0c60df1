// Where the motions the agent reads are kept in its motion bank.
#pragma once

constexpr int kShootSlotFirst = 41;  // slots 41 to 44: the shoot set, loaded at the first beam
constexpr int kShootSetSize = 4;
constexpr int kLyingCrossSlot = 45;             // lying flat, arms spread
constexpr int kBackLyingToFrontLyingSlot = 46;  // roll from the back onto the front
constexpr int kFrontLyingToStandupSlot = 47;    // stand up from lying on the front
