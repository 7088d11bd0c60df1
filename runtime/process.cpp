/*
 * Holds the settings of the process and runs the agent on them. ReadOptions checks the command
 * line and writes the globals, so it has to come before the connection is made and before Run,
 * which builds the agent from them. Run then sends the agent's first message and answers each
 * received message with one of its own. The loop ends when the interrupt handler clears gLoop, the
 * connection closes or the server refuses the registration.
 */
#include "runtime/process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "agent/nao_behavior.h"
#include "runtime/connection.h"
#include "runtime/params.h"

// The values from here to gRobotType stand for options that are not given.
int player_number = 2;
int llc_player_number = 0;
int side_number = 0;
bool gSync = false;
FieldSize gField;
bool gFieldGiven = false;
Tunables gTunables;
std::string gMotionDir;
int gRobotType = NaoBehavior::kPlainBody;
volatile std::sig_atomic_t gLoop = 1;

// Only sets a flag, which is all a signal handler can portably do. Run tests it once per pass, so
// a player waiting in GetMessage still answers the next message before it stops.
void handler(int sig) {
  if (sig == SIGINT) gLoop = 0;
}

void PrintGreeting() {
  std::cout << "vandrel: an autonomous Nao player for the SimSpark 3D soccer simulation\n"
               "written by the vandrel team\n"
               "walks with a linear inverted pendulum, decides with hierarchical state machines\n"
               "\n";
}

bool AsksForParamsTable(int argc, char** argv) {
  // Compares whole arguments, and is asked before ReadOptions because the greeting would already
  // be out by then.
  return std::find(argv, argv + argc, std::string("--params-table")) != argv + argc;
}

void PrintHelp() {
  std::cout << "\nusage: vandrel [options]" << std::endl;
  std::cout << "\noptions:" << std::endl;
  std::cout << " --help      prints this message." << std::endl;
  std::cout << " --host=IP   IP of the server." << std::endl;
  std::cout << "\n";
}

namespace {
// Reads like strtol in base 10: white space and a sign first, then digits; no digits read as 0.
int DecimalValue(const char* text) {
  errno = 0;
  // strtol stops at the first character that is not a digit, so "12ab" gives 12. Results beyond an
  // int are clamped to its limits.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

[[noreturn]] void HelpAndExit() {
  PrintHelp();
  std::exit(0);
}

// A value option: matched by its first `name_length` characters, its value starts one later.
bool ReadValueOption(const std::string& arg, const char* name, const char** value) {
  const size_t name_length = std::strlen(name);
  if (arg.compare(0, name_length, name) != 0) return false;
  // "--num=" has 6 characters and a name of 5, so it has no value and ends in the usage text. The
  // pointer handed out lies inside arg and is good only as long as arg is.
  if (arg.size() <= name_length + 1) HelpAndExit();
  *value = arg.c_str() + name_length + 1;
  return true;
}

// A checked option: matched like a value option, but an empty or bad value is refused.
bool ReadCheckedOption(const std::string& arg, const char* name, std::string* value) {
  const size_t name_length = std::strlen(name);
  if (arg.compare(0, name_length, name) != 0) return false;
  *value = arg.size() > name_length + 1 ? arg.substr(name_length + 1) : std::string();
  return true;
}

// Does not return, so the code after a failed check can rely on a good value.
[[noreturn]] void Refuse(const char* name, const std::string& value, const char* expected) {
  std::cerr << "vandrel: bad " << name << " value '" << value << "': expected " << expected
            << std::endl;
  std::exit(1);
}

bool IsPort(const std::string& text, int* port) {
  // At most five characters, all digits by the time stoi runs, so it can neither throw nor
  // overflow. "65536" gets that far and fails the range test; port is written only on success.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int read = std::stoi(text);
  if (read < 1 || read > 65535) return false;
  *port = read;
  return true;
}

// A motion folder: one that holds data2/. Kept with a trailing '/', to be prefixed to paths.
bool IsMotionDir(const std::string& text, std::string* dir) {
  std::error_code ignored;
  // The empty test also protects the back() call below, which needs at least one character.
  if (text.empty() || !std::filesystem::is_directory(text + "/data2", ignored)) return false;
  *dir = text.back() == '/' ? text : text + "/";
  return true;
}

bool IsRobotType(const std::string& text, int* type) {
  // With exactly one character from '0' to '4', subtracting '0' gives the number: "3" becomes 3,
  // while "10" fails on its length.
  if (text.size() != 1 || text[0] < '0' || text[0] > '4') return false;
  *type = text[0] - '0';
  return true;
}

bool IsTeamName(const std::string& text) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}
}  // namespace

