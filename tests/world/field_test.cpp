// The field option's reader: what it accepts and what it refuses.
#include "world/field.h"

#include <gtest/gtest.h>

namespace {

// The three sizes are compared only when `accepted` is true, so the zeros in refused rows are mere
// filler.
struct FieldTextCase {
  const char* text;
  bool accepted;
  float length, width, goal_width;
};

// Some refused rows are well formed and fail on their values alone, such as 0x20, 5000x20 and
// 30x20x20.
const FieldTextCase kFieldTexts[] = {
    {"21x14x2", true, 21, 14, 2}, {"30x20x2.1", true, 30, 20, 2.1f},
    {"30x20", true, 30, 20, 2},   {"9.5x6x1.5", true, 9.5f, 6, 1.5f},
    {"", false, 0, 0, 0},         {"30", false, 0, 0, 0},
    {"30x", false, 0, 0, 0},      {"x20", false, 0, 0, 0},
    {"30x20x", false, 0, 0, 0},   {"30x20x2x1", false, 0, 0, 0},
    {"30X20", false, 0, 0, 0},    {"-30x20", false, 0, 0, 0},
    {"0x20", false, 0, 0, 0},     {"1e2x20", false, 0, 0, 0},
    {"30x20x20", false, 0, 0, 0}, {"30 x20", false, 0, 0, 0},
    {"5000x20", false, 0, 0, 0},  {"30x20x2.1.1", false, 0, 0, 0},
};

TEST(FieldSize, ReadsLengthWidthAndGoalWidth) {
  for (const FieldTextCase& c : kFieldTexts) {
    SCOPED_TRACE(c.text);
    // These starting values differ from every accepted row, so a member left unwritten shows up:
    // "30x20" must turn the goal width from 0.5 into 2.
    FieldSize size{1, 1, 0.5f};
    ASSERT_EQ(ParseFieldSize(c.text, size), c.accepted);
    if (c.accepted) {
      EXPECT_FLOAT_EQ(size.length, c.length);
      EXPECT_FLOAT_EQ(size.width, c.width);
      EXPECT_FLOAT_EQ(size.goal_width, c.goal_width);
    } else {
      EXPECT_EQ(size.length, 1);  // untouched
    }
  }
}

TEST(FieldSize, PrintsAsTheOptionIsWritten) {
  EXPECT_EQ(FieldSize{}.Text(), "21x14x2");
  EXPECT_EQ(kCurrentServerField.Text(), "30x20x2.1");
  FieldSize parsed;
  // Parsing and printing must round-trip, keeping both decimals of 1.25 and adding no zeros to 9.5
  // or 6.
  ASSERT_TRUE(ParseFieldSize("9.5x6x1.25", parsed));
  EXPECT_EQ(parsed.Text(), "9.5x6x1.25");
}

}  // namespace
