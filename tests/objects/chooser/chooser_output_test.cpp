/*
** tests/objects/chooser/chooser_output_test.cpp
** What the chooser sends: the index messages at the list's ends, exact
** matches of any other message, the user's selections from the data view
** (ignored while the box selects), the prefix modes, multiple selection
** and its rules against prefix mode 1, presets and the value protocol,
** and the attributes that only accept some values.
*/
#include "tests/objects/chooser/chooser_fixture.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/message.h"
#include "qor/path.h"
#include "qor/registry.h"

namespace {

using namespace qor::test::chooser;

// A row reference is the row's number carried in a pointer, counted from 1, while the box's
// indexes count from 0. So row(3) stands for index 2, and a null reference names no row.
t_rowref row(intptr_t n) { return reinterpret_cast<t_rowref>(n); }

class ChooserOutput : public ChooserFixture {};

// Each case gets a box of its own and compares the whole log, so an extra message fails as surely
// as a missing one. The text leaves outlet 2 before the index leaves outlet 1.
TEST_F(ChooserOutput, IndexMessages) {
    // An index outside the list sends nothing: with three items, both 3 and -1 are silent. A float
    // is cut down, 2.9 to 2. At either end "next" and "prev" stay put and send the same item
    // again. After "set 2" and "delete 2" the index 2 lies past the two items left, so "bang" is
    // silent. Matches heed case and need the whole message: "foo bar" does not find "foo", but "x
    // 2" finds the item "x 2".
    struct Case {
        const char *items;
        std::vector<const char *> messages;
        Log out;
    } cases[] = {
        {"<empty>", {"int 0"}, {}},
        {"a , b , c", {"int 3"}, {}},
        {"a , b , c", {"int -1"}, {}},
        {"a , b , c", {"int 1"}, {"2: b", "1: int 1"}},
        {"a , b , c", {"float 2.9"}, {"2: c", "1: int 2"}},
        {"a , b , c", {"int 2", "next"}, {"2: c", "1: int 2"}},
        {"a , b , c", {"int 0", "prev"}, {"2: a", "1: int 0"}},
        {"a , b , c", {"set 1", "next"}, {"2: c", "1: int 2"}},
        {"a , b , c", {"set 1", "setprev", "bang"}, {"2: a", "1: int 0"}},
        {"a , b , c", {"set 2", "delete 2", "bang"}, {}},
        {"foo bar , Foo Bar", {"Foo Bar"}, {"2: Foo Bar", "1: int 1"}},
        {"Foo Bar , foo bar", {"foo bar"}, {"2: foo bar", "1: int 1"}},
        {"a , foo , b", {"foo bar"}, {}},
        {"x 1 , x 2", {"x 2"}, {"2: x 2", "1: int 1"}},
    };
    for (const Case &c : cases) {
        Chooser *x = chooser();
        ASSERT_NE(x, nullptr);
        set_items(x, c.items);
        // Whatever filling the list sent is thrown away here, so that the log compared below holds
        // just what the case's messages caused.
        take();
        for (const char *m : c.messages)
            send(&x->b.b_ob, m);
        EXPECT_EQ(take(), c.out) << c.items << " then " << c.messages.back();
    }
}

// The index is kept as a bare number and is not tied to an item. Clearing the list leaves it at 2,
// and it takes effect again once the list is long enough.
TEST_F(ChooserOutput, TheSelectedIndexSurvivesEditsUnclamped) {
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    set_items(x, "a , b , c");
    send(&x->b.b_ob, "set 2");
    send(&x->b.b_ob, "clear");
    EXPECT_EQ(x->selected, 2);
    set_items(x, "c , b , a , d");
    // Sorting turns c, b, a, d into a, b, c, d, so index 2 gives "c". Without the sort it would
    // give "a", which is how the expected output shows both the sort and the kept index.
    send(&x->b.b_ob, "sort 1");
    send(&x->b.b_ob, "bang");
    EXPECT_EQ(take(), (Log{"2: c", "1: int 2"}));
}

// Restoring a value acts like an index message and sends from both outlets, whereas an empty value
// (count 0, null atoms) changes and sends nothing.
TEST_F(ChooserOutput, PresetsAndValues) {
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    set_items(x, "a , b , c");
    atom v;
    atom_setlong(&v, 2);
    object_method(x, gensym("setvalueof"), qlong(1), &v);
    EXPECT_EQ(take(), (Log{"2: c", "1: int 2"}));
    // Zero and null go in, and one atom comes back in memory that the caller has to free, as is
    // done below.
    qlong argc = 0;
    atom *argv = nullptr;
    object_method(x, gensym("getvalueof"), &argc, &argv);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getlong(argv), 2);
    sysmem_freeptr(argv);
    object_method(x, gensym("setvalueof"), qlong(0), nullptr);
    EXPECT_TRUE(take().empty());
}

