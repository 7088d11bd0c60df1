// Which field the landmarks show, from noisy views of a robot whose head scans and whose body
// sways: single views, runs of them, and the agent that takes, keeps or warns of its field.
#include "world/field_judgement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"
#include "tests/world/field_views.h"

namespace field_judgement_test {
namespace {

using field_views::Camera;
using field_views::kDeg;
using field_views::See;
using field_views::Standing;

const FieldSize kDefault{};
const FieldSize kCurrent = kCurrentServerField;
const FieldSize kLarge{40, 26, 2};
constexpr double kSway = 5 * kDeg;  // body pitch and roll, each way

bool Same(const FieldSize& a, const FieldSize& b) {
  return a.Text() == b.Text();
}

// Whether a check of one view on the ground would find two landmarks more than 10 % further
// apart or closer than on the real field: the camera's tilt fools such a check.
bool OneViewOnTheGroundLooksWrong(const FieldSize& real, const LandmarkView& view) {
  const auto ground = [&](int i) {
    const double d = view[i].distance * std::cos(view[i].vertical * kDeg);
    return std::make_pair(d * std::cos(view[i].horizontal * kDeg),
                          d * std::sin(view[i].horizontal * kDeg));
  };
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) {
      if (!view[a].seen || !view[b].seen) continue;
      const field_views::Vec pa = field_views::Landmark(real, a),
                             pb = field_views::Landmark(real, b);
      const double expected = std::hypot(pa.x - pb.x, pa.y - pb.y);
      const auto [ax, ay] = ground(a);
      const auto [bx, by] = ground(b);
      if (expected >= 1.5 && std::fabs(std::hypot(ax - bx, ay - by) - expected) > 0.1 * expected)
        return true;
    }
  }
  return false;
}

struct SingleViewCase {
  const char* what;
  FieldSize real, configured;
  FieldReading::Fit fit;
  FieldSize field;  // for kConfigured and kKnown
};

const SingleViewCase kSingleViews[] = {
    {"the default field as configured", kDefault, kDefault, FieldReading::kConfigured, kDefault},
    {"a current server's field as configured", kCurrent, kCurrent, FieldReading::kConfigured,
     kCurrent},
    {"a current server's field, the default configured", kCurrent, kDefault, FieldReading::kKnown,
     kCurrent},
    {"the default field, a current server's configured", kDefault, kCurrent, FieldReading::kKnown,
     kDefault},
    {"a field larger than both", kLarge, kDefault, FieldReading::kUnknown, {}},
};

// Every view from anywhere in the own half, facing roughly towards the other goal, reads the
// field it was taken on, also the many that a check on the ground would misjudge.
TEST(FieldReadingOfOneView, ReadsTheFieldItWasTakenOnWhereverTheCameraLooks) {
  for (const SingleViewCase& c : kSingleViews) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-c.real.HalfLength() + 0.5, 0),
        y(-c.real.HalfWidth() + 0.5, c.real.HalfWidth() - 0.5), heading(-50 * kDeg, 50 * kDeg);
    int read = 0, misjudged_on_the_ground = 0;
    for (int i = 0; i < 600; ++i) {
      const LandmarkView view =
          See(c.real, Standing(x(random), y(random), heading(random), kSway, random), random);
      const FieldReading reading = ReadView(c.configured, view);
      if (reading.fit == FieldReading::kNothing) continue;
      ++read;
      ASSERT_EQ(reading.fit, c.fit) << "view " << i;
      if (c.fit != FieldReading::kUnknown) {
        ASSERT_TRUE(Same(reading.field, c.field)) << "view " << i;
      }
      misjudged_on_the_ground += OneViewOnTheGroundLooksWrong(c.real, view);
    }
    EXPECT_GT(read, 400);  // most views hold a long pair
    EXPECT_GT(misjudged_on_the_ground, 0) << "some views should fool a check on the ground";
  }
}

