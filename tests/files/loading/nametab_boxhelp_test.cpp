// The general help topics of a box: what its object's class, the object's
// own general help name, the first word of an object box's text and the
// tags of a patcher it holds lead to, in that order, files and items in
// step.
#include "core/classes/class_record.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/object_box.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both pointers are filled once by make_classes and then kept for the whole process. The
// constructors below read them, so no box of either class may be made before make_classes has run.
qorclass *g_helped = nullptr;
qorclass *g_plain = nullptr;

void *helped_new(symbol *, qlong, atom *) { return object_alloc(g_helped); }
void *plain_new(symbol *, qlong, atom *) { return object_alloc(g_plain); }
// The answer goes out through the pointer. The symbol gh_general is the key that make_classes ties
// to the category gh_cat_general.
void helped_generalhelpname(object *, symbol **name) { *name = gensym("gh_general"); }

void make_classes() {
    // SetUp calls this before each test, but classes and categories are defined only on the first
    // call. A second pass would define the same help names again, so the tests count on the
    // definitions outliving TearDown.
    if (g_helped)
        return;
    g_helped = class_new("gh_helped", reinterpret_cast<method>(helped_new), nullptr,
                         sizeof(object), nullptr, ATOM_GIMME, 0);
    class_addmethod(g_helped, qor::as_method(helped_generalhelpname), "generalhelpname",
                    ATOM_CANT, 0);
    class_register(gensym("box"), g_helped);
    g_plain = class_new("gh_plain", reinterpret_cast<method>(plain_new), nullptr, sizeof(object),
                        nullptr, ATOM_GIMME, 0);
    class_register(gensym("box"), g_plain);
    // Each source leads to a category of its own, one to two.
    nametab_defineclassnamehelpcategory(gensym("gh_helped"), gensym("gh_cat_class"));
    nametab_definegeneralhelpcategory(gensym("gh_general"), gensym("gh_cat_general"));
    nametab_definetexthelpcategory(gensym("gh_helped"), gensym("gh_cat_word"));
    // Two words share one category, so a gh_helped box and a gh_abs box both get the topics of
    // gh_cat_word from their first word.
    nametab_definetexthelpcategory(gensym("gh_abs"), gensym("gh_cat_word"));
    nametab_definetaghelpcategory(gensym("gh_tag"), gensym("gh_cat_tag"));
    // No help name is ever defined for gh_cat_none. The tag therefore leads to two categories but
    // to one topic, and the gh_abs case expects nothing after gh_cat_tag_file.
    nametab_definetaghelpcategory(gensym("gh_tag"), gensym("gh_cat_none"));
    for (const char *cat : {"gh_cat_class", "gh_cat_general", "gh_cat_word", "gh_cat_tag"})
        nametab_definehelpnameforcategory(gensym(cat), gensym((std::string(cat) + "_file").c_str()),
                                          gensym((std::string(cat) + "_item").c_str()));
    // A second help name under the same category makes the first word give two topics, in the
    // order they were defined. The endings _file and _item must stay, because the first test
    // derives the item names from the file names.
    nametab_definehelpnameforcategory(gensym("gh_cat_word"), gensym("gh_second_file"),
                                      gensym("gh_second_item"));
}

class BoxHelp : public qor::test::WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        make_classes();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        folder.put("gh_abs.qorpat", "{ \"patcher\" : { \"tags\" : \"gh_tag\", \"boxes\" : [ ], "
                                    "\"lines\" : [ ] } }");
        p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        ASSERT_NE(p, nullptr);
        // With the patcher's vol set to the test's folder, the box text gh_abs can lead to
        // gh_abs.qorpat, which was written there just before.
        reinterpret_cast<jpatcher *>(p)->vol = path;
    }
    void TearDown() override {
        // The patcher goes first, while the format table that the base class takes down is still
        // there.
        object_free(p);
        WithFormats::TearDown();
    }
    object *objectbox(const char *text) {
        qor::test::PostCapture quiet;
        return qor::test::make_object_box(p, text);
    }
    struct Topics {
        std::vector<std::string> files, items;
    };
    static Topics topics(object *box) {
        qlong count = -1;
        symbol **files = nullptr, **items = nullptr;
        // Both arrays belong to the caller. The names are copied into strings before the arrays
        // are freed, while the symbols themselves are left alone.
        nametab_generalhelpforbox(box, &count, &files, &items);
        Topics t;
        for (qlong i = 0; i < count; i++) {
            t.files.emplace_back(files[i]->name);
            t.items.emplace_back(items[i]->name);
        }
        sysmem_freeptr(files);
        sysmem_freeptr(items);
        return t;
    }

    qor::test::TempFolder folder{"qor_boxhelp"};
    int16_t path = 0;
    object *p = nullptr;
};

TEST_F(BoxHelp, ClassGeneralNameFirstWordAndTagsLeadToTopicsInOrder) {
    struct Case {
        const char *text;
        std::vector<std::string> files;
    };
    // For "gh_helped 1 2" the class gives one topic, the general name one and the first word two,
    // four in all; the arguments add none. The gh_abs box holds a patcher, so its topics come from
    // the word and then the tag.
    const Case cases[] = {
        {"gh_helped 1 2",
         {"gh_cat_class_file", "gh_cat_general_file", "gh_cat_word_file", "gh_second_file"}},
        {"gh_plain", {}},
        {"gh_abs", {"gh_cat_word_file", "gh_second_file", "gh_cat_tag_file"}},
        {"gh_missing_class", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        object *box = objectbox(c.text);
        ASSERT_NE(box, nullptr) << c.text;
        const Topics t = topics(box);
        EXPECT_EQ(t.files, c.files) << c.text;
        std::vector<std::string> items;
        // The ending _file has five characters: gh_second_file has 14, the first nine are kept,
        // and the item becomes gh_second_item.
        for (const std::string &f : c.files)
            items.push_back(f.substr(0, f.size() - 5) + "_item"); // in step with the files
        EXPECT_EQ(t.items, items) << c.text;
    }
}

TEST_F(BoxHelp, OnlyTheOutputsAskedForAreMade) {
    object *box = objectbox("gh_helped");
    qlong count = 0;
    symbol **items = nullptr;
    // Leaving out the files must not shorten the answer: the count is still four and the items
    // start with the class's topic.
    nametab_generalhelpforbox(box, &count, nullptr, &items);
    EXPECT_EQ(count, 4);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[0], gensym("gh_cat_class_item"));
    sysmem_freeptr(items);
    nametab_generalhelpforbox(box, nullptr, nullptr, nullptr); // nothing to answer into
    // The count still holds 4 from the first call, so the check below shows that a null box writes
    // a zero and does not just return.
    nametab_generalhelpforbox(nullptr, &count, nullptr, nullptr);
    EXPECT_EQ(count, 0);
}

} // namespace
