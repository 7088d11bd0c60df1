/*
 * Turns lines, crosses and buffer swaps into RoboViz datagrams and sends each with one sendto. A
 * cross is split into lines, and each line is built in a buffer sized beforehand, which the write
 * helpers fill by passing on the next free position. The socket, its address and the set names are
 * globals: until socket and address are both set, drawing calls do nothing.
 */
#include "debugdraw/roboviz.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstring>

int roboviz_sockfd = -1;
const addrinfo* roboviz_p = nullptr;

// Null until NameDrawingSets has run; a null name is written as an empty string.
const std::string* str_roboviz_direction = nullptr;
const std::string* str_animated_update = nullptr;
const std::string* str_roboviz_global_data = nullptr;

DrawCrossEntry draw_cross[kDrawCrossCount];

namespace {

constexpr unsigned char kBufferCommand = 0, kSwap = 0;
constexpr unsigned char kShapeCommand = 1, kLine = 1;
constexpr size_t kFloatField = 6;

// The extra byte is the terminating zero, which a null name needs too.
size_t StringBytes(const std::string* text) {
  return (text ? text->size() : 0) + 1;
}

bool ChannelOpen() {
  return roboviz_sockfd >= 0 && roboviz_p != nullptr;
}

// Dereferences the address, so callers check ChannelOpen first. The result is ignored: a lost
// datagram costs only a drawing.
void Send(const std::vector<unsigned char>& datagram) {
  ::sendto(roboviz_sockfd, datagram.data(), datagram.size(), 0, roboviz_p->ai_addr,
           roboviz_p->ai_addrlen);
}

// Truncated towards zero, low eight bits. A component whose product is no int (NaN, huge) would
// make the conversion undefined; it gives 0.
unsigned char ColorByte(float component) {
  const float scaled = component * 255.0f;
  // Written as a negated range test because NaN fails every comparison and so ends up here too.
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  // 0.5 gives 127.5 and so 127; values above 1 wrap instead of saturating: 1.1 gives 280, whose
  // low byte is 24.
  return static_cast<unsigned char>(static_cast<int>(scaled) & 0xff);
}

}  // namespace

// For unum 7 the sets are animated7.direction, animated7 and animated7.global_data. The strings
// are static so that the global pointers stay valid; another call renames the sets in place.
void NameDrawingSets(int unum) {
  static std::string direction, update, global_data;
  const std::string prefix = "animated" + std::to_string(unum);
  direction = prefix + ".direction";
  update = prefix;
  global_data = prefix + ".global_data";
  str_roboviz_direction = &direction;
  str_animated_update = &update;
  str_roboviz_global_data = &global_data;
}

void clearDrawCross() {
  // Only the flag is reset; the other fields keep their old values.
  for (DrawCrossEntry& entry : draw_cross) entry.in_use = false;
}

unsigned char* writeCharToBuf(unsigned char* buf, unsigned char value) {
  *buf = value;
  return buf + 1;
}

unsigned char* writeFloatToBuf(unsigned char* buf, float value) {
  // "%6f" gives at least six characters for every float; 64 hold the longest (about 47).
  char text[64];
  std::snprintf(text, sizeof text, "%6f", static_cast<double>(value));
  // Cuts rather than rounds, and copies no terminator: 1.5 is sent as 1.5000 and -12.345678 as
  // -12.34.
  std::memcpy(buf, text, kFloatField);
  return buf + kFloatField;
}

unsigned char* writeColorToBuf(unsigned char* buf, float r, float g, float b) {
  buf = writeCharToBuf(buf, ColorByte(r));
  buf = writeCharToBuf(buf, ColorByte(g));
  return writeCharToBuf(buf, ColorByte(b));
}

// Does no bounds check: the buffer needs the room StringBytes reports.
unsigned char* writeStringToBuf(unsigned char* buf, const std::string* text) {
  if (text) {
    std::memcpy(buf, text->data(), text->size());
    buf += text->size();
  }
  return writeCharToBuf(buf, 0);
}

std::vector<unsigned char> newLine(float x1, float y1, float z1, float x2, float y2, float z2,
                                   float thickness, float r, float g, float b,
                                   const std::string* set) {
  // Two command bytes, seven six-character numbers and three colour bytes make 47; a 19-character
  // set name with its zero brings the datagram to 67.
  std::vector<unsigned char> datagram(2 + 7 * kFloatField + 3 + StringBytes(set));
  unsigned char* buf = writeCharToBuf(datagram.data(), kShapeCommand);
  buf = writeCharToBuf(buf, kLine);
  for (float field : {x1, y1, z1, x2, y2, z2, thickness}) buf = writeFloatToBuf(buf, field);
  buf = writeColorToBuf(buf, r, g, b);
  writeStringToBuf(buf, set);
  return datagram;
}

std::vector<unsigned char> newBufferSwap(const std::string* set) {
  std::vector<unsigned char> datagram(2 + StringBytes(set));
  unsigned char* buf = writeCharToBuf(datagram.data(), kBufferCommand);
  buf = writeCharToBuf(buf, kSwap);
  writeStringToBuf(buf, set);
  return datagram;
}

void drawLine(float x1, float y1, float z1, float x2, float y2, float z2, float thickness, float r,
              float g, float b, const std::string* set) {
  if (!ChannelOpen()) return;
  Send(newLine(x1, y1, z1, x2, y2, z2, thickness, r, g, b, set));
}

void drawCross(float x, float y, float z, float size, float thickness, float r, float g, float b,
               const std::string* set) {
  drawLine(x - size, y, z, x + size, y, z, thickness, r, g, b, set);
  drawLine(x, y - size, z, x, y + size, z, thickness, r, g, b, set);
}

// Four separate lines meeting at the centre, so that each arm can have its own colour.
void drawMultiCross(float x, float y, float z, float size, float thickness, float r1, float g1,
                    float b1, float r2, float g2, float b2, float r3, float g3, float b3, float r4,
                    float g4, float b4, const std::string* set) {
  drawLine(x - size, y, z, x, y, z, thickness, r1, g1, b1, set);
  drawLine(x, y - size, z, x, y, z, thickness, r2, g2, b2, set);
  drawLine(x, y, z, x + size, y, z, thickness, r3, g3, b3, set);
  drawLine(x, y, z, x, y + size, z, thickness, r4, g4, b4, set);
}

void swapBuffers(const std::string* set) {
  if (!ChannelOpen()) return;
  Send(newBufferSwap(set));
}