TEST(FieldReadingOfOneView, NeedsALongPair) {
  std::mt19937 random(3);
  // Facing the far goal from close by: only its posts in view, 2.1 m apart.
  const Camera close_to_goal{12, 0, 0.5, 0, 0, 0};
  const LandmarkView posts = See(kCurrent, close_to_goal, random);
  ASSERT_TRUE(posts[VO_G1R - VO_F1L].seen && posts[VO_G2R - VO_F1L].seen);
  ASSERT_FALSE(posts[VO_F1R - VO_F1L].seen || posts[VO_F2R - VO_F1L].seen);
  EXPECT_EQ(ReadView(kDefault, posts).fit, FieldReading::kNothing);
  EXPECT_EQ(ReadView(kDefault, LandmarkView{}).fit, FieldReading::kNothing);
  // Absurd reports are no sightings.
  LandmarkView absurd = See(kDefault, Camera{-5, 0, 0.5, 0, 0, 0}, random);
  for (LandmarkReport& report : absurd) report.distance = report.seen ? 1e30f : 0;
  EXPECT_EQ(ReadView(kDefault, absurd).fit, FieldReading::kNothing);
}

struct RunCase {
  const char* what;
  FieldSize real, configured;
  int views;  // one every third cycle, unless `cycles_apart` says otherwise
  int cycles_apart;
  int outlier;  // the index of a view whose distances are all 1.43 times too long
  bool decided;
  FieldReading::Fit fit;  // of the verdict
  FieldSize field;        // for kConfigured and kKnown
};

const RunCase kRuns[] = {
    {"the default field as configured", kDefault, kDefault, 30, 3, -1, true,
     FieldReading::kConfigured, kDefault},
    {"a current server's field as configured", kCurrent, kCurrent, 30, 3, -1, true,
     FieldReading::kConfigured, kCurrent},
    {"a current server's field, the default configured", kCurrent, kDefault, 30, 3, -1, true,
     FieldReading::kKnown, kCurrent},
    {"the default field, a current server's configured", kDefault, kCurrent, 30, 3, -1, true,
     FieldReading::kKnown, kDefault},
    {"a field larger than both", kLarge, kDefault, 30, 3, -1, true, FieldReading::kUnknown, {}},
    {"an outlier among views of the configured field", kDefault, kDefault, 30, 3, 2, true,
     FieldReading::kConfigured, kDefault},
    {"a current server's field, one view too few", kCurrent, kDefault, 7, 3, -1, false, {}, {}},
    {"a current server's field, views 2 s apart", kCurrent, kDefault, 30, 100, -1, false, {}, {}},
    {"one outlier alone", kDefault, kDefault, 1, 3, 0, false, {}, {}},
};

// The verdict comes once, in the call of the view that completes the run of agreeing views.
TEST(FieldJudgement, DecidesOnceOnARunOfAgreeingViews) {
  for (const RunCase& c : kRuns) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(11);
    FieldJudgement judgement(c.configured);
    int verdicts = 0, outliers_read = 0;
    FieldReading verdict;
    for (int i = 0, cycle = 60; i < c.views; ++cycle) {
      if (cycle % c.cycles_apart != 0) continue;
      const bool outlier = i == c.outlier;
      // The far goal and corners in view from the own half, the head scanning.
      const Camera camera = Standing(-c.real.length / 4, 1, 0, kSway, random);
      const LandmarkView view = See(c.real, camera, random, outlier ? 1.43 : 1);
      if (ReadView(c.configured, view).fit == FieldReading::kNothing) continue;
      ++i;
      outliers_read += outlier;
      const FieldReading reading = judgement.Add(cycle, view);
      if (reading.fit == FieldReading::kNothing) continue;
      ++verdicts;
      verdict = reading;
    }
    if (c.outlier >= 0) {
      ASSERT_EQ(outliers_read, 1);
    }
    EXPECT_EQ(judgement.decided(), c.decided);
    EXPECT_EQ(verdicts, c.decided ? 1 : 0);
    if (!c.decided) continue;
    EXPECT_EQ(verdict.fit, c.fit);
    if (c.fit == FieldReading::kUnknown) {
      EXPECT_NEAR(verdict.field.length, c.real.length, 0.05 * c.real.length);
      EXPECT_NEAR(verdict.field.width, c.real.width, 0.05 * c.real.width);
    } else {
      EXPECT_TRUE(Same(verdict.field, c.field)) << verdict.field.Text();
    }
  }
}

