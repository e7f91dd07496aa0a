/*
** tests/boxes/bpatcher/jbpatcher_test.cpp
** The embedded patcher box: empty, showing a file with its arguments,
** embedding and reloading, keeping its lines when the file changes,
** extracting, the arguments' limit, the old format's arguments and
** "#BP", its context menu, drops, and the transform to an object box.
*/
#include "bpatcher_fixture.h"

#include "core/legacy/legacy_creation.h"
#include "files/paths/path_internal.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/linklist.h"
#include "qor/atomarray.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace qor::test {
namespace {

// Drives real embedded patcher boxes through their attributes and messages and checks both the
// fields of the record and what a caller gets back. Most tests write a small patcher file with a
// known number of inlets and outlets, then make a box from attribute text with bpatcher(), so the
// box's inlet count tells which contents were loaded. The helpers words and text_entry turn atoms
// and dictionary entries into strings for comparison. Console messages are read through a
// PostCapture made before the step that posts them. The variable g_qor_newest is process-wide, so
// the test that sets it puts it back to null.
std::vector<std::string> words(object *x, const char *attr) {
    qlong n = 0;
    atom *a = nullptr;
    std::vector<std::string> out;
    object_attr_getvalueof(x, gensym(attr), &n, &a);
    for (qlong i = 0; i < n; i++) {
        // Needed only for numbers, where 64 characters hold any 64-bit integer with its sign.
        // Symbols are copied straight from their name, so their length has no limit here.
        char buf[64];
        if (a[i].a_type == ATOM_SYM)
            out.emplace_back(a[i].a_w.w_sym->name);
        else {
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(atom_getlong(a + i)));
            out.emplace_back(buf);
        }
    }
    // The getter was given a null pointer and allocated the array itself, so it is freed here,
    // after every word has been copied into a string.
    sysmem_freeptr(a);
    return out;
}

// Gives an empty string when the entry is missing, cannot be read as a string, or is null, so a
// test cannot tell these apart by the result. The text is copied, so it outlives the dictionary.
std::string text_entry(dictionary *d, const char *key) {
    const char *t = nullptr;
    return dictionary_getstring(d, gensym(key), &t) == QERR_NONE && t ? t : "";
}

using BpatcherBox = BpatcherTest;

TEST_F(BpatcherBox, AnEmptyBoxHoldsItselfAndLetsClicksThroughOnlyWhenAsked) {
    jbpatcher *x = bpatcher("");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->name, gensym("<none>"));
    // With no patcher to show, the box stands in as its own object, so code asking for its
    // contents gets a valid pointer. The bogus flag is what tells this state from a loaded one.
    EXPECT_EQ(jbox_get_object(ob(x)), ob(x));
    EXPECT_EQ(jbox_get_bogus(ob(x)), 1);
    using Hit = qlong (*)(object *, object *, double, double);
    // The method takes two doubles, so it is looked up and called through a function type with the
    // same parameters, unlike the pointer arguments passed to object_method below.
    auto hit = reinterpret_cast<Hit>(object_getmethod(ob(x), gensym("hittest")));
    ASSERT_NE(hit, nullptr);
    // The point is inside the box. A result of 1 means the box takes the click; after clickthrough
    // is set, the same point gives 0.
    EXPECT_EQ(hit(ob(x), nullptr, 5, 5), 1);
    object_attr_setlong(ob(x), gensym("clickthrough"), 1);
    EXPECT_EQ(hit(ob(x), nullptr, 5, 5), 0);
    // Nothing shown: no entries of its own, no view.
    qlong item = 0;
    // Two slots are enough, as a box that shows a patcher adds two entries. The count goes in as 0
    // and must come back unchanged here.
    symbol *items[2] = {};
    object_method(ob(x), gensym("contextmenu"), &item, items);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(object_method(ob(x), gensym("getboxview")), nullptr);
    EXPECT_EQ(object_method(ob(x), gensym("candisplayview")), reinterpret_cast<void *>(1));
}

