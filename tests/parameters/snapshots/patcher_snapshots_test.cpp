// A patcher's own snapshot list over its real parameter hub: values taken
// and recalled by name, the snapshot window's edits undone and redone only
// inside its edit context, a deleted file snapshot's file coming back with
// its undo, a child owner telling its hub holder, the document written and
// read again with the restore at load, the origin after a save under a
// name, and an untitled patcher's snapshots deleted with it.
#include "../hub/hub_fixture.h"
#include "snapshot_file_fixture.h"

#include "parameters/snapshots/snapshot_list_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_bangs.h"
#include "patcher/document/patcher_document.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/eventcontext.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/snapshot.h"

#include <filesystem>

namespace qor::test::snapshots {
namespace {

namespace fs = std::filesystem;
using hubtest::Spec;
using Names = std::vector<std::string>;

// Reads the stored value straight from the owner's record, not through an attribute, so a test
// sees what a restore really left there. An owner without atoms gives -999, a number that no test
// here stores. The cast holds only for an owner that is a record::Owner.
double value_of(param_object *r) {
    const auto &v = *reinterpret_cast<record::Owner *>(r->owner)->value;
    return v.empty() ? -999 : atom_getfloat(&v[0]);
}

// Goes through the owner's valueof attribute with a single float atom instead of writing the
// vector that value_of reads.
void set_value(param_object *r, double v) {
    atom a;
    atom_setfloat(&a, v);
    object_attr_setvalueof(r->owner, gensym("valueof"), 1, &a);
}

class PatcherSnapshots : public hubtest::HubTest {
protected:
    TempFolder temp{"qor_patcher_snapshots"};
    param_object *gain = nullptr;

