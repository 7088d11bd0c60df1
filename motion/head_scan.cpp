// The head: follow the ball while it is in sight, otherwise sweep through six legs.
#include "motion/head_scan.h"

#include <algorithm>

#include "agent/joints.h"
#include "agent/nao_behavior.h"

bool scan_forced = false;
int scan_freeze_on_ball_cnt = 0;

namespace {
const char kStop[] = "(he1 0) (he2 0)";
constexpr int kPauseCycles = 3;             // cycles held at the limit of each leg
constexpr int kFollowCyclesPerSweep = 200;  // every 200th following cycle forces a sweep

// One leg of the sweep: one joint moves until it reaches its limit, a multiple of that joint's
// sweep limit, from below (rising) or from above.
struct SweepLeg {
  bool pan;     // moves hj1, else hj2
  bool rising;  // the limit is reached at angle >= limit, else at angle <= limit
  int limit;    // of head_pan_max or head_tilt_max: 1, 0 or -1
  const char* moving;
  const char* leaving;  // sent for one cycle when the leg ends
};

const SweepLeg kSweep[] = {
    {true, true, 1, "(he1 2) (he2 0)", "(he1 0) (he2 -2)"},
    {false, false, -1, "(he1 0) (he2 -2)", "(he1 -2) (he2 0)"},
    {true, false, 0, "(he1 -2) (he2 0)", "(he1 0) (he2 2)"},
    {true, false, -1, "(he1 -2) (he2 0)", "(he1 2) (he2 0)"},
    {false, true, 1, "(he1 0) (he2 2)", "(he1 2) (he2 0)"},
    {true, true, 0, "(he1 2) (he2 0)", "(he1 2) (he2 0)"},
};
constexpr int kSweepLegs = sizeof kSweep / sizeof kSweep[0];
}  // namespace

const std::string& NaoBehavior::HeadScan() {
  const auto emit = [this](const char* text) -> const std::string& {
    head_commands = text;
    return head_commands;
  };
  const double pan = GetJointAngleDeg(hj1);
  const double tilt = GetJointAngleDeg(hj2);
  const VisionSense_t& ball = vision_sense[VO_BALL];

  if (!scan_forced && (ball.seen || head_scan_swap_ball_unseen <= 0)) {
    last_head_scan_swap_ball_seen = true;
    if (pan < -head_pan_max || pan > head_pan_max) {
      // Beyond the sweep range the head stops; this counts like a completed sweep.
      last_head_scan_swap_ball_seen = head_scan_swap_ball_unseen == 0;
      ++head_scan_swap_ball_unseen;
      return emit(kStop);
    }
    if (++scan_freeze_on_ball_cnt >= kFollowCyclesPerSweep) {
      scan_freeze_on_ball_cnt = 0;
      scan_forced = true;
      return emit(kStop);
    }
    // "(he1 %.2f) (he2 %.2f)"
    char command[128];
    char* end = std::copy_n("(he1 ", 5, command);
    end = AppendDecimal(end, static_cast<float>((ball.phi - pan) / 8), 2);
    end = std::copy_n(") (he2 ", 7, end);
    end = AppendDecimal(end, static_cast<float>((ball.theta - tilt) / 8), 2);
    *end++ = ')';
    head_commands.assign(command, end);
    return head_commands;
  }

  if (head_scan_state < 0 || head_scan_state >= kSweepLegs) return emit(kStop);
  const SweepLeg& leg = kSweep[head_scan_state];
  const double angle = leg.pan ? pan : tilt;
  const double limit = leg.limit * (leg.pan ? head_pan_max : head_tilt_max);
  const bool reached = leg.rising ? angle >= limit : angle <= limit;
  if (!reached) return emit(leg.moving);
  if (head_scan_pause < kPauseCycles) {
    ++head_scan_pause;
    return emit(kStop);
  }
  head_scan_pause = 0;
  head_scan_state = (head_scan_state + 1) % kSweepLegs;
  if (head_scan_state == 0) {  // the sweep is complete
    scan_forced = false;
    last_head_scan_swap_ball_seen = head_scan_swap_ball_unseen == 0;
    ++head_scan_swap_ball_unseen;
  }
  return emit(leg.leaving);
}
