// Reading motion files: the format's corners, the limits of a motion and every log line.
#include <string>
#include <vector>

#include "motion_fixture.h"

namespace {
using J = NaoBehavior::JointID;

// The result and the log are kept together because a load can succeed and still warn.
struct LoadResult {
  bool ok;
  std::string log;
};

// The capture has to start before load() and be fetched after it. Fetching also ends the capture,
// and a second one can't start while the first is running.
LoadResult Load(bh_step& motion, NaoBehavior& agent, const std::string& path) {
  testing::internal::CaptureStderr();
  const bool ok = motion.load(path.c_str(), &agent);
  return {ok, testing::internal::GetCapturedStderr()};
}

// The stored values of every read step, row after row.
std::vector<float> Stored(const bh_step& motion) {
  // Rows are packed head_size apart, not BH_STEP_WIDTH apart: two columns and two steps fill
  // values[0] to values[3]. Nothing beyond the read steps is returned.
  return std::vector<float>(motion.values, motion.values + motion.head_size * motion.height);
}

// `log` with every "@" replaced by the file's path.
std::string WithPath(std::string log, const std::string& path) {
  // The search goes on behind the inserted path, so an "@" within the path itself is not replaced
  // again, which would never end.
  for (size_t at = log.find('@'); at != std::string::npos; at = log.find('@', at + path.size())) {
    log.replace(at, 1, path);
  }
  return log;
}

// head_size and height are checked for refused files too. They show how far reading got: an
// unknown second name leaves one column and no steps.
struct LoadCase {
  const char* what;
  const char* text;
  bool ok;
  int head_size;
  int height;
  std::vector<float> values;
  const char* log;  // "@" stands for the path
};

const char kUnknown[] = "(log bh_step load unknown joint id!)\n";

// Three rules explain most rows. A line's first character is dropped, so "12.5" is read as 2.5 and
// "hj1" at the start of a header is unknown. A header name needs a space after it, so "hj2"
// directly before the newline fails. A step with the wrong count of numbers only warns; missing
// ones stay 0 and surplus ones are dropped.
const LoadCase kCases[] = {
    {"two columns, two steps",
     " hj1 hj2 \n 10 -20\n 5 5\n",
     true,
     2,
     2,
     {10, -20, 5, 5},
     "(log read @ OK)\n"},
    {"last name directly before the newline", " hj1 hj2\n 1 2\n", false, 1, 0, {}, kUnknown},
    {"effector name in the header", " hj1 he1 \n 1 2\n", false, 1, 0, {}, kUnknown},
    {"header without its lead character", "hj1 hj2 \n 1 2\n", false, 0, 0, {}, kUnknown},
    {"header ended by a carriage return", " hj1 hj2 \r\n 1 2\n", false, 2, 0, {}, kUnknown},
    {"tab inside the header", " hj1\thj2 \n 1\n", false, 0, 0, {}, kUnknown},
    {"step without its lead character",
     " llj1 llj2 \n12.5 3.0\n",
     true,
     2,
     1,
     {2.5, 3},
     "(log read @ OK)\n"},
    {"a token that is no number keeps 0",
     " hj1 hj2 llj1 \n 1.5 abc 3\n",
     true,
     3,
     1,
     {1.5, 0, 3},
     "(log read @ OK)\n"},
    {"nan and infinity are no angles",
     " hj1 hj2 llj1 \n nan inf 2\n",
     true,
     3,
     1,
     {0, 0, 2},
     "(log read @ OK)\n"},
    {"runs of spaces", "    hj1   hj2  \n   7    8 \n", true, 2, 1, {7, 8}, "(log read @ OK)\n"},
    {"step ended by a carriage return",
     " hj1 hj2 \n 1 2\r\n",
     true,
     2,
     1,
     {1, 2},
     "(log read @ OK)\n"},
    {"empty line between steps",
     " hj1 hj2 \n 1 2\n\n 3 4\n",
     true,
     2,
     3,
     {1, 2, 0, 0, 3, 4},
     "(log line_width != head_size in @ line 1)\n(log read @ OK)\n"},
    {"short step",
     " hj1 hj2 llj1 \n 1 2\n",
     true,
     3,
     1,
     {1, 2, 0},
     "(log line_width != head_size in @ line 0)\n(log read @ OK)\n"},
    {"numbers beyond the columns are not stored",
     " hj1 hj2 \n 1 2 3 9\n \n",
     true,
     2,
     2,
     {1, 2, 0, 0},
     "(log line_width != head_size in @ line 0)\n(log line_width != head_size in @ line 1)\n"
     "(log read @ OK)\n"},
    {"empty file", "", true, 0, 0, {}, "(log loading ERROR @)\n(log read @ OK)\n"},
    {"header only", " raj4 \n", true, 1, 0, {}, "(log read @ OK)\n"},
};

TEST(BhStepLoad, FormatCases) {
  TempDir dir;
  auto agent = MakeAgent();
  // One motion serves all the cases, so load() has to clear what the previous file left. The nan
  // row expects 0 in its first column, where the row before it stored 1.5.
  bh_step motion;
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("case.dat", c.text);
    const LoadResult result = Load(motion, *agent, path);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.log, WithPath(c.log, path));
    EXPECT_EQ(motion.head_size, c.head_size);
    EXPECT_EQ(motion.height, c.height);
    EXPECT_EQ(Stored(motion), c.values);
    EXPECT_EQ(motion.current_step, 0);
  }
}

