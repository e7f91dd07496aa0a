#pragma once
// The loading tests run with the format table built, as start-up builds it:
// suffixes decide what a package is and which suffixes names lose.
#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "files/loading/loading_hooks.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "support/temp_folder.h"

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

// Documents opened from a folder of the test's own, with the loading
// hooks and the patchers' view maker given back as they were.
class WithDocumentFolder : public WithFormats {
protected:
    explicit WithDocumentFolder(const char *prefix) : folder(prefix) {}
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        saved = loading_hooks();
        saved_view_new = patchers_hooks().view_new;
    }
    void TearDown() override {
        patchers_hooks().view_new = saved_view_new;
        loading_hooks() = saved;
        WithFormats::TearDown();
    }

    TempFolder folder;
    int16_t path = 0;
    LoadingHooks saved{};
    decltype(patchers_hooks().view_new) saved_view_new = nullptr;
};

} // namespace qor::test
