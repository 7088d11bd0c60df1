// The --field option: the field the player is told of, and the refusal of a bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/process.h"

namespace {

void ReadField(std::vector<std::string> args) {
  gField = FieldSize{};
  gFieldGiven = false;
  args.insert(args.begin(), "vandrel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ReadOptions(static_cast<int>(argv.size()), argv.data());
}

// Without the option the default field is only assumed: the landmarks may change it.
TEST(FieldOption, SetsTheFieldOfTheServer) {
  ReadField({});
  EXPECT_EQ(gField.Text(), "21x14x2");
  EXPECT_FALSE(gFieldGiven);
  ReadField({"--num=3", "--field=30x20x2.1"});
  EXPECT_EQ(gField.Text(), "30x20x2.1");
  EXPECT_TRUE(gFieldGiven);
  ReadField({"--field=30x20"});
  EXPECT_EQ(gField.Text(), "30x20x2");
  ReadField({"--field=21x14x2"});
  EXPECT_TRUE(gFieldGiven);
}

TEST(FieldOptionDeathTest, ABadFieldIsRefusedWithOneLineAndStatusOne) {
  for (const char* bad :
       {"--field=", "--field", "--field=30", "--field=30x20x25", "--field=big", "--field=-21x14"}) {
    SCOPED_TRACE(bad);
    EXPECT_EXIT(ReadField({bad}), testing::ExitedWithCode(1),
                "^vandrel: bad --field value '[^\n]*': expected LENGTHxWIDTH\\[xGOALWIDTH\\] in "
                "metres, such as 30x20x2.1\n$");
  }
}

}  // namespace
