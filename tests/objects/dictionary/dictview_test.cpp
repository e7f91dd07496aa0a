/*
** tests/objects/dictionary/dictview_test.cpp
** The "dict.view" box without a window: the rows a mixed dictionary makes
** (labels, values, nesting and the elements it leaves out), a hundred
** changes to the dictionary shown rebuilding its tree once the main queue
** runs, an unknown name keeping the tree, and a dictionary handed over by
** pointer held by the box while the caller frees its own.
*/
#include "objects/dictionary/dict_fixture.h"

#include "objects/dictionary/branch_item.h"
#include "objects/dictionary/dictionary_view_component.h"
#include "objects/dictionary/dictview.h"
#include "objects/dictionary/leaf_item.h"
#include "support/headless_view.h"

#include "qor/atomarray.h"
#include "qor/dictobj.h"
#include "qor/linklist.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qor::test::dictionaries;
using qor::dictview::DictView;

// Every row under the item, two blanks of indent a level below the first.
void rows_of(juce::TreeViewItem &item, int depth, std::vector<std::string> &out) {
    // A row is written before its children, so the list reads from top to bottom as the tree would
    // with its branches open. Whether a branch is open makes no difference, since sub-items are
    // counted either way. A row that is neither leaf nor branch leaves only its indent.
    for (int i = 0; i < item.getNumSubItems(); ++i) {
        juce::TreeViewItem *row = item.getSubItem(i);
        std::string line(size_t(depth) * 2, ' ');
        if (auto *leaf = dynamic_cast<LeafItem *>(row))
            line += (leaf->getKey() + ": " + leaf->getValueText()).toStdString();
        else if (auto *branch = dynamic_cast<BranchItem *>(row))
            line += branch->getLabel().toStdString();
        out.push_back(line);
        rows_of(*row, depth + 1, out);
    }
}

// Boxes are made in the fixture's patcher p and shown through one shared view. That view is what
// gives a box its component, so the tests check for a component before they read rows.
class DictViewer : public DictFixture {
protected:
    void SetUp() override {
        DictFixture::SetUp();
        dictview_initclass();
    }
    // A viewer box in the patcher, shown in a view without a window.
    DictView *viewer() {
        auto *box = reinterpret_cast<DictView *>(qor::test::make_class_box(p, "dict.view"));
        // The view is made once, after the first box. A test that calls this again adds its new
        // box to the patcher already shown.
        if (box && !view)
            view = qor::test::headless_view(p);
        return box;
    }
    static std::vector<std::string> rows(DictView *x) {
        std::vector<std::string> out;
        // A box without a component gives an empty list, the same as an empty dictionary would.
        if (x->component)
            rows_of(x->component->getRoot(), 0, out);
        return out;
    }
    void TearDown() override {
        // The view shows the patcher, so it goes before the base class takes its own set-up down.
        if (view)
            object_free(view);
        DictFixture::TearDown();
    }

    // As a member this exists before SetUp runs and lasts until after TearDown, so it covers the
    // whole life of the view and the boxes.
    qor::test::MessageThreadForTest toolkit;
    object *view = nullptr;
};

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Taking void * lets lists, strings, arrays and dictionaries share one helper. Null is accepted as
// well and gives the empty element used below.
atom object_atom(void *o) {
    atom a;
    atom_setobj(&a, o);
    return a;
}

dictionary *one_entry(const char *key, qlong value) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym(key), value);
    return d;
}

