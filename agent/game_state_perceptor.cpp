// GS, time and hear reports: the referee's play mode, the server's clock; heard messages are read
// and, without team play, not acted on.
#include <iostream>

#include "agent/nao_behavior.h"
#include "agent/play_modes.h"

namespace {
struct PlayModeText {
  std::string_view text;
  int code;
};
// A server names the uniform number in its first game state after the init, one or two
// messages later; a second of messages without it is a refusal.
constexpr int kRegistrationMessages = 50;

constexpr PlayModeText kPlayModes[] = {
    {"BeforeKickOff", kBeforeKickOff}, {"KickOff_Left", kKickOffLeft},
    {"KickOff_Right", kKickOffRight},  {"KickIn_Left", kKickIn},
    {"KickIn_Right", kKickIn},         {"PlayOn", kPlayOn},
    {"Goal_Left", kGoalLeft},          {"Goal_Right", kGoalRight}};
}  // namespace

void NaoBehavior::ParseGameStateInfo(const sexp::Predicate& predicate) {
  const sexp::Predicate::Iterator it(predicate);
  int unum;
  if (sexp::GetValue(it, "unum", unum)) unum_given = true;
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

bool NaoBehavior::RegistrationRefused() const {
  return init_sent && !unum_given && messages_since_init >= kRegistrationMessages;
}

std::string NaoBehavior::RefusalLine() const {
  const std::string body =
      robot_type == kPlainBody ? "the plain body" : "robot type " + std::to_string(robot_type);
  return "vandrel: the server refused player " + std::to_string(player_number) + " (" + body +
         "): no uniform number after registering, most likely by its robot-type limits (at "
         "most 7 robots of one type and 9 of two types in a team); start it with another "
         "--type=0..4";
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

void NaoBehavior::ParseTimeInfo(const sexp::Predicate& predicate) {
  double now;
  if (sexp::GetValue(sexp::Predicate::Iterator(predicate), "now", now)) server_time = now;
}
