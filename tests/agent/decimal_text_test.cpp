// AppendDecimal against printf, whose text the server has always been sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "agent/joints.h"

namespace {

// The string's extent comes from AppendDecimal's result, so no terminating zero is needed and a
// wrong end shows up as a mismatch.
std::string Ours(float value, int decimals) {
  char text[64];
  return std::string(text, AppendDecimal(text, value, decimals));
}

// The float widens to double exactly, so printf rounds its true binary value. The longest case,
// -3.4e38 with two decimals, takes 43 characters and fits the buffer.
std::string Printf(float value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

TEST(AppendDecimal, TiesSignsAndEdgesAsPrintf) {
  // Exact binary ties such as 2.5 and 0.125 go to the even digit ("2", "0.12"). 0.005f lies just
  // below its tie and prints "0.00", while -0.004f must keep its sign as "-0.00".
  const float kCases[] = {0.0f,   -0.0f,   0.5f,   1.5f,    2.5f,      -0.5f,     -2.5f,
                          0.3f,   -0.3f,   0.004f, -0.004f, 0.005f,    -0.005f,   0.125f,
                          0.375f, -0.625f, 0.05f,  0.15f,   0.25f,     -0.35f,    9.995f,
                          99.5f,  -99.5f,  1e7f,   -1.6e7f, 123456.7f, 3.4e38f,   -3.4e38f,
                          1e-30f, -1e-30f, 1e13f,  -1e13f,  1e14f,     4503599.5f};
  for (int decimals = 0; decimals <= 2; ++decimals) {
    for (float value : kCases) {
      EXPECT_EQ(Ours(value, decimals), Printf(value, decimals)) << value << " " << decimals;
    }
  }
}

TEST(AppendDecimal, NotFiniteAsPrintf) {
  for (float value :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    // Texts are compared, so even NaN, which never equals itself, can be checked.
    EXPECT_EQ(Ours(value, 2), Printf(value, 2));
  }
}

// Speeds of every magnitude the commands carry, and the half-steps between printed values.
TEST(AppendDecimal, RandomValuesAsPrintf) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> speed(-200, 200);
  std::uniform_int_distribution<int> hundredths(-20000, 20000);
  for (int i = 0; i < 20000; ++i) {
    const float values[] = {speed(random), hundredths(random) / 100.0f + 0.005f,
                            hundredths(random) / 2.0f};
    for (float value : values) {
      for (int decimals = 0; decimals <= 2; ++decimals) {
        // ASSERT ends the test at the first mismatch instead of reporting up to 180000 of them.
        ASSERT_EQ(Ours(value, decimals), Printf(value, decimals)) << value << " " << decimals;
      }
    }
  }
}

}  // namespace