TEST_F(BpatcherBox, AFileIsShownWithItsArgumentsAndGivesTheBoxItsInletsAndOutlets) {
    write_patcher("inner.qorpat", 2, 1);
    // Each row makes a new box in the same patcher. The file has two inlets and one outlet,
    // numbers an empty box would not have, so the counts below show that the contents were read.
    struct Case {
        const char *text;
        const char *file; // the name the box keeps; null: nothing shown
        qlong arguments;  // load arguments the patcher got
    } cases[] = {
        {"@name inner.qorpat @args 5 foo", "inner.qorpat", 10},
        {"@name inner.old", "inner.qorpat", 0}, // found without its suffix
        {"@name inner.qorpat @args \"\"", "inner.qorpat", 0},
        {"@name missing.qorpat", nullptr, 0},
    };
    for (const Case &c : cases) {
        PostCapture posts;
        jbpatcher *x = bpatcher(c.text);
        ASSERT_NE(x, nullptr) << c.text;
        // The failed load is checked on its own and skips the rest, which reads the record of a
        // patcher that does not exist in this case.
        if (!c.file) {
            EXPECT_EQ(x->shownpatcher, nullptr);
            EXPECT_EQ(jbox_get_bogus(ob(x)), 1);
            EXPECT_EQ(x->name, gensym("missing.qorpat")) << "the name stays";
            EXPECT_TRUE(posts.contains("bpatcher: error loading patcher missing.qorpat"));
            continue;
        }
        object *shown = x->shownpatcher;
        ASSERT_TRUE(jpatcher_is_patcher(shown)) << c.text;
        // Once a patcher is loaded it replaces the box as the box's object, and the bogus flag
        // drops to 0.
        EXPECT_EQ(jbox_get_object(ob(x)), shown);
        EXPECT_EQ(jbox_get_bogus(ob(x)), 0);
        EXPECT_EQ(x->name, gensym(c.file));
        EXPECT_EQ(x->fromfile, 1);
        EXPECT_EQ(jbox_numinlets(ob(x)), 2) << c.text;
        EXPECT_EQ(jbox_numoutlets(ob(x)), 1) << c.text;
        EXPECT_EQ(record(shown)->abstraction, 1) << "an instance of its file";
        // The link goes both ways: the box points to the patcher it shows, and the patcher's
        // record points back to the box.
        EXPECT_EQ(record(shown)->box, ob(x));
        const std::vector<std::string> args = words(shown, "arguments");
        EXPECT_EQ(qlong(args.size()), c.arguments) << c.text;
        // For "@args 5 foo" the patcher gets ten atoms. The box's arguments start at index 1, so
        // "5" is at 1 and "foo" at 2, and the unused places up to index 9 are filled with 0. With
        // no arguments, or one empty one, the list is empty.
        if (args.size() == 10) {
            EXPECT_EQ(args[1], "5");
            EXPECT_EQ(args[2], "foo");
            EXPECT_EQ(args[9], "0");
        }
        EXPECT_FALSE(posts.contains("not in the search path")) << c.text;
    }
}

TEST_F(BpatcherBox, ATextDocumentGivesWayToTheJsonDocumentBesideIt) {
    write_patcher("twin.qorpat", 1, 0);
    // Both documents share the name "twin" and differ in suffix. The text one holds no objects, so
    // the single inlet checked below can only come from the JSON one.
    folder.put("twin.txt", "qor v2;\r#N vpatcher 10 10 200 200;\r#P pop;\r");
    jbpatcher *x = bpatcher("@name twin.txt");
    ASSERT_TRUE(jpatcher_is_patcher(x->shownpatcher));
    // The box takes over the name of the file it really loaded, not the one it was asked for.
    EXPECT_EQ(x->name, gensym("twin.qorpat"));
    EXPECT_EQ(x->filetype, FOURCC('J', 'S', 'O', 'N'));
    EXPECT_EQ(jbox_numinlets(ob(x)), 1);
}

