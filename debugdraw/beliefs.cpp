// What the world model believes, drawn at the end of each cycle's vision interpretation.
#include <cmath>

#include "agent/nao_behavior.h"
#include "debugdraw/roboviz.h"

namespace {

struct Rgb {
  float r, g, b;
};

constexpr Rgb kYellow{r_yellow, g_yellow, b_yellow};
constexpr Rgb kBlue{r_blue, g_blue, b_blue};
constexpr Rgb kGreen{r_green, g_green, b_green};
constexpr Rgb kBlack{0, 0, 0};

// The mark for one pair of landmarks that fixed the position: a plain cross, or four arms in
// the order -x, -y, +x, +y.
struct PairMark {
  // A pair matches only in this order: DrawPairMark compares both members, so the same two
  // landmarks swapped draw nothing.
  int first, second;
  bool plain_cross;
  // A plain cross takes its colour from arms[0] alone.
  Rgb arms[4];
};

// The eight pairs close a ring of neighbouring landmarks and none occurs twice, so the lookup can
// stop at its first match.
constexpr PairMark kPairMarks[] = {
    {VO_G1L, VO_G2L, true, {kYellow, kYellow, kYellow, kYellow}},
    {VO_G2L, VO_F2L, false, {kYellow, kGreen, kYellow, kYellow}},
    {VO_F2L, VO_F2R, false, {kYellow, kGreen, kBlue, kBlack}},
    {VO_F2R, VO_G2R, false, {kBlue, kGreen, kBlue, kBlue}},
    {VO_G1R, VO_F1R, false, {kBlue, kBlue, kBlue, kGreen}},
    {VO_F1R, VO_F1L, false, {kYellow, kBlack, kBlue, kGreen}},
    {VO_F1L, VO_G1L, false, {kYellow, kYellow, kYellow, kGreen}},
    {VO_G2R, VO_G1R, true, {kBlue, kBlue, kBlue, kBlue}},
};

constexpr float kMarkSize = 0.2f;
constexpr float kMarkThickness = 6;
constexpr float kLineThickness = 3;

// Looks the pair up in the table and draws its mark at (x, y) on the ground; a pair not listed
// there draws nothing.
void DrawPairMark(int first, int second, float x, float y) {
  for (const PairMark& mark : kPairMarks) {
    if (mark.first != first || mark.second != second) continue;
    const Rgb* c = mark.arms;
    if (mark.plain_cross) {
      drawCross(x, y, 0, kMarkSize, kMarkThickness, c[0].r, c[0].g, c[0].b, str_roboviz_direction);
    } else {
      drawMultiCross(x, y, 0, kMarkSize, kMarkThickness, c[0].r, c[0].g, c[0].b, c[1].r, c[1].g,
                     c[1].b, c[2].r, c[2].g, c[2].b, c[3].r, c[3].g, c[3].b, str_roboviz_direction);
    }
    return;
  }
}

}  // namespace

// Each drawing has its own switch. The swap comes last because RoboViz shows newly sent shapes
// only once their buffer is swapped.
void NaoBehavior::DrawBeliefs() {
  const std::string* set = str_roboviz_direction;
  if (roboviz_show_head_direction) {
    drawLine(self_x, self_y, 0, self_x + 4.5f * std::cos(head_orientation),
             self_y + 4.5f * std::sin(head_orientation), 0, kLineThickness, 0, 1, 0, set);
  }
  if (roboviz_show_body_direction) {
    // Half a unit longer than the head's line, so its tip stays visible when head and body point
    // the same way.
    drawLine(self_x, self_y, 0, self_x + 5.0f * std::cos(self_orientation),
             self_y + 5.0f * std::sin(self_orientation), 0, kLineThickness, 0, 0, 1, set);
  }
  if (roboviz_show_ball_direction) {
    drawLine(self_x, self_y, 0, known_ball_x, known_ball_y, 0, kLineThickness, 1, 0, 0, set);
  }
  if (roboviz_show_xy) {
    // Stops at VO_MAX_SIZE even if the count is higher. Every mark lands on the robot's own
    // position, so several pairs overlap there.
    for (int i = 0; i < nb_best_id && i < VO_MAX_SIZE; ++i) {
      DrawPairMark(best_id1[i], best_id2[i], self_x, self_y);
    }
  }
  if (roboviz_show_ball) {
    drawCross(known_ball_x, known_ball_y, 0, kMarkSize, kMarkThickness, 1, 1, 1, set);
  }
  if (roboviz_show_update) swapBuffers(str_animated_update);
}