    // The order counts: the base fixture is set up first, gain is then made in it, and the gather
    // comes last so that it can take gain in.
    void SetUp() override {
        HubTest::SetUp();
        gain = param(Spec{"gain"});
        gather_swap();
    }
    // The return value is dropped, so a test has to look for the effect through names, value_of or
    // an attribute.
    void send(object *to, const char *selector, std::vector<atom> args = {}) {
        object_method_typed(to, gensym(selector), qlong(args.size()), args.data(), nullptr);
    }
    static atom L(qlong v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    static atom Y(const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    // Asks the patcher anew at each call, so no test holds a list pointer across an edit or an
    // undo.
    SnapshotList *list() { return snapshotlist_record(jpatcher_get_snapshotlist(p)); }
    // Names come out in list order, so comparing the result checks the positions of the entries as
    // well as their names.
    Names names() {
        Names out;
        for (qlong i = 0, n = snapshotlist_count(list()); i < n; i++)
            out.push_back(snapshot_getname(snapshotlist_snapshot(list(), i))->name);
        return out;
    }
    // As the snapshot window opens it around an edit.
    template <class F> void in_window(F &&f) {
        // The owner named here is the patcher whose list is edited; a context opened for another
        // owner makes no undo step. A failed ASSERT inside f returns from f alone, so the context
        // is still closed afterwards.
        eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_SNAPSHOT, p, nullptr);
        f();
        eventcontext_end();
    }
};

TEST_F(PatcherSnapshots, ParameterStatesAreTakenAndRecalledByName) {
    ASSERT_NE(list(), nullptr) << "every top-level patcher has one";
    EXPECT_EQ(object_method(p, gensym("getsnapshotlist")), &list()->ob);
    set_value(gain, 0.25);
    // The first argument is the zero-based position the new entry takes, the second its name.
    send(p, "addsnapshot", {L(0), Y("quiet")});
    set_value(gain, 0.75);
    send(p, "addsnapshot", {L(1), Y("loud")});
    EXPECT_EQ(names(), (Names{"quiet", "loud"}));
    // Gain stands at 0.75 here, so the recall of entry 0 has to move it to 0.25, and the next
    // recall has to move it back. Neither check can pass on a value that was merely left over.
    send(p, "restore", {L(0)});
    EXPECT_DOUBLE_EQ(value_of(gain), 0.25);
    send(p, "restore", {L(1)});
    EXPECT_DOUBLE_EQ(value_of(gain), 0.75);
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 1);
    // No parameter changes between the two reads of snapshotvalid, so the fall from 1 to 0 comes
    // from this call alone.
    snapshotlist_devalidate_snapshot(&list()->ob);
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 0);
}

TEST_F(PatcherSnapshots, WindowEditsAreUndoneAndRedoneAndOtherEditsLeaveNoStep) {
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    send(p, "addsnapshot", {L(0), Y("a")});
    send(p, "addsnapshot", {L(1), Y("b")});
    // The two entries are only the starting list. Had they left steps behind, the undo calls below
    // could take one of those in place of the window's edit.
    EXPECT_EQ(jpatchercontroller_canundo(c), 0) << "outside the window: no undo";

    struct Case {
        const char *what;
        std::function<void()> edit;
        Names after;
    };
    // Each case starts from {a, b} with positions counted from 0. Deleting 0 leaves {b}, and
    // moving 0 to 2, the slot past the last entry, gives {b, a}. The snapshot case keeps both
    // names, so there the category and the results of undo and redo are what show that a step was
    // made.
    const Case cases[] = {
        {"add", [&] { send(p, "addsnapshot", {L(2), Y("c")}); }, {"a", "b", "c"}},
        {"delete", [&] { send(p, "deletesnapshot", {L(0)}); }, {"b"}},
        {"rename",
         [&] {
             // object_method passes its arguments untyped, so the position is widened to qlong and
             // cast to pointer size first.
             object_method(p, gensym("setsnapshotname"), reinterpret_cast<void *>(qlong(1)), gensym("bee"));
         },
         {"a", "bee"}},
        {"move",
         [&] {
             object_method(p, gensym("movesnapshot"), reinterpret_cast<void *>(qlong(0)),
                           reinterpret_cast<void *>(qlong(2)));
         },
         {"b", "a"}},
        {"snapshot", [&] { set_value(gain, 0.5); send(p, "snapshot", {L(0)}); }, {"a", "b"}},
    };
    for (const Case &k : cases) {
        const Names before = names();
        in_window(k.edit);
        EXPECT_EQ(names(), k.after) << k.what;
        // An ASSERT, because without a step of this category on top the undo that follows would
        // act on something else.
        ASSERT_EQ(jpatchercontroller_topundocategory(c), gensym("snapshotlist")) << k.what;
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.what;
        EXPECT_EQ(names(), before) << k.what;
        ASSERT_EQ(jpatchercontroller_redo(c), 0) << k.what;
        EXPECT_EQ(names(), k.after) << k.what;
        // Takes the redone edit back again, so that the next case also starts from {a, b}.
        ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.what;
    }
    // The same context type and variant as in_window, but opened for gain's owner instead of the
    // patcher. The serial number of the top step is read before the delete and has to be unchanged
    // after it.
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_SNAPSHOT, gain->owner, nullptr);
    const qlong position = jpatchercontroller_topserialnumber(c);
    send(p, "deletesnapshot", {L(0)});
    eventcontext_end();
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), position)
        << "a context for another owner is no undo";
}

