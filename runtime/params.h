// The table of the player's tunable constants and the reader of a params file: a JSON object of
// name -> number that moves some of them within their ranges.
#pragma once

#include <string>
#include <vector>

#include "agent/tunables.h"

// A row of a layer's table of tunables, as the params reader and --params-table see it.
struct TunableEntry {
  const char* name;                // the params-file key
  double (*get)(const Tunables&);  // where the value lives
  void (*set)(Tunables&, double);  // truncates for an integer one
  double min, max;                 // the range a params file and a search may use
  bool integer;
  const char* about;  // what it moves
};

// Every layer's rows: the behaviour's, the motion's, then the walk's.
const std::vector<TunableEntry>& TunableTable();

// The table as one JSON line: {"tunables":[{"name":..,"default":..,"min":..,"max":..,
// "integer":..,"about":..}, ...]}.
std::string TunableTableJson();

// Reads the params file at `path` into `tunables`; names it does not give keep their values.
// False when the file cannot be read, is not a JSON object, or has an unknown name or a value
// that is not a finite number in its range; `error` then says which, naming the file and key.
bool ReadParamsFile(const std::string& path, Tunables& tunables, std::string& error);