TEST(BhStepLoad, ColumnsKeepFileOrderAndTheRestIsMinusOne) {
  TempDir dir;
  auto agent = MakeAgent();
  bh_step motion;
  Load(motion, *agent, dir.Write("m.dat", " raj4 hj1 llj3 \n 1 2 3\n"));
  EXPECT_EQ(motion.joint_id[0], J::raj4);
  EXPECT_EQ(motion.joint_id[1], J::hj1);
  EXPECT_EQ(motion.joint_id[2], J::llj3);
  // The unused ids have to be -1, since a 0 or an old id could be taken for a joint.
  for (int c = 3; c < BH_STEP_WIDTH; ++c) EXPECT_EQ(motion.joint_id[c], -1) << c;
}

TEST(BhStepLoad, MissingFileLeavesAnEmptyMotion) {
  TempDir dir;
  auto agent = MakeAgent();
  bh_step motion;
  // A good file is loaded first, so that the failed load has something to clear: values[0] is 1 at
  // this point.
  Load(motion, *agent, dir.Write("m.dat", " hj1 hj2 \n 1 2\n"));
  const std::string path = dir.path() + "/absent.dat";
  const LoadResult result = Load(motion, *agent, path);
  // A file that can't be opened is a failure, whereas the empty file among the format cases logs
  // an error but still counts as read.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.log, "(log fopen " + path + " error)\n");
  EXPECT_EQ(motion.head_size, 0);
  EXPECT_EQ(motion.height, 0);
  EXPECT_EQ(motion.values[0], 0);
  EXPECT_EQ(motion.joint_id[0], -1);
}

// The header has the lead space and a space after the last name but no newline, so a caller can
// end it or add a 23rd name. raj4 comes last, which the test for too many names relies on.
std::string FullHeader() {
  std::string header = " ";
  for (const char* name :
       {"hj1",  "hj2",  "llj1", "rlj1", "llj2", "rlj2", "llj3", "rlj3", "llj4", "rlj4", "llj5",
        "rlj5", "llj6", "rlj6", "laj1", "raj1", "laj2", "raj2", "laj3", "raj3", "laj4", "raj4"}) {
    header += std::string(name) + " ";
  }
  return header;
}

// Step s holds s + c / 100 in column c.
std::string Step(int s, int numbers) {
  std::string line = " ";
  // std::to_string writes six decimals, so step 2 has 2.030000 in column 3. Even with 30 numbers a
  // line stays far below 1023 characters and is read in one piece.
  for (int c = 0; c < numbers; ++c) line += std::to_string(s + c / 100.0) + " ";
  return line + "\n";
}

TEST(BhStepLoad, AtMost1024StepsAreRead) {
  TempDir dir;
  auto agent = MakeAgent();
  bh_step motion;
  // One below the limit, exactly at it and beyond it. Exactly 1024 steps already give the limit
  // message in place of the OK line, although no step is lost.
  for (int lines : {1023, 1024, 1030}) {
    SCOPED_TRACE(lines);
    std::string text = FullHeader() + "\n";
    for (int s = 0; s < lines; ++s) text += Step(s, BH_STEP_WIDTH);
    const std::string path = dir.Write("long.dat", text);
    const LoadResult result = Load(motion, *agent, path);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(motion.head_size, BH_STEP_WIDTH);
    EXPECT_EQ(motion.height, std::min(lines, BH_STEP_HEIGHT));
    EXPECT_EQ(result.log, lines < BH_STEP_HEIGHT
                              ? "(log read " + path + " OK)\n"
                              : "(log line_id == BH_STEP_HEIGHT in " + path + ")\n");
    const int last = motion.height - 1;
    // Column 21 of the last kept step. With 1030 lines it has to be 1023.21, which shows that the
    // first 1024 steps are kept and the later ones ignored.
    EXPECT_FLOAT_EQ(motion.values[last * BH_STEP_WIDTH + BH_STEP_WIDTH - 1], last + 0.21f);
  }
}

