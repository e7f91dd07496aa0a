// The workspace record of a top-level patcher: its keys in order and the
// conditions each is written under, nested patchers under their box
// paths, the windows that qualify, and the record the workspace keeps
// for a shown patcher as its undo log comes and goes.
#include "recovery_fixture.h"

#include "patcher/notify/patcher_notify.h"
#include "support/post_capture.h"

namespace qor::test {
namespace {

using Keys = std::vector<std::string>;

// An owner that answers whether its patcher may be kept.
struct Owner {
    // Stands first, so the allocated object and the Owner share one address; &owner->ob is what a
    // view or a patcher is given as its owner.
    object ob;
    char allow;
};

// Answers through the flag and writes it only to agree. A refusal leaves the caller's value as it
// was.
void *owner_allows(Owner *x, char *flag) {
    if (flag && x->allow)
        *flag = 1;
    return nullptr;
}

// Not registered under a name: the test allocates owners straight from the returned class pointer.
qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("recovery_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(owner_allows), "allowsavetoqorworkspace", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class WorkspaceRecordTest : public RecoveryTest {};

TEST_F(WorkspaceRecordTest, KeysOfAnUntitledPatcherFollowQuittingDirtTitleAndFlags) {
    struct Case {
        const char *what;
        bool dirty, quitting, title, allowmod;
        Keys keys;
    } cases[] = {
        {"dirty, running", true, false, false, false,
         {"name", "logfilename", "savedserialnumber", "views"}},
        {"clean, running", false, false, false, false, {"savedserialnumber", "views"}},
        {"clean, quitting", false, true, false, false, {"views"}},
        {"dirty, quitting", true, true, false, false, {"views"}},
        {"titled, modifiable", false, false, true, true,
         {"savedserialnumber", "allowmod", "title", "views"}},
    };
    // Each case gets a fresh patcher, and its keys are compared in order. Quitting outweighs dirt:
    // a dirty patcher writes its name, log and serial number while the program runs, but only
    // "views" once a quit is under way.
    for (const Case &k : cases) {
        object *p = patcher();
        record(p)->name = gensym("Untitled7");
        // A patcher with no view writes nothing, so even the barest case needs one.
        window_view(p);
        TestBox *b = box(p);
        if (k.dirty) {
            edit(p, b, 5);
            after_event();
        }
        if (k.title)
            record(p)->title = gensym("Mixer");
        // This field is what brings "allowmod" into the record.
        if (k.allowmod)
            record(p)->editedabstraction = 1;
        if (k.quitting)
            qorworkspace_notifymightquit(ws);
        dictionary *d = record_of(p);
        // The quitting state belongs to the workspace that the cases share. Left on, it would
        // strip "savedserialnumber" from the "titled, modifiable" case that follows the quitting
        // ones.
        if (k.quitting)
            qorworkspace_notifyquitcancelled(ws);
        EXPECT_EQ(keys(d), k.keys) << k.what;
        // The other cases have neither key, so there is no name or log to compare.
        if (k.dirty && !k.quitting) {
            EXPECT_EQ(sym_of(d, "name"), "Untitled7");
            EXPECT_EQ(sym_of(d, "logfilename"), log_of(p)) << "the log the edit left";
        }
    }
}

TEST_F(WorkspaceRecordTest, ASavedPatcherNamesItsFileFirstAndItsLog) {
    TempFolder folder;
    object *p = load(folder, "saved.qorpat", 2);
    ASSERT_NE(p, nullptr);
    window_view(p);
    // The edit is needed for "logfilename" to appear, as a document without edits has no log.
    edit_box(p, "obj-1", 10);
    dictionary *d = record_of(p);
    Keys k = keys(d);
    // Guards the range below, which reads up to begin() + 3. Later keys are left unchecked there.
    ASSERT_GE(k.size(), 3u);
    EXPECT_EQ(Keys(k.begin(), k.begin() + 3), (Keys{"filepath", "logfilename", "savedserialnumber"}));
    EXPECT_EQ(sym_of(d, "filepath"), jpatcher_get_filepath(p)->name);
    EXPECT_EQ(sym_of(d, "logfilename"), log_of(p));
    EXPECT_EQ(std::count(k.begin(), k.end(), "name"), 0) << "a file needs no name";
}

TEST_F(WorkspaceRecordTest, NothingIsWrittenWithoutAViewForAnOwnedPatcherOrWhenTheOwnerSaysNo) {
    struct Case {
        const char *what;
        int view; // 0 none, 1 a window view, 2 one whose owner refuses, 3 one whose owner agrees
        bool owned;
        bool written;
    } cases[] = {
        {"no view", 0, false, false},       {"a view", 1, false, true},
        {"owned patcher", 1, true, false},  {"owner refuses", 2, false, false},
        {"owner agrees", 3, false, true},
    };
    for (const Case &k : cases) {
        object *p = patcher();
        auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
        // Only case 3 has an owner that agrees; in case 2 the same owner refuses.
        owner->allow = k.view == 3;
        if (k.view > 0) {
            WindowView *v = window_view(p);
            if (k.view >= 2)
                v->owner = &owner->ob;
        }
        // The view is the same as in the "a view" case, so p_owner alone makes the difference.
        if (k.owned)
            record(p)->p_owner = &owner->ob;
        dictionary *d = record_of(p);
        // record_of returns a dictionary in either case; "nothing written" shows as zero entries.
        EXPECT_EQ(dictionary_getentrycount(d) > 0, k.written) << k.what;
        // The owner is freed at the end of this round, so the patcher's pointer to it is cleared
        // and the patcher freed first.
        record(p)->p_owner = nullptr;
        free_now(p);
        object_free(owner);
    }
}

TEST_F(WorkspaceRecordTest, NestedPatchersAreFiledUnderTheirBoxPaths) {
    object *top = patcher();
    object *sub = subpatcher(top);
    TestBox *holder = box(top, sub);
    jbox_set_id(&holder->b, gensym("obj-9"));
    TestBox *inner = box(sub);
    window_view(top);
    // Only the subpatcher is edited, so a log name in the top record would mean that the two
    // levels had been mixed up.
    edit(sub, inner, 3);
    after_event();
    dictionary *d = record_of(top);
    const std::string path = jpatcher_get_boxpath(sub)->name;
    ASSERT_FALSE(path.empty());
    // The nested entries come after the patcher's own keys, "views" included.
    EXPECT_EQ(keys(d).back(), "subpatchers");
    dictionary *entries = dict_of(dict_of(d, "subpatchers"), path.c_str());
    ASSERT_NE(entries, nullptr) << path;
    EXPECT_EQ(sym_of(entries, "logfilename"), log_of(sub));
    // sym_of gives "" for a missing key as well as for an empty name, so this holds in both cases.
    EXPECT_EQ(sym_of(d, "logfilename"), "") << "the top patcher has no log of its own";
}

TEST_F(WorkspaceRecordTest, OnlyViewsThatAreTheirWindowsRootAreRecorded) {
    object *p = patcher();
    WindowView *shown = window_view(p);
    shown->presentation = 1;
    shown->rect[0] = 10, shown->rect[1] = 20, shown->rect[2] = 300, shown->rect[3] = 200;
    shown->title = gensym("Main");
    // With in_window false the fixture gives the view no holder and does not mark it as owning a
    // window. It is linked to the patcher all the same, so the count of 1 below shows that it was
    // passed over.
    window_view(p, false); // a view that no document window holds
    dictionary *d = record_of(p);
    qlong n = 0;
    atom *views = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("views"), &n, &views), QERR_NONE);
    ASSERT_EQ(n, 1);
    // The view's dictionary sits inside d, which the fixture frees, so it is not freed here.
    auto *v = static_cast<dictionary *>(atom_getobj(views));
    EXPECT_EQ(keys(v), (Keys{"visible", "rect", "presentation", "locked", "title"}));
    qlong presentation = 0, count = 0;
    // presentation starts at 0, so a failed lookup cannot pass the check for 1.
    dictionary_getlong(v, gensym("presentation"), &presentation);
    EXPECT_EQ(presentation, 1);
    atom *rect = nullptr;
    dictionary_getatoms(v, gensym("rect"), &count, &rect);
    ASSERT_EQ(count, 4);
    // Index 2 is the third number of the rect set above, 300.
    EXPECT_EQ(atom_getfloat(rect + 2), 300.0);
    EXPECT_EQ(sym_of(v, "title"), "Main");
}

TEST_F(WorkspaceRecordTest, TheWorkspaceKeepsAShownPatchersRecordAsItsLogComesAndGoes) {
    TempFolder folder;
    object *p = load(folder, "kept.qorpat", 1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(qorworkspace_hasclient(ws, p)) << "a shown document joins the workspace";
    EXPECT_EQ(sym_of(stored_record(p), "logfilename"), "");

    edit_box(p, "obj-1", 4);
    // Copied as a string, because the name is needed after the save has taken the log off the
    // record.
    const std::string log = log_of(p);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(sym_of(stored_record(p), "logfilename"), log) << "the new log is on record";

    save(p);
    after_event();
    EXPECT_EQ(sym_of(stored_record(p), "logfilename"), "") << "a save leaves no log to recover";
    EXPECT_EQ(editorlogs().count(log), 0u);

    // The key is looked up and copied before the patcher is freed, since the registration is found
    // through the live pointer.
    symbol *ns = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&ns, &name, p), QERR_NONE);
    const std::string key = name->name;
    // Taken off the fixture's list first; otherwise TearDown would free the patcher a second time.
    forget(p);
    free_with_views(p);
    dictionary *gone = nullptr;
    EXPECT_NE(qorworkspace_getdata(ws, key.c_str(), &gone), QERR_NONE) << "a closed patcher leaves";
}

} // namespace
} // namespace qor::test
