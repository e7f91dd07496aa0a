/*
** tests/boxes/base/jbox_legacydefaults_test.cpp
** Documents from before the modern look keep their values: the class's
** older defaults fill in only what their box dictionaries lack, and
** modern documents get nothing.
*/
#include "boxes/base/box_record.h"
#include "patcher/patcher_fixture.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

// Checks how jbox_processlegacydefaults completes a box dictionary. oldbox_class gives two
// attributes an old default and a table that maps each attribute to the dictionary key it is saved
// under. A test first publishes a document through the "#PD" symbol with loading, then hands the
// box and a dictionary to the function and reads the keys back. The outcome is looked for in the
// dictionary, not in the fields of the box.
struct OldBox {
    jbox b;
    qlong size;
    qlong shade;
};

void oldbox_free(OldBox *x) { jbox_free(&x->b); }

qorclass *oldbox_class() {
    // Built once by the lambda at the first call; the later tests share the finished class.
    static qorclass *c = [] {
        qorclass *k =
            class_new("jbox_legacy_box", nullptr, M(oldbox_free), sizeof(OldBox), nullptr, 0);
        jbox_initclass(k, 0);
        const struct {
            const char *name;
            size_t offset;
            const char *old;
        } attrs[] = {{"size", offsetof(OldBox, size), "12"},
                     {"shade", offsetof(OldBox, shade), "3"}};
        dictionary *table = dictionary_new();
        for (const auto &a : attrs) {
            class_addattr(k, attr_offset_new(gensym(a.name), gensym("long"), 0, nullptr, nullptr,
                                             qlong(a.offset)));
            // The old default is given as text and parsed as a long, so "12" is stored as the
            // number 12.
            class_attr_addattr_parse(k, gensym(a.name), gensym("legacydefault"), gensym("long"), 0,
                                     a.old);
            // The saved key differs from the attribute's name: "size" leads to "saved_size". This
            // lets the tests tell a key that names the attribute from the key that gets filled.
            dictionary_appendsym(table, gensym(a.name),
                                 gensym((std::string("saved_") + a.name).c_str()));
        }
        class_extra_store(k, gensym("legacydefaults"), &table->d_ob);
        return k;
    }();
    return c;
}

class LegacyDefaults : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
        auto *x = static_cast<OldBox *>(object_alloc(oldbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        box = &x->b;
    }
    void TearDown() override {
        // Cleared before the loop, because the symbol still points at one of the dictionaries
        // about to be freed.
        gensym("#PD")->thing = nullptr;
        for (dictionary *d : made)
            object_free(d);
        PatcherTest::TearDown();
    }
    // The document being loaded, with the given "modernui".
    void loading(qlong modernui) {
        dictionary *doc = dictionary_new();
        dictionary *version = dictionary_new();
        dictionary_appendlong(version, gensym("modernui"), modernui);
        dictionary_appenddictionary(doc, gensym("appversion"), &version->d_ob);
        // Only the outer dictionary is kept for freeing, since the version dictionary now belongs
        // to it.
        made.push_back(doc);
        gensym("#PD")->thing = &doc->d_ob;
    }
    dictionary *dict() {
        dictionary *d = dictionary_new();
        made.push_back(d);
        return d;
    }
    object *p = nullptr;
    jbox *box = nullptr;
    std::vector<dictionary *> made;
};

TEST_F(LegacyDefaults, OnlyMissingKeysOfOldDocumentsAreFilled) {
    struct Case {
        qlong modernui;
        bool names_one; // the dictionary names an attribute with an old default
        qlong force;
        // True when the document is not modern and either the dictionary names such an attribute
        // or the call is forced.
        bool filled;
    } cases[] = {
        {1, true, 1, false},  // modern: nothing, even forced
        {0, false, 0, false}, // nothing to go on
        {0, false, 1, true},
        {0, true, 0, true},
    };
    for (const Case &c : cases) {
        loading(c.modernui);
        dictionary *d = dict();
        if (c.names_one)
            dictionary_appendlong(d, gensym("size"), 99);
        jbox_processlegacydefaults(box, d, c.force);
        qlong v = -1;
        EXPECT_EQ(dictionary_getlong(d, gensym("saved_shade"), &v) == QERR_NONE, c.filled);
        if (c.filled) {
            EXPECT_EQ(v, 3);
        }
        // Where nothing may be filled, the second key must be absent as well.
        EXPECT_FALSE(dictionary_hasentry(d, gensym("saved_size")) && !c.filled);
    }
    loading(0);
    dictionary *d = dict();
    dictionary_appendlong(d, gensym("saved_size"), 40);
    // Forced, so the old default 12 would be written if the key were free; the 40 already there
    // has to win.
    jbox_processlegacydefaults(box, d, 1);
    qlong v = 0;
    dictionary_getlong(d, gensym("saved_size"), &v);
    EXPECT_EQ(v, 40) << "a value the document has is kept";
}

} // namespace
