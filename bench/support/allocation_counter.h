// Counts the heap allocations of a benchmark binary (operator new is replaced in
// allocation_counter.cpp, linked into every benchmark), so a benchmark can report them.
#pragma once

long AllocationCount();
