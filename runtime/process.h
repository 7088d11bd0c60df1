// Process entry: options, greeting, interrupt handling and the agent loop.
#pragma once

#include <csignal>
#include <string>

#include "agent/tunables.h"
#include "world/field.h"

extern int player_number;
extern int llc_player_number;
extern int side_number;
// Set by `--sync`: a server in sync mode steps only once every agent has sent "(syn)".
extern bool gSync;
extern FieldSize gField;        // --field, the field the server plays on
extern bool gFieldGiven;        // --field was given: the field holds whatever the landmarks show
extern Tunables gTunables;      // --params, the tunable constants
extern std::string gMotionDir;  // --motions, where the motion folders are read ("" for here)
extern int gRobotType;          // --type, or NaoBehavior::kPlainBody
extern volatile std::sig_atomic_t gLoop;

void handler(int sig);
void PrintGreeting();
// True when the command line asks for the table of tunables: it is then printed alone, without
// the greeting, so that a JSON reader takes the output whole.
bool AsksForParamsTable(int argc, char** argv);
void PrintHelp();
// Parses the command line into the globals; `--help` or a value option without its value
// prints the usage text and ends the process with status 0; `--params-table` prints the table
// of tunables as one JSON line and ends with status 0. A bad or empty `--port`, `--team`,
// `--field`, `--motions`, `--type` value, or a bad params file, is refused with one line on
// standard error and status 1.
void ReadOptions(int argc, char** argv);
// The message as sent: with "(syn)" appended under `--sync`, so that even an empty answer
// is sent and lets the server step.
std::string WithSync(std::string message);
// Runs one agent until an interrupt or until the server connection ends: status 0. A robot
// the server refused a uniform number is reported in one line: status 1.
int Run();