TEST_F(BpatcherBox, EmbeddingKeepsThePatcherAndSavesItWithTheBox) {
    write_patcher("inner.qorpat", 1, 1);
    jbpatcher *x = bpatcher("@name inner.qorpat");
    object *shown = x->shownpatcher;
    ASSERT_NE(shown, nullptr);
    dictionary *before = dictionary_new();
    // A box that shows a file saves only a reference to it. Writing the contents as well would
    // leave two sources for the same patcher.
    object_method(ob(x), gensym("jsave"), before);
    EXPECT_FALSE(dictionary_hasentry(before, gensym("patcher"))) << "a file patcher by name";
    object_free(before);

    // Switching embed on does not load anything: the patcher object stays the same, and only its
    // standing changes. It no longer counts as coming from a file or as an instance of one, and
    // the name attribute is disabled.
    object_attr_setlong(ob(x), gensym("embed"), 1);
    EXPECT_EQ(x->shownpatcher, shown);
    EXPECT_EQ(x->fromfile, 0);
    EXPECT_EQ(record(shown)->abstraction, 0);
    EXPECT_EQ(object_attr_getdisabled(ob(x), gensym("name")), 1);
    dictionary *saved = dictionary_new();
    object_method(ob(x), gensym("jsave"), saved);
    // The contents are now in the saved dictionary, which is what lets the box be made again after
    // the file is removed.
    ASSERT_TRUE(dictionary_hasentry(saved, gensym("patcher")));

    // The saved box needs no file.
    std::filesystem::remove(folder.full("inner.qorpat"));
    // The class and the embed flag are added by hand, so that newobject_fromdictionary knows what
    // to make and the box takes its contents from the dictionary instead of looking for a file.
    dictionary_appendsym(saved, gensym("qorclass"), gensym("bpatcher"));
    dictionary_appendlong(saved, gensym("embed"), 1);
    auto *again = reinterpret_cast<jbpatcher *>(newobject_fromdictionary(p, saved));
    object_free(saved);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(jpatcher_is_patcher(again->shownpatcher));
    EXPECT_EQ(jbox_numinlets(ob(again)), 1);
    // Contents read from the dictionary have no file to be named after, so the patcher carries the
    // name of the box's class.
    EXPECT_EQ(jpatcher_get_name(again->shownpatcher), gensym("bpatcher"));

    // Off again: the file is loaded anew, and is missing now.
    PostCapture posts;
    // The embedded contents are dropped and the name decides again. As inner.qorpat was removed
    // above, the load fails, the box is left with no patcher and the name attribute is enabled
    // again.
    object_attr_setlong(ob(x), gensym("embed"), 0);
    EXPECT_EQ(x->shownpatcher, nullptr);
    EXPECT_TRUE(posts.contains("error loading patcher inner.qorpat"));
    EXPECT_EQ(object_attr_getdisabled(ob(x), gensym("name")), 0);
}

TEST_F(BpatcherBox, ChangingTheNameOrArgumentsReloadsOnlyAFilePatcher) {
    write_patcher("one.qorpat", 1, 0);
    write_patcher("two.qorpat", 2, 0);
    jbpatcher *x = bpatcher("@name one.qorpat");
    // Setting the name loads the new file at once, and the box goes from one inlet to two.
    object_attr_setsym(ob(x), gensym("name"), gensym("two.qorpat"));
    ASSERT_NE(x->shownpatcher, nullptr);
    EXPECT_EQ(jbox_numinlets(ob(x)), 2);
    object *shown = x->shownpatcher;
    atom seven;
    atom_setlong(&seven, 7);
    object_attr_setvalueof(ob(x), gensym("args"), 1, &seven);
    // Load arguments are handed over when a patcher is loaded, so new ones need a new patcher
    // object, even though the file is the same.
    EXPECT_NE(x->shownpatcher, shown) << "reloaded with the new arguments";
    // Index 1 is the first of the box's own arguments. Using at() makes a missing list throw
    // instead of reading past its end.
    EXPECT_EQ(words(x->shownpatcher, "arguments").at(1), "7");

    object_attr_setlong(ob(x), gensym("embed"), 1);
    shown = x->shownpatcher;
    PostCapture posts;
    // Reloading here would throw away embedded contents that exist nowhere else, so the box keeps
    // its patcher and posts that the arguments wait for the next load.
    object_attr_setvalueof(ob(x), gensym("args"), 1, &seven);
    EXPECT_EQ(x->shownpatcher, shown);
    EXPECT_TRUE(posts.contains("args will be updated when patcher is reloaded"));
}

