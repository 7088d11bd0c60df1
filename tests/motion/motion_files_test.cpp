// The motion files that come with the player: they load cleanly, stay inside the joints' ranges,
// move in steps a joint can follow and join each other where one motion leads into another. And
// the agent's loading of them.
#include "motion/motion_files.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "motion_fixture.h"
#include "runtime/params.h"

namespace {
using J = NaoBehavior::JointID;

const char* const kShippedFiles[] = {
    "data2/beam.dat",
    "data2/stand2.dat",
    "data2/lying_cross.dat",
    "data2/backLyingCrossToFrontLyingCross.dat",
    "data2/frontLyingCross_to_standup.dat",
    "data2/fallLeftSide.dat",
    "dataCustom/stand2_to_shoot_01_and_stand2.dat",
    "dataCustom/stand2_to_shoot_02_and_stand2.dat",
    "dataCustom/stand2_to_shoot_03_and_stand2.dat",
    "dataCustom/stand2_to_shoot_04_and_stand2.dat",
    "dataCustomAcc/stand2_to_shoot_01_and_stand2.dat",
    "dataCustomAcc/stand2_to_shoot_02_and_stand2.dat",
    "dataCustomAcc/stand2_to_shoot_03_and_stand2.dat",
    "dataCustomAcc/stand2_to_shoot_04_and_stand2.dat",
    "dataKick/strike_right.dat",
    "dataKick/strike_left.dat",
    "dataGetup/back_to_front.dat",
    "dataGetup/front_to_standing.dat",
    "types/1/data2/backLyingCrossToFrontLyingCross.dat",
    "types/3/data2/backLyingCrossToFrontLyingCross.dat",
    "types/0/dataGetup/front_to_standing.dat",
    "types/2/dataGetup/front_to_standing.dat",
    "types/4/dataGetup/front_to_standing.dat",
};

struct Range {
  float low, high;
};

// The joints' ranges in the motion-file convention (hip pitch, knee, ankle pitch and shoulder
// pitch mirrored), indexed by JointID.
const Range kFileRanges[NaoBehavior::JOINT_COUNT] = {
    {-120, 120}, {-45, 45},    // hj1, hj2
    {-90, 1},    {-90, 1},     // llj1, rlj1
    {-25, 45},   {-45, 25},    // llj2, rlj2
    {-100, 25},  {-100, 25},   // llj3, rlj3
    {-1, 130},   {-1, 130},    // llj4, rlj4
    {-75, 45},   {-75, 45},    // llj5, rlj5
    {-45, 25},   {-25, 45},    // llj6, rlj6
    {-120, 120}, {-120, 120},  // laj1, raj1
    {-1, 95},    {-95, 1},     // laj2, raj2
    {-120, 120}, {-120, 120},  // laj3, raj3
    {-90, 1},    {-1, 90},     // laj4, raj4
};
constexpr float kLargestJump = 30;  // degrees between neighbouring steps that a joint follows

std::string Shipped(const char* name) {
  return std::string(VANDREL_SOURCE_DIR) + "/" + name;
}

std::unique_ptr<bh_step> LoadShipped(NaoBehavior& agent, const char* name, std::string* log) {
  auto motion = std::make_unique<bh_step>();
  testing::internal::CaptureStderr();
  motion->load(Shipped(name).c_str(), &agent);
  *log = testing::internal::GetCapturedStderr();
  return motion;
}

float Value(const bh_step& motion, int step, int column) {
  return motion.values[step * motion.head_size + column];
}

TEST(ShippedMotions, LoadCleanlyWithinRangeInFollowableSteps) {
  auto agent = MakeAgent();
  for (const char* name : kShippedFiles) {
    SCOPED_TRACE(name);
    std::string log;
    auto motion = LoadShipped(*agent, name, &log);
    EXPECT_EQ(log, "(log read " + Shipped(name) + " OK)\n");
    ASSERT_GT(motion->height, 0);
    EXPECT_EQ(motion->head_size, BH_STEP_WIDTH);  // every joint is named once
    std::vector<int> ids(motion->joint_id, motion->joint_id + motion->head_size);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    float largest_jump = 0;
    for (int s = 0; s < motion->height; ++s) {
      for (int c = 0; c < motion->head_size; ++c) {
        const Range range = kFileRanges[motion->joint_id[c]];
        const float v = Value(*motion, s, c);
        EXPECT_TRUE(range.low <= v && v <= range.high)
            << "step " << s << " column " << c << ": " << v;
        if (s > 0) largest_jump = std::max(largest_jump, std::fabs(v - Value(*motion, s - 1, c)));
      }
    }
    EXPECT_LE(largest_jump, kLargestJump);
  }
}

// The largest difference between step `a_step` of `a` and step `b_step` of `b`, joint by joint
// from the first joint `from` on (J::llj1: the head left out, which the head scan moves).
float PoseGap(const bh_step& a, int a_step, const bh_step& b, int b_step, int from = J::hj1) {
  float gap = 0;
  for (int ca = 0; ca < a.head_size; ++ca) {
    for (int cb = 0; cb < b.head_size; ++cb) {
      if (a.joint_id[ca] != b.joint_id[cb] || a.joint_id[ca] < from) continue;
      gap = std::max(gap, std::fabs(Value(a, a_step, ca) - Value(b, b_step, cb)));
    }
  }
  return gap;
}

// Where one motion leads into another, the poses meet: the rolls start and end in the lying
// pose, the get-ups start in it and end standing, every kick starts and ends standing.
TEST(ShippedMotions, MotionsJoinThePosesTheyLeadFromAndTo) {
  auto agent = MakeAgent();
  std::string log;
  auto stand2 = LoadShipped(*agent, "data2/stand2.dat", &log);
  auto lying = LoadShipped(*agent, "data2/lying_cross.dat", &log);
  auto beam = LoadShipped(*agent, "data2/beam.dat", &log);
  auto fall = LoadShipped(*agent, "data2/fallLeftSide.dat", &log);

  for (const char* name : kShippedFiles) {
    const std::string path = name;
    if (path.find("back") == std::string::npos) continue;
    SCOPED_TRACE(name);
    auto roll = LoadShipped(*agent, name, &log);
    EXPECT_LT(PoseGap(*roll, 0, *lying, 0), 0.01);
    EXPECT_LT(PoseGap(*roll, roll->height - 1, *lying, 0), 0.01);
  }
  for (const char* name : kShippedFiles) {
    const std::string path = name;
    if (path.find("front_to_standing") == std::string::npos &&
        path.find("frontLyingCross_to_standup") == std::string::npos) {
      continue;
    }
    SCOPED_TRACE(name);
    auto standup = LoadShipped(*agent, name, &log);
    EXPECT_LT(PoseGap(*standup, 0, *lying, 0), 0.01);
    // A robot type's searched stand-up ends in its walk's start pose (LoadMotions below).
    if (path.rfind("types/", 0) == 0) continue;
    EXPECT_LT(PoseGap(*standup, standup->height - 1, *stand2, 0), 0.01);
  }
  EXPECT_LT(PoseGap(*fall, 0, *stand2, 0), 0.01);
  EXPECT_LT(PoseGap(*beam, 0, *stand2, 0), 0.01);
  for (const char* name : kShippedFiles) {
    if (std::string(name).find("shoot") == std::string::npos) continue;
    SCOPED_TRACE(name);
    auto kick = LoadShipped(*agent, name, &log);
    EXPECT_LT(PoseGap(*kick, 0, *stand2, 0), 0.01);
    EXPECT_LT(PoseGap(*kick, kick->height - 1, *stand2, 0), 0.01);
  }
}

TEST(LoadMotions, EmptiesTheBankAndLoadsTheStartFilesInOrder) {
  InRunDirectory in_run_directory;
  auto agent = MakeAgent();
  agent->motion_bank[3].head_size = 2;
  agent->motion_bank[3].height = 5;
  agent->motion_bank[41].height = 5;

  testing::internal::CaptureStderr();
  agent->LoadMotions();
  const std::string log = testing::internal::GetCapturedStderr();

  // stand3.dat is written by the walk generator; whether it is there yet does not matter here.
  EXPECT_TRUE(std::regex_match(log, std::regex("\\(log read data2/beam.dat OK\\)\n"
                                               "\\(log read data2/stand2.dat OK\\)\n"
                                               "\\(log (read|fopen) dataWalk/stand3.dat .*\\)\n"
                                               "\\(log read data2/lying_cross.dat OK\\)\n"
                                               "\\(log read data2/backLyingCrossToFrontLyingCross"
                                               ".dat OK\\)\n"
                                               "\\(log read data2/frontLyingCross_to_standup.dat"
                                               " OK\\)\n"
                                               "\\(log read data2/fallLeftSide.dat OK\\)\n")))
      << log;
  for (int slot = 0; slot < 49; ++slot) {
    const bool filled = slot == kLyingCrossSlot || slot == kBackLyingToFrontLyingSlot ||
                        slot == kFrontLyingToStandupSlot;
    EXPECT_EQ(agent->motion_bank[slot].height > 0, filled) << slot;
    EXPECT_EQ(agent->motion_bank[slot].head_size > 0, filled) << slot;
  }
  EXPECT_EQ(agent->beam_motion.height, 1);
  EXPECT_EQ(agent->stand2_motion.height, 1);
  EXPECT_EQ(agent->motion_bank[kLyingCrossSlot].height, 1);
  EXPECT_GT(agent->fall_left_side_motion.height, 1);
}

// A robot type with a motion of its own under types/N/ reads that one, and only that one; the
// plain body and the other types read the shared files.
TEST(LoadMotions, ARobotTypeReadsItsOwnVersionOfAMotionWhereItHasOne) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vandrel-types-" + std::to_string(getpid()));
  const std::string back = "data2/backLyingCrossToFrontLyingCross.dat";
  std::filesystem::create_directories(dir / "types" / "1" / "data2");
  std::filesystem::copy(VANDREL_SOURCE_DIR "/data2", dir / "data2");
  std::filesystem::copy_file(dir / back, dir / "types" / "1" / back);
  for (const int type : {NaoBehavior::kPlainBody, 0, 1, 3}) {
    SCOPED_TRACE(type);
    InRunDirectory in_run_directory;
    auto agent = std::make_unique<NaoBehavior>(Tunables(), type);
    agent->SetupJointIDMap();
    agent->motion_dir = dir.string() + "/";
    testing::internal::CaptureStderr();
    agent->LoadMotions();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string own = "(log read " + agent->motion_dir + "types/1/" + back + " OK)";
    const std::string shared = "(log read " + agent->motion_dir + back + " OK)";
    EXPECT_EQ(log.find(own) != std::string::npos, type == 1) << log;
    EXPECT_EQ(log.find(shared) != std::string::npos, type != 1) << log;
    EXPECT_NE(log.find("(log read " + agent->motion_dir + "data2/stand2.dat OK)"),
              std::string::npos)
        << log;
    EXPECT_GT(agent->motion_bank[kBackLyingToFrontLyingSlot].height, 0);
  }
  std::filesystem::remove_all(dir);
}

