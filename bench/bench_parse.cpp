// Parsing whole perceptor messages: ours (alone, and read as the agent's dispatcher reads them)
// against sfsexp's tree parser on the same texts. Each iteration parses one message, so the time
// column is the time per message; bytes_per_second is the throughput.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sexp/predicate.h"

#ifdef VANDREL_HAVE_SFSEXP
#include <sexp.h>
#endif

namespace {

// 600 messages a real server sent (tests/data/server-messages.txt). Without them the server
// benchmarks would have nothing to parse: the whole run stops with a message instead.
std::vector<std::string> ServerMessages() {
  // The macro has to be a string literal, because the path is joined at compile time.
  const char* const path = VANDREL_SOURCE_DIR "/tests/data/server-messages.txt";
  std::ifstream file(path);
  std::vector<std::string> messages;
  for (std::string line; std::getline(file, line);) messages.push_back(line);
  if (messages.empty()) {
    std::fprintf(stderr, "bench_parse: no server messages in %s\n", path);
    std::exit(1);
  }
  return messages;
}

// A full cycle's message with vision: time, GS, hear, GYR, ACC, 22 HJ, both FRP, and a See with
// the ball, eight landmarks, twelve field lines and two robots with their body parts.
class MessageMaker {
 public:
  // A fixed seed repeats the same messages from run to run of one build. Another compiler or
  // library may give other numbers, as the order in which the Uniform arguments are evaluated is
  // left open.
  explicit MessageMaker(unsigned seed) : random_(seed) {}

  std::string Make() {
    text_.clear();
    Append("(time (now %.2f))", Uniform(0, 600));
    Append("(GS (sl 0) (sr 0) (t %.2f) (pm PlayOn))", Uniform(0, 300));
    Append("(hear Korvale %.2f %.2f ball%.0f)", Uniform(0, 300), Uniform(-180, 180),
           Uniform(0, 100));
    Append("(GYR (n torso) (rt %.2f %.2f %.2f))", Uniform(-50, 50), Uniform(-50, 50),
           Uniform(-50, 50));
    Append("(ACC (n torso) (a %.2f %.2f %.2f))", Uniform(-1, 1), Uniform(-1, 1), Uniform(9, 10));
    const char* kJoints[] = {"hj1",  "hj2",  "raj1", "raj2", "raj3", "raj4", "laj1", "laj2",
                             "laj3", "laj4", "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6",
                             "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"};
    // The See goes in after hj2 and the two FRP after rlj5 and llj5, so the joint predicates are
    // not one unbroken run. With the five before the loop, a message has 5 + 22 + 1 + 2 = 30
    // predicates.
    for (int i = 0; i < 22; ++i) {
      Append("(HJ (n %s) (ax %.2f))", kJoints[i], Uniform(-120, 120));
      if (i == 1) AppendSee();
      if (i == 14) AppendFrp("rf");
      if (i == 20) AppendFrp("lf");
    }
    return text_;
  }

 private:
  void AppendSee() {
    text_ += "(See";
    const char* kLandmarks[] = {"F1L", "F2L", "F1R", "F2R", "G1L", "G2L", "G1R", "G2R"};
    // The string returned by Pol() lives until the end of the whole expression, so its c_str()
    // stays valid during Append.
    for (const char* landmark : kLandmarks) Append(" (%s %s)", landmark, Pol().c_str());
    Append(" (B %s)", Pol().c_str());
    for (int i = 0; i < 12; ++i) Append(" (L %s %s)", Pol().c_str(), Pol().c_str());
    for (int id = 1; id <= 2; ++id) {
      Append(" (P (team Korvale) (id %d) (head %s) (rlowerarm %s) (llowerarm %s)", id,
             Pol().c_str(), Pol().c_str(), Pol().c_str());
      Append(" (rfoot %s) (lfoot %s))", Pol().c_str(), Pol().c_str());
    }
    text_ += ")";
  }

  void AppendFrp(const char* foot) {
    Append("(FRP (n %s) (c %.2f %.2f %.2f) (f %.2f %.2f %.2f))", foot, Uniform(-0.05, 0.05),
           Uniform(-0.05, 0.05), Uniform(-0.02, 0), Uniform(-5, 5), Uniform(-5, 5), Uniform(0, 40));
  }

  std::string Pol() {
    // The longest text, such as "(pol 30.00 -60.00 -60.00)", has 25 characters and fits easily.
    char pol[64];
    std::snprintf(pol, sizeof pol, "(pol %.2f %.2f %.2f)", Uniform(0.1, 30), Uniform(-60, 60),
                  Uniform(-60, 60));
    return pol;
  }

