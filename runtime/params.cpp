/*
 * Turns the tunables tables of the three layers into one list of rows, each able to read and write
 * its own value in a Tunables. The same rows serve both directions: TunableTableJson prints them
 * with their defaults and ranges, and ReadParamsFile looks up each key of a JSON file among them,
 * checks the value against the row and stores it through the row's setter.
 */
#include "runtime/params.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <type_traits>

namespace {

// The entry of `member` of the layer struct at `group` in Tunables.
template <auto group, auto member>
TunableEntry Entry(const char* key, double min, double max, const char* about) {
  using Value = std::remove_reference_t<decltype(Tunables().*group.*member)>;
  // group and member are template arguments, so the lambdas capture nothing and convert to the
  // plain function pointers TunableEntry holds.
  return {key,
          [](const Tunables& t) -> double { return t.*group.*member; },
          [](Tunables& t, double value) { t.*group.*member = static_cast<Value>(value); },
          min,
          max,
          std::is_integral_v<Value>,
          about};
}

// Every layer's rows; the defaults are the layer structs' own.
std::vector<TunableEntry> LayerRows() {
  std::vector<TunableEntry> rows;
// Drops the table's value column, since defaults are read from a default-constructed Tunables.
// ENTRY is the case where key and member share one name.
#define ENTRY_AS(member, key, value, min, max, about) \
  rows.push_back(Entry<kGroup, &Group::member>(#key, min, max, about));
#define ENTRY(name, value, min, max, about) ENTRY_AS(name, name, value, min, max, about)
// The braces give each layer its own Group and kGroup, so the names can be used again; kGroup is
// constexpr because it becomes a template argument.
#define ROWS_OF(group, TABLE)                 \
  {                                           \
    using Group = decltype(Tunables::group);  \
    constexpr auto kGroup = &Tunables::group; \
    TABLE(ENTRY, ENTRY_AS)                    \
  }
  ROWS_OF(behaviour, BEHAVIOUR_TUNABLES)
  ROWS_OF(motion, MOTION_TUNABLES)
  ROWS_OF(walk, WALK_TUNABLES)
#undef ROWS_OF
#undef ENTRY
#undef ENTRY_AS
  return rows;
}

// Built before main starts and never changed, so pointers to its rows stay valid.
const std::vector<TunableEntry> kTable = LayerRows();

const TunableEntry* FindTunable(const std::string& name) {
  for (const TunableEntry& entry : kTable) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Why `value` cannot be the value of `entry`, or empty when it can.
std::string ValueProblem(const TunableEntry& entry, const nlohmann::json& value) {
  if (!value.is_number()) return "is not a number";
  const double number = value.get<double>();
  // Must precede the range test: a NaN compares false with both bounds and would pass it.
  if (!std::isfinite(number)) return "is not a finite number";
  std::ostringstream range;
  range << "is outside " << entry.min << " to " << entry.max;
  if (number < entry.min || number > entry.max) return range.str();
  // The setter's cast would turn 2.5 into 2, so a fraction is refused for an integer row, while
  // 2.0 is accepted.
  if (entry.integer && number != std::floor(number)) return "is not a whole number";
  return "";
}

}  // namespace

const std::vector<TunableEntry>& TunableTable() {
  return kTable;
}

std::string TunableTableJson() {
  // A fresh Tunables, so a params file read earlier does not alter the printed defaults.
  const Tunables defaults;
  nlohmann::json rows = nlohmann::json::array();
  for (const TunableEntry& entry : kTable) {
    rows.push_back({{"name", entry.name},
                    {"default", entry.get(defaults)},
                    {"min", entry.min},
                    {"max", entry.max},
                    {"integer", entry.integer},
                    {"about", entry.about}});
  }
  return nlohmann::json{{"tunables", rows}}.dump();
}

bool ReadParamsFile(const std::string& path, Tunables& tunables, std::string& error) {
  const std::string where = "params file " + path + ": ";
  std::error_code ignored;
  std::ifstream file(path, std::ios::binary);
  // The error_code overload reports failure without throwing. Opening alone is not enough of a
  // test, as a directory may open as a stream on Linux.
  if (!std::filesystem::is_regular_file(path, ignored) || !file) {
    error = where + "cannot be read";
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) {
    error = where + "cannot be read";
    return false;
  }
  nlohmann::json params;
  try {
    params = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // The library's text after its "[json.exception.KIND.N] " tag says where and why.
    const std::string why = e.what();
    error = where + "is not JSON: " + why.substr(why.find(']') + 2);
    return false;
  }
  if (!params.is_object()) {
    error = where + "is not a JSON object of name -> number";
    return false;
  }
  // Values go into a copy that replaces the caller's only after every key has passed, so a bad
  // last key leaves tunables untouched.
  Tunables read = tunables;
  for (const auto& [name, value] : params.items()) {
    const TunableEntry* entry = FindTunable(name);
    if (entry == nullptr) {
      error = where + "unknown key '" + name + "'";
      return false;
    }
    const std::string problem = ValueProblem(*entry, value);
    if (!problem.empty()) {
      error = where + "key '" + name + "': " + value.dump() + " " + problem;
      return false;
    }
    entry->set(read, value.get<double>());
  }
  tunables = read;
  return true;
}