std::string WithSync(std::string message) {
  if (gSync) message += "(syn)";
  return message;
}

void ReadOptions(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = nullptr;
    std::string checked;
    // Whole-argument matches come before the prefix matches. "--params-table" also begins with
    // "--params" and would otherwise be read as a params file named "table". An argument that
    // matches no branch is passed over.
    if (arg == "--help") {
      HelpAndExit();
    } else if (arg == "--params-table") {
      std::cout << TunableTableJson() << std::endl;
      std::exit(0);
    } else if (arg == "--sync") {
      gSync = true;
    } else if (ReadCheckedOption(arg, "--port", &checked)) {
      if (!IsPort(checked, &gPort)) Refuse("--port", checked, "a number from 1 to 65535");
    } else if (ReadCheckedOption(arg, "--team", &checked)) {
      if (!IsTeamName(checked)) {
        Refuse("--team", checked, "1 to 20 letters, digits, '_' or '-'");
      }
      myTeamName = checked;
    } else if (ReadCheckedOption(arg, "--field", &checked)) {
      if (!ParseFieldSize(checked, gField)) {
        Refuse("--field", checked, "LENGTHxWIDTH[xGOALWIDTH] in metres, such as 30x20x2.1");
      }
      gFieldGiven = true;
    } else if (ReadCheckedOption(arg, "--params", &checked)) {
      std::string error;
      // Starts from the current gTunables, so several --params files add up, and the later one
      // wins for a key they share.
      if (!ReadParamsFile(checked, gTunables, error)) {
        std::cerr << "vandrel: " << error << std::endl;
        std::exit(1);
      }
    } else if (ReadCheckedOption(arg, "--type", &checked)) {
      if (!IsRobotType(checked, &gRobotType)) Refuse("--type", checked, "a robot type from 0 to 4");
    } else if (ReadCheckedOption(arg, "--motions", &checked)) {
      if (!IsMotionDir(checked, &gMotionDir)) {
        Refuse("--motions", checked, "a folder that holds data2/");
      }
    } else if (ReadValueOption(arg, "--host", &value)) {
      gHost = value;
    } else if (ReadValueOption(arg, "--num", &value)) {
      player_number = DecimalValue(value);
    } else if (ReadValueOption(arg, "--llc", &value)) {
      llc_player_number = DecimalValue(value);
    } else if (ReadValueOption(arg, "--side", &value)) {
      side_number = DecimalValue(value);
    }
  }
}

int Run() {
  auto agent = std::make_unique<NaoBehavior>(gTunables, gRobotType);
  // The motion folder and the field are set before the agent's Init is called.
  agent->motion_dir = gMotionDir;
  if (gFieldGiven) {
    agent->SetField(gField);
  } else {
    agent->AssumeField(gField);
  }
  PutMessage(WithSync(agent->Init(player_number, llc_player_number, side_number)));
  std::string message;
  while (gLoop) {
    // A closed connection leaves the loop just as an interrupt does, with status 0.
    if (!GetMessage(message)) break;
    PutMessage(WithSync(agent->Think(message)));
    // Tested after the answer to the same message has been sent. The status goes back to main,
    // which still closes the connection before it exits.
    if (agent->RegistrationRefused()) {
      std::cerr << agent->RefusalLine() << std::endl;
      return 1;
    }
  }
  return 0;
}
