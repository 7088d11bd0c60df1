// What a player sends: its effector messages read into commands.
#pragma once

#include <string>
#include <string_view>

#include "practice/body_model.h"
#include "sexp/predicate.h"

namespace practice {

struct Commands {
  bool scene = false;       // (scene rsg/agent/nao/nao.rsg), (scene rsg/agent/nao/nao_hetero.rsg N)
  int scene_type = 0;       // the robot type asked for: N of nao_hetero.rsg, 0 for any other scene
  std::string scene_error;  // a nao_hetero.rsg scene without a robot type of 0 … 4: why
  bool init = false;        // (init (unum N)(teamname T))
  int init_unum = 0;
  std::string init_team;
  bool has_speed[kJointCount] = {};
  double speed[kJointCount] = {};  // rad/s
  bool beam = false;               // (beam X Y ROT)
  double beam_x = 0, beam_y = 0, beam_rot = 0;
  std::string say;  // (say MESSAGE): empty for none, or one the server would not pass on
  // Unknown effectors, bad values, malformed text; the first one described for the log.
  int problems = 0;
  std::string first_problem;
};

class CommandReader {
 public:
  // Reads one message. Malformed text yields no command and one problem; an unknown effector
  // or a bad value is one problem each, and the rest of the message still acts. The toe
  // effectors lle7 and rle7 are known only with `toes` (a robot of type 4).
  Commands read(std::string_view message, bool toes = false);

 private:
  void read_predicate(const sexp::Predicate& p, bool toes, Commands& out);

  sexp::Parser parser_;
  sexp::PredicateList predicates_;
};

}  // namespace practice
