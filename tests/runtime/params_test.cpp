// The params file: a JSON object of tunable name -> number, refused whole when any part is bad.
#include "runtime/params.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "runtime/process.h"

namespace {

namespace fs = std::filesystem;

// A params file with `text` in a folder of the test's own.
std::string ParamsFile(const std::string& text) {
  // The counter gives each call a new file name, so a path returned earlier keeps its own
  // contents. The process id in the folder name keeps test processes running at the same time
  // apart.
  static int serial = 0;
  const fs::path dir = fs::temp_directory_path() / ("vandrel-params-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / ("params-" + std::to_string(++serial) + ".json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path) << text;
  return path.string();
}

// File keys and fields need not share a name: step_forward_max lands in walk.step_x_default and
// turn_centre in motion.rot_center_x. The keys left out must still equal the built-in parameters.
TEST(ParamsFile, GoodFilesMoveOnlyTheNamedValues) {
  Tunables tunables;
  std::string error;
  ASSERT_TRUE(ReadParamsFile(ParamsFile(R"({"step_forward_max": 0.13, "walk_step_duration": 0.2,
                     "walk_approach_steps": 5, "turn_centre": -0.1})"),
                             tunables, error))
      << error;
  EXPECT_EQ(tunables.walk.step_x_default, 0.13);
  EXPECT_EQ(tunables.behaviour.walk_step_duration, 0.2);
  EXPECT_EQ(tunables.motion.walk_approach_steps, 5);
  EXPECT_EQ(tunables.motion.rot_center_x, -0.1);
  EXPECT_EQ(tunables.walk.step_height, walk_params().step_height);
  EXPECT_EQ(tunables.behaviour.shot_step_duration, behaviour_params().shot_step_duration);

  Tunables untouched;
  ASSERT_TRUE(ReadParamsFile(ParamsFile("{}"), untouched, error)) << error;
  EXPECT_EQ(untouched.walk.step_x_default, 0.09);
}

