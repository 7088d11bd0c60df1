/*
 * Packs a team-mate's report into eleven base-62 characters and unpacks it again. Encoder and
 * decoder share the digit alphabet, the offsets and the field positions, so a change to one side
 * needs the same change in the other. Decoding first checks length, alphabet, team tag and check
 * character, then reads the fields. A separate turn rule spreads the speakers over the server's
 * cycles.
 */
#include "world/team_message.h"

#include <cmath>

#include "world/angles.h"

namespace {
constexpr std::string_view kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = 62;
constexpr int kPairMax = kBase * kBase - 1;
constexpr float kCoordinateOffset = 19.0f;  // m: -19 to +19.4 in centimetres in two digits
constexpr float kReachStep = 0.1f;          // s
constexpr double kCycle = 0.02;             // s
constexpr int kTurnCycles = 2 * 11;         // every robot once, one every second cycle

int DigitValue(char c) {
  // The -1 is also how DecodeTeamReport recognises a character outside the alphabet.
  const std::size_t at = kDigits.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int Clamp(long value, int low, int high) {
  return static_cast<int>(value < low ? low : value > high ? high : value);
}

void PutPair(std::string& out, int value) {
  // High digit first, for values from 0 to kPairMax: 2.5 m becomes 2150 = 34 * 62 + 42, sent as
  // "Yg".
  out += kDigits[value / kBase];
  out += kDigits[value % kBase];
}

int Pair(std::string_view text, std::size_t at) {
  return DigitValue(text[at]) * kBase + DigitValue(text[at + 1]);
}

// A value that is no number says the field's centre rather than a corner.
int EncodeCoordinate(float metres) {
  if (!std::isfinite(metres)) metres = 0;
  return Clamp(std::lround((metres + kCoordinateOffset) * 100), 0, kPairMax);
}

float DecodeCoordinate(int value) {
  return static_cast<float>(value) / 100 - kCoordinateOffset;
}

char TeamTag(std::string_view team) {
  unsigned hash = 5381;
  // The cast gives the same tag whether char is signed or not.
  for (char c : team) hash = hash * 33 + static_cast<unsigned char>(c);
  return kDigits[hash % kBase];
}

char CheckCharacter(std::string_view body) {
  int sum = 0;
  // Weighting by position makes a swap of two different neighbours change the result.
  for (std::size_t i = 0; i < body.size(); ++i)
    sum += DigitValue(body[i]) * static_cast<int>(i + 1);
  return kDigits[sum % kBase];
}
}  // namespace

// Always kTeamMessageLength characters: tag, number, down, x and y (two digits each), heading,
// reach time (two digits), check.
std::string EncodeTeamReport(const TeamReport& report, std::string_view team) {
  std::string out;
  out += TeamTag(team);
  out += kDigits[Clamp(report.number, 0, kBase - 1)];
  out += report.down ? '1' : '0';
  PutPair(out, EncodeCoordinate(report.x));
  PutPair(out, EncodeCoordinate(report.y));
  const float heading = std::isfinite(report.heading) ? WrapAngle(report.heading) : 0.0f;
  // Heading 0 becomes 31. A heading of pi rounds to 62, which the remainder folds to 0, the same
  // direction as -pi.
  out += kDigits[Clamp(std::lround((heading + kPi) / kTwoPi * kBase), 0, kBase) % kBase];
  // A reach time that is no finite number goes out as the largest value, 384.3 s.
  const float reach = std::isfinite(report.reach_time) ? report.reach_time / kReachStep : kPairMax;
  PutPair(out, Clamp(std::lround(reach), 0, kPairMax));
  out += CheckCharacter(out);
  return out;
}

std::optional<TeamReport> DecodeTeamReport(std::string_view message, std::string_view team) {
  if (message.size() != kTeamMessageLength) return std::nullopt;
  for (char c : message) {
    // Must come before the check character and the pairs are computed: a -1 could make the sum,
    // and so its index into kDigits, negative.
    if (DigitValue(c) < 0) return std::nullopt;
  }
  if (message[0] != TeamTag(team)) return std::nullopt;
  const std::string_view body = message.substr(0, message.size() - 1);
  if (message.back() != CheckCharacter(body)) return std::nullopt;
  TeamReport report;
  report.number = DigitValue(message[1]);
  if (report.number < 1 || report.number > RobotTracker::kMaxNumber) return std::nullopt;
  if (message[2] != '0' && message[2] != '1') return std::nullopt;
  report.down = message[2] == '1';
  report.x = DecodeCoordinate(Pair(message, 3));
  report.y = DecodeCoordinate(Pair(message, 5));
  report.heading = WrapAngle(static_cast<float>(DigitValue(message[7]) * kTwoPi / kBase - kPi));
  report.reach_time = static_cast<float>(Pair(message, 8)) * kReachStep;
  return report;
}

bool MaySay(int number, double server_time) {
  if (!std::isfinite(server_time) || number < 1 || number > RobotTracker::kMaxNumber) return false;
  // Rounding absorbs floating-point error in the division. Robot 3 speaks at remainder 4, for
  // instance at 0.08 s and, 22 cycles later, at 0.52 s.
  const long step = std::lround(server_time / kCycle);
  return step >= 0 && step % kTurnCycles == 2 * (number - 1);
}
