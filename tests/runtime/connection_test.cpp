// The framing against a scripted server on an ephemeral loopback port.
#include "runtime/connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/process.h"
#include "support/fake_server.h"

namespace {

// Each test gets a fresh listening server and a client connected to it through the process globals
// gHost, gPort and gSocket. PutMessage and GetMessage then work on gSocket without being handed a
// connection.
class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    gHost = "127.0.0.1";
    gPort = server.port();
    ASSERT_TRUE(Init());
    // One thread can do both ends: the kernel completes the connection from the listen queue, so
    // Init returns before Accept is called.
    ASSERT_TRUE(server.Accept());
  }
  void TearDown() override {
    // The socket and the port are globals that outlive the fixture, so they are put back for the
    // tests that follow.
    gSocket.close();
    gPort = 3100;
  }

  FakeServer server;
  std::string message;
};

TEST_F(Connection, PutMessageSendsOneLengthPrefixedBlockAndNothingWhenEmpty) {
  // If the empty message had produced a frame, the first ReadFrame below would return that frame
  // and not the second message.
  PutMessage("");
  PutMessage("(he1 0.00)12");
  std::string text;
  ASSERT_TRUE(server.ReadFrame(text));
  EXPECT_EQ(text, "(he1 0.00)12");
  PutMessage("abcdefghijkl");
  ASSERT_TRUE(server.ReadFrame(text));
  // Twelve letters give the prefix 00 00 00 0c, highest byte first. The explicit length 4 is
  // needed because a plain literal would end at its first zero byte.
  EXPECT_EQ(FakeServer::Frame(text), std::string("\0\0\0\x0c", 4) + "abcdefghijkl");
}

TEST_F(Connection, FrameDeliveredOneByteAtATimeIsReassembled) {
  const std::string frame = FakeServer::Frame("(time (now 1.5))");
  // The bytes come from a second thread because GetMessage blocks until the frame is whole. The
  // pauses make it likely that it sees many short reads.
  std::thread sender([&] {
    for (char byte : frame) {
      server.SendRaw(std::string(1, byte));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ASSERT_TRUE(GetMessage(message));
  sender.join();
  EXPECT_EQ(message, "(time (now 1.5))");
}

TEST_F(Connection, TwoFramesInOneSegmentComeOutInOrder) {
  server.SendRaw(FakeServer::Frame("(a 1)") + FakeServer::Frame("(b 2)"));
  // The first read may already take in both frames, so the bytes after the first one have to be
  // kept for the next call.
  ASSERT_TRUE(GetMessage(message));
  EXPECT_EQ(message, "(a 1)");
  ASSERT_TRUE(GetMessage(message));
  EXPECT_EQ(message, "(b 2)");
}

TEST_F(Connection, EmptyFrameLongestFrameAndEmbeddedNul) {
  const std::string longest(kMaxPayload, 'x');
  server.SendRaw(FakeServer::Frame("") + FakeServer::Frame(longest) +
                 FakeServer::Frame(std::string("(a)\0(b)", 7)));
  // The old content shows that an empty frame clears the string and does not leave it as it was.
  // In the last frame 7 bytes are sent but 3 come out, because the text ends at the first zero
  // byte.
  message = "previous";
  ASSERT_TRUE(GetMessage(message));
  EXPECT_EQ(message, "");
  std::string received;
  ASSERT_TRUE(GetMessage(received));
  EXPECT_EQ(received, longest);
  ASSERT_TRUE(GetMessage(message));
  EXPECT_EQ(message, "(a)");
}

TEST_F(Connection, OrderlyCloseEndsTheReadingAfterTheLastFrame) {
  server.SendFrame("(last)");
  // The close may already have arrived when reading starts, yet the frame before it must still be
  // delivered. The failing call after it leaves message unchanged.
  server.CloseClient();
  ASSERT_TRUE(GetMessage(message));
  EXPECT_EQ(message, "(last)");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetMessage(message));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "server closed the connection\n");
  EXPECT_EQ(message, "(last)");
}

TEST_F(Connection, ResetMidFrameEndsTheReading) {
  // The prefix announces 100 bytes and 8 follow, so the reader is still waiting for the rest when
  // the reset comes.
  server.SendRaw(FakeServer::Prefix(100) + "(partial");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.ResetClient();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetMessage(message));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("connection lost: "), std::string::npos);
}

TEST_F(Connection, AnnouncedLengthBeyondTheBufferEndsTheProcess) {
  server.SendRaw(FakeServer::Prefix(kMaxPayload + 1));
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test binary. The
  // anchors demand that this line is all that stderr holds.
  EXPECT_EXIT(GetMessage(message), ::testing::ExitedWithCode(1), "^message too long; aborting\n$");
}

TEST_F(Connection, SilentServerEndsTheProcessAfterTheWaitLimit) {
  // The limit is set in the parent so that the child inherits it, and it has to be put back
  // afterwards for later tests.
  SetSelectTimeoutForTesting(100);
  EXPECT_EXIT(GetMessage(message), ::testing::ExitedWithCode(1),
              "^\\(SelectInput\\) select failed ");
  SetSelectTimeoutForTesting(60 * 1000);
}

TEST(ConnectionFailure, RefusedConnectionIsReportedAndClosed) {
  int port;
  {
    // The inner block takes a free port and gives it up again at once, which leaves a number that
    // nothing listens on.
    FakeServer closed_again;
    port = closed_again.port();
  }
  gHost = "127.0.0.1";
  gPort = port;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Init());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "connecting to TCP 127.0.0.1:" + std::to_string(port) + "\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "connection failed with: 'Connection refused'\n");
  // The descriptor must be -1 after a failed connect, so that no half-open socket is left behind
  // in the global.
  EXPECT_EQ(gSocket.getFD(), -1);
}

}  // namespace
