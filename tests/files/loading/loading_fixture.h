#pragma once
// The loading tests run with the format table built, as start-up builds it:
// suffixes decide what a package is and which suffixes names lose.
#include "files/files_entries.h"
#include "qor/fileformat.h"
#include "files/formats/filekind_internal.h"

#include <gtest/gtest.h>

namespace qor::test {

class WithFormats : public ::testing::Test {
protected:
    void SetUp() override { fileformat_init(); }
    void TearDown() override {
        fileformat_shutdown();
        filekind_shutdown();
    }
};

} // namespace qor::test
