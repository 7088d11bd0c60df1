// The answers of a whole recorded game, kept from the player as designed: with no params file,
// or one that gives every tunable its designed value, the player answers byte for byte the same;
// a tuned walk answers differently.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"
#include "runtime/params.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The striker of a practice match from its registration through the kick-off, a walk to the
// ball and a shot, played twice over: one answer a line.
std::vector<std::string> PlayRecording(const Tunables& tunables) {
  ResetProcessWideState();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  NaoBehavior agent(tunables);
  std::vector<std::string> answers{agent.Init(2, 0, 0)};
  const std::vector<std::string> messages =
      Lines(VANDREL_SOURCE_DIR "/bench/data/striker_match.txt");
  answers.push_back(agent.Think(messages.front()));
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& message : messages) answers.push_back(agent.Think(message));
  }
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return answers;
}

// Where two games first answer differently, or -1.
int FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) return static_cast<int>(i);
  }
  return -1;
}

TEST(ReferenceAnswers, TheDesignedPlayerAnswersAsItAlwaysHas) {
  const std::vector<std::string> reference =
      Lines(VANDREL_SOURCE_DIR "/tests/agent/data/striker_answers.txt");
  ASSERT_EQ(reference.size(), 802u);
  const std::vector<std::string> answers = PlayRecording(Tunables());
  const int at = FirstDifference(answers, reference);
  EXPECT_EQ(at, -1) << "answer " << at << ":\n  " << (at < int(answers.size()) ? answers[at] : "")
                    << "\nwas\n  " << (at < int(reference.size()) ? reference[at] : "");
}

TEST(ReferenceAnswers, AParamsFileOfTheDesignedValuesChangesNothingAndATunedWalkDoes) {
  const std::vector<std::string> reference =
      Lines(VANDREL_SOURCE_DIR "/tests/agent/data/striker_answers.txt");
  nlohmann::json every_default = nlohmann::json::object();
  const nlohmann::json table = nlohmann::json::parse(TunableTableJson());
  for (const nlohmann::json& row : table.at("tunables")) {
    every_default[row.at("name").get<std::string>()] = row.at("default");
  }
  const std::string path = testing::TempDir() + "every-default.json";
  std::ofstream(path) << every_default.dump();
  Tunables read;
  std::string error;
  ASSERT_TRUE(ReadParamsFile(path, read, error)) << error;
  EXPECT_EQ(FirstDifference(PlayRecording(read), reference), -1);

  Tunables longer_steps;
  longer_steps.walk.step_x_default = 0.12;
  const int at = FirstDifference(PlayRecording(longer_steps), reference);
  EXPECT_GT(at, 0);  // the same registration and placement, then another walk
}
}  // namespace