// The dictionary mixes plain values, a nested dictionary, and arrays that hold both, so that each
// way of making a row is met once. Array elements are labelled from 1.
TEST_F(DictViewer, AMixedDictionaryGivesItsRowsInOrder) {
    dictionary *d = dictionary_new();
    const atom list[3] = {long_atom(1), long_atom(2), long_atom(3)};
    dictionary_appendatoms(d, gensym("a"), 3, list);
    const atom b[2] = {long_atom(1), object_atom(one_entry("in", 5))};
    dictionary_appendatoms(d, gensym("b"), 2, b);
    dictionary *c = dictionary_new();
    dictionary_appendsym(c, gensym("x"), gensym("word"));
    dictionary_appenddictionary(d, gensym("c"), reinterpret_cast<object *>(c));
    dictionary_appendfloat(d, gensym("f"), 2.5);
    dictionary_appendstring(d, gensym("s"), "text");
    // A list stored directly under a key gets no row, while the same kind of object inside "arr"
    // is shown as <linklist>. The expected rows and the single posted message both rest on this
    // difference.
    dictionary_appendobject(d, gensym("o"), static_cast<object *>(static_cast<void *>(linklist_new())));
    const atom inner[2] = {long_atom(7), object_atom(one_entry("k", 1))};
    atomarray *nested = atomarray_new(2, inner);
    // The flag makes the nested array own the dictionary placed in it, which nothing else here
    // frees.
    atomarray_flags(nested, ATOMARRAY_OWNS_OBJECTS);
    const atom arr[4] = {object_atom(string_new("str")),
                         object_atom(linklist_new()),
                         object_atom(nullptr),
                         object_atom(nested)};
    dictionary_appendatoms(d, gensym("arr"), 4, arr);
    symbol *name = gensym("dictview_mixed");
    // The box is told only a name, so the dictionary has to be registered before the message is
    // sent.
    ASSERT_EQ(dictobj_register(d, &name), d);

    DictView *x = viewer();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->component, nullptr) << "the view made the box's tree";
    qor::test::PostCapture posts;
    send(&x->b.b_ob, "dictionary dictview_mixed");
    // The box takes the new dictionary at once, but its rows are built only when the queue runs,
    // hence the dequeue before they are read.
    EXPECT_EQ(x->dict, d);
    sched_dequeue();
    EXPECT_EQ(rows(x), (Log{"a: 1 2 3",
                            "b (2)",
                            "  1: 1",
                            "  2",
                            "    in: 5",
                            "c",
                            "  x: word",
                            "f: 2.5",
                            "s: text",
                            "arr (4)",
                            "  1: str",
                            "  2: <linklist>",
                            "  3: <empty>",
                            "  4 (2)",
                            "    1: 7",
                            "    2",
                            "      k: 1"}));
    EXPECT_EQ(posts.count("unknown dictionary element type linklist"), 1u) << "the object left out";

    BranchItem &root = x->component->getRoot();
    // The cast checks the kind of row as well: "a" holds three plain numbers and is a single leaf,
    // not a branch with three children.
    auto *first = dynamic_cast<LeafItem *>(root.getSubItem(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getUniqueName(), "aa");
    EXPECT_EQ(first->getItemHeight(), 20);
    EXPECT_EQ(root.getSubItem(1)->getItemHeight(), 20);
    EXPECT_TRUE(root.getSubItem(1)->isOpen()) << "branches start open";
    // The path leads to "in": "b" is at level 1, its second element at 2 and the entry inside that
    // at 3.
    EXPECT_EQ(qor::dictview::level_of(*root.getSubItem(1)->getSubItem(1)->getSubItem(0)), 3);
    dictobj_release(d);
}

TEST_F(DictViewer, AHundredChangesRebuildTheTreeOnce) {
    object *dict = make("dict dictview_many");
    ASSERT_NE(dict, nullptr);
    DictView *x = viewer();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->component, nullptr);
    send(&x->b.b_ob, "dictionary dictview_many");
    sched_dequeue();
    // Showing the dictionary has already built the tree, so the count is taken as a starting point
    // and not assumed to be zero.
    const int before = x->component->getRebuildCount();
    // Each message sets a new key, k0 to k99, so the single rebuild has to pick up a hundred
    // separate changes and not just the last.
    for (int i = 0; i < 100; ++i)
        send(dict, ("set k" + std::to_string(i) + " " + std::to_string(i)).c_str());
    EXPECT_EQ(x->component->getRebuildCount(), before) << "nothing before the main queue runs";
    sched_dequeue();
    EXPECT_EQ(x->component->getRebuildCount(), before + 1);
    const std::vector<std::string> shown = rows(x);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), "k0: 0");
    EXPECT_EQ(shown.back(), "k99: 99");

    // An unknown name is said and the tree stays; "bang" looks the shown
    // name up again.
    qor::test::PostCapture posts;
    send(&x->b.b_ob, "dictionary dictview_nobody");
    sched_dequeue();
    EXPECT_TRUE(posts.contains("no dictionary named dictview_nobody"));
    EXPECT_EQ(rows(x).size(), 100u);
    // The failed look-up leaves the old name in place, which is what the "bang" below depends on.
    EXPECT_EQ(x->name, gensym("dictview_many"));
    // The dictionary is emptied before the "bang", so rows that remained would mean the tree was
    // not made anew.
    send(dict, "clear");
    send(&x->b.b_ob, "bang");
    sched_dequeue();
    EXPECT_TRUE(rows(x).empty());
}

struct FreeListener {
    object ob;
    int freed;
};