TEST_F(BpatcherBox, MoreThanTheMostArgumentsAreCutWithAnErrorNamingTheBox) {
    jbpatcher *x = bpatcher("@embed 1");
    // Each atom holds its own index, so the value found at a place shows whether the cut kept the
    // first arguments in order.
    std::vector<atom> many(300);
    for (size_t i = 0; i < many.size(); i++)
        atom_setlong(&many[i], qlong(i));
    PostCapture posts;
    object_attr_setvalueof(ob(x), gensym("args"), qlong(many.size()), many.data());
    EXPECT_EQ(x->argc, JBPATCHER_MAXARGS);
    // The last one kept has index 255, so 256 of the 300 are stored and the other 44 are dropped.
    EXPECT_EQ(atom_getlong(x->args + 255), 255);
    bool named = false;
    // The limit and the owner must be found on the same line. The owner is what ties the error to
    // this box.
    for (const auto &line : posts.lines())
        if (line.text.find("256") != std::string::npos && line.owner == ob(x))
            named = true;
    EXPECT_TRUE(named);
}

TEST_F(BpatcherBox, AChangedFileReloadsWithTheBoxLinesKept) {
    write_patcher("mod.qorpat", 1, 1);
    jbpatcher *a = bpatcher("@name mod.qorpat @patching_rect 10 10 100 60");
    jbpatcher *b = bpatcher("@name mod.qorpat @patching_rect 10 200 100 60");
    // The line ends at the first inlet of b, which is the box whose patcher is about to be
    // replaced.
    ASSERT_NE(jpatchline_new(p, ob(a), 0, ob(b), 0), nullptr);
    ASSERT_EQ(count_lines(p), 1);
    // The file gains a second inlet on disk.
    write_patcher("mod.qorpat", 2, 1);
    // Kept only to compare addresses. After the reload this patcher may be gone and must not be
    // read through the pointer.
    object *old = b->shownpatcher;
    object_method(old, gensym("filechanged"));
    ASSERT_NE(b->shownpatcher, nullptr);
    EXPECT_NE(b->shownpatcher, old);
    EXPECT_EQ(jbox_numinlets(ob(b)), 2);
    // Still exactly one line, so the reload neither lost it nor made a second one, and below it
    // still joins the same two boxes.
    ASSERT_EQ(count_lines(p), 1);
    object *line = jpatcher_get_firstline(p);
    EXPECT_EQ(jpatchline_get_box1(line), ob(a));
    EXPECT_EQ(jpatchline_get_box2(line), ob(b));
    // An embedded box ignores it.
    object_attr_setlong(ob(a), gensym("embed"), 1);
    object *kept = a->shownpatcher;
    // Sends the update straight to the box, with its own patcher as the changed one. The embedded
    // box must keep the patcher it has.
    object_method(ob(a), gensym("pupdate"), ob(a), kept);
    EXPECT_EQ(a->shownpatcher, kept);
}

