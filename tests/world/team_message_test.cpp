// The say message of team play: its round trip, its limits and what it refuses.
#include "world/team_message.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <set>

namespace {

struct RoundTripCase {
  TeamReport report;
  TeamReport heard;  // what comes back: within a centimetre, a tenth of a second, 0.06 rad
};

constexpr float kInf = std::numeric_limits<float>::infinity();
const RoundTripCase kRoundTrips[] = {
    {{1, -10.5f, 0, 0, false, 0}, {1, -10.5f, 0, 0, false, 0}},
    {{11, 14.99f, -9.99f, 3.1f, true, 12.34f}, {11, 14.99f, -9.99f, 3.1f, true, 12.3f}},
    {{7, 0.004f, 0.006f, -1.5f, false, 0.04f}, {7, 0, 0.01f, -1.5f, false, 0}},
    // Out of range and absurd values are clamped into what the message holds.
    {{3, 40, -40, 0, false, 1000}, {3, 19.43f, -19, 0, false, 384.3f}},
    {{4, NAN, kInf, NAN, false, kInf}, {4, 0, 0, 0, false, 384.3f}},
};

TEST(TeamMessage, RoundTripsWithinItsResolution) {
  for (const RoundTripCase& c : kRoundTrips) {
    const std::string text = EncodeTeamReport(c.report, "Korvale");
    SCOPED_TRACE(text);
    EXPECT_EQ(text.size(), kTeamMessageLength);
    EXPECT_LE(text.size(), kSayLimit);
    for (char ch : text) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)));
    const auto heard = DecodeTeamReport(text, "Korvale");
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->number, c.heard.number);
    EXPECT_NEAR(heard->x, c.heard.x, 0.011);
    EXPECT_NEAR(heard->y, c.heard.y, 0.011);
    EXPECT_NEAR(std::remainder(heard->heading - c.heard.heading, 6.2831853), 0, 0.06);
    EXPECT_EQ(heard->down, c.heard.down);
    EXPECT_NEAR(heard->reach_time, c.heard.reach_time, 0.051);
  }
}

TEST(TeamMessage, AnotherTeamsMessageIsRefused) {
  const TeamReport report{5, 1, 2, 0, false, 3};
  EXPECT_FALSE(DecodeTeamReport(EncodeTeamReport(report, "Rivals"), "Korvale"));
  EXPECT_FALSE(DecodeTeamReport(EncodeTeamReport(report, "A"), "B"));
}

TEST(TeamMessage, NumbersOutsideTheTeamAreRefused) {
  for (int number : {0, 12, 40}) {
    EXPECT_FALSE(DecodeTeamReport(EncodeTeamReport({number, 0, 0, 0, false, 1}, "K"), "K"))
        << number;
  }
}

// Every changed character is caught by the check character or the fields' own rules.
TEST(TeamMessage, AnyOneCharacterChangedIsRefused) {
  const std::string good = EncodeTeamReport({5, 1.5f, -2, 0.5f, false, 4}, "Korvale");
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (char c : {'0', '1', 'a', 'Z', 'q'}) {
      if (good[at] == c) continue;
      std::string bad = good;
      bad[at] = c;
      EXPECT_FALSE(DecodeTeamReport(bad, "Korvale")) << bad;
    }
  }
}

// In any 22 cycles each of the eleven numbers speaks once, and never two in one cycle.
TEST(TeamMessage, TurnsToSpeak) {
  for (double start : {0.0, 123.46, 4000.02}) {
    std::multiset<int> speakers;
    for (int step = 0; step < 22; ++step) {
      int in_this_cycle = 0;
      for (int number = 1; number <= 11; ++number) {
        if (MaySay(number, start + 0.02 * step)) {
          speakers.insert(number);
          ++in_this_cycle;
        }
      }
      EXPECT_LE(in_this_cycle, 1);
    }
    for (int number = 1; number <= 11; ++number) EXPECT_EQ(speakers.count(number), 1u) << number;
  }
  EXPECT_FALSE(MaySay(0, 0));
  EXPECT_FALSE(MaySay(12, 0.44));
  EXPECT_FALSE(MaySay(1, NAN));
  EXPECT_FALSE(MaySay(1, -0.44));
}

}  // namespace
