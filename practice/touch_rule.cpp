#include "practice/touch_rule.h"

#include <cmath>
#include <numeric>

namespace practice {

namespace {

constexpr unsigned kStreamTag = 0x546f7563;  // the rule draws from a stream of its own

}  // namespace

TouchRule::TouchRule(bool enabled, unsigned seed, double half_width)
    : enabled_(enabled), half_width_(half_width) {
  std::seed_seq sequence{seed, kStreamTag};
  random_.seed(sequence);
}

void TouchRule::step(const std::vector<TouchCandidate>& robots, Vec3 ball, double dt) {
  if (!enabled_) return;
  std::vector<const Robot*> now;
  for (const TouchCandidate& c : robots) now.push_back(c.robot);
  if (now != tracked_) {  // a robot came or went: start the clocks afresh
    tracked_ = now;
    crowded_.assign(robots.size(), 0);
  }
  const std::vector<size_t> group = groups(robots);
  std::vector<size_t> size(robots.size());
  for (const size_t g : group) ++size[g];
  for (size_t i = 0; i < robots.size(); ++i) {
    crowded_[i] = size[group[i]] > kMaxTouchGroupSize ? crowded_[i] + dt : 0;
  }
  for (size_t g = 0; g < robots.size(); ++g) {
    if (size[g] <= kMaxTouchGroupSize) continue;
    std::vector<size_t> members;
    bool due = false;
    for (size_t i = 0; i < robots.size(); ++i) {
      if (group[i] != g) continue;
      members.push_back(i);
      due |= crowded_[i] >= kTouchGroupTime - 1e-9;
    }
    if (due) place_one(robots, members, ball);
  }
}

Vec3 TouchRule::spot(const TouchCandidate& c, Vec3 ball) const {
  const double x = kPlacedXFirst - kPlacedXStep * c.unum;
  const double y = half_width_ + kPlacedOutside;
  return {c.left ? -x : x, ball.y > 0 ? -y : y, 0};
}

std::vector<size_t> TouchRule::groups(const std::vector<TouchCandidate>& robots) {
  std::vector<size_t> root(robots.size());
  std::iota(root.begin(), root.end(), 0);
  const auto find = [&root](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (size_t i = 0; i < robots.size(); ++i) {
    for (size_t j = i + 1; j < robots.size(); ++j) {
      const Robot& a = *robots[i].robot;
      const Robot& b = *robots[j].robot;
      if (std::hypot(b.x() - a.x(), b.y() - a.y()) < kTouchDistance) root[find(j)] = find(i);
    }
  }
  for (size_t i = 0; i < robots.size(); ++i) root[i] = find(i);
  return root;
}

void TouchRule::place_one(const std::vector<TouchCandidate>& robots,
                          const std::vector<size_t>& members, Vec3 ball) {
  // No torso measure in the frames picks the one (the last to come, the farthest from the ball,
  // its team's nearest: less than half the time); it was of the team with more in the group 28
  // times in 33. So: one of that team (either when even), drawn.
  const int team = robots[members[0]].team;
  int lead = 0;  // members of `team` less the others
  for (const size_t i : members) lead += robots[i].team == team ? 1 : -1;
  std::vector<size_t> pool;
  for (const size_t i : members) {
    if (lead == 0 || (lead > 0) == (robots[i].team == team)) pool.push_back(i);
  }
  const size_t i = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random_)];
  const Vec3 at = spot(robots[i], ball);
  robots[i].robot->place(at.x, at.y, robots[i].robot->heading());
  // The rest of the group starts afresh, so that a crowd of four loses one at a time.
  for (const size_t m : members) crowded_[m] = 0;
}

}  // namespace practice