// The view's reports are called by hand here, so each one can be told apart from the selection the
// box makes itself.
TEST_F(ChooserOutput, UserSelectionsFromTheDataView) {
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    components.show(x->dv);
    set_items(x, "a , b , c");
    run_deferred();
    take();
    // The box's own selection reaches the data view, which reports it
    // back: that report sends nothing.
    send(&x->b.b_ob, "set 1");
    EXPECT_TRUE(take().empty());
    object_method(x, gensym("selectedrow"), row(3));
    EXPECT_EQ(take(), (Log{"2: c", "1: int 2"}));
    EXPECT_EQ(x->selected, 2);
    // A double click answers from outlets 4 and 3 instead of 2 and 1. It also moves the selection:
    // the index was 2 before and is 0 by the end of the test.
    object_method(x, gensym("doubleclick"), gensym("list"), row(1));
    EXPECT_EQ(take(), (Log{"4: a", "3: int 0"}));
    // While this flag is set, a report from the view counts as an echo of the box's own selection.
    // Row 2 would otherwise have sent "b" and moved the index to 1; the index staying 0 shows that
    // the report was dropped whole.
    x->selecting = 1;
    object_method(x, gensym("selectedrow"), row(2));
    x->selecting = 0;
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(x->selected, 0);
}

// The same item is sent under each mode, so the differences in the text come from the mode alone.
TEST_F(ChooserOutput, PrefixModes) {
    qor::test::TempFolder dir("qor_chooser_prefix");
    dir.put("a.aif", "x");
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    object_attr_setsym(x, gensym("prefix"), gensym(dir.dir.c_str()));
    ASSERT_NE(x->prefixpath, 0);
    EXPECT_EQ(std::string(x->prefix->name), dir.dir + "/") << "the separator appended";
    // The expected texts are built with path_topathname from the box's own path id, because the
    // temporary folder's spelling need not be the form the library returns.
    char folder[PATH_CHARS_MAX] = "", file[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topathname(x->prefixpath, "", folder), 0);
    ASSERT_EQ(path_topathname(x->prefixpath, "a.aif", file), 0);
    set_items(x, "a.aif");
    // Mode 0 joins folder and item into one path, mode 1 sends the folder and the item as two
    // words, and mode 2 sends the item alone. Values outside that range act like the nearest end:
    // 9 as mode 2 and -3 as mode 0.
    struct Case {
        qlong mode;
        Log out;
    } cases[] = {
        {0, {std::string("2: ") + file, "1: int 0"}},
        {1, {std::string("2: ") + folder + " a.aif", "1: int 0"}},
        {2, {"2: a.aif", "1: int 0"}},
        {9, {"2: a.aif", "1: int 0"}},
        {-3, {std::string("2: ") + file, "1: int 0"}},
    };
    for (const Case &c : cases) {
        object_attr_setlong(x, gensym("prefix_mode"), c.mode);
        take();
        send(&x->b.b_ob, "int 0");
        EXPECT_EQ(take(), c.out) << c.mode;
    }
}