TEST_F(BpatcherBox, ExtractingShowsTheFirstEmbeddedBoxAndTakesItsSize) {
    write_patcher("inner.qorpat", 1, 0);
    {
        // Builds the outer document in memory and saves it. Its only box embeds inner.qorpat, so
        // outer.qorpat holds a copy of those contents for the extraction to find.
        object *doc = patcher();
        record(doc)->vol = path;
        newobject_sprintf(doc, "@qorclass bpatcher @name inner.qorpat @embed 1 "
                               "@patching_rect 5 5 200 100");
        ASSERT_EQ(jpatcher_saveto(doc, nullptr, "outer.qorpat", path, 0), QERR_NONE);
    }
    jbpatcher *x = bpatcher("@name outer.qorpat @extract 1 @patching_rect 40 50 128 128");
    ASSERT_NE(x->shownpatcher, nullptr);
    // Two patchers are held in this mode: the document that was loaded, and the patcher inside its
    // first embedded box, which is the one shown.
    ASSERT_NE(x->outerpatcher, nullptr);
    EXPECT_NE(x->shownpatcher, x->outerpatcher);
    qrect r{};
    jbox_get_patching_rect(ob(x), &r);
    // The position stays the box's own, 40, while the size comes from the embedded box: 200 by 100
    // replaces the 128 by 128 asked for.
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 100);
    EXPECT_EQ(jbox_numinlets(ob(x)), 1);
    // The extracted patcher must point to the box that shows it now, not to the box that held it
    // in the outer document.
    EXPECT_EQ(record(x->shownpatcher)->box, ob(x));
}

