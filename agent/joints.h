// Effector names and mirroring flags of the 22 hinge joints, indexed by NaoBehavior::JointID.
#pragma once

#include <string>

#include "agent/nao_behavior.h"

extern const std::string gJointEff_2_Str[NaoBehavior::JOINT_COUNT];
// Joints whose keyframe values are stored with the opposite sign.
extern const bool is_inverted[NaoBehavior::JOINT_COUNT];
