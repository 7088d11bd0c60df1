// The shape of the behaviour tree: who owns whom, the initial states, the reach of SetLog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/hfsm.h"

namespace {

struct Node {
  std::string name;
  Behavior* machine;
  bool* log;
  int initial_state;
};

// Every machine of the tree, depth first, with the initial state number its table gives.
std::vector<Node> Nodes(hfsm& root) {
  play_on& p = *root.play_on_machine;
  playing& g = *p.playing_machine;
  striker& s = *g.striker_machine;
  goto_ball& b = *s.goto_ball_machine;
  defender& d = *g.defender_machine;
  return {
      {"hfsm", &root, &root.log, 2},
      {"play_on", &p, &p.log, 2},
      {"playing", &g, &g.log, 5},
      {"striker", &s, &s.log, 3},
      {"goto_ball", &b, &b.log, 2},
      {"shoot", b.shoot_machine.get(), &b.shoot_machine->log, 1},
      {"search_for_ball", s.search_for_ball_machine.get(), &s.search_for_ball_machine->log, 1},
      {"goalkeeper", g.goalkeeper_machine.get(), &g.goalkeeper_machine->log, 1},
      {"defender", &d, &d.log, 2},
      {"goto_ball_and_defend", d.goto_ball_and_defend_machine.get(),
       &d.goto_ball_and_defend_machine->log, 1},
      {"midfield", g.midfield_machine.get(), &g.midfield_machine->log, 1},
  };
}

// The machines only keep the agent at construction; none of them reads it there.
TEST(BehaviourTree, EveryMachineStartsInItsInitialStateWithLoggingOff) {
  hfsm root(nullptr, false);
  for (const Node& node : Nodes(root)) {
    EXPECT_EQ(node.machine->GetState(), node.initial_state) << node.name;
    EXPECT_FALSE(*node.log) << node.name;
  }
}

TEST(BehaviourTree, OneSetLogOnTheRootReachesEveryMachine) {
  hfsm root(nullptr, false);
  root.SetLog();
  for (const Node& node : Nodes(root)) EXPECT_TRUE(*node.log) << node.name;
}

TEST(BehaviourTree, EveryMachineResetsAnUnknownStateWithoutLookingAtTheAgent) {
  hfsm root(nullptr, false);
  for (const Node& node : Nodes(root)) {
    node.machine->state = 42;
    node.machine->Apply_behavior();
    EXPECT_EQ(node.machine->GetState(), node.initial_state) << node.name;
  }
}

}  // namespace
