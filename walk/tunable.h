// The shape of a tunable constant: one row of its layer's table, from which the layer's struct
// of values, the params reader and --params-table are all generated. A table is a macro of rows
//   X(name, default, min, max, "what it moves, unit")
//   X_AS(member, key, default, min, max, "what it moves, unit")
// the second only where the member keeps a name of its own and params files know it by another
// key. A row whose default and ends are all whole literals (a count, a 0/1 switch) is an int and
// takes whole numbers only; any fraction among them makes it a double.
#pragma once

#include <type_traits>

// A row as a member of the layer's struct, holding its default.
#define TUNABLE_MEMBER_AS(member, key, value, min, max, about) \
  std::common_type_t<decltype(value), decltype(min), decltype(max)> member = value;
#define TUNABLE_MEMBER(name, value, min, max, about) \
  TUNABLE_MEMBER_AS(name, name, value, min, max, about)
