#pragma once

namespace quendral {

// Tesseract's OpenMP threads make each page slower and burn two to three times the CPU; pages
// run in parallel instead, so OMP_THREAD_LIMIT must be 1. libgomp reads the variable once, when
// it is loaded at program start, so setting it later does nothing: when it is not set, this sets
// it and executes the program again, with the same arguments and working folder (relative paths
// still resolve). Call it first in main(). Returns only when no re-execution happened.
void reexecWithThreadLimit(char **argv);

} // namespace quendral
