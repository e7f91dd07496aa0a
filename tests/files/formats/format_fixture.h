#pragma once
// A freshly built format table and kind registry for each test, freed
// after it, and a folder of files to type.

#include "files/files_entries.h"
#include "files/formats/fileformat_internal.h"
#include "files/formats/filekind_internal.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::test {

// A type's four characters.
inline std::string type_text(uint32_t type) {
    char four[5];
    fileformat_typetostring(type, four);
    return four;
}

class FormatTable : public ::testing::Test {
protected:
    void SetUp() override {
        // Another suite of the same program may have left a table or kinds
        // behind; a second fill of kinds that outlived their table lists
        // every pair twice.
        fileformat_shutdown();
        filekind_shutdown();
        fileformat_init();
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    }
    void TearDown() override {
        fileformat_shutdown();
        filekind_shutdown();
    }
    void put(const std::string &name, const std::string &bytes) { temp.put(name, bytes); }

    TempFolder temp{"qor_formats"};
    int16_t folder = 0;
};

} // namespace qor::test
