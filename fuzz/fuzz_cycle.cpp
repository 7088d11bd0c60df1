// Short hostile games for one agent. The agent is built and its motion files are loaded once
// per process; before each input NaoBehavior::Restart puts it back to its state after Init, so
// an input's answers depend on that input alone (checked: every kRecheckEvery-th input is played
// a second time, after itself, and must give the same answers).
//
// An input is one game: the first byte picks the player, uniform number 1 + b % 11 on side
// (b / 11) % 2, so every role is fuzzed, and with (b / 22) % 2 the player with team play on
// (robots in view tracked, heard messages read, says its own); the rest is a sequence of server
// messages, one per line. A line "N*message" (N of one to three digits) is the message N times
// over, so that a short input can wait out the settling before kick-off or a walk. A game ends
// after kMaxCycles: enough to settle (51 cycles), kick off and start a walk or a get-up, few enough
// for some two thousand games a second.
//
// Both shoot sets load when the process starts, the one of uniform number 2 first: the other then
// stays in the slots for every input whatever its player, where a player process keeps the set
// of its own number (both sets are read and played alike).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "agent/nao_behavior.h"

namespace {
constexpr int kMaxCycles = 100;
constexpr int kRecheckEvery = 64;

std::unique_ptr<NaoBehavior> MadeAgent(const Tunables& tunables) {
  auto made = std::make_unique<NaoBehavior>(tunables);
  made->Init(2, 0, 0);
  made->LoadDataCustomAcc();
  made->LoadDataCustom();
  return made;
}

NaoBehavior& Agent(bool team_play) {
  static const std::unique_ptr<NaoBehavior> designed = MadeAgent(Tunables());
  static const std::unique_ptr<NaoBehavior> team = [] {
    Tunables tunables;
    tunables.behaviour.team_play = 1;
    return MadeAgent(tunables);
  }();
  return team_play ? *team : *designed;
}

// The repeat count of a line "N*...", and the message after it; 1 and the whole line otherwise.
int SplitRepeat(std::string_view& line) {
  size_t digits = 0;
  while (digits < line.size() && digits < 3 && line[digits] >= '0' && line[digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || digits >= line.size() || line[digits] != '*') return 1;
  const int count = std::atoi(std::string(line.substr(0, digits)).c_str());
  line.remove_prefix(digits + 1);
  return count;
}

uint64_t Mix(uint64_t hash, const std::string& text) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return (hash ^ 0xff) * 1099511628211u;  // marks the end of one answer
}

// Plays one input from the start. With `keep`, the result stands for all of its answers (hashed
// only then: it costs as much as a good part of the cycle).
uint64_t Play(const uint8_t* data, size_t size, bool keep) {
  const int player = size > 0 ? data[0] : 0;
  NaoBehavior& agent = Agent((player / 22) % 2 != 0);
  agent.Restart(1 + player % 11, 0, (player / 11) % 2);
  uint64_t hash = 14695981039346656037u;
  const std::string& init = agent.Think("");
  if (keep) hash = Mix(hash, init);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (!rest.empty()) rest.remove_prefix(1);
  std::string message;
  int cycles = 0;
  while (cycles < kMaxCycles) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    const int repeat = SplitRepeat(line);
    message.assign(line);
    for (int i = 0; i < repeat && cycles < kMaxCycles; ++i, ++cycles) {
      const std::string answer = agent.Think(message);
      if (keep) hash = Mix(hash, answer);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return hash;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static long inputs = 0;
  const bool recheck = ++inputs % kRecheckEvery == 0;
  const uint64_t answers = Play(data, size, recheck);
  if (recheck && Play(data, size, true) != answers) {
    std::fprintf(stderr, "fuzz_cycle: the same input gave other answers after a restart\n");
    std::abort();
  }
  return 0;
}