// ---- the agent ---------------------------------------------------------------------------------

// A robot standing still facing +x, its head turned straight ahead as its joints report, whose
// camera pitches as the head nods and the body sways: down by up to 30 degrees, rolled by up
// to 5.
Camera Nodding(double x, double y, std::mt19937& random) {
  std::uniform_real_distribution<double> nod(0, 25 * kDeg), sway(-kSway, kSway);
  return {x, y, 0.5, 0, nod(random) + sway(random), sway(random)};
}

// One player through the three seconds before the kick-off, on a field of the given size: the
// world beams it where it asks, and its camera sees that field every third cycle.
class Placement {
 public:
  Placement(const FieldSize& real, int unum, unsigned seed) : real_(real), random_(seed) {
    ResetProcessWideState();
    agent_->Init(unum, 0, 0);
    agent_->Think("");  // the init message
  }

  NaoBehavior& agent() { return *agent_; }
  const std::vector<std::pair<double, double>>& beams() const { return beams_; }
  double x() const { return x_; }
  double y() const { return y_; }
  const std::vector<std::string>& answers() const { return answers_; }

  // `cycles` of BeforeKickOff. The view numbered `outlier_view` among those the settled player
  // reads (from 0) is stretched.
  void Play(int cycles, int outlier_view = -1) {
    for (int i = 0; i < cycles; ++i, ++cycle_) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "(time (now %.2f))(GS (t 0.00) (pm BeforeKickOff))(ACC (n torso) (a 0.00 0.00 "
                    "9.81))(HJ (n hj1) (ax 0.00))(HJ (n hj2) (ax 0.00))",
                    cycle_ * 0.02);
      std::string message = text;
      if (cycle_ % 3 == 0) {
        const Camera camera = Nodding(x_, y_, random_);
        const bool outlier = agent_->phase != 1 && settled_views_++ == outlier_view;
        message += field_views::SeeText(See(real_, camera, random_, outlier ? 1.43 : 1));
      }
      answers_.push_back(agent_->Think(message));
      ReadBeam(answers_.back());
    }
  }

 private:
  // Beams are taken as the server takes them before the kick-off, in the left team's frame.
  void ReadBeam(const std::string& answer) {
    const size_t at = answer.find("(beam ");
    if (at == std::string::npos) return;
    double x, y, heading;
    ASSERT_EQ(std::sscanf(answer.c_str() + at, "(beam %lf %lf %lf)", &x, &y, &heading), 3);
    beams_.emplace_back(x, y);
    x_ = x;
    y_ = y;
  }

  FieldSize real_;
  std::mt19937 random_;
  std::unique_ptr<NaoBehavior> agent_ = std::make_unique<NaoBehavior>();
  double x_ = -3, y_ = -8;  // beside the field until the first beam
  int cycle_ = 1;
  int settled_views_ = 0;
  std::vector<std::pair<double, double>> beams_;
  std::vector<std::string> answers_;
};

