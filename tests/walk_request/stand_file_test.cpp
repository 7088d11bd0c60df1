// Players started together from one directory each write the walk start pose file while the
// others read it back: a reader must always find the whole one-step motion.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "agent/nao_behavior.h"
#include "walk/walk.h"

namespace {

TEST(StandFile, ReadersNeverSeeAPartialFileWhileAnotherPlayerWritesIt) {
  auto reader = std::make_unique<NaoBehavior>();
  reader->SetupJointIDMap();
  std::fflush(nullptr);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::freopen("/dev/null", "w", stdout);
    for (;;) walk();  // each construction writes the file anew
  }
  int complete = 0;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 300; ++i) {
    bh_step motion;
    motion.load("dataWalk/stand3.dat", reader.get());
    complete += motion.head_size == 22 && motion.height == 1;
  }
  testing::internal::GetCapturedStderr();
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(complete, 300);
}

}  // namespace