// Only "free" is counted. Other notices from the dictionary are ignored and cannot disturb the
// expected 0 and 1.
void free_listener_notify(FreeListener *x, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("free"))
        x->freed++;
}

qorclass *free_listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dictview_free_listener", nullptr, nullptr, sizeof(FreeListener), nullptr, 0);
        // The handler takes raw pointers and not atoms, which is what the ATOM_CANT type declares.
        class_addmethod(k, qor::as_method(free_listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The owner that hands a dictionary over may free it at once: the box
// holds it until it shows another one or goes itself.
TEST_F(DictViewer, ADictionaryHandedOverStaysWhileShown) {
    // The two cases are the two ways in which the box gives up its reference. Each round makes a
    // new box, dictionary and listener, so the counts start afresh.
    enum class Then { ShowAnother, FreeTheBox };
    for (Then then : {Then::ShowAnother, Then::FreeTheBox}) {
        SCOPED_TRACE(then == Then::ShowAnother ? "another shown" : "box freed");
        DictView *x = viewer();
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->component, nullptr);
        dictionary *d = one_entry("kept", 1);
        auto *listener = static_cast<FreeListener *>(object_alloc(free_listener_class()));
        // The listener hears when the dictionary goes, so the test can tell without reading memory
        // that may already be freed.
        ASSERT_EQ(object_attach_byptr_register(listener, d, gensym("nobox")), QERR_NONE);
        // No dequeue follows: unlike a name sent with "dictionary", a pointer handed over rebuilds
        // the tree inside the call.
        object_method(x, gensym("setdictionary"), d);
        EXPECT_EQ(rows(x), (Log{"kept: 1"})) << "rebuilt at once";
        object_free(d); // the owner's own reference
        EXPECT_EQ(listener->freed, 0);
        // The second rebuild reads the dictionary again after the owner let it go, so the rows
        // come from the box's reference and not from a tree made earlier.
        qor::dictview::rebuild_now(x);
        EXPECT_EQ(rows(x), (Log{"kept: 1"}));
        if (then == Then::ShowAnother) {
            dictionary *other = one_entry("other", 2);
            object_method(x, gensym("setdictionary"), other);
            EXPECT_EQ(rows(x), (Log{"other: 2"}));
            // The owner frees this one while it is still shown, just as it did with the first,
            // which leaves the box holding it.
            object_free(other);
        } else {
            object_free(x);
        }
        // The count must be exactly 1: 0 would mean a reference was left over. The listener is
        // freed only after it has been read.
        EXPECT_EQ(listener->freed, 1) << "let go with the last reference";
        object_free(listener);
    }
}

// "dictionary" arrives on another thread while the main thread rebuilds:
// the swap is the box's, under its mutex, and the trees are made on the
// main thread only, from the dictionary shown when the queue runs.
TEST_F(DictViewer, NamesShownFromAnotherThreadRebuildOnTheMainThread) {
    dictionary *a = one_entry("from_a", 1);
    // The second dictionary has two keys and the first has one, under different names, so a tree
    // from the wrong one or a mixture of both would not match the rows expected at the end.
    dictionary *b = dictionary_new();
    dictionary_appendlong(b, gensym("from_b"), 1);
    dictionary_appendlong(b, gensym("also_b"), 2);
    symbol *name_a = gensym("dictview_thread_a"), *name_b = gensym("dictview_thread_b");
    ASSERT_EQ(dictobj_register(a, &name_a), a);
    ASSERT_EQ(dictobj_register(b, &name_b), b);
    DictView *x = viewer();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->component, nullptr);
    // One thread writes the flag and the other polls it, so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < 200; ++i) {
            atom name;
            // Even rounds ask for name_a and odd ones for name_b. The last round is 199, which is
            // odd, so name_b must be the one shown in the end.
            atom_setsym(&name, i % 2 ? name_b : name_a);
            typedmess(&x->b.b_ob, gensym("dictionary"), 1, &name);
        }
        done = true;
    });
    // The main thread keeps draining the queue while names are still arriving, which makes swaps
    // and rebuilds overlap.
    while (!done)
        sched_dequeue();
    sender.join();
    // The last message may come in after the final pass of the loop above. Once the sender has
    // been joined nothing more can arrive, so this pass brings the tree up to date before it is
    // checked.
    sched_dequeue();
    EXPECT_EQ(x->name, name_b) << "the last one asked for";
    EXPECT_EQ(rows(x), (Log{"from_b: 1", "also_b: 2"}));
    dictobj_release(a);
    dictobj_release(b);
}

} // namespace
