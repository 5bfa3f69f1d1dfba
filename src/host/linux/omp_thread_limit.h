#pragma once

namespace quendral {

// Pages are recognised in parallel, one thread each: OpenMP threads inside Tesseract only make
// a page slower and burn 2-3 times the CPU. libgomp reads OMP_THREAD_LIMIT once, when it is
// loaded, which happens before main() because libtesseract needs it, so setting the variable
// here would change nothing. When it is unset, this sets it and re-executes the program once
// (same arguments and working folder). Must run first in main(). Returns only when no
// re-execution happened.
void ensureOmpThreadLimit(char **argv);

} // namespace quendral
