/*
** tests/boxes/base/jbox_names_test.cpp
** Scripting names kept unique in a patcher, with the renaming recorded
** and the patcher told of the old name before the new; long names cut
** between characters; box paths through nested and indexed patchers, and
** the empty path where one would be too deep or too long.
*/
#include "boxes/base/box_record.h"
#include "patcher/patcher_fixture.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/charset.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/scripting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

class BoxNames : public PatcherTest {
protected:
    std::string id(TestBox *b) { return b->b.b_id->name; }
    symbol *name_of(TestBox *b) { return b->b.b_varname; }
};

// Each case names boxes in turn: the name asked for, the name given.
TEST_F(BoxNames, ANameAnotherBoxHoldsBecomesTheNextFreeOne) {
    object *p = patcher();
    record(p)->p_pasterename = dictionary_new();
    TestBox *a = box(p), *b = box(p), *c = box(p);
    struct Step {
        TestBox *box;
        const char *asked, *given;
    } steps[] = {
        {a, "osc", "osc"},
        {b, "osc", "osc[1]"},
        {c, "osc[1]", "osc[2]"},  // the number counts on, never osc[1][1]
        {b, "osc", "osc[1]"},     // the free name found is b's own: kept
        {a, "lfo[x]", "lfo[x]"},  // free: taken as asked
        {c, "lfo[x]", "lfo[1]"},
        {a, "lfo]", "lfo]"},
        {b, "lfo]", "lfo][1]"},   // no "[": nothing to cut
    };
    for (const Step &s : steps) {
        jbox_setname(&s.box->b, gensym(s.asked));
        EXPECT_EQ(name_of(s.box), gensym(s.given)) << s.asked;
    }
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("osc[1]")), gensym("osc[2]"));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("lfo[x]")), gensym("lfo[1]"));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc")), nullptr) << "a gave osc up";
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc[1]")), nullptr) << "b moved on to lfo][1]";
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("lfo][1]")), &b->b.b_ob);
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("lfo[x]")), nullptr) << "a moved on to lfo]";
    object_free(record(p)->p_pasterename);
    record(p)->p_pasterename = nullptr;
}

TEST_F(BoxNames, ThePatcherHearsTheOldNameGoBeforeTheNewOneComes) {
    object *p = patcher();
    std::vector<std::string> log;
    view(p, &log);
    TestBox *a = box(p);
    log.clear();
    jbox_setname(&a->b, gensym("one"));
    jbox_setname(&a->b, gensym("two"));
    jbox_setname(&a->b, gensym("two"));
    const std::string who = id(a);
    EXPECT_EQ(log, (std::vector<std::string>{"boxnotify varname_set " + who,
                                             "boxnotify varname_unset " + who,
                                             "boxnotify varname_set " + who}));
}

// A name over 511 bytes that another box holds is cut to fit with its
// number, never inside a character; one nobody holds is taken whole.
TEST_F(BoxNames, LongNamesAreCutBetweenCharacters) {
    object *p = patcher();
    std::string wide;
    while (wide.size() < 600)
        wide += "\xC3\xA9"; // two bytes a character
    wide = "x" + wide;       // so that 511 falls inside a character
    TestBox *a = box(p), *b = box(p);
    jbox_setname(&a->b, gensym(wide.c_str()));
    EXPECT_EQ(std::string(name_of(a)->name), wide);
    jbox_setname(&b->b, gensym(wide.c_str()));
    const std::string given = name_of(b)->name;
    ASSERT_LE(given.size(), 511u);
    EXPECT_GE(given.size(), 505u);
    EXPECT_EQ(given.substr(given.size() - 3), "[1]");
    const std::string head = given.substr(0, given.size() - 3);
    EXPECT_EQ(wide.compare(0, head.size(), head), 0);
    EXPECT_TRUE(charset_isvalidutf8(given.c_str(), qlong(given.size()), nullptr));
}

// Answers "getindex" for the patcher it holds, as an indexed instance
// does; its box is under "#B".
struct Indexer {
    object ob;
    void *obex;
};

void *indexer_getindex(Indexer *, object *) { return reinterpret_cast<void *>(intptr_t{3}); }

qorclass *indexer_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("jbox_test_indexer", nullptr, nullptr, sizeof(Indexer), nullptr, 0);
        class_obexoffset_set(k, offsetof(Indexer, obex));
        class_addmethod(k, M(indexer_getindex), "getindex", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

TEST_F(BoxNames, BoxPathsNameTheHoldersFromTheTopDown) {
    object *top = patcher();
    object *sub = subpatcher(top);
    TestBox *holder = box(top, sub);
    TestBox *inner = box(sub);
    EXPECT_EQ(std::string(jbox_get_boxpath(&holder->b.b_ob)->name), id(holder));
    EXPECT_EQ(std::string(jbox_get_boxpath(&inner->b.b_ob)->name), id(holder) + "::" + id(inner));
    EXPECT_EQ(qor::script_boxpath(&inner->b.b_ob), jbox_get_boxpath(&inner->b.b_ob));

    auto *indexer = static_cast<Indexer *>(object_alloc(indexer_class()));
    object_obex_store(indexer, gensym("#B"), &holder->b.b_ob);
    object_method(sub, gensym("setassoc"), indexer);
    EXPECT_EQ(std::string(jbox_get_boxpath(&inner->b.b_ob)->name),
              id(holder) + ".3::" + id(inner));
    object_method(sub, gensym("setassoc"), nullptr);
    object_free(indexer);
}

// A path of more than 1,024 ids or 2,047 characters is the empty symbol:
// a cut one could name another box.
TEST_F(BoxNames, APathTooDeepOrTooLongIsEmpty) {
    object *p = patcher();
    for (int depth = 1; depth <= 1025; depth++) {
        object *sub = subpatcher(p);
        box(p, sub);
        p = sub;
    }
    TestBox *deepest = box(p);
    EXPECT_EQ(jbox_get_boxpath(&deepest->b.b_ob), gensym(""));

    object *top = patcher();
    object *mid = subpatcher(top);
    TestBox *outer = box(top, mid);
    TestBox *leaf = box(mid);
    jbox_set_id(&outer->b, gensym(std::string(1000, 'a').c_str()));
    jbox_set_id(&leaf->b, gensym(std::string(1045, 'b').c_str()));
    EXPECT_EQ(strlen(jbox_get_boxpath(&leaf->b.b_ob)->name), 2047u);
    jbox_set_id(&leaf->b, gensym(std::string(1046, 'b').c_str()));
    EXPECT_EQ(jbox_get_boxpath(&leaf->b.b_ob), gensym(""));
}

} // namespace
