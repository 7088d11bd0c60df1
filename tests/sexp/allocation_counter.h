// Counts the heap allocations of the test binary (operator new is replaced in
// allocation_counter.cpp), so a test can show that a code path allocates nothing.
#pragma once

long AllocationCount();