  template <class... Args>
  void Append(const char* format, Args... args) {
    // snprintf cuts longer text without a word, which would unbalance the brackets. The longest
    // piece now is the first half of a player, at most 134 characters; check this limit when a
    // format grows.
    char piece[256];
    std::snprintf(piece, sizeof piece, format, args...);
    text_ += piece;
  }

  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  std::mt19937 random_;
  std::string text_;
};

std::vector<std::string> FullMessages() {
  MessageMaker maker(7);
  std::vector<std::string> messages;
  for (int i = 0; i < 8; ++i) messages.push_back(maker.Make());
  return messages;
}

// What the agent's perceptor handlers read, so the benchmark pays for every value conversion.
struct Readings {
  // Both totals exist only to give the values read a use, so that the compiler cannot drop the
  // conversions.
  float sum = 0;
  size_t names = 0;

  void Read(const sexp::Predicate& predicate) {
    const sexp::Predicate::Iterator it(predicate);
    std::string_view text;
    float f;
    sexp::Vector3f v;
    // The first letter is enough to tell the predicates apart except for G, which GS and GYR
    // share. Case matters: H is a joint, h is a heard message.
    switch (predicate.name[0]) {
      case 't':
        if (sexp::GetValue(it, "now", f)) sum += f;
        break;
      case 'G':
        if (predicate.name == "GS") {
          if (sexp::GetValue(it, "t", f)) sum += f;
          if (sexp::GetValue(it, "pm", text)) names += text.size();
        } else if (sexp::GetValue(it, "n", text) && sexp::GetValue(it, "rt", v)) {
          sum += v.x + v.y + v.z;
        }
        break;
      case 'A':
        if (sexp::GetValue(it, "n", text) && sexp::GetValue(it, "a", v)) sum += v.x + v.y + v.z;
        break;
      case 'H':
        if (sexp::GetValue(it, "n", text) && sexp::GetValue(it, "ax", f)) {
          names += text.size();
          sum += f;
        }
        break;
      case 'F':
        // v serves twice: x is taken from the contact point before the force overwrites it and
        // gives z.
        if (sexp::GetValue(it, "n", text) && sexp::GetValue(it, "c", v)) {
          sum += v.x;
          if (sexp::GetValue(it, "f", v)) sum += v.z;
        }
        break;
      case 'S':
        ReadSee(predicate);
        break;
      case 'h':
        ReadHear(it);
        break;
    }
  }

  void ReadHear(sexp::Predicate::Iterator it) {
    std::string_view team, message;
    float time, direction;
    // A hear predicate has no keys, so its values are taken by position. The chain stops at the
    // first one that fails, and nothing is added unless all four were read.
    if (sexp::AdvanceValue(it, team) && sexp::AdvanceValue(it, time) &&
        sexp::AdvanceValue(it, direction) && sexp::AdvanceValue(it, message)) {
      sum += time + direction;
      names += team.size() + message.size();
    }
  }

  void ReadSee(const sexp::Predicate& predicate) {
    for (sexp::Predicate::Iterator it = predicate.begin(); it != predicate.end(); ++it) {
      // The descent works on a copy, so the outer iterator stays on the See's own level and can
      // step to the next object.
      sexp::Predicate::Iterator object = it;
      std::string_view id;
      // An element that is not a list, or has no leading name, is passed over.
      if (!sexp::DescentList(object) || !sexp::AdvanceValue(object, id)) continue;
      names += id.size();
      if (id == "P") {
        ReadPlayer(object);
      } else {
        // A line has two pol lists in a row, every other object one.
        for (; !object.at_end(); ++object) ReadPol(object);
      }
    }
  }

  void ReadPlayer(sexp::Predicate::Iterator parts) {
    std::string_view team;
    int number;
    if (sexp::GetValue(parts, "team", team)) names += team.size();
    if (sexp::GetValue(parts, "id", number)) sum += static_cast<float>(number);
    // The lookups above leave parts where it was, so this loop meets team and id again and has to
    // skip them by name. All other parts are taken as body parts with one pol list.
    for (; !parts.at_end(); ++parts) {
      sexp::Predicate::Iterator part = parts;
      std::string_view name;
      if (sexp::DescentList(part) && sexp::AdvanceValue(part, name) && name != "team" &&
          name != "id") {
        ReadPol(part);
      }
    }
  }

