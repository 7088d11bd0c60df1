// Hostile traffic on a live connection: frames in arbitrary pieces, a long run at full speed,
// and garbage between valid frames. Every frame is answered exactly once, in order, and the
// player ends in order when the server ends the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/scripted_game.h"
#include "tests/faults/player_fixture.h"

namespace faults {
namespace {

// A complete perception message as the server sends it each cycle.
std::string FullCycle(int k) {
  static const char* const kJoints[] = {
      "hj1",  "hj2",  "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
      "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"};
  char text[256];
  std::snprintf(text, sizeof text,
                "(time (now %.2f))(GS %s(sl 0) (sr 0) (t %.2f) (pm PlayOn))"
                "(GYR (n torso) (rt 0.01 -0.02 0.00))(ACC (n torso) (a 0.00 0.01 9.81))",
                0.02 * k, Registered(k), 0.02 * k);
  std::string message = text;
  for (const char* joint : kJoints) {
    std::snprintf(text, sizeof text, "(HJ (n %s) (ax %.2f))", joint, (k % 7) * 0.5);
    message += text;
  }
  message +=
      "(FRP (n lf) (c 0.00 -0.01 -0.01) (f 0.00 0.00 22.48))"
      "(FRP (n rf) (c 0.00 -0.01 -0.01) (f 0.00 0.00 22.48))";
  std::snprintf(text, sizeof text,
                "(See (G1R (pol 11.2 -8.1 1.2)) (G2R (pol 11.6 3.4 1.1)) (F1R (pol 13.0 -30.2 "
                "-2.0)) (B (pol %.2f %.2f -20.00)) (P (team Rival) (id 4) (head (pol 5 1 0))))",
                1.0 + (k % 50) * 0.1, (k % 30) - 15.0);
  return message + text;
}

std::string Stream(int first, int last, std::string (*cycle)(int)) {
  std::string stream;
  for (int k = first; k <= last; ++k) stream += FakeServer::Frame(cycle(k));
  return stream;
}

// The first answer in `answers` that is not a well-formed effector message, with its problem.
std::string FirstIllFormed(const std::vector<std::string>& answers) {
  for (size_t i = 0; i < answers.size(); ++i) {
    const std::string problem = scenario::AnswerProblem(answers[i]);
    if (!problem.empty())
      return "answer " + std::to_string(i) + ": " + problem + " in " + answers[i];
  }
  return "";
}

// The player ended because the stream ended, after all its answers had gone out.
void ExpectOrderlyEnd(Match& match) {
  EXPECT_EQ(match.player.Wait(), 0) << match.player.err();
  EXPECT_NE(match.player.err().find("server closed the connection\n"), std::string::npos)
      << match.player.err();
  EXPECT_NE(match.player.out().find("closed connection to 127.0.0.1:"), std::string::npos);
}

TEST(Traffic, FramesInRandomPiecesAreEachAnsweredOnceInOrder) {
  constexpr int kCycles = 150;
  // Every frame is cut at one to three random places: within the prefix half of the time, and
  // within the payload.
  std::mt19937 random(20240607);
  std::string stream;
  std::vector<size_t> cuts;  // places in the stream
  for (int k = 1; k <= kCycles; ++k) {
    const std::string frame = FakeServer::Frame(Cycle(k));
    if (random() % 2 == 0) cuts.push_back(stream.size() + 1 + random() % 3);
    for (int i = 1 + random() % 2; i > 0; --i) {
      cuts.push_back(stream.size() + 4 + random() % (frame.size() - 4));
    }
    stream += frame;
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<size_t> pieces;
  for (size_t i = 0; i < cuts.size(); ++i) pieces.push_back(cuts[i] - (i == 0 ? 0 : cuts[i - 1]));
  Match match;
  ASSERT_TRUE(Register(match.server));
  const std::vector<std::string> answers = Exchange(match, stream, pieces);
  ASSERT_EQ(answers.size(), size_t{kCycles});
  for (int k = 1; k <= kCycles; ++k) {
    EXPECT_EQ(answers[k - 1].rfind(HeadAnswer(k), 0), 0u)
        << "cycle " << k << ": " << answers[k - 1];
  }
  ExpectOrderlyEnd(match);
}

TEST(Traffic, TenThousandCyclesAtFullSpeedAreAllAnswered) {
  constexpr int kCycles = 10000;
  Match match;
  ASSERT_TRUE(Register(match.server));
  const std::vector<std::string> answers = Exchange(match, Stream(1, kCycles, FullCycle));
  EXPECT_EQ(answers.size(), size_t{kCycles});
  EXPECT_EQ(FirstIllFormed(answers), "");
  ExpectOrderlyEnd(match);
}

TEST(Traffic, GarbageBetweenValidFramesIsAnsweredAndTheValidOnesStillRightly) {
  std::mt19937 random(77);
  auto bytes = [&](size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(count, '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    return text;
  };
  // A valid cycle with a few random bytes put in at random places.
  auto damaged = [&](int k) {
    std::string text = Cycle(k);
    for (int i = std::uniform_int_distribution<int>(1, 8)(random); i > 0; --i) {
      text.insert(std::uniform_int_distribution<size_t>(0, text.size())(random), bytes(1));
    }
    return text;
  };
  const std::vector<std::string> fixed_garbage = {
      "",
      std::string(64, '\0'),
      std::string(kMaxPayload, '('),
      std::string(500, ')'),
      "(See (B (pol nan inf -inf)))(HJ (n hj1) (ax 1e999))",
      "(HJ (n hj1) (ax",
      bytes(kMaxPayload),
  };
  std::vector<std::string> frames;
  std::vector<int> valid_cycle;  // per frame: the cycle it is, or 0 for garbage
  auto add = [&](const std::string& text, int k) {
    frames.push_back(text);
    valid_cycle.push_back(k);
  };
  constexpr int kValidCycles = 60;
  for (int k = 1; k <= kValidCycles; ++k) {
    add(Cycle(k), k);
    if (k <= static_cast<int>(fixed_garbage.size())) add(fixed_garbage[k - 1], 0);
    add(k % 2 == 0 ? damaged(k) : bytes(std::uniform_int_distribution<size_t>(1, 300)(random)), 0);
  }
  std::string stream;
  for (const std::string& text : frames) stream += FakeServer::Frame(text);

  Match match;
  ASSERT_TRUE(Register(match.server));
  const std::vector<std::string> answers = Exchange(match, stream);
  ASSERT_EQ(answers.size(), frames.size()) << match.player.err();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (valid_cycle[i] == 0) continue;
    EXPECT_EQ(answers[i].rfind(HeadAnswer(valid_cycle[i]), 0), 0u)
        << "frame " << i << ": " << answers[i];
  }
  EXPECT_EQ(FirstIllFormed(answers), "");
  ExpectOrderlyEnd(match);
}

}  // namespace
}  // namespace faults
