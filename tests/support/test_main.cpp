// Every test binary boots the run time once, in start-up order, before
// its first test.
#include "support/boot.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    qor::test::boot();
    return RUN_ALL_TESTS();
}