TEST_F(BpatcherBox, OldFormatArgumentsFillTheBoxDictionary) {
    // The first four numbers are the rectangle and the next two the offset, so five numbers are
    // too few and give -1. A further number holds flags, either directly after the offset or after
    // a file name. The value 6 has its lowest bit clear, so border is 0, and its next two bits
    // set, so embed and noscroll are 1; the value 1 gives just the opposite. Words after the flags
    // are the arguments. In the expected columns, -1 means there are no flags.
    struct Case {
        const char *line;
        qerr result;
        std::vector<const char *> keys; // expected entries
        qlong border, embed, noscroll;
    } cases[] = {
        {"1 2 3 4 5", -1, {}, -1, -1, -1},
        {"10 20 200 100 3 4", 0, {"patching_rect", "offset"}, -1, -1, -1},
        {"10 20 200 100 3 4 6", 0, {"patching_rect", "offset", "border"}, 0, 1, 1},
        {"10 20 200 100 0 0 inner.qorpat 1 a 2", 0, {"name", "args"}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        qlong n = 0;
        atom *a = nullptr;
        ASSERT_EQ(atom_setparse(&n, &a, c.line), QERR_NONE);
        dictionary *d = dictionary_new();
        EXPECT_EQ(jbpatcher_stdargs(d, gensym("bpatcher"), n, a), c.result) << c.line;
        for (const char *key : c.keys)
            EXPECT_TRUE(dictionary_hasentry(d, gensym(key))) << c.line << " " << key;
        if (c.border >= 0) {
            qlong v = -1;
            dictionary_getlong(d, gensym("border"), &v);
            EXPECT_EQ(v, c.border) << c.line;
            dictionary_getlong(d, gensym("embed"), &v);
            EXPECT_EQ(v, c.embed) << c.line;
            dictionary_getlong(d, gensym("noscroll"), &v);
            EXPECT_EQ(v, c.noscroll) << c.line;
        } else {
            // Without a flags number nothing is written for embed, which leaves the box to its own
            // default.
            EXPECT_FALSE(dictionary_hasentry(d, gensym("embed"))) << c.line;
        }
        if (c.result == 0) {
            qlong rn = 0;
            atom *rect = nullptr;
            dictionary_getatoms(d, gensym("patching_rect"), &rn, &rect);
            ASSERT_EQ(rn, 4);
            // Index 2 is the width, the third number of the line. The array is read from the
            // dictionary and is not freed here, unlike the parsed atoms in a.
            EXPECT_EQ(atom_getfloat(rect + 2), 200);
        }
        object_free(d);
        sysmem_freeptr(a);
    }
}

TEST_F(BpatcherBox, AnEmbeddedBoxTakesBpUntilPopShowsTheNewestPatcher) {
    symbol *bp = gensym("#BP");
    // The value bound to "#BP" before either box exists is what must be bound again at the end,
    // whatever it was.
    object *before = bp->thing;
    jbpatcher *x = bpatcher("@embed 1");
    // An embedded box binds the symbol to itself as soon as it is made, and the second box takes
    // it over from the first.
    EXPECT_EQ(bp->thing, ob(x));
    jbpatcher *y = bpatcher("@embed 1");
    EXPECT_EQ(bp->thing, ob(y));
    // The older one goes first: the newer one hands back what was there
    // before either, without reading the freed box.
    object_free(ob(x));
    object *made = subpatcher(p);
    // Sets the patcher that "pop" will take as the newest one. The box then shows this very object
    // and gives the symbol back.
    g_qor_newest = made;
    EXPECT_EQ(object_method(ob(y), gensym("pop")), before);
    EXPECT_EQ(bp->thing, before);
    EXPECT_EQ(y->shownpatcher, made);
    // Put back to null, so that no later test finds a patcher that belonged to this one.
    g_qor_newest = nullptr;
}

TEST_F(BpatcherBox, TheContextMenuOffersTheOriginalOrTheContentsAndAView) {
    write_patcher("inner.qorpat", 0, 0);
    struct Case {
        const char *text;
        const char *first, *second;
    } cases[] = {
        {"@name inner.qorpat", "Open Original inner.qorpat", "New View of inner.qorpat"},
        {"@embed 1", "New Patcher With Contents of Embedded Patcher",
         "New View of Embedded Patcher"},
    };
    // The count starts at 0 and the box raises it by the entries it writes. A file patcher is
    // offered by name, while an embedded one has no original to open and offers its contents
    // instead.
    for (const Case &c : cases) {
        jbpatcher *x = bpatcher(c.text);
        qlong item = 0;
        symbol *items[2] = {};
        object_method(ob(x), gensym("contextmenu"), &item, items);
        ASSERT_EQ(item, 2) << c.text;
        EXPECT_STREQ(items[0]->name, c.first);
        EXPECT_STREQ(items[1]->name, c.second);
    }
    // Its files query: the "bpatchers" results, sent back with "replace".
    jbpatcher *x = bpatcher("");
    object *list = nullptr;
    object_method(ob(x), gensym("getfilesquery"), &list);
    ASSERT_NE(list, nullptr);
    auto *l = reinterpret_cast<linklist *>(list);
    ASSERT_EQ(linklist_getsize(l), 1);
    // The first atom names the query and the second the message that brings the chosen file back
    // to the box.
    auto *pair = static_cast<atomarray *>(linklist_getindex(l, 0));
    qlong n = 0;
    atom *a = nullptr;
    atomarray_getatoms(pair, &n, &a);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(a), gensym("bpatchers"));
    EXPECT_EQ(atom_getsym(a + 1), gensym("replace"));
    // Frees the list but not what it holds, so the pair is still valid and is freed on its own.
    linklist_chuck(l);
    object_free(pair);
}

TEST_F(BpatcherBox, ReplaceLoadsTheFileAsOneUndoableNameChange) {
    write_patcher("one.qorpat", 1, 0);
    write_patcher("two.qorpat", 2, 0);
    jbpatcher *x = bpatcher("@name one.qorpat");
    // Has the same effect as setting the name attribute: the new file is loaded at once and the
    // inlets follow it.
    object_method(ob(x), gensym("replace"), gensym("two.qorpat"));
    EXPECT_EQ(x->name, gensym("two.qorpat"));
    EXPECT_EQ(jbox_numinlets(ob(x)), 2);
    // The argument decides who receives a drag: a nonzero one gives the patcher shown, and null
    // gives the box itself.
    EXPECT_EQ(object_method(ob(x), gensym("dragtarget"), reinterpret_cast<void *>(1)),
              x->shownpatcher);
    EXPECT_EQ(object_method(ob(x), gensym("dragtarget"), nullptr), ob(x));
}

