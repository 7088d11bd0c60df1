// See reports: this cycle's observations of the ball and the eight landmarks, and with team play
// the robots in view.
#include "agent/nao_behavior.h"

void NaoBehavior::SetupVisionObjectMap() {
  static const std::pair<const char*, int> kObjects[] = {
      {"B", VO_BALL},  {"F1L", VO_F1L}, {"F1R", VO_F1R}, {"F2L", VO_F2L},
      {"F2R", VO_F2R}, {"G1L", VO_G1L}, {"G1R", VO_G1R}, {"G2L", VO_G2L},
      {"G2R", VO_G2R}, {"L", VO_L},     {"P", VO_P}};
  for (const auto& [name, id] : kObjects) vision_object_map.emplace(name, id);
}

void NaoBehavior::InitVisionSense() {
  // Only the seen flag is reset. The distance and angles of an object that has dropped out of view
  // stay as an earlier cycle left them, so read them only while seen is true.
  for (VisionSense_t& sense : vision_sense) sense.seen = false;
  robot_views.clear();
  // Steps through the slots 0 to 4 as a ring, once per call: after 4 comes 0.
  window_slot = (window_slot + 1) % 5;
}

namespace {
// A player's list carries its id and body parts; it is never recorded as an object.
bool IsPlayer(const sexp::Predicate::Iterator& object) {
  // The search works on a copy, set back to the object's start before the second search, so the
  // caller's iterator stays where it was.
  sexp::Predicate::Iterator probe = object;
  if (sexp::FindParameter(probe, "id")) return true;
  probe = object;
  return sexp::FindParameter(probe, "lfoot");
}
}  // namespace

void NaoBehavior::FillVisionSense(const sexp::Predicate& see) {
  for (sexp::Predicate::Iterator element(see); element != see.end(); ++element) {
    if (!element.is_list()) continue;
    sexp::Predicate::Iterator object = element;
    sexp::DescentList(object);
    const auto known = vision_object_map.find(object.atom());
    if (known == vision_object_map.end()) continue;
    const int id = known->second;
    if (id == VO_L || id == VO_P) continue;
    if (IsPlayer(object)) continue;

    sexp::Predicate::Iterator pol = object;
    if (!sexp::FindParameter(pol, "pol")) continue;
    float distance, horizontal, vertical;
    // The numbers are read as distance, horizontal, vertical, while VisionSense_t takes vertical
    // before horizontal, so the last two change places below. A list with an unreadable number
    // leaves the table entry as it was.
    if (!sexp::AdvanceValue(pol, distance) || !sexp::AdvanceValue(pol, horizontal) ||
        !sexp::GetValue(pol, vertical)) {
      continue;
    }
    vision_sense[id] = VisionSense_t{true, distance, vertical, horizontal};
  }
}

namespace {
constexpr std::string_view kRobotPartNames[NaoBehavior::kRobotParts] = {
    "head", "rlowerarm", "llowerarm", "rfoot", "lfoot"};
constexpr std::size_t kMaxRobotViews = 2 * 11 + 2;  // every robot of both teams, and a margin

bool ReadPol(sexp::Predicate::Iterator part, NaoBehavior::VisionSense_t& sense) {
  if (!sexp::FindParameter(part, "pol")) return false;
  float distance, horizontal, vertical;
  if (!sexp::AdvanceValue(part, distance) || !sexp::AdvanceValue(part, horizontal) ||
      !sexp::GetValue(part, vertical)) {
    return false;
  }
  sense = NaoBehavior::VisionSense_t{true, distance, vertical, horizontal};
  return true;
}
}  // namespace

void NaoBehavior::FillRobotViews(const sexp::Predicate& see) {
  for (sexp::Predicate::Iterator element(see); element != see.end(); ++element) {
    // Once 24 views are held, further elements are passed over, which bounds the vector whatever
    // the message holds.
    if (!element.is_list() || robot_views.size() >= kMaxRobotViews) continue;
    sexp::Predicate::Iterator object = element;
    sexp::DescentList(object);
    if (object.atom() != "P") continue;
    RobotView view;
    std::string_view team;
    if (!sexp::GetValue(object, "team", team) || !sexp::GetValue(object, "id", view.number)) {
      continue;
    }
    view.team = team;
    bool any = false;
    for (int part = 0; part < kRobotParts; ++part) {
      sexp::Predicate::Iterator probe = object;
      if (sexp::FindParameter(probe, kRobotPartNames[part])) {
        // ReadPol stands first in the || so that it runs for each part found. With any first, a
        // head already read would keep the arms and feet from being read.
        any = ReadPol(probe, view.parts[part]) || any;
      }
    }
    // A robot without one readable part adds no view.
    if (any) robot_views.push_back(std::move(view));
  }
}
