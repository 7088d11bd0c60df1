// A walk built with other constants walks as its own model says it should, and the values
// shipped in params/ can plan every walk the behaviours may ask for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent/tunables.h"
#include "runtime/params.h"
#include "walk/walk.h"

namespace {

namespace fs = std::filesystem;

// A walk writes its stand file into dataWalk/ of the working folder, which the tests that build
// an agent read: other values are written into a folder of the test's own.
class InScratchFolder {
 public:
  InScratchFolder()
      : home_(fs::current_path()),
        scratch_(fs::temp_directory_path() / ("vandrel-walk-" + std::to_string(getpid()))) {
    fs::create_directories(scratch_ / "dataWalk");
    fs::current_path(scratch_);
  }
  ~InScratchFolder() {
    fs::current_path(home_);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

 private:
  fs::path home_, scratch_;
};

walk QuietWalk(const walk_params& params, const body_type& body = BodyType(0)) {
  testing::internal::CaptureStdout();
  walk w(params, body);
  testing::internal::GetCapturedStdout();
  return w;
}

struct TunedWalkCase {
  walk_params params;
  int steps;      // of a 0.54 m walk, the closing step not counted
  double stride;  // the COM's advance over one step in mid-walk
  double lift;    // the first swing foot's highest point above the sole's rest height
  double height;  // torso reference above the soles at rest
};

walk_params With(double walk_params::*field, double value) {
  walk_params params;
  params.*field = value;
  return params;
}

TEST(TunedWalk, LongerStepsHigherLiftsAndALowerTorsoWalkAsPlanned) {
  const TunedWalkCase cases[] = {
      {walk_params(), 6, 0.09, 0.025, 0.311486},
      {With(&walk_params::step_x_default, 0.135), 4, 0.135, 0.025, 0.311486},
      {With(&walk_params::step_x_default, 0.05), 11, 0.54 / 11, 0.025, 0.311486},
      {With(&walk_params::step_height, 0.04), 6, 0.09, 0.04, 0.311486},
      {With(&walk_params::torso_center_height_default, 0.29), 6, 0.09, 0.025, 0.29},
  };
  InScratchFolder scratch;
  for (const TunedWalkCase& c : cases) {
    walk w = QuietWalk(c.params);
    SCOPED_TRACE(c.steps);
    ASSERT_TRUE(w.init_walk_translate(0.54, 0, 0.24));
    EXPECT_EQ(w.n_steps, c.steps);
    EXPECT_NEAR(w.step_x, c.stride, 1e-12);

    std::vector<double> com_x, left_z;
    while (w.update_walk()) {
      com_x.push_back(w.com_x);
      left_z.push_back(w.getFootLeft()[2]);
    }
    ASSERT_GT(com_x.size(), 36u);
    // The COM passes midway over each landing point: one stride per step of 12 samples.
    EXPECT_NEAR(com_x[36] - com_x[24], c.stride, 1e-9);
    EXPECT_NEAR(w.com_x, 0.54 + w.x_pApZMP_Init, 1e-9);
    EXPECT_NEAR(left_z[18] + c.height, c.lift, 1e-9);
    EXPECT_NEAR(w.getFootLeft()[2], -c.height, 1e-9);
  }
}

// The first walk of a grid of straight walks (up to a metre each way) and turns (up to 3 rad)
// that `tunables` cannot plan for `body`, or "" when it plans them all.
std::string FirstUnplannedWalk(const Tunables& tunables, const body_type& body) {
  const walk idle = QuietWalk(tunables.walk, body);
  const double lengths[] = {-1, -0.5, -0.2, -0.05, 0, 0.05, 0.2, 0.5, 1};
  for (double x : lengths) {
    for (double y : lengths) {
      walk w = idle;
      if ((x != 0 || y != 0) &&
          !w.init_walk_translate(x, y, tunables.behaviour.walk_step_duration)) {
        std::ostringstream what;
        what << "walk to x " << x << ", y " << y;
        return what.str();
      }
    }
  }
  for (double angle : {-3.0, -1.0, -0.3, 0.3, 1.0, 3.0}) {
    walk w = idle;
    if (!w.init_walk_rotate(angle, tunables.motion.rot_center_x,
                            tunables.motion.turn_step_duration)) {
      return "turn by " + std::to_string(angle);
    }
  }
  return "";
}

// Values that cannot plan some walk leave a robot stuck wherever a search's course never went:
// feet 0.089 m apart, say, refuse most sideways walks.
TEST(ShippedParams, PlanEveryWalkOfTheRobotTypesTheyAreFor) {
  struct Case {
    const char* file;
    std::vector<int> types;
  } const cases[] = {
      {"params/sprint.json", {0, 1, 2, 3, 4}},
      {"params/walk-course.json", {0}},
      {"params/walk-steps.json", {0}},
      {"params/type3-walk.json", {3}},
      {"params/kick.json", {0, 2, 4}},
      {"params/competition.json", {0, 1, 2, 3, 4}},
  };
  InScratchFolder scratch;
  for (const Case& c : cases) {
    Tunables tunables;
    std::string error;
    ASSERT_TRUE(ReadParamsFile(std::string(VANDREL_SOURCE_DIR "/") + c.file, tunables, error))
        << error;
    for (int type : c.types) {
      EXPECT_EQ(FirstUnplannedWalk(tunables, BodyType(type)), "") << c.file << ", type " << type;
    }
  }
  // sprint.json with the feet as close as the search that found it had them.
  Tunables close_feet;
  std::string error;
  ASSERT_TRUE(ReadParamsFile(VANDREL_SOURCE_DIR "/params/sprint.json", close_feet, error));
  close_feet.walk.dist_between_feet_p_points = 0.0887;
  EXPECT_EQ(FirstUnplannedWalk(close_feet, BodyType(0)), "walk to x -1, y -1");
  // The balance search's sprint cannot plan a long walk back and to the side ("start phase of
  // negative duration"): kept as a record, not for play.
  Tunables feedback;
  ASSERT_TRUE(ReadParamsFile(VANDREL_SOURCE_DIR "/params/sprint-feedback.json", feedback, error));
  EXPECT_EQ(FirstUnplannedWalk(feedback, BodyType(0)), "walk to x -1, y -1");
}

}  // namespace