// The competition player gets up with the get-ups of dataGetup/, each robot type's own searched
// ones where it has them, else its own designed ones, else the shared ones (the designed
// motions); a searched stand-up ends in the pose the robot type's walk starts from.
TEST(LoadMotions, TheCompetitionPlayerGetsUpWithTheGetUpsOfItsRobotType) {
  constexpr float kWalkStartGap = 1;  // degrees, any joint
  struct Case {
    int type;
    const char* back;
    const char* front;
    bool searched_front;
  } const cases[] = {
      {NaoBehavior::kPlainBody, "dataGetup/back_to_front.dat", "dataGetup/front_to_standing.dat",
       false},
      {0, "dataGetup/back_to_front.dat", "types/0/dataGetup/front_to_standing.dat", true},
      {1, "types/1/data2/backLyingCrossToFrontLyingCross.dat", "dataGetup/front_to_standing.dat",
       false},
      {2, "dataGetup/back_to_front.dat", "types/2/dataGetup/front_to_standing.dat", true},
      {3, "types/3/data2/backLyingCrossToFrontLyingCross.dat", "dataGetup/front_to_standing.dat",
       false},
      {4, "dataGetup/back_to_front.dat", "types/4/dataGetup/front_to_standing.dat", true},
  };
  Tunables tunables;
  std::string error;
  ASSERT_TRUE(ReadParamsFile(VANDREL_SOURCE_DIR "/params/competition.json", tunables, error))
      << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    InRunDirectory in_run_directory;
    auto agent = std::make_unique<NaoBehavior>(tunables, c.type);
    agent->SetupJointIDMap();
    agent->motion_dir = VANDREL_SOURCE_DIR "/";
    testing::internal::CaptureStderr();
    agent->LoadMotions();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* name : {c.back, c.front}) {
      EXPECT_NE(log.find("(log read " + agent->motion_dir + name + " OK)"), std::string::npos)
          << name << "\n"
          << log;
    }
    if (!c.searched_front) continue;
    const bh_step& standup = agent->motion_bank[kFrontLyingToStandupSlot];
    ASSERT_GT(standup.height, 0);
    ASSERT_GT(agent->stand3_motion.height, 0);
    EXPECT_LT(PoseGap(standup, standup.height - 1, agent->stand3_motion, 0, J::llj1),
              kWalkStartGap);
  }
}

