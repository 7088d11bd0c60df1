// Every role's machine with team play on: stands up once, then plays the ball as a striker when
// the world model says this robot reaches it first (or nobody knows where it is), and otherwise
// walks to its place from the ball and the formation, keeping off its team-mates.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "behaviour/behavior.h"
#include "behaviour/striker.h"
#include "behaviour/team_choice.h"
#include "world/robots.h"

class hfsm;

class team_player final : public Behavior {
 public:
  enum State { TO_BALL = 1, INIT, TO_PLACE };

  team_player(NaoBehavior* agent, hfsm* root, bool log);

  void Init_behavior() override;
  void Apply_behavior() override;
  virtual void Reinit_behavior();
  void SetLog();

  bool transition_from_init_to_to_ball_1_test();
  bool transition_from_init_to_to_place_2_test();
  bool transition_from_to_place_to_to_ball_1_test();
  bool transition_from_to_ball_to_to_place_1_test();

  void what_to_do_in_state_init();
  void what_to_do_in_state_to_place();

  // The judgements the tests read, public for the tests of the tables.
  bool first_to_ball() const;
  bool ball_lost() const;
  std::vector<BallCandidate> ball_candidates() const;
  // The place in the field frame, moved off any team-mate within reach of it.
  PlacePoint place() const;
  std::optional<WalkRequest> walk_to_place() const;

  hfsm* root;
  bool log;

  std::unique_ptr<striker> striker_machine;
  StateTable<team_player> table;

 private:
  // A team-mate with news of the last 1.5 s (older news is not counted), and every such one but
  // this robot.
  bool fresh(const TrackedRobot& mate) const;
  std::vector<const TrackedRobot*> fresh_mates() const;
};