TEST_F(BpatcherBox, ToAnObjectBoxKeepsQuotesAndAtSignsInOneText) {
    write_patcher("my \"odd\" @file.qorpat", 0, 0);
    struct Case {
        const char *text;
        const char *qorclass;
        const char *expected; // "text", empty: none
        bool contents;
    } cases[] = {
        {"", "patcher", "", false},
        {"@embed 1", "newobj", "patcher", true},
        {"@embed 1", "newobj", "patcher 3 \"@x y\"", true},
        {"@name \"my \\\"odd\\\" @file.qorpat\" @args 1", "newobj",
         "\"my \\\"odd\\\" @file.qorpat\" 1", false},
    };
    for (const Case &c : cases) {
        jbpatcher *x = bpatcher(c.text);
        // These arguments are set as atoms, so the creation text plays no part in how they are
        // read. The second is one symbol that holds both an at sign and a space, and it must come
        // back as one word.
        if (std::string(c.expected).find("@x") != std::string::npos) {
            atom args[2];
            atom_setlong(args, 3);
            atom_setsym(args + 1, gensym("@x y"));
            object_attr_setvalueof(ob(x), gensym("args"), 2, args);
        }
        dictionary *d = nullptr;
        // The name is passed a second time as the method's first argument. The result comes back
        // through d and is the caller's to free.
        object_method(ob(x), gensym("transform_topatcher"), gensym("transform_topatcher"), &d);
        ASSERT_NE(d, nullptr) << c.text;
        symbol *cls = nullptr;
        dictionary_getsym(d, gensym("qorclass"), &cls);
        // An empty box has neither a name nor contents to put in a text, so it becomes a "patcher"
        // box, and the others become "newobj" with a text.
        EXPECT_EQ(cls, gensym(c.qorclass)) << c.text;
        if (c.expected[0]) {
            // The file name is one word of the text, as typed text reads it.
            const std::string text = text_entry(d, "text");
            qlong n = 0;
            atom *a = nullptr;
            // Both texts are parsed and compared word by word, so different but equal ways of
            // quoting do not matter. A name with spaces that lost its quotes would give more words
            // and fail the count.
            ASSERT_EQ(atom_setparse(&n, &a, text.c_str()), QERR_NONE);
            qlong en = 0;
            atom *ea = nullptr;
            ASSERT_EQ(atom_setparse(&en, &ea, c.expected), QERR_NONE);
            ASSERT_EQ(n, en) << text;
            for (qlong i = 0; i < n; i++)
                EXPECT_EQ(atom_getsym(a + i), atom_getsym(ea + i)) << text;
            sysmem_freeptr(a);
            sysmem_freeptr(ea);
            // If the at sign were read as the start of an attribute, "@x y" would end up as an
            // entry named "x" instead of staying in the text.
            EXPECT_FALSE(dictionary_hasentry(d, gensym("x"))) << "no key from the text";
        }
        // Only an embedded box hands its contents over. A box that shows a file gives just the
        // file's name, and the new box can load it from there.
        EXPECT_EQ(dictionary_hasentry(d, gensym("patcher")) != 0, c.contents) << c.text;
        object_free(d);
    }
}

