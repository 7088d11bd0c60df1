// The perceptor messages of a whole crowded field, byte for byte: with the noise off, a change
// that makes the server faster must not change a single message. The fingerprint below was
// taken from the messages as the server wrote them before the vision was reworked for speed
// (cf110e6); a change that alters a message on purpose takes a new one and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "practice/commands.h"
#include "practice/match.h"

namespace practice {
namespace {

uint64_t fnv1a(uint64_t hash, const std::string& text) {
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Twenty-two robots of all five types on a grid with their heads turning and their legs and
// arms moving (some fall), an unregistered one beside the field, the ball rolling through them;
// 240 cycles from the clock's start, every robot's message in each.
struct Fingerprint {
  uint64_t hash = 14695981039346656037ull;
  size_t bytes = 0;
  int sees = 0;
};

Fingerprint play(bool noise) {
  MatchSettings settings;
  settings.kickoff_at = 0.5;
  settings.noise = noise;
  settings.seed = 3;
  Match match(settings);
  CommandReader reader;
  for (int i = 0; i < Match::kMaxBodies - 1; ++i) {
    const int body = match.add_body(i % kRobotTypeCount);
    const bool left = i % 2 == 0;
    EXPECT_EQ(match.init(body, i / 2 + 1, left ? "Korvale" : "Rivals"), InitResult::kAccepted);
    const double x = (left ? -1 : 1) * (0.6 + 0.9 * (i / 2 % 6));
    const double y = -4.5 + 0.85 * (i % 11);
    match.place(body, x, y, 0.7 * i - 3);
  }
  match.add_body(2);  // never registers
  match.start_clock();
  match.ball().x = -3;
  match.ball().y = -2;
  match.ball().vx = 1.5;
  match.ball().vy = 0.9;
  Fingerprint f;
  std::string text;
  for (int cycle = 0; cycle < 240; ++cycle) {
    for (const int body : match.play_order()) {
      match.write_perceptors(body, text);
      f.hash = fnv1a(f.hash, text);
      f.bytes += text.size();
      f.sees += text.find("(See") != std::string::npos;
    }
    for (const int body : match.play_order()) {
      // Head yaw and pitch sweep at their own pace; legs and arms swing.
      const double phase = 0.05 * cycle + 0.37 * body;
      std::string command = "(he1 " + std::to_string(2.5 * std::sin(phase)) + ")(he2 " +
                            std::to_string(1.5 * std::cos(1.3 * phase)) + ")";
      if (body % 3 == 0) {
        command += "(lle3 " + std::to_string(1.2 * std::sin(2 * phase)) + ")(rle4 " +
                   std::to_string(-1.0 * std::cos(phase)) + ")(lae1 " +
                   std::to_string(2 * std::sin(phase)) + ")";
      }
      if (body == 5 && cycle == 2) command += "(beam -3 1 40)";
      match.apply(body, reader.read(command));
    }
    match.step();
  }
  return f;
}

TEST(PracticePerceptors, NoiseOffMessagesAreThoseOfBefore) {
  const Fingerprint f = play(false);
  EXPECT_EQ(f.sees, 80 * Match::kMaxBodies);
  EXPECT_EQ(f.bytes, 7033281u);
  EXPECT_EQ(f.hash, 10369032355313573987ull);
}

TEST(PracticePerceptors, NoisyMessagesRepeatForASeed) {
  const Fingerprint a = play(true), b = play(true);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_NE(a.hash, play(false).hash);
}

}  // namespace
}  // namespace practice
