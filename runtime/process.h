// Process entry: options, greeting, interrupt handling and the agent loop.
#pragma once

#include <csignal>

#include "world/field.h"

extern int player_number;
extern int llc_player_number;
extern int side_number;
extern FieldSize gField;  // --field, the field the server plays on
extern volatile std::sig_atomic_t gLoop;

void handler(int sig);
void PrintGreeting();
void PrintHelp();
// Parses the command line into the globals; `--help` or a value option without its value
// prints the usage text and ends the process with status 0.
void ReadOptions(int argc, char** argv);
// Runs one agent until an interrupt or until the server connection ends.
void Run();