TEST_F(BpatcherBox, ThePatcherDictionaryReadsAndReplacesTheContents) {
    write_patcher("inner.qorpat", 2, 0);
    jbpatcher *x = bpatcher("@name inner.qorpat");
    // The dictionary that comes back belongs to the caller, and it is freed below once the second
    // box has taken its contents.
    object *d = static_cast<object *>(object_attr_getobj(ob(x), gensym("patcherdictionary")));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(d), gensym("patcher")));
    jbpatcher *y = bpatcher("@embed 1");
    EXPECT_EQ(jbox_numinlets(ob(y)), 0);
    atom a;
    atom_setobj(&a, d);
    // The atom carries a pointer to the dictionary, so d must live until this call returns. The
    // empty box then goes from no inlets to the two of inner.qorpat.
    EXPECT_EQ(object_attr_setvalueof(ob(y), gensym("patcherdictionary"), 1, &a), QERR_NONE);
    EXPECT_EQ(jbox_numinlets(ob(y)), 2);
    object_free(d);
    atom none;
    atom_setlong(&none, 3);
    // A number is not a dictionary, so the setter must refuse it with an error instead of using
    // the value as a pointer.
    EXPECT_NE(object_attr_setvalueof(ob(y), gensym("patcherdictionary"), 1, &none), QERR_NONE);
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// What the patcher layer makes or asks of boxes that show a patcher, now
// met by the real box rather than a placeholder.
TEST_F(BpatcherBox, ThePatchersOwnDropsTransformsAndRequestsMeetTheRealBox) {
    write_patcher("my sub.qorpat", 1, 0);
    // The drop "drag_patcher_bpatcher" makes this dictionary.
    jbpatcher *dropped = bpatcher("@embed 1 @name \"my sub.qorpat\"");
    EXPECT_EQ(object_classname(ob(dropped)), gensym("bpatcher"));
    ASSERT_TRUE(jpatcher_is_patcher(dropped->shownpatcher));
    // A name given along with embed still finds and loads the file, but the result counts as
    // embedded from the start.
    EXPECT_EQ(dropped->fromfile, 0);
    EXPECT_EQ(jbox_numinlets(ob(dropped)), 1);
    // The patcher it shows says it can be shown in a box, and makes views.
    object *shown = dropped->shownpatcher;
    EXPECT_EQ(object_method(shown, gensym("candisplayview")), reinterpret_cast<void *>(1));
    EXPECT_EQ(jbox_containsbpatcher(ob(dropped)), 1);
    // Its own context menu in the box: the contents and a view.
    qlong item = 0;
    symbol *items[2] = {};
    // Sent to the patcher shown and not to the box, so the entry is named after the patcher, which
    // is called "bpatcher" here.
    object_method(shown, gensym("contextmenu"), &item, items);
    ASSERT_EQ(item, 2);
    EXPECT_STREQ(items[0]->name, "New Patcher With Contents of bpatcher");

    // "Patcher to Bpatcher" of a subpatcher whose box text holds a quote
    // and an "@" word: the new box gets them as its arguments.
    object *sub = newobject_sprintf(p, "@qorclass newobj @text \"p inner 7 \\\"a b\\\" @c\"");
    ASSERT_NE(sub, nullptr);
    object *inner = jbox_get_object(sub);
    ASSERT_TRUE(jpatcher_is_patcher(inner));
    // One inlet object inside the subpatcher, so that the inlet count of the new box shows the
    // contents came along.
    newobject_sprintf(inner, "@qorclass inlet @patching_rect 20 10 30 30");
    dictionary *d = nullptr;
    object_method(inner, gensym("transform_tobpatcher"), gensym("transform_tobpatcher"), &d);
    ASSERT_NE(d, nullptr);
    auto *made = reinterpret_cast<jbpatcher *>(newobject_fromdictionary(p, d));
    object_free(d);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->embed, 1);
    EXPECT_EQ(jbox_numinlets(ob(made)), 1);
    // The leading "p" only names the kind of box and is dropped. The other four words stay in
    // order, with 7 still a number and "a b" still one symbol.
    ASSERT_EQ(made->argc, 4);
    EXPECT_EQ(atom_getsym(made->args), gensym("inner"));
    EXPECT_EQ(atom_getlong(made->args + 1), 7);
    EXPECT_EQ(atom_getsym(made->args + 2), gensym("a b"));
    EXPECT_EQ(atom_getsym(made->args + 3), gensym("@c"));
}

} // namespace
} // namespace qor::test