// The lines the player printed that start with "vandrel: ".
std::vector<std::string> PlayerLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("vandrel: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

struct AgentCase {
  const char* what;
  FieldSize real, configured;
  bool told;
  int unum;
  int outlier_view;
  const char* line;         // a regular expression; empty: nothing said
  FieldSize played_on;      // the field after the placement
  double place_x, place_y;  // the formation place on it (left team's frame)
};

const AgentCase kAgentCases[] = {
    {"the default field, told", kDefault, kDefault, true, 1, -1, "", kDefault, -10.5, 0},
    {"the default field, assumed", kDefault, kDefault, false, 6, -1, "", kDefault, -8.1, 1.3},
    {"the default field, assumed, an early outlier", kDefault, kDefault, false, 1, 1, "", kDefault,
     -10.5, 0},
    {"a current server's field, assumed", kCurrent, kDefault, false, 1, -1,
     "vandrel: the landmarks fit the 30x20x2\\.1 field, not 21x14x2: playing on 30x20x2\\.1",
     kCurrent, -15, 0},
    {"a current server's field, assumed, a defender", kCurrent, kDefault, false, 6, -1,
     "vandrel: the landmarks fit the 30x20x2\\.1 field, not 21x14x2: playing on 30x20x2\\.1",
     kCurrent, -11.5, 1.8},
    {"a current server's field, told", kCurrent, kCurrent, true, 1, -1, "", kCurrent, -15, 0},
    {"a current server's field, the default told", kCurrent, kDefault, true, 1, -1,
     "vandrel: the landmarks fit the 30x20x2\\.1 field, not 21x14x2: start the player with "
     "--field=30x20x2\\.1",
     kDefault, -10.5, 0},
    {"the default field, a current server's told", kDefault, kCurrent, true, 6, -1,
     "vandrel: the landmarks fit the 21x14x2 field, not 30x20x2\\.1: start the player with "
     "--field=21x14x2",
     kCurrent, -11.5, 1.8},
    {"a field larger than both, assumed", kLarge, kDefault, false, 1, -1,
     "vandrel: the landmarks fit neither 21x14x2 nor 30x20x2\\.1: the server's field looks like "
     "(3[89](\\.\\d)?|4[01](\\.\\d)?)x(2[5-7](\\.\\d)?)x2; start the player with "
     "--field=\\1x\\4x2",
     kDefault, -10.5, 0},
    {"a field neither known nor configured",
     kLarge,
     {25, 16, 2},
     true,
     1,
     -1,
     "vandrel: the landmarks fit none of 25x16x2, 21x14x2 and 30x20x2\\.1: the server's field "
     "looks like [^ ]+; start the player with --field=[^ ]+",
     {25, 16, 2},
     -12.5,
     0},
};

// Three seconds before the kick-off: a field that fits is played on in silence; an assumed one
// gives way to the known field the landmarks show, and the player is placed again at once; a
// told one holds. What is said is said once.
TEST(FieldOfThePlayer, TakesKeepsOrWarnsOfItsFieldOnce) {
  for (const AgentCase& c : kAgentCases) {
    SCOPED_TRACE(c.what);
    Placement game(c.real, c.unum, 5);
    if (c.told) {
      game.agent().SetField(c.configured);
    } else {
      game.agent().AssumeField(c.configured);
    }
    testing::internal::CaptureStderr();
    game.Play(150, c.outlier_view);
    const std::vector<std::string> lines = PlayerLines(testing::internal::GetCapturedStderr());

    if (*c.line == '\0') {
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.line))) << lines[0];
    }
    const NaoBehavior& agent = game.agent();
    EXPECT_TRUE(Same(agent.field, c.played_on)) << agent.field.Text();
    EXPECT_FLOAT_EQ(agent.landmark_xy[VO_F1R][0], c.played_on.HalfLength());
    EXPECT_FLOAT_EQ(agent.landmark_xy[VO_F1R][1], c.played_on.HalfWidth());
    EXPECT_FLOAT_EQ(agent.landmark_xy[VO_G2L][1], -c.played_on.GoalHalfWidth());
    // Placed once, or again on the field taken; where it stands is where it believes it is.
    const bool taken = !Same(c.played_on, c.configured);
    ASSERT_EQ(game.beams().size(), taken ? 2u : 1u);
    EXPECT_NEAR(game.x(), c.place_x, 0.06);
    EXPECT_NEAR(game.y(), c.place_y, 0.06);
    if (Same(c.played_on, c.real)) {
      EXPECT_NEAR(agent.self_x, game.x(), 0.5);
      EXPECT_NEAR(agent.self_y, game.y(), 0.5);
    }
  }
}

// Where the views fit the field, an assumed field answers exactly as a told one.
TEST(FieldOfThePlayer, AnAssumedFieldThatFitsAnswersAsAToldOne) {
  const auto answers = [](const FieldSize& field, bool told) {
    Placement game(field, 2, 9);
    if (told) {
      game.agent().SetField(field);
    } else {
      game.agent().AssumeField(field);
    }
    testing::internal::CaptureStderr();
    game.Play(150);
    testing::internal::GetCapturedStderr();
    return game.answers();
  };
  for (const FieldSize& field : {kDefault, kCurrent}) {
    SCOPED_TRACE(field.Text());
    EXPECT_EQ(answers(field, true), answers(field, false));
  }
}

}  // namespace
}  // namespace field_judgement_test
