// The replay file of a run: compact JSON that the viewer page plays back (the format is in
// README.md). Written while the match runs, so a long match costs no memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "practice/match.h"

namespace practice {

class ReplayWriter {
 public:
  static constexpr int kCyclesPerFrame = 3;  // a frame every third cycle, with each See

  ReplayWriter() = default;
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  // Opens the file and writes the head of the document; false when it cannot be created.
  bool open(const std::string& path, const FieldSize& size);
  // Called after every cycle: notes the events of the cycle and writes a frame every third
  // cycle and in every cycle with an event or a new play mode.
  void record(const Match& match);
  // Writes the team names and the events and closes the file; false when writing failed.
  bool finish(const Match& match);

 private:
  struct Seen {  // what a body's counters were after the previous cycle
    int falls = 0, getups = 0;
    size_t beams = 0;
  };
  void write_frame(const Match& match);
  // True when the cycle had an event or changed the play mode.
  bool note_events(const Match& match);
  // `fields`: the event's members after its time and type, as JSON text.
  void add_event(double time, const char* type, const std::string& fields);

  std::FILE* file_ = nullptr;
  bool first_frame_ = true;
  std::string line_;
  std::vector<Seen> seen_;  // by body index
  size_t goals_seen_ = 0;
  PlayMode last_mode_ = PlayMode::kBeforeKickOff;
  std::string events_;  // the JSON objects of the events so far, comma separated
};

}  // namespace practice
