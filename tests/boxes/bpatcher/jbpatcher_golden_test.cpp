/*
** tests/boxes/bpatcher/jbpatcher_golden_test.cpp
** Documents with embedded patcher boxes read and written back byte for
** byte: one showing a file with arguments, one embedding its patcher;
** an old-format document whose embedded box takes "#BP" until "pop"
** becomes the same boxes in today's form.
*/
#include "bpatcher_fixture.h"
#include "support/test_paths.h"

#include "runtime/application/application_hooks.h"
#include "support/golden_documents.h"

#include "qor/legacy.h"
#include "qor/loader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qor::test {
namespace {

// Returns the bytes of a reference file from the golden folder beside these tests, not from the
// test's temporary folder.
std::string golden(const char *name) {
    return golden_bytes(std::string(QOR_TESTS_BOXES_DIR) + "/bpatcher/golden/" + name);
}

class BpatcherGolden : public BpatcherTest {
protected:
    void SetUp() override {
        BpatcherTest::SetUp();
        documents.start();
        // file_bpatcher.qorpat refers to this file by name, so it must be in the search folder
        // before that document is loaded.
        folder.put("bp_inner.qorpat", golden("bp_inner.qorpat"));
    }
    void TearDown() override {
        documents.stop();
        BpatcherTest::TearDown();
    }
    // Documents are loaded from the temporary folder, so a test has to put the file there first.
    object *load(const char *name) { return documents.load(name, path); }
    // Saves the document and compares it with the golden file of that name.
    void expect_saved_as(object *doc, const char *name) {
        // The name is the expected file, which need not be the one loaded: the old-format test
        // loads a .txt file and compares with a .qorpat one.
        ASSERT_EQ(jpatcher_saveto(doc, nullptr, "saved.qorpat", path, 0), QERR_NONE);
        expect_golden_document(folder.text("saved.qorpat"), golden(name), name);
    }
    // An empty text points to a missing golden file. The checks are EXPECTs because ASSERT can't
    // be used in a function that returns a value, so callers must test the result for null.
    object *round_trip(const char *name) {
        const std::string text = golden(name);
        EXPECT_FALSE(text.empty()) << name;
        folder.put(name, text);
        object *doc = load(name);
        EXPECT_NE(doc, nullptr) << name;
        if (doc)
            expect_saved_as(doc, name);
        return doc;
    }
    // Returns the first embedded box in the patcher's object order, or null when there is none.
    // Class names are symbols, so comparing pointers is enough.
    static jbpatcher *first_bpatcher(object *doc) {
        for (object *b = jpatcher_get_firstobject(doc); b; b = jbox_get_nextobject(b))
            if (object_classname(b) == gensym("bpatcher"))
                return reinterpret_cast<jbpatcher *>(b);
        return nullptr;
    }

    GoldenDocuments documents;
};

TEST_F(BpatcherGolden, AFileBpatcherComesBackByNameAndArguments) {
    object *doc = round_trip("file_bpatcher.qorpat");
    ASSERT_NE(doc, nullptr);
    jbpatcher *x = first_bpatcher(doc);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->name, gensym("bp_inner.qorpat"));
    EXPECT_EQ(x->fromfile, 1);
    ASSERT_TRUE(jpatcher_is_patcher(x->shownpatcher));
    EXPECT_EQ(jbox_numinlets(ob(x)), 1);
    EXPECT_EQ(jbox_numoutlets(ob(x)), 1);
    EXPECT_EQ(count_lines(doc), 1);
}

TEST_F(BpatcherGolden, AnEmbeddedBpatcherComesBackWithItsContents) {
    // With the file gone, the box's contents can come only from the document itself.
    std::filesystem::remove(folder.full("bp_inner.qorpat"));
    object *doc = round_trip("embedded_bpatcher.qorpat");
    ASSERT_NE(doc, nullptr);
    jbpatcher *x = first_bpatcher(doc);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->embed, 1);
    ASSERT_TRUE(jpatcher_is_patcher(x->shownpatcher));
    EXPECT_EQ(jpatcher_get_name(x->shownpatcher), gensym("bpatcher"));
    EXPECT_EQ(jbox_numinlets(ob(x)), 2);
}

TEST_F(BpatcherGolden, AnOldFormatBpatcherLineBecomesTheSameBoxes) {
    // Loading binds "#BP" for a while, so its earlier value is noted here and must be back once
    // the document has been read.
    object *before = gensym("#BP")->thing;
    folder.put("old_bpatcher.txt", golden("old_bpatcher.txt"));
    object *doc = load("old_bpatcher.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(gensym("#BP")->thing, before) << "\"pop\" gave it back";
    jbpatcher *x = first_bpatcher(doc);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->embed, 1);
    ASSERT_TRUE(jpatcher_is_patcher(x->shownpatcher));
    EXPECT_EQ(jbox_numinlets(ob(x)), 1);
    qrect r{};
    jbox_get_patching_rect(ob(x), &r);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 100);
    // The old text can't come back byte for byte, so the result is compared with a separate golden
    // file in today's format.
    expect_saved_as(doc, "old_bpatcher.qorpat");
}

} // namespace
} // namespace qor::test
