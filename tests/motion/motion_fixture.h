// Helpers of the motion tests: an agent that knows the joint names, motions built in memory,
// motion files in a temporary directory and the working directory of the player.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"
#include "motion/bh_step.h"
#include "motion/keyframe_playback.h"

inline std::unique_ptr<NaoBehavior> MakeAgent() {
  auto agent = std::make_unique<NaoBehavior>();
  agent->SetupJointIDMap();
  return agent;
}

inline void SetAngle(NaoBehavior& agent, NaoBehavior::JointID id, float degrees) {
  agent.hinge_joints[id].angle = degrees;
}

// A motion with the given columns and steps (values in the file's convention).
inline std::unique_ptr<bh_step> MakeMotion(std::initializer_list<NaoBehavior::JointID> columns,
                                           std::initializer_list<std::vector<float>> steps) {
  auto motion = std::make_unique<bh_step>();
  for (NaoBehavior::JointID id : columns) motion->joint_id[motion->head_size++] = id;
  for (const std::vector<float>& step : steps) {
    for (size_t c = 0; c < step.size(); ++c) {
      motion->values[motion->height * motion->head_size + c] = step[c];
    }
    ++motion->height;
  }
  return motion;
}

// A directory of its own under the system's temporary directory, removed with its files.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vandrel-motion-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `text` as the file `name`; returns its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs the test in the player's working directory (motion files are read relative to it).
class InRunDirectory {
 public:
  InRunDirectory() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(VANDREL_RUN_DIR);
  }
  ~InRunDirectory() { std::filesystem::current_path(previous_); }
  InRunDirectory(const InRunDirectory&) = delete;
  InRunDirectory& operator=(const InRunDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};
