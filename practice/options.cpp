/*
 * Splits each argument into a name and a value, then matches the name in a single if-chain that
 * also checks the value and stores it. Numbers go through two strict converters that refuse
 * leftover text and values out of range. Parsing stops at the first bad argument with a reason in
 * `error`; what earlier arguments stored stays in `out`.
 */
#include "practice/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace practice {

// The defaults quoted here are plain text: a default changed in ServerOptions has to be changed
// here too.
const char* const kUsage =
    "usage: vandrel-practice [options]\n"
    "  --host=IP          address to listen on (default 127.0.0.1)\n"
    "  --port=N           port to listen on, 0 for any free one (default 3100)\n"
    "  --duration=S       seconds of simulated time to play (default 300)\n"
    "  --kickoff-at=S     end of BeforeKickOff, in simulated seconds (default 3)\n"
    "  --first-kickoff=SIDE  left or right: the side that kicks off the half (default left)\n"
    "  --players=N        start the clock once N players have registered (default 1)\n"
    "  --wait=S           wall seconds a cycle waits for the answers (default 1)\n"
    "  --realtime         pace cycles at 20 ms of wall time instead of lockstep\n"
    "  --field=LxW[xG]    field length, width and goal width in metres (default 21x14x2)\n"
    "  --noise            add the server's vision and beam noise\n"
    "  --seed=N           seed of the noise (default 1)\n"
    "  --no-falls         with --noise, no pushes and falls by situation\n"
    "  --plain-ball       with --noise, the ball as without it (constant deceleration)\n"
    "  --touch-rule       with --noise, a crowd of more than two loses a robot to a side line\n"
    "  --type-limits      refuse robots past a stock server's robot-type limits per team\n"
    "  --threads=N        threads that build and send the messages (default: a quarter of\n"
    "                     the cores, 1 to 4)\n"
    "  --scenario=FILE    set up a situation from a JSON file\n"
    "  --trace=FILE       write one CSV row per cycle\n"
    "  --svg=FILE         draw the field with the trajectories\n"
    "  --replay=FILE      write the match for the viewer page (viewer/)\n"
    "  --help             print this text\n";

namespace {

// strtod would turn an empty string into 0 with nothing left over, hence the test up front. "3s"
// fails because `end` stops at the s, "1e999" sets errno, and "inf" and "nan" fail isfinite.
// `value` may be overwritten even when the result is false.
bool to_double(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Both bounds are inclusive. The base is fixed, so "010" reads as 10 and "0x10" is refused at the
// x.
bool to_int(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

}  // namespace

// A repeated option keeps its last value. --help does not end the parsing, so a bad argument after
// it still makes the call fail.
bool parse_command_line(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool has_value = false;
    // Only the first = splits: "--trace=a=b.csv" gives the value "a=b.csv".
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // A new option without a value must be listed here as well as in the chain below, or it would
    // swallow the next argument.
    const bool is_flag = name == "--realtime" || name == "--noise" || name == "--no-falls" ||
                         name == "--plain-ball" || name == "--touch-rule" ||
                         name == "--type-limits" || name == "--help";
    if (is_flag) {
      if (has_value) {
        error = name + " takes no value";
        return false;
      }
    } else if (!has_value) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    double number = 0;
    long integer = 0;
    ServerOptions& s = out.server;
    // Conversions and range checks sit in the conditions, so a known name with a bad value, such
    // as "--port=70000", matches no branch and ends in the final else. ParseFieldSize fills
    // s.field from within its condition, which is why that branch is empty.
    if (name == "--help") {
      out.help = true;
    } else if (name == "--realtime") {
      s.realtime = true;
    } else if (name == "--noise") {
      s.noise = true;
    } else if (name == "--no-falls") {
      s.falls = false;
    } else if (name == "--plain-ball") {
      s.measured_ball = false;
    } else if (name == "--touch-rule") {
      s.touch_rule = true;
    } else if (name == "--type-limits") {
      s.type_limits = true;
    } else if (name == "--host") {
      s.host = value;
    } else if (name == "--port" && to_int(value, 0, 65535, integer)) {
      s.port = static_cast<int>(integer);
    } else if (name == "--duration" && to_double(value, number) && number > 0) {
      s.duration = number;
      out.duration_given = true;
    } else if (name == "--kickoff-at" && to_double(value, number) && number >= 0) {
      s.kickoff_at = number;
      out.kickoff_given = true;
    } else if (name == "--players" && to_int(value, 0, 22, integer)) {
      s.players = static_cast<int>(integer);
    } else if (name == "--wait" && to_double(value, number) && number > 0) {
      s.answer_wait = number;
    } else if (name == "--seed" && to_int(value, 0, 4294967295L, integer)) {
      s.seed = static_cast<unsigned>(integer);
    } else if (name == "--threads" && to_int(value, 1, 64, integer)) {
      s.threads = static_cast<int>(integer);
    } else if (name == "--first-kickoff" && (value == "left" || value == "right")) {
      s.first_kickoff = value == "left" ? Team::kLeft : Team::kRight;
    } else if (name == "--field" && ParseFieldSize(value, s.field)) {
    } else if (name == "--scenario") {
      out.scenario_path = value;
    } else if (name == "--trace") {
      out.trace_path = value;
    } else if (name == "--svg") {
      out.svg_path = value;
    } else if (name == "--replay") {
      out.replay_path = value;
    } else {
      error = "bad option or value: " + name + (is_flag ? "" : "=" + value);
      return false;
    }
  }
  // The trace and the picture are made from the match's samples, while the replay is written as
  // the match runs and needs none. An empty path, as from "--trace=", counts as not asked for.
  out.server.record = !out.trace_path.empty() || !out.svg_path.empty();
  return true;
}

}  // namespace practice
