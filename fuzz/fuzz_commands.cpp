// What players send the practice server: each line of the input is one message from one of two
// players (the lines alternate between them), read by the command reader and acted on by a
// match as the server does it: a scene request makes a body, an init registers it, joint speeds
// and beams move it, and once both have spoken the match runs one cycle and writes both their
// perceptors.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "practice/commands.h"
#include "practice/match.h"

namespace {
constexpr int kPlayers = 2;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static practice::CommandReader reader;
  practice::MatchSettings settings;
  settings.kickoff_at = 0.1;  // play starts after a few messages
  settings.noise = true;
  practice::Match match(settings);
  int body[kPlayers] = {-1, -1};
  std::string perceptors;

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int line = 0;; ++line) {
    const size_t end = rest.find('\n');
    const practice::Commands commands = reader.read(rest.substr(0, end));
    int& player = body[line % kPlayers];
    if (commands.scene && player < 0) player = match.add_body();
    if (player >= 0) {
      if (commands.init) match.init(player, commands.init_unum, commands.init_team);
      match.apply(player, commands);
    }
    if (line % kPlayers == kPlayers - 1 || end == std::string_view::npos) {
      match.step();
      for (const int b : body) {
        if (b >= 0) match.write_perceptors(b, perceptors);
      }
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
