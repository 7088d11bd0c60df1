#include "agent/joints.h"

#include <cmath>
#include <cstdio>

namespace {
// Perceptor name of each joint, in JointID order.
const char* const kPerceptorNames[NaoBehavior::JOINT_COUNT] = {
    "hj1",  "hj2",  "llj1", "rlj1", "llj2", "rlj2", "llj3", "rlj3", "llj4", "rlj4", "llj5",
    "rlj5", "llj6", "rlj6", "laj1", "raj1", "laj2", "raj2", "laj3", "raj3", "laj4", "raj4"};

constexpr double kPi7 = 3.1415926;  // the radian conversion uses pi to seven decimals
}  // namespace

const std::string gJointEff_2_Str[NaoBehavior::JOINT_COUNT] = {
    "he1",  "he2",  "lle1", "rle1", "lle2", "rle2", "lle3", "rle3", "lle4", "rle4", "lle5",
    "rle5", "lle6", "rle6", "lae1", "rae1", "lae2", "rae2", "lae3", "rae3", "lae4", "rae4"};

const bool is_inverted[NaoBehavior::JOINT_COUNT] = {
    false, false,                                                       // head
    false, false, false, false, true,  true,  true,  true, true, true,  // legs 1 to 5
    false, false,                                                       // legs 6
    true,  true,  false, false, false, false, false, false};            // arms

void NaoBehavior::SetupJointIDMap() {
  for (int id = 0; id < JOINT_COUNT; ++id) {
    joint_id_map.emplace(kPerceptorNames[id], static_cast<JointID>(id));
  }
}

double NaoBehavior::GetJointAngleDeg(JointID id) {
  return hinge_joints[id].angle;
}

double NaoBehavior::GetJointAngleRad(JointID id) {
  return kPi7 * GetJointAngleDeg(id) / 180;
}

// A float times 1, 10 or 100 is exact in double, so rounding that product to the nearest integer,
// ties to even, is exactly printf's rounding of the float to that many decimals.
char* AppendDecimal(char* out, float value, int decimals) {
  static const double kScale[] = {1, 10, 100};
  const double scaled = static_cast<double>(value) * kScale[decimals];
  if (!(std::fabs(scaled) < 1e15)) return out + std::snprintf(out, 48, "%.*f", decimals, value);
  const long long rounded = std::llrint(scaled);
  unsigned long long magnitude = static_cast<unsigned long long>(rounded < 0 ? -rounded : rounded);
  if (std::signbit(value)) *out++ = '-';  // printf keeps the sign of a value that rounds to 0
  char digits[24];
  int n = 0;
  for (int i = 0; i < decimals; ++i) {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (decimals > 0) digits[n++] = '.';
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}
