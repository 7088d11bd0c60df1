// The evaluation rule of the state-machine framework, on small machines that record what runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/behavior.h"

namespace {

using Events = std::vector<std::string>;

// A leaf machine: two states with actions, no transitions.
class Child final : public Behavior {
 public:
  // Values start at 1, so 0 names no state.
  enum State { IDLE = 1, BUSY };

  explicit Child(Events& events) : Behavior(nullptr), events(events), table(*this) {
    table.leaf(IDLE, &Child::what_to_do_in_state_idle).leaf(BUSY, &Child::what_to_do_in_state_busy);
    Init_behavior();
  }
  void Init_behavior() override { state = IDLE; }
  void Apply_behavior() override { table.apply(); }
  // Recorded, unlike Init_behavior, so a test can tell that the parent restarted this machine.
  virtual void Reinit_behavior() {
    events.push_back("child reinit");
    state = IDLE;
  }

  void what_to_do_in_state_idle() { events.push_back("child idle"); }
  void what_to_do_in_state_busy() { events.push_back("child busy"); }

  // The same list the parent writes to, so the calls of both machines stand in one order.
  Events& events;
  StateTable<Child> table;
};

// WAIT (initial) --1--> GO, WAIT --2--> SUB, GO --1--> SUB, SUB --1--> WAIT.
// Every test records its call and returns what the test case scripted.
class Parent final : public Behavior {
 public:
  enum State { SUB = 1, WAIT, GO };

  // Builds the child on the caller's list before the table that refers to it; WAIT becomes the
  // state although SUB has the lowest value.
  explicit Parent(Events& events) : Behavior(nullptr), events(events), child(events), table(*this) {
    table.sub(SUB, child)
        .leaf(WAIT, &Parent::what_to_do_in_state_wait)
        .leaf(GO, &Parent::what_to_do_in_state_go);
    // The four tests are registered in the order sub->wait, wait->go, wait->sub, go->sub, and
    // results() is compared in that order below.
    table.from(SUB).to(WAIT, &Parent::transition_from_sub_to_wait_1_test);
    table.from(WAIT)
        .to(GO, &Parent::transition_from_wait_to_go_1_test,
            &Parent::transition_from_wait_to_go_1_do)
        .to(SUB, &Parent::transition_from_wait_to_sub_2_test);
    table.from(GO).to(SUB, &Parent::transition_from_go_to_sub_1_test);
    Init_behavior();
  }
  void Init_behavior() override { state = WAIT; }
  void Apply_behavior() override { table.apply(); }
  virtual void Reinit_behavior() { state = WAIT; }

  bool transition_from_sub_to_wait_1_test() { return record("sub->wait", sub_to_wait); }
  bool transition_from_wait_to_go_1_test() { return record("wait->go", wait_to_go); }
  void transition_from_wait_to_go_1_do() { events.push_back("do wait->go"); }
  bool transition_from_wait_to_sub_2_test() { return record("wait->sub", wait_to_sub); }
  bool transition_from_go_to_sub_1_test() { return record("go->sub", go_to_sub); }
  void what_to_do_in_state_wait() { events.push_back("wait"); }
  void what_to_do_in_state_go() { events.push_back("go"); }

  bool sub_to_wait = false, wait_to_go = false, wait_to_sub = false, go_to_sub = false;
  Events& events;
  Child child;
  StateTable<Parent> table;

 private:
  // Notes the call before returning, so a test that answers false still shows up in the events.
  bool record(const char* name, bool result) {
    events.push_back(std::string("test ") + name);
    return result;
  }
};

class FrameworkTest : public ::testing::Test {
 protected:
  // One application of the parent; returns what ran in it.
  Events apply() {
    // Clears only the record: states and scripted flags carry over, so calling this twice plays
    // two successive cycles.
    events.clear();
    machine.Apply_behavior();
    return events;
  }

  // Declared before the machine, which keeps a reference to it and must be built after it and
  // destroyed before it.
  Events events;
  Parent machine{events};
};

TEST_F(FrameworkTest, WithNoTrueTestTheLeafActionRunsAfterAllTests) {
  EXPECT_EQ(apply(), (Events{"test wait->go", "test wait->sub", "wait"}));
  EXPECT_EQ(machine.GetState(), Parent::WAIT);
}

TEST_F(FrameworkTest, FirstTrueTestFiresAfterEveryTestHasRunOnce) {
  // With both true, only the order of registration decides. The state's own action "wait" is
  // missing from the events because a transition replaces it.
  machine.wait_to_go = true;
  machine.wait_to_sub = true;
  EXPECT_EQ(apply(), (Events{"test wait->go", "test wait->sub", "do wait->go"}));
  EXPECT_EQ(machine.GetState(), Parent::GO);
  // The second true belongs to wait->sub, which was evaluated but did not fire.
  EXPECT_EQ(machine.table.results(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(FrameworkTest, SecondTestFiresWhenOnlyItIsTrue) {
  machine.wait_to_sub = true;
  EXPECT_EQ(apply(), (Events{"test wait->go", "test wait->sub", "child reinit"}));
  EXPECT_EQ(machine.GetState(), Parent::SUB);
}

// The first application ends in GO without "go". wait_to_go stays true, but in GO only the tests
// leaving GO are asked.
TEST_F(FrameworkTest, TheTargetActsOnlyFromTheNextCycle) {
  machine.wait_to_go = true;
  apply();
  EXPECT_EQ(apply(), (Events{"test go->sub", "go"}));
}

// The first application leaves a true for wait->go. The second asks only go->sub, so that true has
// to be gone although the flag is still set.
TEST_F(FrameworkTest, ResultsHoldOnlyTheCurrentApplication) {
  machine.wait_to_go = true;
  apply();
  apply();
  EXPECT_EQ(machine.table.results(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(FrameworkTest, EnteringASubStateRestartsTheChildWithoutApplyingIt) {
  // BUSY differs from the child's initial state, so the restart shows in its state as well as in
  // the events.
  machine.child.state = Child::BUSY;
  machine.state = Parent::GO;
  machine.go_to_sub = true;
  EXPECT_EQ(apply(), (Events{"test go->sub", "child reinit"}));
  EXPECT_EQ(machine.child.GetState(), Child::IDLE);
  EXPECT_EQ(apply(), (Events{"test sub->wait", "child idle"}));
}

TEST_F(FrameworkTest, LeavingASubStateLeavesTheChildAsItWas) {
  machine.state = Parent::SUB;
  machine.child.state = Child::BUSY;
  EXPECT_EQ(apply(), (Events{"test sub->wait", "child busy"}));
  // Neither "child busy" nor "child reinit" may appear when the transition fires; the child is
  // restarted on entry, not on exit.
  machine.sub_to_wait = true;
  EXPECT_EQ(apply(), (Events{"test sub->wait"}));
  EXPECT_EQ(machine.GetState(), Parent::WAIT);
  EXPECT_EQ(machine.child.GetState(), Child::BUSY);
}

TEST_F(FrameworkTest, AnUnknownStateIsReplacedByTheInitialOneAndNothingElseRuns) {
  // The valid states are 1 to 3, so 0 and 4 are the nearest values outside them.
  for (int unknown : {0, -1, 4, 99}) {
    machine.state = unknown;
    // If WAIT were evaluated in the same application, this would record events and end in GO.
    machine.wait_to_go = true;
    EXPECT_EQ(apply(), Events{}) << "state " << unknown;
    EXPECT_EQ(machine.GetState(), Parent::WAIT) << "state " << unknown;
  }
}

}  // namespace