// The two settings exclude each other, and the one that yields depends on the order. Turning on
// multiple selection resets mode 1 to 0 with a post, while asking for mode 1 afterwards returns an
// error and leaves the mode as it was. Mode 2 stays available.
TEST_F(ChooserOutput, MultipleSelectionAndPrefixModeOne) {
    qor::test::PostCapture posts;
    Chooser *x = chooser("@prefix_mode 1");
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, gensym("multiselect"), 1);
    EXPECT_TRUE(posts.contains("multiple selection disables prefix mode 1"));
    EXPECT_EQ(object_attr_getlong(x, gensym("prefix_mode")), 0);
    EXPECT_NE(object_attr_setlong(x, gensym("prefix_mode"), 1), 0);
    EXPECT_TRUE(posts.contains("cannot use prefix mode 1 with multiple selection"));
    EXPECT_EQ(object_attr_getlong(x, gensym("prefix_mode")), 0);
    object_attr_setlong(x, gensym("prefix_mode"), 2);
    EXPECT_EQ(object_attr_getlong(x, gensym("prefix_mode")), 2);
    EXPECT_EQ(jdataview_getcanselectmultiple(x->dv), 1);
}

// With multiple selection the output is gathered from the rows selected in the view, and the row
// passed with the report does not decide it. That is why the first report, made before the
// component has a selection, sends nothing.
TEST_F(ChooserOutput, MultipleSelectionSendsEverySelectedRow) {
    qor::test::TempFolder dir("qor_chooser_multi");
    Chooser *x = chooser("@multiselect 1");
    ASSERT_NE(x, nullptr);
    qor::test::RecordingComponent *c = components.show(x->dv);
    ASSERT_NE(c, nullptr);
    set_items(x, "a , b , c");
    run_deferred();
    take();
    object_method(x, gensym("selectedrow"), row(1));
    EXPECT_TRUE(take().empty()) << "no row is selected in the view";
    c->selectRow(nullptr, row(1), true);
    // The last argument differs from the call before so that row 1 stays selected beside row 3;
    // the expected "a c" depends on both.
    c->selectRow(nullptr, row(3), false);
    object_method(x, gensym("selectedrow"), row(3));
    EXPECT_EQ(take(), (Log{"2: selecteditems a c", "1: selectedindices 0 2"}));
    object_method(x, gensym("doubleclick"), gensym("list"), row(3));
    EXPECT_EQ(take(), (Log{"4: selecteditems a c", "3: selectedindices 0 2"}));
    // In the default mode 0 the folder is put before each name separately. The test puts no files
    // named a or c there, so the paths come from joining text, not from finding files.
    object_attr_setsym(x, gensym("prefix"), gensym(dir.dir.c_str()));
    char folder[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topathname(x->prefixpath, "", folder), 0);
    const std::string f = folder;
    object_method(x, gensym("selectedrow"), row(3));
    EXPECT_EQ(take(), (Log{"2: selecteditems " + f + "/a " + f + "/c",
                           "1: selectedindices 0 2"}));
}

TEST_F(ChooserOutput, AttributesThatTakeOnlySomeValues) {
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    // The cases run in order on one box, so each kept value depends on those before it. A refused
    // value leaves the old one and is not pulled to the limit: 100 after 40 keeps 40, though 99 is
    // accepted. Depth refuses negative values in the same way.
    struct Case {
        const char *attr;
        qlong value;
        qlong kept;
    } cases[] = {
        {"headerheight", 40, 40}, {"headerheight", 100, 40}, {"headerheight", -1, 40},
        {"headerheight", 0, 0},   {"headerheight", 99, 99},  {"depth", 3, 3},
        {"depth", -1, 3},         {"depth", 0, 0},
    };
    for (const Case &c : cases) {
        object_attr_setlong(x, gensym(c.attr), c.value);
        EXPECT_EQ(object_attr_getlong(x, gensym(c.attr)), c.kept) << c.attr << " " << c.value;
    }
    // The header height reaches the view as well; 99 was the last one accepted.
    EXPECT_EQ(jdataview_getcolumnheaderheight(x->dv), 99);
    // A type is four characters long: "aif" is padded with a space, hence the two spaces in the
    // result, and "abcdef" is cut to "abcd". The number 3 is no symbol and is left out.
    std::vector<atom> types = words("TEXT aif 3 abcdef");
    object_attr_setvalueof(x, gensym("types"), qlong(types.size()), types.data());
    EXPECT_EQ(attr_text(x, "types"), "TEXT aif  abcd");
    std::vector<atom> many;
    // Seventy types are offered and 64 are kept; the rest are dropped.
    for (int i = 0; i < 70; ++i) {
        atom a;
        atom_setsym(&a, gensym("ABCD"));
        many.push_back(a);
    }
    object_attr_setvalueof(x, gensym("types"), qlong(many.size()), many.data());
    EXPECT_EQ(x->ntypes, 64);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("selectioncolor")), 1);
    object_attr_setlong(x, gensym("useselectioncolor"), 1);
    EXPECT_EQ(object_attr_getdisabled(x, gensym("selectioncolor")), 0);
}

