/*
 * Pins the bytes of the drawing datagrams, then checks which of them the drawing calls really
 * send. The encoding tests call the encoders directly and compare with bytes written out by hand.
 * The Monitor tests point the global channel, roboviz_sockfd and roboviz_p, at a loopback socket
 * and compare what arrives with the output of those same encoders, so they vouch for count, order
 * and arguments while the byte layout rests on the encoding tests. The set names are globals too,
 * and NameDrawingSets fills them before a test draws with them.
 */
#include "debugdraw/roboviz.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Joins the parts in order, so that an expected datagram can be written field by field, raw bytes
// next to text.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RobovizEncoding, LineDatagramOfUniformNumberThree) {
  NameDrawingSets(3);
  const Bytes datagram = newLine(0, 0, 0, 1.5f, -10.5f, 0, 3, 0, 1, 0, str_roboviz_direction);
  // Two header bytes, seven numbers of six characters without separators, three colour bytes, the
  // set name and a zero: 2 + 42 + 3 + 19 + 1 = 67.
  const Bytes expected = Concat({{1, 1},
                                 ToBytes("0.00000.00000.00001.5000-10.500.00003.0000"),
                                 {0, 255, 0},
                                 ToBytes("animated3.direction"),
                                 {0}});
  EXPECT_EQ(datagram.size(), 67u);
  EXPECT_EQ(datagram, expected);
}

TEST(RobovizEncoding, BufferSwapDatagramOfUniformNumberThree) {
  NameDrawingSets(3);
  EXPECT_EQ(newBufferSwap(str_animated_update), Concat({{0, 0}, ToBytes("animated3"), {0}}));
}

TEST(RobovizEncoding, MissingSetNameGivesTheTerminatorAlone) {
  EXPECT_EQ(newBufferSwap(nullptr), (Bytes{0, 0, 0}));
  const Bytes line = newLine(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  // The fixed part of a line, 2 + 42 + 3 bytes, and the terminator: a null name adds nothing.
  ASSERT_EQ(line.size(), 48u);
  EXPECT_EQ(line.back(), 0);
}

struct FloatFieldCase {
  float value;
  const char* text;
};

// Printing with %6f and cutting at six characters loses decimals first, then whole digits:
// -10.500000 becomes -10.50, but 1234567.000000 becomes 123456, a different magnitude. A short
// text such as nan is padded on the left to keep the width.
const FloatFieldCase kFloatFields[] = {
    {1.5f, "1.5000"},    {-10.5f, "-10.50"}, {-0.25f, "-0.250"},  {0, "0.0000"},
    {3, "3.0000"},       {123456, "123456"}, {1234567, "123456"}, {-1234567, "-12345"},
    {3.4e38f, "339999"}, {NAN, "   nan"},
};

TEST(RobovizEncoding, FloatFieldIsTheFirstSixCharactersOfPercent6f) {
  for (const FloatFieldCase& c : kFloatFields) {
    // The bytes from index 6 on are guards: a string terminator written after the six characters
    // would overwrite the first one.
    unsigned char buf[8] = {0, 0, 0, 0, 0, 0, 0xAA, 0xAA};
    EXPECT_EQ(writeFloatToBuf(buf, c.value), buf + 6) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), c.text);
    EXPECT_EQ(buf[6], 0xAA) << "wrote past the field for " << c.text;
  }
}

struct ColorCase {
  float component;
  unsigned char byte;
};

// The component times 255 with the fraction dropped, not rounded: 0.85 gives 216.75 and so 216.
const ColorCase kColors[] = {
    {0.85f, 216}, {0.16f, 40}, {0.15f, 38}, {0.63f, 160},
    {0.84f, 214}, {1, 255},    {0, 0},      {2, 254},  // 510: low eight bits
    {NAN, 0},  // no number: no colour rather than an undefined conversion
};

TEST(RobovizEncoding, ColorBytesAreTruncatedLowEightBits) {
  for (const ColorCase& c : kColors) {
    // The colour bytes start at 1, so that a 0 found afterwards must have been written; the last
    // byte guards the end.
    unsigned char buf[4] = {1, 1, 1, 0xAA};
    EXPECT_EQ(writeColorToBuf(buf, c.component, 0, 1), buf + 3);
    EXPECT_EQ(buf[0], c.byte) << c.component;
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], 255);
    EXPECT_EQ(buf[3], 0xAA);
  }
}