TEST(ParamsFile, BadFilesAreRefusedWithTheFileAndTheKey) {
  // The values are picked so that one rule at a time fails: 2.5 lies within 1 to 30 and 0.5 within
  // 0 to 1, so only the whole-number rule can refuse them. In the trailing comma case the parser
  // stops at the closing brace, the 22nd character.
  struct Case {
    std::string text;
    std::string error;  // the start of what follows "params file PATH: "
  } const cases[] = {
      {"", "is not JSON: parse error at line 1, column 1"},
      {"{\"step_height\": 0.02,}", "is not JSON: parse error at line 1, column 22"},
      {R"({"step_height": 1e999})", "is not JSON: number overflow parsing '1e999'"},
      {"[0.1]", "is not a JSON object of name -> number"},
      {"0.1", "is not a JSON object of name -> number"},
      {R"({"step_height": 0.02, "stride": 0.1})", "unknown key 'stride'"},
      {R"({"step_height": "0.02"})", "key 'step_height': \"0.02\" is not a number"},
      {R"({"step_height": null})", "key 'step_height': null is not a number"},
      {R"({"step_height": true})", "key 'step_height': true is not a number"},
      {R"({"step_height": 0.5})", "key 'step_height': 0.5 is outside 0.01 to 0.05"},
      {R"({"walk_step_duration": 0.3})", "key 'walk_step_duration': 0.3 is outside 0.12 to 0.24"},
      {R"({"walk_approach_steps": 0})", "key 'walk_approach_steps': 0 is outside 1 to 30"},
      {R"({"walk_approach_steps": 2.5})", "key 'walk_approach_steps': 2.5 is not a whole number"},
      {R"({"align_side_from_miss": 0.5})", "key 'align_side_from_miss': 0.5 is not a whole number"},
      {R"({"align_side_from_miss": 2})", "key 'align_side_from_miss': 2 is outside 0 to 1"},
  };
  for (const Case& c : cases) {
    const std::string path = ParamsFile(c.text);
    Tunables tunables;
    std::string error;
    EXPECT_FALSE(ReadParamsFile(path, tunables, error)) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the JSON library's further wording stays free.
    EXPECT_EQ(error.rfind("params file " + path + ": " + c.error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // In the 'stride' case 0.02 is itself in range, yet the unknown key must keep it from being
    // applied.
    EXPECT_EQ(tunables.walk.step_height, walk_params().step_height) << "refused whole: " << c.text;
  }
  Tunables tunables;
  std::string error;
  // On Linux a folder can be opened as a stream and fails only when read, so checking the open
  // alone would not refuse the second path.
  for (const std::string& path :
       {std::string("/nonexistent/params.json"), fs::temp_directory_path().string()}) {
    EXPECT_FALSE(ReadParamsFile(path, tunables, error));
    EXPECT_EQ(error, "params file " + path + ": cannot be read");
  }
}

TEST(ParamsTable, NamesAreUniqueAndEveryDefaultLiesInItsRange) {
  const nlohmann::json table = nlohmann::json::parse(TunableTableJson());
  std::vector<std::string> names;
  for (const nlohmann::json& row : table.at("tunables")) {
    const std::string name = row.at("name");
    // Counted before the name is added, so any hit is an earlier row with the same name.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
    EXPECT_LE(row.at("min").get<double>(), row.at("default").get<double>()) << name;
    EXPECT_LE(row.at("default").get<double>(), row.at("max").get<double>()) << name;
    EXPECT_FALSE(row.at("about").get<std::string>().empty()) << name;
  }
  // A file that names every tunable with its default is a player as designed.
  nlohmann::json defaults = nlohmann::json::object();
  // Indexing a const row needs the key to exist; the at() calls above have already thrown if a
  // default is missing.
  for (const nlohmann::json& row : table.at("tunables")) defaults[row.at("name")] = row["default"];
  Tunables read;
  std::string error;
  ASSERT_TRUE(ReadParamsFile(ParamsFile(defaults.dump()), read, error)) << error;
  const Tunables designed;
  for (const TunableEntry& entry : TunableTable()) {
    // Exact equality holds because the JSON library writes a double with enough digits to read
    // back the same value.
    EXPECT_EQ(entry.get(read), entry.get(designed)) << entry.name;
  }
}

void ReadArgs(std::vector<std::string> args) {
  // ReadOptions stores into globals that outlive a test, so they are reset before each run.
  gTunables = Tunables();
  gMotionDir.clear();
  // Inserted before the pointers are taken, since growing the vector may move the strings.
  args.insert(args.begin(), "vandrel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ReadOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(ParamsOption, ReadsTheFileAndTheMotionFolder) {
  ReadArgs({"--params=" + ParamsFile(R"({"step_height": 0.03})"), "--motions=" VANDREL_SOURCE_DIR});
  EXPECT_EQ(gTunables.walk.step_height, 0.03);
  // The folder is stored with a slash at its end, ready for a file name to be appended.
  EXPECT_EQ(gMotionDir, VANDREL_SOURCE_DIR "/");
  ReadArgs({});
  EXPECT_EQ(gTunables.walk.step_height, walk_params().step_height);
  EXPECT_EQ(gMotionDir, "");
}

// EXPECT_EXIT runs its statement in a child process, so the exit and the changed globals do not
// reach the other tests. The patterns run from ^ to the final newline, so extra output on stderr
// fails them too.
TEST(ParamsOptionDeathTest, ABadFileOrFolderIsRefusedWithOneLineAndStatusOne) {
  const std::string bad = ParamsFile(R"({"pendulum_height": -1})");
  EXPECT_EXIT(
      ReadArgs({"--params=" + bad}), testing::ExitedWithCode(1),
      "^vandrel: params file " + bad + ": key 'pendulum_height': -1 is outside 0.2 to 0.4\n$");
  EXPECT_EXIT(ReadArgs({"--params="}), testing::ExitedWithCode(1),
              "^vandrel: params file : cannot be read\n$");
  for (const char* folder : {"--motions=", "--motions=/nonexistent"}) {
    EXPECT_EXIT(ReadArgs({folder}), testing::ExitedWithCode(1),
                "^vandrel: bad --motions value '[^\n]*': expected a folder that holds data2/\n$");
  }
}

}  // namespace