// The autosave switch of the patcher's own list, set through its
// controller under either name (the window's toggle, a plain attribute
// edit): one step, undone and redone, and the saved byte agrees.
TEST_F(PatcherSnapshots, TheAutosaveSwitchOfThePatcherIsOneUndoableStep) {
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    // Every step a second after the last, so that none merges with the one
    // before: each round toggles from what it set itself.
    struct Clock {
        // Keeps the hook that was in place; the destructor puts it back even when a failed ASSERT
        // leaves the test early.
        decltype(ControllerHooks::now) saved = controller_hooks().now;
        Clock() {
            controller_hooks().now = [] {
                // Static, so the count goes on across calls: the first read gives 1000, the next
                // 2000, and no two reads are alike.
                static double t = 0;
                return t += 1000;
            };
        }
        ~Clock() { controller_hooks().now = saved; }
    } clock;
    struct Case {
        const char *what;
        const char *undoname;
        symbol *category;
        std::function<void(qlong)> set;
    };
    auto setattr = [&](const char *name) {
        // Captures c and name by value, because the returned function is called after setattr
        // itself has returned.
        return [this, c, name](qlong on) {
            atom owner, value;
            atom_setobj(&owner, p);
            atom_setlong(&value, on);
            ASSERT_EQ(jpatchercontroller_setattr(c, 1, &owner, gensym(name), -1, 1, &value), 0) << name;
        };
    };
    // The route decides how the step is labelled. The toggle's step carries its own name and the
    // list's category, while an attribute edit is labelled setattr whichever of the two attribute
    // names it used.
    const Case cases[] = {
        {"the window's toggle", "autosavesnapshot", gensym("snapshotlist"),
         [&](qlong on) { ASSERT_EQ(jpatchercontroller_autosavesnapshot(c, p, on), 0); }},
        {"autosave", "setattr", gensym(""), setattr("autosave")},
        {"autosavesnapshot", "setattr", gensym(""), setattr("autosavesnapshot")},
    };
    for (const Case &k : cases) {
        for (const qlong from : {0, 1}) {
            // Sets the starting state directly on the patcher, not through the controller. The
            // serial number is read only after this, so the expected rise by one counts the
            // controller's edit alone.
            object_attr_setlong(p, gensym("autosave"), from);
            const qlong serial = jpatchercontroller_topserialnumber(c);
            k.set(1 - from);
            EXPECT_EQ(list()->autosave, 1 - from) << k.what;
            EXPECT_EQ(jpatchercontroller_topserialnumber(c), serial + 1) << k.what << ": one step";
            EXPECT_STREQ(jpatchercontroller_topundoname(c), k.undoname) << k.what;
            EXPECT_EQ(jpatchercontroller_topundocategory(c), k.category) << k.what;
            ASSERT_EQ(jpatchercontroller_undo(c), 0) << k.what;
            EXPECT_EQ(list()->autosave, from) << k.what << ": undone";
            // The undone state is read under one attribute name and the redone state under the
            // other, next to the list's own field, so both names have to follow that field.
            EXPECT_EQ(object_attr_getlong(p, gensym("autosavesnapshot")), from) << k.what;
            ASSERT_EQ(jpatchercontroller_redo(c), 0) << k.what;
            EXPECT_EQ(list()->autosave, 1 - from) << k.what << ": redone";
            EXPECT_EQ(object_attr_getlong(p, gensym("autosave")), 1 - from) << k.what;
        }
    }
}

TEST_F(PatcherSnapshots, UndoingAFileSnapshotsDeletionBringsItsFileBack) {
    object *c = jpatcher_get_controller(p);
    const std::string file = temp.full("take.qorsnap");
    set_value(gain, 0.3);
    // A lone symbol, here a full path, stands in place of position and name. The entry is written
    // to that file and named after it, take.qorsnap giving "take".
    send(p, "addsnapshot", {Y(file.c_str())});
    ASSERT_TRUE(fs::exists(file));
    // Deleted inside the window's context because only then is there a step to undo. The file
    // leaves the disk with the delete, not later when the step is dropped.
    in_window([&] { send(p, "deletesnapshot", {L(0)}); });
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_TRUE(fs::exists(file)) << "the entry comes back with its file";
    snapshotlist_forceupdatefilesnapshots(&list()->ob);
    EXPECT_EQ(names(), Names{"take"}) << "and the clean-up keeps it";
    // Moves gain away from 0.3, so that the restore has to bring the value back and the entry is
    // shown to have kept its contents, not just its name.
    set_value(gain, 0.9);
    send(p, "restore", {L(0)});
    EXPECT_DOUBLE_EQ(value_of(gain), 0.3);
}