TEST(RobovizSets, NamesFollowTheUniformNumberAndAreReplacedInPlace) {
  NameDrawingSets(3);
  const std::string* direction = str_roboviz_direction;
  EXPECT_EQ(*str_roboviz_direction, "animated3.direction");
  EXPECT_EQ(*str_animated_update, "animated3");
  EXPECT_EQ(*str_roboviz_global_data, "animated3.global_data");
  NameDrawingSets(11);
  // The pointer stays the same while the string behind it changes, so code that kept the pointer
  // from before a renaming sees the new name.
  EXPECT_EQ(str_roboviz_direction, direction);
  EXPECT_EQ(*str_roboviz_direction, "animated11.direction");
  EXPECT_EQ(*str_animated_update, "animated11");
}

TEST(RobovizSets, ClearDrawCrossFreesEveryEntry) {
  for (DrawCrossEntry& entry : draw_cross) entry.in_use = true;
  clearDrawCross();
  for (const DrawCrossEntry& entry : draw_cross) EXPECT_FALSE(entry.in_use);
}

// A loopback monitor: the drawing channel points at a local socket, and the test reads what
// arrives there. The channel is reset when the test ends.
class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(receiver_, 0);
    // The port is left at 0, so bind picks a free one and getsockname reads it back; a fixed port
    // could clash with another process.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(receiver_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(receiver_, reinterpret_cast<sockaddr*>(&address), &length), 0);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    const std::string port = std::to_string(ntohs(address.sin_port));
    ASSERT_EQ(::getaddrinfo("127.0.0.1", port.c_str(), &hints, &destination_), 0);
    roboviz_sockfd = ::socket(destination_->ai_family, destination_->ai_socktype, 0);
    ASSERT_GE(roboviz_sockfd, 0);
    // Only borrowed: destination_ keeps the ownership, and TearDown frees the list through it.
    roboviz_p = destination_;
    NameDrawingSets(3);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, hence the checks. The
    // globals are reset so that no later test draws to a closed socket or through a freed address.
    if (roboviz_sockfd >= 0) ::close(roboviz_sockfd);
    roboviz_sockfd = -1;
    roboviz_p = nullptr;
    if (destination_) ::freeaddrinfo(destination_);
    if (receiver_ >= 0) ::close(receiver_);
  }

  // Every datagram that arrives until none has come for `quiet_ms`.
  std::vector<Bytes> Received(int quiet_ms = 200) {
    std::vector<Bytes> datagrams;
    pollfd ready{receiver_, POLLIN, 0};
    // The wait starts anew after each datagram, so a call lasts at least quiet_ms, even when
    // nothing was sent.
    while (::poll(&ready, 1, quiet_ms) == 1) {
      // Larger than any UDP datagram, so recv cannot cut one short and hide surplus bytes.
      Bytes datagram(65536);
      const ssize_t size = ::recv(receiver_, datagram.data(), datagram.size(), 0);
      if (size < 0) break;
      datagram.resize(static_cast<size_t>(size));
      datagrams.push_back(datagram);
    }
    return datagrams;
  }

  int receiver_ = -1;
  addrinfo* destination_ = nullptr;
};

Bytes Line(float x1, float y1, float x2, float y2, float thickness, float r, float g, float b) {
  return newLine(x1, y1, 0, x2, y2, 0, thickness, r, g, b, str_roboviz_direction);
}

TEST_F(Monitor, LineAndSwapEachSendOneDatagram) {
  drawLine(0, 0, 0, 1.5f, -10.5f, 0, 3, 0, 1, 0, str_roboviz_direction);
  swapBuffers(str_animated_update);
  const std::vector<Bytes> received = Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], Line(0, 0, 1.5f, -10.5f, 3, 0, 1, 0));
  EXPECT_EQ(received[1], newBufferSwap(str_animated_update));
}

