// Checks both programs' radio tests share.
#include "tests/harness/radio_checks.h"

#include <gtest/gtest.h>

// Both runs to their last key, then snapshot by snapshot.
void ExpectSameSnaps(const HarnessResult& byDial, const HarnessResult& byKeys, size_t count) {
    ASSERT_EQ(byDial.end, EndOutOfKeys) << byDial.err;
    ASSERT_EQ(byKeys.end, EndOutOfKeys) << byKeys.err;
    ASSERT_EQ(byDial.snaps.size(), count);
    ASSERT_EQ(byKeys.snaps.size(), count);
    for (size_t i = 0; i < count; i++) EXPECT_EQ(byDial.snaps[i].Dump(), byKeys.snaps[i].Dump()) << "snapshot " << i;
}