// Each set loads the first time it is asked for, into slots 41 to 44, and never again in the
// process (the flags are the process's, so this is the only test that asks).
TEST(LoadDataCustom, EachShootSetLoadsOnce) {
  InRunDirectory in_run_directory;
  auto agent = MakeAgent();
  struct Set {
    bool (NaoBehavior::*load)();
    const char* dir;
  };
  for (const Set& set : {Set{&NaoBehavior::LoadDataCustom, "dataCustom/"},
                         Set{&NaoBehavior::LoadDataCustomAcc, "dataCustomAcc/"}}) {
    SCOPED_TRACE(set.dir);
    std::vector<std::string> paths;
    std::string expected_log;
    for (int i = 1; i <= kShootSetSize; ++i) {
      paths.push_back(std::string(set.dir) + "stand2_to_shoot_0" + std::to_string(i) +
                      "_and_stand2.dat");
      expected_log += "(log read " + paths.back() + " OK)\n";
    }

    testing::internal::CaptureStderr();
    EXPECT_TRUE((agent.get()->*set.load)());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_log);
    for (int i = 0; i < kShootSetSize; ++i) {
      std::string log;
      auto alone = LoadShipped(*agent, paths[i].c_str(), &log);
      const bh_step& slot = agent->motion_bank[kShootSlotFirst + i];
      EXPECT_EQ(slot.height, alone->height) << i;
      EXPECT_EQ(PoseGap(slot, slot.height / 2, *alone, alone->height / 2), 0) << i;
    }

    agent->motion_bank[kShootSlotFirst].init();
    testing::internal::CaptureStderr();
    EXPECT_TRUE((agent.get()->*set.load)());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(agent->motion_bank[kShootSlotFirst].height, 0);
  }
}

}  // namespace