  void ReadPol(const sexp::Predicate::Iterator& at) {
    sexp::Vector3f pol;
    sexp::Predicate::Iterator values = at;
    // The order matters: step into the list, check its first atom, then move past "pol" to the
    // three numbers. Anything that is not a pol list adds nothing.
    if (sexp::DescentList(values) && values.atom() == "pol" && sexp::GetValue(++values, pol)) {
      sum += pol.x + pol.y + pol.z;
    }
  }
};

size_t TotalBytes(const std::vector<std::string>& messages) {
  size_t bytes = 0;
  for (const std::string& message : messages) bytes += message.size();
  return bytes;
}

// Needs at least one message, since the first is indexed unchecked and the mean size divides by
// their number. With read false only the parse is timed; with read true the values are converted
// as well.
void ParseOurs(benchmark::State& state, const std::vector<std::string>& messages, bool read) {
  const sexp::Parser parser;
  // One list serves all iterations, so its storage can be reused and the timing is not that of a
  // fresh list each time.
  sexp::PredicateList list;
  Readings readings;
  size_t next = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& message = messages[next];
    // Goes round the messages: with eight of them, index 7 is followed by 0.
    next = next + 1 == messages.size() ? 0 : next + 1;
    if (!parser.Parse(message, list)) {
      state.SkipWithError("message refused");
      break;
    }
    if (read) {
      for (const sexp::Predicate& predicate : list) readings.Read(predicate);
    }
    bytes += static_cast<int64_t>(message.size());
    // Without these two the compiler could discard a parse or a sum that nobody looks at.
    benchmark::DoNotOptimize(list);
    benchmark::DoNotOptimize(readings);
  }
  state.SetBytesProcessed(bytes);
  // This is the mean over the set, each message counted once, even if the iterations stop partway
  // through a round.
  state.counters["msg_bytes"] =
      static_cast<double>(TotalBytes(messages)) / static_cast<double>(messages.size());
}

const std::vector<std::string>& Full() {
  // Built on the first call and then shared, so making the texts stays outside the timed loop and
  // all benchmarks on them parse the same bytes.
  static const std::vector<std::string> messages = FullMessages();
  return messages;
}

const std::vector<std::string>& Server() {
  static const std::vector<std::string> messages = ServerMessages();
  return messages;
}
// Read before the first benchmark, so that a missing file ends the run before it starts.
const std::vector<std::string>& gServerMessages = Server();

void BM_OursParseFull(benchmark::State& state) {
  ParseOurs(state, Full(), false);
}
void BM_OursParseAndReadFull(benchmark::State& state) {
  // The messages are those of BM_OursParseFull, so the difference between the two times is the
  // price of reading the values.
  ParseOurs(state, Full(), true);
}
void BM_OursParseServer(benchmark::State& state) {
  ParseOurs(state, Server(), false);
}
void BM_OursParseAndReadServer(benchmark::State& state) {
  ParseOurs(state, Server(), true);
}
BENCHMARK(BM_OursParseFull);
BENCHMARK(BM_OursParseAndReadFull);
BENCHMARK(BM_OursParseServer);
BENCHMARK(BM_OursParseAndReadServer);

#ifdef VANDREL_HAVE_SFSEXP
// The baseline must read the whole message: as many predicates as our parser finds.
bool SameTopLevelCount(std::string& wrapped, const std::string& message) {
  sexp::PredicateList list;
  sexp_t* tree = parse_sexp(wrapped.data(), wrapped.size());
  if (tree == nullptr || !sexp::Parser().Parse(message, list)) return false;
  size_t count = 0;
  // The outer list's children are the message's predicates, so a generated message should count 30
  // here. Only the number is compared, not the contents.
  for (const sexp_t* element = tree->list; element != nullptr; element = element->next) ++count;
  destroy_sexp(tree);
  return count == list.size();
}

// sfsexp parses one expression, so each message is wrapped in one outer list beforehand; the
// timed part is parse_sexp and destroy_sexp.
void ParseSfsexp(benchmark::State& state, const std::vector<std::string>& messages) {
  std::vector<std::string> wrapped;
  for (const std::string& message : messages) {
    wrapped.push_back("(" + message + ")");
    // All messages are checked before the timed loop, so a mismatch ends this benchmark without a
    // misleading time and the check itself costs nothing in the result.
    if (!SameTopLevelCount(wrapped.back(), message)) {
      state.SkipWithError("sfsexp does not read the message as we do");
      return;
    }
  }
  size_t next = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    std::string& message = wrapped[next];
    next = next + 1 == wrapped.size() ? 0 : next + 1;
    sexp_t* tree = parse_sexp(message.data(), message.size());
    if (tree == nullptr) {
      state.SkipWithError("sfsexp refused a message");
      break;
    }
    benchmark::DoNotOptimize(tree);
    // The tree is made anew in every iteration and has to be released in it, or memory would grow
    // with the iteration count. Our parser's loop has no such step, as it keeps its list.
    destroy_sexp(tree);
    // The two added brackets are taken off again, so the throughput counts the same bytes as ours:
    // a 1000-character message is parsed as 1002 and counted as 1000.
    bytes += static_cast<int64_t>(message.size() - 2);
  }
  state.SetBytesProcessed(bytes);
}

void BM_SfsexpParseFull(benchmark::State& state) {
  // Full() hands out the same texts as to BM_OursParseFull, which makes that the benchmark to
  // compare with.
  ParseSfsexp(state, Full());
}
void BM_SfsexpParseServer(benchmark::State& state) {
  ParseSfsexp(state, Server());
}
BENCHMARK(BM_SfsexpParseFull);
BENCHMARK(BM_SfsexpParseServer);
#endif

}  // namespace

BENCHMARK_MAIN();
