// The size of the field the player is told it plays on ("--field=LxW[xG]"): length, width and
// goal width in metres. Landmarks, goals and the rules' positions follow from it.
#pragma once

#include <string>
#include <string_view>

struct FieldSize {
  float length = 21.0f;
  float width = 14.0f;
  float goal_width = 2.0f;

  float HalfLength() const { return length / 2; }
  float HalfWidth() const { return width / 2; }
  float GoalHalfWidth() const { return goal_width / 2; }
  // "21x14x2": the option's own spelling, shortest decimals.
  std::string Text() const;
};

// Reads "LxW" or "LxWxG": positive decimals up to 1000, the goal narrower than the field; the
// goal width defaults to 2. False on anything else, leaving `size` as it was.
bool ParseFieldSize(std::string_view text, FieldSize& size);

// The field of current servers, for the diagnostic that tells a user which option to give.
constexpr FieldSize kCurrentServerField{30.0f, 20.0f, 2.1f};
