// A team-mate's report as said and heard: at most 20 characters of letters and digits (the
// server's limit, and no character it could take for a separator), with the team's tag and a
// check character so that another team's message or a mangled one is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "world/robots.h"

constexpr std::size_t kTeamMessageLength = 11;
constexpr std::size_t kSayLimit = 20;  // characters the server passes on

std::string EncodeTeamReport(const TeamReport& report, std::string_view team);
// Nothing for a message of the wrong length, a character outside letters and digits, another
// team's tag, a bad check character or a number outside 1 to 11.
std::optional<TeamReport> DecodeTeamReport(std::string_view message, std::string_view team);

// Robots take turns to speak, one every second cycle, so that each is heard: true when the
// robot with this number may say something in the server cycle of `server_time`.
bool MaySay(int number, double server_time);
