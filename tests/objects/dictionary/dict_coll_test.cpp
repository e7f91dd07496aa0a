/*
** tests/objects/dictionary/dict_coll_test.cpp
** Rows exchanged with a "coll": a stand-in of that class bound to its
** name, rows pulled in by symbol and integer key, entries pushed as
** "store" messages, and the references that are refused.
*/
#include "objects/dictionary/dict_fixture.h"

#include "qor/atom.h"
#include "qor/dictobj.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qor::test::dictionaries;
using qor::test::PostCapture;

// A coll as far as the exchange sees it: bound to its name, its rows a
// list, "store" appending a row with a symbol key.
struct Coll {
    // Placed first, so a pointer to the whole struct is also a pointer to the record the exchange
    // reads.
    dictobj_coll c;
    std::vector<std::string> *stored;
};

// Kept outside the object because object_alloc hands back plain memory on which no C++ constructor
// runs, so a Coll holds only a pointer. Every Coll shares this one list, hence the clear before a
// push is checked.
std::vector<std::string> g_stored;

// Builds a row in one block, the record followed by its atoms: {1, 2} gives a count of 2 and room
// for two atoms behind it. calloc leaves next null, so an unlinked row ends its list.
dictobj_collrow *row(qlong intkey, symbol *symkey, int16_t flags, std::vector<atom> atoms) {
    auto *r = static_cast<dictobj_collrow *>(
        std::calloc(1, sizeof(dictobj_collrow) + atoms.size() * sizeof(atom)));
    r->count = qlong(atoms.size());
    r->flags = flags;
    r->intkey = intkey;
    r->symkey = symkey;
    for (size_t i = 0; i < atoms.size(); i++)
        r->atoms[i] = atoms[i];
    return r;
}

void *coll_new(symbol *, qlong argc, atom *argv);
// Frees the rows with std::free, matching the calloc in row(), and reads next before its row is
// gone. The name is unbound only while it still names this object.
void coll_free(Coll *x) {
    for (dictobj_collrow *r = x->c.rows; r;) {
        dictobj_collrow *next = r->next;
        std::free(r);
        r = next;
    }
    if (x->c.name && x->c.name->thing == &x->c.ob)
        x->c.name->thing = nullptr;
}
// Keeps the whole message as one string, key first, so key 7 with values 1 and 2 is recorded as "7
// 1 2".
void coll_store(Coll *x, symbol *, qlong argc, atom *argv) {
    x->stored->push_back(atoms_text(argc, argv));
}

qorclass *g_coll = nullptr;

// Takes the name from the first argument, but binds it only if nothing holds it yet; an earlier
// holder stays bound.
void *coll_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Coll *>(object_alloc(g_coll));
    x->stored = &g_stored;
    if (argc > 0 && argv->a_type == ATOM_SYM) {
        x->c.name = argv->a_w.w_sym;
        if (!x->c.name->thing)
            x->c.name->thing = &x->c.ob;
    }
    return x;
}

// Registers the class once, so the tests can call it in any order.
void coll_class() {
    if (g_coll)
        return;
    g_coll = class_new("coll", qor::as_method(coll_new), qor::as_method(coll_free), sizeof(Coll),
                       nullptr, ATOM_GIMME, 0);
    class_addmethod(g_coll, qor::as_method(coll_store), "store", ATOM_GIMME, 0);
    class_register(gensym("box"), g_coll);
}

atom s(const char *t) {
    atom a;
    atom_setsym(&a, gensym(t));
    return a;
}
atom l(qlong n) {
    atom a;
    atom_setlong(&a, n);
    return a;
}

class DictColl : public DictFixture {};

TEST_F(DictColl, RowsArePulledByKeyAndEntriesPushedAsStores) {
    coll_class();
    atom name = s("dict_coll_rows");
    auto *coll = static_cast<Coll *>(object_new_typed(gensym("box"), gensym("coll"), 1, &name));
    ASSERT_NE(coll, nullptr);
    // Flags 1 goes with the integer key and 2 with the symbol key. The third row has neither, and
    // the pull must pass over it.
    dictobj_collrow *a = row(7, nullptr, 1, {l(1), l(2)});
    dictobj_collrow *b = row(0, gensym("word"), 2, {s("x")});
    dictobj_collrow *c = row(0, nullptr, 0, {s("skipped")});
    a->next = b;
    b->next = c;
    // From here the coll owns all three rows, and coll_free releases them.
    coll->c.rows = a;

    object *x = make("dict dict_coll_target");
    ASSERT_NE(x, nullptr);
    send(x, "set word old");
    send(x, "pull_from_coll dict_coll_rows");
    send(x, "getkeys");
    EXPECT_EQ(take(), (Log{"3: 7 word"})) << "each key removed, then stored anew";
    send(x, "get 7");
    EXPECT_EQ(take(), (Log{"2: 7 1 2"}));

    g_stored.clear();
    // Adds a dictionary as a third value, which a store message cannot carry as plain atoms; only
    // the start of its text is compared below.
    send(x, "replace nested::k 1");
    send(x, "push_to_coll dict_coll_rows");
    ASSERT_EQ(g_stored.size(), 3u);
    EXPECT_EQ(g_stored[0], "7 1 2");
    EXPECT_EQ(g_stored[1], "word x");
    EXPECT_EQ(g_stored[2].rfind("nested dictionary", 0), 0u) << g_stored[2];
    object_free(coll);
}

TEST_F(DictColl, OnlyACollBoundToItsNameIsRead) {
    coll_class();
    object *x = make("dict dict_coll_refused");
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    send(x, "pull_from_coll dict_coll_nothing_bound");
    EXPECT_TRUE(posts.contains("dict_coll_nothing_bound is not an object reference"));
    // Another object under the name: its layout is not read.
    object *other = make("dict dict_coll_other_class");
    // Bound by hand, so the name does lead to an object, but to one of class dict.
    gensym("dict_coll_impostor")->thing = other;
    send(x, "pull_from_coll dict_coll_impostor");
    EXPECT_TRUE(posts.contains("dict_coll_impostor is not a valid coll reference"));
    // Symbols outlive the test, so the false binding is taken away again.
    gensym("dict_coll_impostor")->thing = nullptr;
    send(x, "getkeys");
    EXPECT_EQ(take(), Log{});
}

} // namespace