// The last row of a full motion borders on the record's other fields: extra numbers there must
// not reach them.
TEST(BhStepLoad, ExtraNumbersInTheLastRowOfAFullMotionStayOutside) {
  TempDir dir;
  auto agent = MakeAgent();
  bh_step motion;
  std::string text = FullHeader() + "\n";
  for (int s = 0; s < BH_STEP_HEIGHT - 1; ++s) text += Step(s, BH_STEP_WIDTH);
  // This is step 1024 with 30 numbers, 7.00 to 7.29. If the eight surplus ones were stored, they
  // would land behind the end of values.
  text += Step(7, BH_STEP_WIDTH + 8);
  const std::string path = dir.Write("wide.dat", text);
  const LoadResult result = Load(motion, *agent, path);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.log, "(log line_width != head_size in " + path + " line 1023)\n" +
                            "(log line_id == BH_STEP_HEIGHT in " + path + ")\n");
  EXPECT_EQ(motion.height, BH_STEP_HEIGHT);
  EXPECT_EQ(motion.current_step, 0);
  // The last slot holds the 22nd number of the line; 7.22 and those after it are dropped.
  EXPECT_FLOAT_EQ(motion.values[BH_STEP_HEIGHT * BH_STEP_WIDTH - 1], 7.21f);
}

TEST(BhStepLoad, HeaderWithMoreThan22NamesIsRefused) {
  TempDir dir;
  auto agent = MakeAgent();
  bh_step motion;
  // The full header ends with a space, so the added hj1 is a properly formed 23rd name and is
  // refused for the count alone.
  const std::string path = dir.Write("oversize.dat", FullHeader() + "hj1 \n" + Step(0, 23));
  const LoadResult result = Load(motion, *agent, path);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.log, "(log bh_step load " + path + ": more than 22 joint names)\n");
  EXPECT_EQ(motion.head_size, BH_STEP_WIDTH);
  EXPECT_EQ(motion.height, 0);
  // The last column is still raj4, so the surplus hj1 did not overwrite it.
  EXPECT_EQ(motion.joint_id[BH_STEP_WIDTH - 1], J::raj4);
}

// Lines are read in pieces of 1023 characters; each piece counts as a line and loses its first
// character.
TEST(BhStepLoad, LongLinesAreReadInPieces) {
  TempDir dir;
  auto agent = MakeAgent();
  bh_step motion;
  // The long line has 1104 characters. Its first piece holds the 1 and 1021 spaces, the second the
  // other 79 spaces, the 2 and the newline. The 2 therefore lands in the first column of a row of
  // its own, not beside the 1.
  const std::string path =
      dir.Write("pieces.dat", " hj1 hj2 \n 1" + std::string(1100, ' ') + "2\n 3 4\n");
  const LoadResult result = Load(motion, *agent, path);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(motion.height, 3);
  EXPECT_EQ(Stored(motion), (std::vector<float>{1, 0, 2, 0, 3, 4}));
  // Both pieces hold one number for two columns, so both warn; the line "3 4" then becomes row 2.
  EXPECT_EQ(result.log, "(log line_width != head_size in " + path + " line 0)\n" +
                            "(log line_width != head_size in " + path + " line 1)\n" +
                            "(log read " + path + " OK)\n");
}

TEST(BhStepLoad, InitEmptiesAMotion) {
  auto motion = MakeMotion({J::llj1, J::hj2}, {{1, 2}, {3, 4}});
  // Moved off 0 first, so that the check below proves init() resets it.
  motion->current_step = 1;
  motion->init();
  EXPECT_EQ(motion->head_size, 0);
  EXPECT_EQ(motion->height, 0);
  EXPECT_EQ(motion->current_step, 0);
  EXPECT_EQ(motion->joint_id[0], -1);
  // Slot 3 held the 4 of the second step, so init() clears stored values as well as the counts.
  EXPECT_EQ(motion->values[3], 0);
}

}  // namespace