// Setting one source of items clears the one that conflicts with it, name and path id together in
// the case of the prefix. A prefix that resolves to no folder is the exception: the collection set
// before it stays.
TEST_F(ChooserOutput, PrefixCollectionAndKindExcludeEachOther) {
    qor::test::TempFolder dir("qor_chooser_exclusive");
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    object_attr_setsym(x, gensym("collection"), gensym("drums"));
    object_attr_setsym(x, gensym("prefix"), gensym(dir.dir.c_str()));
    EXPECT_STREQ(x->collection->name, "");
    EXPECT_NE(x->prefixpath, 0);
    object_attr_setsym(x, gensym("collection"), gensym("loops"));
    EXPECT_STREQ(x->prefix->name, "");
    EXPECT_EQ(x->prefixpath, 0);
    object_attr_setsym(x, gensym("filekind"), gensym("audiofile"));
    EXPECT_STREQ(x->collection->name, "");
    EXPECT_STREQ(x->filekind->name, "audiofile");
    object_attr_setsym(x, gensym("collection"), gensym("loops"));
    EXPECT_STREQ(x->filekind->name, "");
    object_attr_setsym(x, gensym("prefix"), gensym("no/such/folder/anywhere"));
    EXPECT_EQ(x->prefixpath, 0);
    EXPECT_STREQ(x->collection->name, "loops") << "a prefix that names no folder clears nothing";
}

} // namespace

namespace {

// A client that reads the items whenever the selection changes.
struct ItemsReader {
    // The object header comes first, because the pointer from object_alloc is used both as an
    // object and as this struct.
    object ob;
    // Borrowed from the test, whose string has to outlive the attachment to the box.
    std::string *read;
};

// Reads the items back from the sender while the notification is still being delivered, the moment
// at which a mutex held by the box would matter. The atoms returned belong to the reader, which
// frees them.
void reader_notify(ItemsReader *x, symbol *, symbol *msg, void *sender, void *) {
    if (msg != gensym("modified") || !sender)
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(sender, gensym("items"), &argc, &argv);
    *x->read = argc > 0 ? qor::test::dictionaries::atoms_text(argc, argv) : "";
    sysmem_freeptr(argv);
}

// The class is built and registered on the first call, and later calls return the same one.
qorclass *reader_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("chooser_test_items_reader", nullptr, nullptr, sizeof(ItemsReader), nullptr, 0);
        class_addmethod(k, qor::as_method(reader_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The box does not hold its item mutex while it tells its clients.
TEST_F(ChooserOutput, AClientHearingModifiedMayReadTheItems) {
    Chooser *x = chooser();
    ASSERT_NE(x, nullptr);
    set_items(x, "a , b");
    std::string read;
    auto *r = static_cast<ItemsReader *>(object_alloc(reader_class()));
    r->read = &read;
    object_attach_byptr_register(r, x, gensym("box"));
    // Selecting an item is what makes the box notify. The text is read right after, with no
    // deferred work run, so the notification has to arrive within this call.
    send(&x->b.b_ob, "int 1");
    // The items come back as one flat list in which a comma atom separates them; the text helper
    // prints that atom as its type number.
    EXPECT_EQ(read, "a <type 11> b");
    // The reader is detached before it is freed, so that the box keeps no client that no longer
    // exists.
    object_detach_byptr(r, x);
    object_free(r);
}

} // namespace
