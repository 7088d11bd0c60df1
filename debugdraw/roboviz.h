// Drawings for a RoboViz monitor: UDP datagrams in its drawing protocol, each one command.
//
// The process entry opens the socket (roboviz_sockfd, roboviz_p); until then nothing is sent.
// Every drawing the player makes sits behind one of the switches below, all off unless the build
// defines VANDREL_DEBUG_DRAWING.
#pragma once

#include <netdb.h>

#include <string>
#include <vector>

// The channel, set up by the process entry: a datagram socket and the monitor's address.
extern int roboviz_sockfd;         // -1 until set
extern const addrinfo* roboviz_p;  // nullptr until set

// Drawing set names of this player, named by NameDrawingSets; nullptr until then.
extern const std::string* str_roboviz_direction;    // "animated<unum>.direction": every shape
extern const std::string* str_animated_update;      // "animated<unum>": the buffer swap
extern const std::string* str_roboviz_global_data;  // "animated<unum>.global_data": unused

// Names the drawing sets after uniform number `unum`. The names live for the rest of the process;
// naming again replaces them in place.
void NameDrawingSets(int unum);

// Switches, one per drawing of the world model.
#ifdef VANDREL_DEBUG_DRAWING
constexpr bool kRobovizDrawingOn = true;
#else
constexpr bool kRobovizDrawingOn = false;
#endif
constexpr bool roboviz_show_head_direction = kRobovizDrawingOn;
constexpr bool roboviz_show_body_direction = kRobovizDrawingOn;
constexpr bool roboviz_show_ball_direction = kRobovizDrawingOn;
constexpr bool roboviz_show_xy = kRobovizDrawingOn;
constexpr bool roboviz_show_ball = kRobovizDrawingOn;
constexpr bool roboviz_show_update = kRobovizDrawingOn;

// Named colours, components in 0..1.
constexpr float r_yellow = 0.85f, g_yellow = 0.85f, b_yellow = 0.16f;
constexpr float r_blue = 0.15f, g_blue = 0.63f, b_blue = 0.84f;
constexpr float r_green = 0.0f, g_green = 1.0f, b_green = 0.0f;

// Debug crosses: a fixed list of marks, each entry free or in use.
struct DrawCrossEntry {
  bool in_use = false;
  float x = 0, y = 0;
  float r = 0, g = 0, b = 0;
};
constexpr int kDrawCrossCount = 10;
extern DrawCrossEntry draw_cross[kDrawCrossCount];
void clearDrawCross();  // marks every entry free

// Encoders. Each writes at `buf` and returns the position behind what it wrote.
unsigned char* writeCharToBuf(unsigned char* buf, unsigned char value);
// The first six characters of "%6f" for `value` (the text is cut, not the value).
unsigned char* writeFloatToBuf(unsigned char* buf, float value);
// Three bytes: each component times 255, truncated, low eight bits.
unsigned char* writeColorToBuf(unsigned char* buf, float r, float g, float b);
// The characters of `text` and a 0 byte; a missing text gives the 0 byte alone.
unsigned char* writeStringToBuf(unsigned char* buf, const std::string* text);

// Whole datagrams, exactly as long as the command.
std::vector<unsigned char> newLine(float x1, float y1, float z1, float x2, float y2, float z2,
                                   float thickness, float r, float g, float b,
                                   const std::string* set);
std::vector<unsigned char> newBufferSwap(const std::string* set);

// Drawing operations; each sends its datagrams to the monitor, and nothing when the channel is not
// set up. Delivery is not checked: a lost drawing is simply drawn afresh next cycle.
void drawLine(float x1, float y1, float z1, float x2, float y2, float z2, float thickness, float r,
              float g, float b, const std::string* set);
void drawCross(float x, float y, float z, float size, float thickness, float r, float g, float b,
               const std::string* set);
// Four arms of their own colours: -x, -y, +x, +y, each from or to the centre.
void drawMultiCross(float x, float y, float z, float size, float thickness, float r1, float g1,
                    float b1, float r2, float g2, float b2, float r3, float g3, float b3, float r4,
                    float g4, float b4, const std::string* set);
void swapBuffers(const std::string* set);
