/*
** tests/boxes/objectbox/jnewobj_golden_test.cpp
** Documents of object boxes read and written back byte for byte: boxes
** of loaded classes with saved state and creation messages, an empty
** box, a missing class and a missing user-interface class; a subpatcher
** with inlet and outlet boxes. Each also opens with what it describes.
*/
#include "files/loading/loading_fixture.h"
#include "support/test_paths.h"
#include "objectbox_fixture.h"

#include "runtime/application/application_hooks.h"
#include "support/golden_documents.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>


namespace {

using namespace qor::test;

// Reads from the source tree and never from the temporary folder, so round_trip works on a copy
// and the golden file is left untouched.
std::string golden(const char *name) {
    return golden_bytes(std::string(QOR_TESTS_BOXES_DIR) + "/objectbox/golden/" + name);
}

class ObjectBoxGolden : public WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        oc_make_classes();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        saved = qor::loading_hooks();
        // The hooks outlive the test, so they are copied whole before this one is cleared; without
        // the copy that TearDown puts back, later tests in the same process would run with no
        // loadbang hook.
        qor::loading_hooks().loadbang_patcher = nullptr;
        documents.start();
    }
    void TearDown() override {
        documents.stop();
        qor::loading_hooks() = saved;
        WithFormats::TearDown();
    }
    object *load(const char *name) { return documents.load(name, path); }
    // Reads the golden document, writes it back and compares the bytes;
    // answers the patcher read.
    object *round_trip(const char *name) {
        const std::string text = golden(name);
        EXPECT_FALSE(text.empty()) << name;
        folder.put(name, text);
        // Lives until the function returns, so it captures posts made while loading as well as
        // those made while saving.
        PostCapture quiet;
        object *p = load(name);
        EXPECT_NE(p, nullptr) << name;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and null goes to the caller, which stops its test on it.
        if (!p)
            return nullptr;
        // Saved under a second name, so the comparison cannot pass by reading back the copy put
        // there for loading.
        EXPECT_EQ(jpatcher_saveto(p, nullptr, "saved.qorpat", path, 0), QERR_NONE);
        expect_golden_document(folder.text("saved.qorpat"), text, name);
        return p;
    }
    static object *boxof(object *p, const char *id) { return jpatcher_getboxfromid(p, gensym(id)); }

    TempFolder folder{"qor_objectbox_golden"};
    int16_t path = 0;
    qor::LoadingHooks saved{};
    GoldenDocuments documents;
};

TEST_F(ObjectBoxGolden, ObjectBoxesMissingClassesAndStateComeBackUnchanged) {
    object *p = round_trip("object_boxes.qorpat");
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *id;
        const char *box_class;
        const char *held; // null: no held object to check
        char bogus;
    };
    // Rows obj-4 and obj-5 both hold a jbogus but differ in the flag, 0 against 1, so the held
    // class alone does not tell what jbox_get_bogus answers.
    const Case cases[] = {
        {"obj-1", "newobj", "oc_inplace", 0}, {"obj-2", "newobj", "oc_inplace", 0},
        {"obj-3", "newobj", "oc_rec", 0},     {"obj-4", "newobj", "jbogus", 0},
        {"obj-5", "newobj", "jbogus", 1},     {"obj-6", "juibogus", nullptr, 0},
    };
    for (const Case &c : cases) {
        object *box = boxof(p, c.id);
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_EQ(object_classname(box), gensym(c.box_class)) << c.id;
        if (c.held) {
            EXPECT_EQ(object_classname(jbox_get_object(box)), gensym(c.held)) << c.id;
            EXPECT_EQ(jbox_get_bogus(box), c.bogus) << c.id;
        }
    }
    // The loop found an oc_inplace here, so this read needs alpha to lie at the same offset in
    // that class as in OcRec.
    EXPECT_EQ(reinterpret_cast<OcRec *>(jbox_get_object(boxof(p, "obj-2")))->alpha, 3);
    EXPECT_EQ(*reinterpret_cast<OcRec *>(jbox_get_object(boxof(p, "obj-3")))->args, "42");
    qlong lines = 0;
    for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        lines++;
    EXPECT_EQ(lines, 3);
}

TEST_F(ObjectBoxGolden, ASubpatcherWithInletAndOutletBoxesComesBackUnchanged) {
    object *p = round_trip("subpatcher.qorpat");
    ASSERT_NE(p, nullptr);
    object *box = boxof(p, "obj-2");
    ASSERT_NE(box, nullptr);
    object *sub = jbox_get_object(box);
    ASSERT_TRUE(jpatcher_is_patcher(sub));
    EXPECT_EQ(jpatcher_get_name(sub), gensym("inner"));
    EXPECT_EQ(jpatcher_get_count(sub), 4);
    // Asked of the box in the outer patcher, so a subpatcher that kept its four boxes but left its
    // own box without matching inlets and outlets would fail here.
    EXPECT_EQ(jbox_numinlets(box), 2);
    EXPECT_EQ(jbox_numoutlets(box), 1);
}

} // namespace
