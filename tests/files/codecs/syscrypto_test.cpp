// The cryptography start-up step: reached again (a second boot in one
// process), it leaves the C library's generator where the program put it.
#include "files/files_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Syscrypto, SecondStartDoesNotReseed) {
    syscrypto_init();
    std::srand(5);
    const int first = std::rand();
    std::srand(5);
    syscrypto_init();
    EXPECT_EQ(std::rand(), first);
}

} // namespace
