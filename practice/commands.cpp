/*
 * Turns the text a player sends into a Commands value. read() parses the message into a reused
 * predicate list and hands its entries one by one to read_predicate(), which tries joint effector
 * names first, then beam, init, scene, say and syn. A bad joint, beam or init predicate counts as
 * a problem and leaves its fields as they were, so the rest of the message still acts; when one of
 * these is repeated, the last good one stands.
 */
#include "practice/commands.h"

#include <cmath>

namespace practice {

namespace {
// As a real server: at most 20 characters, printable, no space and no parenthesis (the parser
// has already split at those).
bool SayPassesOn(std::string_view message) {
  if (message.empty() || message.size() > 20) return false;
  for (const char c : message) {
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they lie below
    // 0x21, as positive ones above 0x7e.
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}
}  // namespace

namespace {

constexpr std::string_view kHeteroScene = "rsg/agent/nao/nao_hetero.rsg";

// The joint an effector name drives: he1, he2, lae1-4, rae1-4, lle1-6, rle1-6, and with `toes`
// lle7 and rle7; -1 otherwise.
int joint_of_effector(std::string_view name, bool toes) {
  if (name.size() == 3 && name[0] == 'h' && name[1] == 'e') {
    if (name[2] == '1') return kHeadYaw;
    if (name[2] == '2') return kHeadPitch;
    return -1;
  }
  if (name.size() != 4 || name[2] != 'e' || name[3] < '1') return -1;
  // Counts from zero, so the sums below rely on the order of the Joint enum: "lle3" gives index 2,
  // and kLHipYawPitch + 2 is kLHipPitch.
  const int index = name[3] - '1';
  const bool left = name[0] == 'l', right = name[0] == 'r';
  if (!left && !right) return -1;
  if (name[1] == 'a' && index < 4) return (left ? kLShoulderPitch : kRShoulderPitch) + index;
  if (name[1] == 'l' && index < 6) return (left ? kLHipYawPitch : kRHipYawPitch) + index;
  if (name[1] == 'l' && index == 6 && toes) return left ? kLToe : kRToe;
  return -1;
}

void add_problem(Commands& out, std::string text) {
  // Later problems raise the count only; the text kept is that of the first.
  if (out.problems++ == 0) out.first_problem = std::move(text);
}

}  // namespace

Commands CommandReader::read(std::string_view message, bool toes) {
  Commands out;
  // A blank message is no problem: it returns the default Commands without reaching the parser.
  if (message.find_first_not_of(" \t\r\n") == std::string_view::npos) return out;
  if (!parser_.Parse(message, predicates_)) {
    add_problem(out, "malformed message");
    return out;
  }
  for (const sexp::Predicate& p : predicates_) read_predicate(p, toes, out);
  return out;
}

void CommandReader::read_predicate(const sexp::Predicate& p, bool toes, Commands& out) {
  const sexp::Predicate::Iterator first = p.begin();
  const int joint = joint_of_effector(p.name, toes);
  if (joint >= 0) {
    double speed;
    if (sexp::GetValue(first, speed) && std::isfinite(speed)) {
      out.has_speed[joint] = true;
      out.speed[joint] = speed;
    } else {
      add_problem(out, "bad value for " + std::string(p.name));
    }
    return;
  }
  if (p.name == "beam") {
    sexp::Predicate::Iterator it = first;
    // Read into locals first, so that a beam with only one or two good numbers changes nothing in
    // `out`.
    double x, y, rot;
    if (sexp::AdvanceValue(it, x) && sexp::AdvanceValue(it, y) && sexp::AdvanceValue(it, rot)) {
      out.beam = true;
      out.beam_x = x;
      out.beam_y = y;
      out.beam_rot = rot;
    } else {
      add_problem(out, "bad value for beam");
    }
    return;
  }
  if (p.name == "init") {
    int unum;
    std::string team;
    if (sexp::GetValue(first, "unum", unum) && sexp::GetValue(first, "teamname", team)) {
      out.init = true;
      out.init_unum = unum;
      out.init_team = std::move(team);
    } else {
      add_problem(out, "bad init");
    }
    return;
  }
  if (p.name == "scene") {
    out.scene = true;
    // Any other scene is the plain body, type 0.
    if (first.atom() != kHeteroScene) return;
    sexp::Predicate::Iterator it = first;
    ++it;
    // A type that cannot be read or is out of range goes into scene_error, not into the problem
    // count, and leaves scene true with scene_type unchanged. A type of 7 gives the scene name
    // followed by " 7: no such robot type (robot types 0 to 4)".
    int type = -1;
    if (sexp::GetValue(it, type) && type >= 0 && type < kRobotTypeCount) {
      out.scene_type = type;
    } else {
      const std::string types = " (robot types 0 to " + std::to_string(kRobotTypeCount - 1) + ")";
      out.scene_error =
          std::string(kHeteroScene) +
          (it.at_end()    ? " without a robot type" + types
           : it.is_atom() ? " " + std::string(it.atom()) + ": no such robot type" + types
                          : " with a list for its robot type" + types);
    }
    return;
  }
  if (p.name == "say") {
    // A message that does not pass is dropped without a problem, and an earlier say in the same
    // text then stands.
    if (SayPassesOn(first.atom())) out.say = first.atom();
    return;
  }
  // The synchronisation mark: accepted, no effect here.
  if (p.name == "syn") return;
  add_problem(out, "unknown effector '" + std::string(p.name) + "'");
}

}  // namespace practice
