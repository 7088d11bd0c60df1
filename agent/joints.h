// Effector names and mirroring flags of the 22 hinge joints, indexed by NaoBehavior::JointID.
#pragma once

#include <string>

#include "agent/nao_behavior.h"

extern const std::string gJointEff_2_Str[NaoBehavior::JOINT_COUNT];
// Joints whose keyframe values are stored with the opposite sign.
extern const bool is_inverted[NaoBehavior::JOINT_COUNT];

// Appends `value` as printf's "%.Nf" writes it for N = `decimals` (0, 1 or 2), without printf's
// cost: speed commands go out many times a cycle. `out` needs room for 48 characters; returns the
// end of the text written.
char* AppendDecimal(char* out, float value, int decimals);
