// Checks both programs' radio tests share: the same keys moved by the dial and by the keys give the
// same screens.
#pragma once
#include <stddef.h>

#include "tests/harness/harness.h"

// Fails (fatally: wrap it in ASSERT_NO_FATAL_FAILURE) unless both runs used up their keys and took
// count snapshots, and adds a failure for each snapshot that differs between them.
void ExpectSameSnaps(const HarnessResult& byDial, const HarnessResult& byKeys, size_t count);
