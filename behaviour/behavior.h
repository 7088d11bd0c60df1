// The base of every behaviour machine, the one rule by which a machine is applied each cycle, and
// the action shapes that several machines share.
#pragma once

#include <functional>
#include <optional>
#include <vector>

class NaoBehavior;

// One walk of the walk engine: metres forward, metres sideways (positive to the left), radians.
struct WalkRequest {
  float forward = 0;
  float sideways = 0;
  float rotation = 0;
};

class Behavior {
 public:
  NaoBehavior* agent;  // not owned
  int state = 0;

  virtual void Init_behavior() {}
  virtual void Apply_behavior() {}
  virtual void Stop_behavior() {}
  virtual int GetState() { return state; }

  Behavior(const Behavior&) = delete;
  Behavior& operator=(const Behavior&) = delete;

 protected:
  explicit Behavior(NaoBehavior* agent) : agent(agent) {}
  ~Behavior() = default;  // machines are owned and destroyed through their own type

  // The walk action of a walk state. `local_init` is the state's agent flag: false means no walk
  // of this state is under way, so `request` is asked for one (no value: nothing happens this
  // cycle); true means the state's walk runs on until walk_is_active() is seen false.
  void walk_action(bool& local_init, float period,
                   const std::function<std::optional<WalkRequest>()>& request);
  // Step durations: of every walk but the shot, and of the shot's shorter steps that run
  // through the ball.
  float walk_period() const;
  float shot_period() const;

  enum class AfterPose { stop_joints, leave_joints };
  // Brings the body to the standing pose, once in the agent's life (init_pose_done is never
  // cleared); later calls do nothing.
  void standing_pose_start(AfterPose after);

  // The sideways walk that puts the player on the ball's y, unless it stands outside the band
  // |y| <= band (then no walk is asked for).
  std::optional<WalkRequest> side_step_to_ball_y(double band) const;

  // Quantities the transition tests read, afresh at each call.
  bool idle() const;       // no walk or kick in progress
  bool ball_seen() const;  // the last head-scan sweep saw the ball
  float ball_distance() const;
  float ball_angle() const;      // bearing of the ball relative to the body, radians
  bool ball_close() const;       // within the close distance
  bool ball_far() const;         // beyond it
  bool ball_aligned() const;     // within the aligned angle of straight ahead
  bool ball_misaligned() const;  // more than that off straight ahead

 private:
  float close_distance() const;
  float aligned_angle() const;
};

class Behavior_robot : public Behavior {
 protected:
  using Behavior::Behavior;
  ~Behavior_robot() = default;
};

// A machine's states and transitions as its table lists them, and the evaluation rule every
// machine follows. A machine declares its rows once, at construction:
//
//   table.sub(GOTO_BALL, *goto_ball_machine).leaf(LOOK_FOR_BALL);
//   table.from(LOOK_FOR_BALL).to(GOTO_BALL, &striker::transition_from_..._1_test);
//
// and its Apply_behavior is table.apply(). Transitions of one source are numbered by the order
// of their to() calls.
template <class M>
class StateTable {
 public:
  using Test = bool (M::*)();
  using Step = void (M::*)();  // a transition's _do or a leaf state's action

  explicit StateTable(M& machine) : machine_(machine) {}
  StateTable(const StateTable&) = delete;
  StateTable& operator=(const StateTable&) = delete;

  // A leaf state; a null action means the state does nothing.
  StateTable& leaf(int state, Step action = nullptr) {
    Row& r = row(state);
    r.declared = true;
    r.action = action;
    return *this;
  }

  // A sub-machine state: each cycle in it is handed on to `child`.
  template <class Child>
  StateTable& sub(int state, Child& child) {
    Row& r = row(state);
    r.declared = true;
    r.child = &child;
    r.reinit_child = [](Behavior& b) { static_cast<Child&>(b).Reinit_behavior(); };
    r.restart_child = [](Behavior& b) { static_cast<Child&>(b).table.restart(); };
    return *this;
  }

  // The machine and every machine below it back to their state after construction (each one's
  // Init_behavior), so that a new game can begin without building the tree again.
  void restart() {
    machine_.Init_behavior();
    for (const Row& r : rows_) {
      if (r.child != nullptr) r.restart_child(*r.child);
    }
  }

  class Source {
   public:
    Source& to(int target, Test test, Step effect = nullptr) {
      table_.row(source_).transitions.push_back(static_cast<int>(table_.transitions_.size()));
      table_.transitions_.push_back(Transition{target, test, effect});
      table_.results_.push_back(false);
      return *this;
    }

   private:
    friend class StateTable;
    Source(StateTable& table, int source) : table_(table), source_(source) {}
    StateTable& table_;
    int source_;
  };

  Source from(int source) { return Source(*this, source); }

  // One cycle of the machine: every test of the current state runs, in order, once; the first
  // true one fires (its _do, the new state, a fresh start of an entered child) and ends the
  // cycle. With none true the child is applied or the leaf action runs. An unknown state is
  // replaced by the initial one, and nothing else happens.
  void apply() {
    results_.assign(results_.size(), false);
    const Row* current = find(machine_.state);
    if (current == nullptr) {
      machine_.Reinit_behavior();
      return;
    }
    int fired = -1;
    for (int t : current->transitions) {
      results_[t] = (machine_.*transitions_[t].test)();
      if (results_[t] && fired < 0) fired = t;
    }
    if (fired >= 0) {
      fire(transitions_[fired]);
    } else if (current->child != nullptr) {
      current->child->Apply_behavior();
    } else if (current->action != nullptr) {
      (machine_.*current->action)();
    }
  }

  // What each test returned in the last application, in declaration order (false for tests
  // that did not run).
  const std::vector<bool>& results() const { return results_; }

 private:
  struct Row {
    bool declared = false;
    Step action = nullptr;
    Behavior* child = nullptr;
    void (*reinit_child)(Behavior&) = nullptr;
    void (*restart_child)(Behavior&) = nullptr;
    std::vector<int> transitions;  // indices into transitions_, in transition-number order
  };
  struct Transition {
    int target;
    Test test;
    Step effect;
  };

  Row& row(int state) {
    if (state >= static_cast<int>(rows_.size())) rows_.resize(state + 1);
    return rows_[state];
  }

  const Row* find(int state) const {
    if (state < 0 || state >= static_cast<int>(rows_.size()) || !rows_[state].declared) {
      return nullptr;
    }
    return &rows_[state];
  }

  void fire(const Transition& t) {
    if (t.effect != nullptr) (machine_.*t.effect)();
    machine_.state = t.target;
    const Row* entered = find(t.target);
    if (entered != nullptr && entered->child != nullptr) entered->reinit_child(*entered->child);
  }

  M& machine_;
  std::vector<Row> rows_;  // by state number; states are numbered from 1
  std::vector<Transition> transitions_;
  std::vector<bool> results_;  // one per transition, cleared at every application
};
