// The motion files the agent reads, and where each one is kept.
#include "motion/motion_files.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "agent/nao_behavior.h"
#include "walk/walk.h"

namespace {
// A robot type whose body needs its own version of a motion finds it in types/N/ of the motion
// folder, with the same name; "" where it has none.
std::string OwnPath(const NaoBehavior& agent, const std::string& name) {
  if (agent.robot_type == NaoBehavior::kPlainBody) return "";
  const std::string own =
      agent.motion_dir + "types/" + std::to_string(agent.robot_type) + "/" + name;
  std::error_code ignored;
  return std::filesystem::is_regular_file(own, ignored) ? own : "";
}

// A motion file of the motion folder, the robot type's own version where it has one.
std::string MotionPath(const NaoBehavior& agent, const std::string& name) {
  const std::string own = OwnPath(agent, name);
  return own.empty() ? agent.motion_dir + name : own;
}

// A get-up: the designed one, or with searched_getups on, the robot type's own searched one,
// else its own designed one (a body the shared get-up does not stand up), else the shared
// searched one.
std::string GetUpPath(const NaoBehavior& agent, const std::string& searched,
                      const std::string& designed) {
  if (agent.tunables.motion.searched_getups == 0) return MotionPath(agent, designed);
  for (const std::string& name : {searched, designed}) {
    const std::string own = OwnPath(agent, name);
    if (!own.empty()) return own;
  }
  return agent.motion_dir + searched;
}

// Loads the four shoot files of the set in `dir` into their slots; the result is that of the
// last load.
bool LoadShootSet(NaoBehavior& agent, const char* dir) {
  bool loaded = false;
  for (int i = 0; i < kShootSetSize; ++i) {
    const std::string path =
        MotionPath(agent, dir + ("stand2_to_shoot_0" + std::to_string(i + 1) + "_and_stand2.dat"));
    loaded = agent.motion_bank[kShootSlotFirst + i].load(path.c_str(), &agent);
  }
  return loaded;
}
}  // namespace

// A motion that fails to load stays empty or partly read; the agent goes on without it.
void NaoBehavior::LoadMotions() {
  const auto in_motion_dir = [this](const char* path) { return MotionPath(*this, path); };
  for (bh_step& motion : motion_bank) motion.init();
  beam_motion.load(in_motion_dir("data2/beam.dat").c_str(), this);
  stand2_motion.load(in_motion_dir("data2/stand2.dat").c_str(), this);
  stand3_motion.load(walk_gen->stand_file, this);
  motion_bank[kLyingCrossSlot].load(in_motion_dir("data2/lying_cross.dat").c_str(), this);
  motion_bank[kBackLyingToFrontLyingSlot].load(
      GetUpPath(*this, "dataGetup/back_to_front.dat", "data2/backLyingCrossToFrontLyingCross.dat")
          .c_str(),
      this);
  motion_bank[kFrontLyingToStandupSlot].load(
      GetUpPath(*this, "dataGetup/front_to_standing.dat", "data2/frontLyingCross_to_standup.dat")
          .c_str(),
      this);
  fall_left_side_motion.load(in_motion_dir("data2/fallLeftSide.dat").c_str(), this);
  if (tunables.behaviour.use_kick != 0) {
    kick_motion[static_cast<int>(KickFoot::left)].load(
        in_motion_dir("dataKick/strike_left.dat").c_str(), this);
    kick_motion[static_cast<int>(KickFoot::right)].load(
        in_motion_dir("dataKick/strike_right.dat").c_str(), this);
  }
}

bool NaoBehavior::LoadDataCustom() {
  static bool loaded = false;
  if (loaded) return true;
  loaded = true;
  return LoadShootSet(*this, "dataCustom/");
}

bool NaoBehavior::LoadDataCustomAcc() {
  static bool loaded = false;
  if (loaded) return true;
  loaded = true;
  return LoadShootSet(*this, "dataCustomAcc/");
}
