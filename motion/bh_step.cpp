// Keyframe motions: the motion-file reader and the two ways of playing a motion.
#include "motion/bh_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "agent/joints.h"
#include "agent/nao_behavior.h"
#include "motion/keyframe_playback.h"

int nb_static_interpolate = 15;

KeyframePlayback& keyframe_playback() {
  static KeyframePlayback playback;
  return playback;
}

void ResetKeyframePlayback() {
  keyframe_playback() = KeyframePlayback();
}

namespace {
constexpr int kLineBuffer = 1024;  // lines are read in pieces of at most 1023 characters

// Calls visit(token) for each space-separated token of `text` until its end or a token that
// begins with the newline; stops early when visit returns false. Tokens are cut in place.
template <class Visit>
void ForEachToken(char* text, Visit visit) {
  char* rest = nullptr;
  for (char* token = strtok_r(text, " ", &rest); token != nullptr && token[0] != '\n';
       token = strtok_r(nullptr, " ", &rest)) {
    if (!visit(token)) return;
  }
}

// Reads the leading decimal number of `token`, as "%f" would; a value that is not finite is no
// angle and counts as unreadable.
bool ReadAngle(const char* token, float& value) {
  char* end = nullptr;
  const float parsed = std::strtof(token, &end);
  if (end == token || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// The header names the columns. False when the motion cannot be read: an unknown name, or more
// names than a motion holds.
bool ReadHeader(char* text, const char* path, const NaoBehavior& agent, bh_step& motion) {
  bool readable = true;
  ForEachToken(text, [&](char* token) {
    if (motion.head_size == BH_STEP_WIDTH) {
      std::fprintf(stderr, "(log bh_step load %s: more than %d joint names)\n", path,
                   BH_STEP_WIDTH);
      readable = false;
      return false;
    }
    const auto joint = agent.joint_id_map.find(std::string_view(token));
    if (joint == agent.joint_id_map.end()) {
      std::fprintf(stderr, "(log bh_step load unknown joint id!)\n");
      readable = false;
      return false;
    }
    motion.joint_id[motion.head_size++] = joint->second;
    return true;
  });
  return readable;
}

// One step line; numbers beyond the header's columns are not stored (the width message tells).
void ReadStep(char* text, int step, const char* path, bh_step& motion) {
  float* row = motion.values + step * motion.head_size;
  int column = 0;
  ForEachToken(text, [&](char* token) {
    float value;
    if (column < motion.head_size && ReadAngle(token, value)) row[column] = value;
    ++column;
    return true;
  });
  if (column != motion.head_size) {
    std::fprintf(stderr, "(log line_width != head_size in %s line %d)\n", path, step);
  }
}

bool IsHead(int id) {
  return id == NaoBehavior::hj1 || id == NaoBehavior::hj2;
}

// The target of column `column` in step `row`, in the server's sign convention.
float Target(const bh_step& motion, int row, int column) {
  const float stored = motion.values[row * motion.head_size + column];
  return is_inverted[motion.joint_id[column]] ? -stored : stored;
}

float SensedAngle(NaoBehavior& agent, int id) {
  return static_cast<float>(agent.GetJointAngleDeg(static_cast<NaoBehavior::JointID>(id)));
}

// "(name speed)" with `decimals` decimals ("(%s %.2f)" or "(%s %.0f)"). A joint command never
// carries NaN or infinity: such a speed stops the joint instead.
void AppendSpeed(std::ostream& out, int decimals, int id, float speed) {
  if (!std::isfinite(speed)) speed = 0;
  const std::string& name = gJointEff_2_Str[id];
  char command[96];
  char* end = command;
  *end++ = '(';
  end = std::copy(name.begin(), name.end(), end);
  *end++ = ' ';
  end = AppendDecimal(end, speed, decimals);
  *end++ = ')';
  out.write(command, end - command);
}
}  // namespace

void bh_step::init() {
  for (int& id : joint_id) id = -1;
  head_size = 0;
  std::memset(values, 0, sizeof values);
  height = 0;
  current_step = 0;
}

bool bh_step::load(const char* path, NaoBehavior* agent) {
  init();
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    std::fprintf(stderr, "(log fopen %s error)\n", path);
    return false;
  }
  // Every line starts with a lead character that is skipped unread.
  char line[kLineBuffer];
  if (std::fgets(line, sizeof line, file) == nullptr) {
    std::fprintf(stderr, "(log loading ERROR %s)\n", path);
  } else if (!ReadHeader(line + 1, path, *agent, *this)) {
    std::fclose(file);
    return false;
  }
  int step = 0;
  while (step < BH_STEP_HEIGHT && std::fgets(line, sizeof line, file) != nullptr) {
    ReadStep(line + 1, step, path, *this);
    ++step;
  }
  std::fclose(file);
  height = step;
  if (height == BH_STEP_HEIGHT) {
    std::fprintf(stderr, "(log line_id == BH_STEP_HEIGHT in %s)\n", path);
  } else {
    std::fprintf(stderr, "(log read %s OK)\n", path);
  }
  return true;
}

bool bh_step::next(std::ostream& out, NaoBehavior* agent) {
  // A play position outside the stored steps plays nothing; the pacing still moves.
  if (current_step >= 0 && current_step < height) {
    for (int column = 0; column < head_size; ++column) {
      const int id = joint_id[column];
      if (IsHead(id)) continue;  // the head belongs to the head scan
      float speed = (Target(*this, current_step, column) - SensedAngle(*agent, id)) / 4;
      if (-0.8 < speed && speed < 0.8) speed = 0;
      AppendSpeed(out, 0, id, speed);
    }
  }
  KeyframePlayback& playback = keyframe_playback();
  if (playback.pass == agent->bh_step_nb_pass) {
    current_step += agent->bh_step_inc;
    playback.pass = 0;
  } else {
    ++playback.pass;
  }
  if (current_step > height) current_step = height;
  return current_step != height;
}

bool bh_step::next_quick(std::ostream& out, NaoBehavior* agent, double divisor) {
  if (current_step >= 0 && current_step < height) {
    for (int column = 0; column < head_size; ++column) {
      const int id = joint_id[column];
      if (IsHead(id)) continue;
      const double gap = Target(*this, current_step, column) - SensedAngle(*agent, id);
      AppendSpeed(out, 2, id, static_cast<float>(gap / divisor));
    }
  }
  if (current_step < height) ++current_step;
  return current_step < height;
}

bool bh_step::interpolate(int row, std::ostream& out, NaoBehavior* agent) {
  return interpolate(row, out, agent, nb_static_interpolate);
}

bool bh_step::interpolate(int row, std::ostream& out, NaoBehavior* agent, int increments) {
  KeyframePlayback& approach = keyframe_playback();
  bool done = true;
  // A row that is not stored is approached like an empty motion: nothing to do.
  if (row >= 0 && row < height) {
    for (int column = 0; column < head_size; ++column) {
      const int id = joint_id[column];
      const float target = Target(*this, row, column);
      if (!approach.cur_set) approach.cur0[column] = SensedAngle(*agent, id);
      const float start = approach.cur0[column];
      const float intermediate = (target - start) * approach.nb_cur_inc / increments + start;
      if (approach.nb_cur_inc <= increments) done = false;
      const float speed = (intermediate - SensedAngle(*agent, id)) / 8;
      if (!IsHead(id)) AppendSpeed(out, 2, id, speed);
    }
  }
  approach.cur_set = true;
  ++approach.nb_cur_inc;
  if (done) {
    approach.cur_set = false;
    approach.nb_cur_inc = 0;
  }
  return !done;
}

void NaoBehavior::ClearAllEffector(std::ostream& out) {
  out << "(lae1 0)(rae1 0)(lae2 0)(rae2 0)"
         "(lae3 0)(rae3 0)(lae4 0)(rae4 0)"
         "(lle1 0)(rle1 0)(lle2 0)(rle2 0)"
         "(lle3 0)(rle3 0)(lle4 0)(rle4 0)"
         "(lle5 0)(rle5 0)(lle6 0)(rle6 0)";
}