TEST_F(Monitor, CrossIsTwoLines) {
  // The size is the reach to each side of the centre: 1 - 0.5 to 1 + 0.5 along x first, then 2 -
  // 0.5 to 2 + 0.5 along y.
  drawCross(1, 2, 0, 0.5f, 6, 1, 0, 0, str_roboviz_direction);
  EXPECT_EQ(Received(), (std::vector<Bytes>{Line(0.5f, 2, 1.5f, 2, 6, 1, 0, 0),
                                            Line(1, 1.5f, 1, 2.5f, 6, 1, 0, 0)}));
}

TEST_F(Monitor, MultiCrossIsFourArmsInOrder) {
  drawMultiCross(1, 2, 0, 0.5f, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, str_roboviz_direction);
  // Each arm runs towards the larger coordinate, so the negative arms end at the centre and the
  // positive ones start there. The colour triples are taken in the same order.
  EXPECT_EQ(Received(), (std::vector<Bytes>{
                            Line(0.5f, 2, 1, 2, 6, 1, 0, 0),  // -x
                            Line(1, 1.5f, 1, 2, 6, 0, 1, 0),  // -y
                            Line(1, 2, 1.5f, 2, 6, 0, 0, 1),  // +x
                            Line(1, 2, 1, 2.5f, 6, 1, 1, 1),  // +y
                        }));
}

TEST_F(Monitor, NothingIsSentWithoutAChannel) {
  // Either half of the channel may be missing: first the socket, then the destination. The socket
  // is put back for the second case and so that TearDown can close it.
  const int socket = roboviz_sockfd;
  roboviz_sockfd = -1;
  drawLine(0, 0, 0, 1, 1, 0, 3, 1, 0, 0, str_roboviz_direction);
  swapBuffers(str_animated_update);
  roboviz_sockfd = socket;
  roboviz_p = nullptr;
  drawCross(0, 0, 0, 1, 3, 1, 0, 0, str_roboviz_direction);
  EXPECT_TRUE(Received().empty());
}

// The agent's belief drawings: none in a default build; with VANDREL_DEBUG_DRAWING every one, in
// order.
TEST_F(Monitor, BeliefDrawingsFollowTheSwitches) {
  auto agent = std::make_unique<NaoBehavior>();
  agent->self_x = -3;
  agent->self_y = 1;
  agent->head_orientation = 0.5f;
  agent->self_orientation = -1;
  agent->known_ball_x = 2;
  agent->known_ball_y = -1;
  agent->nb_best_id = 2;
  agent->best_id1[0] = VO_F2L;
  agent->best_id2[0] = VO_F2R;
  agent->best_id1[1] = VO_BALL;  // no mark for this pair
  agent->best_id2[1] = VO_F1L;
  agent->DrawBeliefs();
  const std::vector<Bytes> received = Received();
  if (!kRobovizDrawingOn) {
    EXPECT_TRUE(received.empty());
    return;
  }
  const float yellow[] = {r_yellow, g_yellow, b_yellow}, blue[] = {r_blue, g_blue, b_blue};
  // Head direction, body direction, line to the ball, the four-coloured mark of the first landmark
  // pair at the robot's own place, the ball's cross, and the swap last. Comparing encoded text
  // absorbs tiny float differences, such as between -3 - 0.2f and -3.2f.
  const std::vector<Bytes> expected = {
      Line(-3, 1, -3 + 4.5f * std::cos(0.5f), 1 + 4.5f * std::sin(0.5f), 3, 0, 1, 0),
      Line(-3, 1, -3 + 5.0f * std::cos(-1.0f), 1 + 5.0f * std::sin(-1.0f), 3, 0, 0, 1),
      Line(-3, 1, 2, -1, 3, 1, 0, 0),
      Line(-3.2f, 1, -3, 1, 6, yellow[0], yellow[1], yellow[2]),
      Line(-3, 0.8f, -3, 1, 6, r_green, g_green, b_green),
      Line(-3, 1, -2.8f, 1, 6, blue[0], blue[1], blue[2]),
      Line(-3, 1, -3, 1.2f, 6, 0, 0, 0),
      Line(1.8f, -1, 2.2f, -1, 6, 1, 1, 1),
      Line(2, -1.2f, 2, -0.8f, 6, 1, 1, 1),
      newBufferSwap(str_animated_update),
  };
  EXPECT_EQ(received, expected);
}

}  // namespace
