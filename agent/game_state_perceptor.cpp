// GS and hear reports: the referee's play mode; heard messages are read and not acted on.
#include <iostream>

#include "agent/nao_behavior.h"

namespace {
struct PlayModeText {
  std::string_view text;
  int code;
};
constexpr PlayModeText kPlayModes[] = {
    {"BeforeKickOff", 1}, {"KickOff_Left", 2}, {"KickOff_Right", 3}, {"KickIn_Left", 4},
    {"KickIn_Right", 4},  {"PlayOn", 5},       {"Goal_Left", 6},     {"Goal_Right", 7}};
}  // namespace

void NaoBehavior::ParseGameStateInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  // The first game state after the init names the side the server gave the team.
  std::string_view team;
  if (sexp::GetValue(it, "team", team)) {
    if (team == "left" || team == "right") {
      side_number = team == "left" ? 0 : 1;
      side_known = true;
    }
  }
  double time;
  std::string_view mode;
  if (!sexp::GetValue(it, "t", time) || !sexp::GetValue(it, "pm", mode)) return;
  for (const PlayModeText& known : kPlayModes) {
    if (known.text == mode) {
      play_mode = known.code;
      return;
    }
  }
}

void NaoBehavior::ParseHearInfo(const sexp::Predicate& predicate) {
  sexp::Predicate::Iterator it(predicate);
  double time;
  std::string_view sender, message;
  if (!sexp::AdvanceValue(it, time)) {
    std::cerr << "could not get hear time \n";
    return;
  }
  if (!sexp::AdvanceValue(it, sender)) {
    std::cerr << "could not get sender \n";
    return;
  }
  if (!sexp::AdvanceValue(it, message)) std::cerr << "could not get message \n";
}
