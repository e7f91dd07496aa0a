/*
** tests/support/golden_documents.h
** Documents kept beside the tests that a test reads, loads and writes
** back: their bytes, and the comparison of what was written with them,
** which leaves the written document in the test's temporary folder when
** they differ.
*/
#pragma once

#include "runtime/application/application_hooks.h"

#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// What loading golden documents needs between start and stop: the version
// they were written by, the creation receiver their old-format messages
// name ("#N"), and the documents loaded, freed at the stop.
class GoldenDocuments {
public:
    void start() {
        saved_version_ = g_qor_version;
        g_qor_version = 0x0812;
        if (!gensym("#N")->thing && application_hooks().qnew_make)
            gensym("#N")->thing = creator_ = application_hooks().qnew_make();
    }
    void stop() {
        for (object *x : made_)
            object_free(x);
        made_.clear();
        if (creator_) {
            gensym("#N")->thing = nullptr;
            object_free(creator_);
            creator_ = nullptr;
        }
        g_qor_version = saved_version_;
    }
    object *load(const char *name, int16_t path) {
        object *doc = fileload(name, path);
        if (doc)
            made_.push_back(doc);
        return doc;
    }

private:
    int16_t saved_version_ = 0;
    object *creator_ = nullptr;
    std::vector<object *> made_;
};

} // namespace qor::test
