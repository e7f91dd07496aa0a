/*
** tests/support/golden_documents.h
** Documents kept beside the tests that a test reads, loads and writes
** back: their bytes, and the comparison of what was written with them,
** which leaves the written document in the test's temporary folder when
** they differ.
*/
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qor::test {

inline std::string golden_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void expect_golden_document(const std::string &written, const std::string &golden,
                                   const char *name) {
    if (written == golden)
        return;
    const auto out = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(out, std::ios::binary) << written;
    ADD_FAILURE() << name << ": the saved document differs; written: " << out;
}

} // namespace qor::test