TEST_F(PatcherSnapshots, AChildOwnersChangeMakesItsHubHolderStopMatching) {
    send(p, "addsnapshot", {L(0), Y("top")});
    // The flag has to be 1 at this point, or the 0 expected at the end would prove nothing.
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 1);
    // A parameter-enabled owner.
    object_addattr(gain->owner, attribute_new(gensym("parameter_enable"), gensym("long"), 0,
                                              nullptr, nullptr));
    object_attr_setlong(gain->owner, gensym("parameter_enable"), 1);
    symbol *types[] = {gensym("patcher")};
    // This list belongs to gain's owner, not to the patcher. Devalidating it has to clear the
    // patcher's own snapshotvalid, although the patcher's list is not touched directly. The test
    // frees the child itself.
    object *child = snapshotlist_setup(gain->owner, gensym("snapshotlist"), gensym("x"), 1, types,
                                       nullptr, 0);
    ASSERT_NE(child, nullptr);
    snapshotlist_devalidate_snapshot(child);
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 0);
    object_free(child);
}

TEST_F(PatcherSnapshots, TheDocumentKeepsTheSnapshotsAndTheLoadRestoresTheCurrentOne) {
    set_value(gain, 0.1);
    send(p, "addsnapshot", {L(0), Y("one")});
    set_value(gain, 0.2);
    send(p, "addsnapshot", {L(1), Y("two")});
    object_method(p, gensym("setcurrentsnapshot"), reinterpret_cast<void *>(qlong(1)));
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p, d), 0);
    dictionary *inner = sub(d, "patcher");
    // Starts at -1, so a lookup that leaves it untouched fails the check for 1.
    qlong current = -1;
    ASSERT_NE(sub(inner, "snapshot"), nullptr);
    dictionary_getlong(sub(sub(inner, "snapshot"), "snapshotlist"), gensym("current_snapshot"), &current);
    EXPECT_EQ(current, 1);

    atom a;
    atom_setobj(&a, inner);
    object *q = patcher(1, &a);
    // The inner dictionary lives inside d and goes with it. The checks below therefore rest on
    // what q took over while it was built.
    object_free(d);
    ASSERT_NE(q, nullptr);
    SnapshotList *loaded = snapshotlist_record(jpatcher_get_snapshotlist(q));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(snapshotlist_count(loaded), 2);
    EXPECT_EQ(loaded->current, 1);
    // Asks whether a restore is due after the load; the parameter's value itself is not looked at
    // here.
    EXPECT_EQ(snapshotlist_will_restore(&loaded->ob), 1);
}

TEST_F(PatcherSnapshots, AfterASaveUnderANameSnapshotsTakeItsNameAsOrigin) {
    send(p, "addsnapshot", {L(0), Y("a")});
    // The entry is taken before the save, so the later checks show that saving changes the origin
    // of a snapshot already in the list. Symbols are unique per text, so comparing pointers
    // compares names.
    symbol *before = snapshot_getorigin(snapshotlist_snapshot(list(), 0));
    int16_t folder = 0;
    path_frompathname(temp.dir.c_str(), &folder, nullptr);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "song.qorpat", folder, 0), 0);
    symbol *after = snapshot_getorigin(snapshotlist_snapshot(list(), 0));
    EXPECT_NE(before, after);
    EXPECT_EQ(after, jpatcher_get_name(p));
}

TEST_F(PatcherSnapshots, AnUntitledPatchersFileSnapshotsGoWithIt) {
    object *q = patcher();
    param(Spec{"level"}, q);
    // SetUp gathered only the fixture's own patcher. The second hub needs its own gather and swap,
    // after its parameter was added, before a snapshot can hold that parameter.
    call_on(hub(q), "gather", qlong(0));
    call_on(hub(q), "swap");
    const std::string file = temp.full("untitled_take.qorsnap");
    send(q, "addsnapshot", {Y(file.c_str())});
    ASSERT_TRUE(fs::exists(file));
    // The name is written straight into the record, which makes the patcher count as untitled
    // without any save or window.
    qor::patcher_record(q)->name = gensym("Untitled3");
    // Only the free notification is sent and the patcher itself is not freed here, so the file has
    // to go on the notification alone.
    jpatcher_patchernotify(q, gensym("free"));
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace qor::test::snapshots
