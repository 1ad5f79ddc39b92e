// The test kit for the built program, in one include: the private display
// (display.h), scratch directories with the run-time files (scratch.h), the
// program as a child process (child.h) and the input that drives it
// (input.h). Nothing here depends on a test framework: every helper returns
// what went wrong and the tests assert on it.
#pragma once

#include "child.h"    // IWYU pragma: export
#include "display.h"  // IWYU pragma: export
#include "input.h"    // IWYU pragma: export
#include "scratch.h"  // IWYU pragma: export
