// The snapshot list of an owner as message sequences: taking, adding,
// restoring, deleting with the current index, moving, renaming, proposed
// names, export and import, applying, the momentary snapshot, set-up from
// a document and the initial restore, autosave, validity, the clean-up of
// file snapshots, origins rewritten and deleting all.
#include "snapshot_list_fixture.h"

#include "support/post_capture.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"

#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/sysmem.h"
#include "qor/systime.h"
#include "qor/scheduler.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

namespace qor::test::snapshots {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Values = std::vector<double>;

// Year, then month and day padded to two digits: 5 March 2024 gives "20240305". It has to match
// the stamp that exporting puts into a file name when the plain name is used already.
std::string day_stamp() {
    datetime now{};
    systime_datetime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%d%02d%02d", int(now.year), int(now.month), int(now.day));
    return text;
}

// Follows one list through every way of taking. An index given to "addsnapshot" inserts, while
// "snapshot" replaces the current entry or appends, so the values and names are checked together
// to tell a replacement from an insertion.
TEST_F(SnapshotListTest, ANewListIsEmptyAndTakingAddsReplacesAndAppendsPastTheEnd) {
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(current(), -1);
    EXPECT_EQ(ask("restoreenabled"), 0);
    EXPECT_EQ(snapshotlist_initial_restore(list), 0);
    EXPECT_TRUE(owner->applied->empty());

    owner->value = 1;
    send("snapshot");
    EXPECT_EQ(names(), Names{"owner"}) << "named after the owner";
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(ask("restoreenabled"), 1);
    // Inserting at 0 pushes "owner" to index 1 and makes the new entry current, so the bare
    // "snapshot" below writes 3 over the 2 held at index 0.
    owner->value = 2;
    send("addsnapshot", {"0", "second"});
    EXPECT_EQ(names(), (Names{"second", "owner"}));
    EXPECT_EQ(current(), 0) << "an insert makes its snapshot current";
    owner->value = 3;
    send("snapshot");
    EXPECT_EQ(values(), (Values{3, 1})) << "the current one replaced, name kept";
    EXPECT_EQ(names(), (Names{"second", "owner"}));
    // Index 5 lies past the two entries, so this becomes the third. It takes the owner's name
    // again, without a number to tell it from the first.
    owner->value = 4;
    send("snapshot", {"5"});
    EXPECT_EQ(values(), (Values{3, 1, 4})) << "an index past the end appends";
    EXPECT_EQ(names().back(), "owner");
    send("addsnapshot", {"99", "last"});
    EXPECT_EQ(names().back(), "last");
    EXPECT_GT(listener->heard, 0);

    // Both messages are tried, since one would insert and the other replace. The four entries are
    // the ones from above.
    owner->cansnapshot = 0;
    send("addsnapshot", {"0", "never"});
    send("snapshot");
    EXPECT_EQ(count(), 4) << "an owner that cannot snapshot takes none";
}

TEST_F(SnapshotListTest, RestoringAppliesThePayloadMakesItCurrentAndRefusesToNest) {
    take({"a", "b", "c"});
    send("restore", {"0"});
    EXPECT_EQ(*owner->applied, Values{1});
    EXPECT_EQ(current(), 0);
    // Index 2 applies 3 and becomes current; the bare message and -1 both mean the current
    // snapshot, so 3 is applied twice more.
    send("restore", {"2"});
    send("restore");
    send("restore", {"-1"});
    EXPECT_EQ(*owner->applied, (Values{1, 3, 3, 3}));
    send("restore", {"7"});
    EXPECT_EQ(owner->applied->size(), 4u) << "no snapshot there";

    // The hook sends a second restore while the first is still applying. Snapshot 1 holds 2 and
    // snapshot 0 holds 1, so a nested restore that got through would leave 1 as the last value
    // applied.
    PostCapture posts;
    *owner->inside_apply = [&] { send("restore", {"0"}); };
    send("restore", {"1"});
    *owner->inside_apply = nullptr;
    EXPECT_TRUE(posts.contains("recursive snapshot restore - cancelled", POST_KIND_WARNING));
    EXPECT_EQ(owner->applied->back(), 2) << "the inner restore applied nothing";
    EXPECT_EQ(current(), 1);
}

TEST_F(SnapshotListTest, DeletingMovesTheCurrentIndexByTheRules) {
    // `current` is the index set before the deletion and `now` the one expected after it; `args`
    // holds the index to delete and, optionally, the wanted new current index.
    struct Case {
        const char *what;
        qlong current;
        std::vector<std::string> args;
        Names after;
        qlong now;
    };
    // Each case starts from a, b, c, d. Deleting 0 while c is current at 2 leaves c at 1. A second
    // argument of 0 does not choose the first entry: with d current at 3, deleting 1 just moves d
    // to 2. A second argument of 9 is limited to the last of the three left, index 2.
    const Case cases[] = {
        {"the current one: the first becomes current", 2, {"2"}, {"a", "b", "d"}, 0},
        {"before the current one: it follows", 2, {"0"}, {"b", "c", "d"}, 1},
        {"after the current one", 1, {"3"}, {"a", "b", "c"}, 1},
        {"a new current index of 0 leaves it", 3, {"1", "0"}, {"a", "c", "d"}, 2},
        {"a new current index above the end", 0, {"1", "9"}, {"a", "c", "d"}, 2},
        {"a new current index inside", 0, {"1", "1"}, {"a", "c", "d"}, 1},
        {"outside the list", 1, {"4"}, {"a", "b", "c", "d"}, 1},
        {"no integer", 1, {"x"}, {"a", "b", "c", "d"}, 1},
    };
    for (const Case &c : cases) {
        // Every case needs a list of its own, as the deletions change both the entries and the
        // current index.
        free_owner();
        make_owner(nullptr);
        take({"a", "b", "c", "d"});
        // take leaves the last entry, index 3, current, so the starting index is set explicitly.
        object_method(owner, gensym("setcurrentsnapshot"), reinterpret_cast<void *>(c.current));
        send("deletesnapshot", c.args);
        EXPECT_EQ(names(), c.after) << c.what;
        EXPECT_EQ(current(), c.now) << c.what;
    }
    free_owner();
    make_owner(nullptr);
    take({"only"});
    send("deletesnapshot", {"0"});
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(ask("restoreenabled"), 0);
}

TEST_F(SnapshotListTest, MovingAndRenamingKeepTheCurrentSnapshot) {
    take({"a", "b", "c"});
    object_method(owner, gensym("setcurrentsnapshot"), reinterpret_cast<void *>(qlong(0)));
    // Moving 0 to 2 shifts b and c down by one and puts a last. The current index goes from 0 to 2
    // with it.
    object_method(owner, gensym("movesnapshot"), reinterpret_cast<void *>(qlong(0)),
                  reinterpret_cast<void *>(qlong(2)));
    EXPECT_EQ(names(), (Names{"b", "c", "a"}));
    EXPECT_EQ(current(), 2) << "the same snapshot stays current";
    // A source before the list, a source equal to the count of 3, a target past the end, and a
    // move onto its own place. The order must survive all four.
    for (auto [from, to] : {std::pair<qlong, qlong>{-1, 0}, {3, 0}, {0, 4}, {1, 1}})
        object_method(owner, gensym("movesnapshot"), reinterpret_cast<void *>(from),
                      reinterpret_cast<void *>(to));
    EXPECT_EQ(names(), (Names{"b", "c", "a"})) << "moves outside the list do nothing";
    object_method(owner, gensym("setsnapshotname"), reinterpret_cast<void *>(qlong(1)), gensym("sea"));
    object_method(owner, gensym("setsnapshotname"), reinterpret_cast<void *>(qlong(5)), gensym("x"));
    EXPECT_EQ(names(), (Names{"b", "sea", "a"}));
    EXPECT_EQ(name(9), "");
    // Read here because the moves and renames above may have been announced too; only the
    // difference matters.
    const qlong heard = listener->heard;
    // Turning embedding off for a snapshot that lives in the list is announced once, though the
    // flag still reads 1 afterwards.
    object_method(owner, gensym("setembedsnapshot"), reinterpret_cast<void *>(qlong(0)),
                  reinterpret_cast<void *>(qlong(0)));
    EXPECT_EQ(listener->heard, heard + 1);
    EXPECT_EQ(ask("getembedsnapshot", reinterpret_cast<void *>(qlong(0))), 1)
        << "the embed flag stays as it was";
}

TEST_F(SnapshotListTest, ProposedNamesCountInBracketsFromTheNumberGiven) {
    // The names cover a plain one, two neighbouring numbers, a bracket that is not a pure number,
    // and a bracket with nothing before it.
    take({"take", "take[3]", "take[4]", "mix[2x]", "[7]"});
    struct Case {
        qlong index;
        const char *proposed;
    };
    // "take" gets [1], which is free. "take[3]" counts on from its own number and skips the taken
    // "take[4]", giving "take[5]". In "mix[2x]" the bracket is no number, so it counts as part of
    // the name and [1] is added. Index -1 asks for a name from the owner itself.
    for (const Case c : {Case{0, "take[1]"}, Case{1, "take[5]"}, Case{3, "mix[2x][1]"},
                         Case{4, "[8]"}, Case{-1, "owner"}}) {
        auto *s = static_cast<symbol *>(object_method(owner, gensym("proposename"),
                                                      reinterpret_cast<void *>(c.index)));
        EXPECT_STREQ(s->name, c.proposed) << c.index;
    }
    // Once the owner's own name is in the list, the proposal for -1 gets a number as well.
    take({"owner"});
    auto *s = static_cast<symbol *>(
        object_method(owner, gensym("proposename"), reinterpret_cast<void *>(qlong(-1))));
    EXPECT_STREQ(s->name, "owner[1]");
}

TEST_F(SnapshotListTest, ExportWritesACopyAndImportReadsItAtTheEndOrOverItsOwnFileId) {
    take({"a", "b"});
    const std::string file = temp.full("exported.qorsnap");
    PostCapture posts;
    // There are only two entries, so index 7 must post an error instead of writing a file.
    send("exportsnapshot", {"7", file});
    EXPECT_TRUE(posts.contains("No valid snapshot position given.", POST_KIND_ERROR));
    send("exportsnapshot", {"1", file});
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(count(), 2) << "the list is not changed";
    // The exported file must stand by itself, without a reference to a file inside it.
    EXPECT_EQ(temp.text("exported.qorsnap").find("fileref"), std::string::npos);

    // take left index 1 current; moving it to 0 shows that the import neither selects the new
    // entry nor shifts the index.
    object_method(owner, gensym("setcurrentsnapshot"), reinterpret_cast<void *>(qlong(0)));
    send("importsnapshot", {file});
    EXPECT_EQ(names(), (Names{"a", "b", "b"}));
    EXPECT_EQ(current(), 0) << "importing leaves the current index";
    EXPECT_EQ(values().back(), 2);
    owner->value = 9;
    // The rename shows that the second import does not find its entry by name: the file still says
    // "b", yet the entry called "renamed" is read over and the count stays 3.
    object_method(owner, gensym("setsnapshotname"), reinterpret_cast<void *>(qlong(2)), gensym("renamed"));
    send("importsnapshot", {file});
    EXPECT_EQ(count(), 3) << "the file's own entry is read over";
    send("importsnapshot", {temp.full("missing.qorsnap")});
    EXPECT_TRUE(posts.contains("could not read snapshot: " + temp.full("missing.qorsnap")));
}

TEST_F(SnapshotListTest, AListSnapshotAppliedReplacesTheListAndItsMomentaryStateWins) {
    take({"a", "b"});
    object_method(owner, gensym("setcurrentsnapshot"), reinterpret_cast<void *>(qlong(1)));
    dictionary *saved = dictionary_new();
    ASSERT_EQ(snapshotlist_appendtodictionary(list, saved), 0);
    dictionary *as_list = nullptr;
    object *o = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, gensym("snapshot"), &o), 0);
    // `o` belongs to `saved`, so it is cloned before `saved` is freed. The clone is used until the
    // end of the test.
    as_list = dictionary_clone(reinterpret_cast<dictionary *>(o));
    object_free(saved);

    // Index 0 twice empties the list, because the second entry moves up after the first deletion.
    // What is found afterwards can only come from the applied dictionary.
    send("deletesnapshot", {"0"});
    send("deletesnapshot", {"0"});
    owner->applied->clear();
    object_method(owner, gensym("applysnapshot"), as_list);
    EXPECT_EQ(names(), (Names{"a", "b"}));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(*owner->applied, Values{2}) << "the current snapshot's payload";

    // The first call captures 42. The value is then changed without telling the list, so the
    // second call still answers 42 from its cache; only snapshotlist_devalidate_snapshot makes the
    // next call capture 43. Each call hands out a dictionary of the caller's own, which is why
    // `cached` is freed after each use.
    owner->value = 42;
    dictionary *momentary = nullptr;
    ASSERT_EQ(snapshotlist_momentary_snapshot(list, &momentary), 0);
    owner->value = 43;
    dictionary *cached = nullptr;
    snapshotlist_momentary_snapshot(list, &cached);
    EXPECT_DOUBLE_EQ(gain_of(momentary), -1);
    double v = 0;
    dictionary_getfloat(sub(cached, "snapshot"), gensym("value"), &v);
    EXPECT_EQ(v, 42) << "cached while the owner still matches";
    snapshotlist_devalidate_snapshot(list);
    object_free(cached);
    snapshotlist_momentary_snapshot(list, &cached);
    dictionary_getfloat(sub(cached, "snapshot"), gensym("value"), &v);
    EXPECT_EQ(v, 43);
    object_free(cached);

    dictionary *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(as_list, gensym("snapshotlist"), &o), 0);
    // Not a copy: `inner` is the dictionary inside `as_list`, so the entry added next becomes part
    // of `as_list`. `momentary` then belongs there and is not freed separately.
    inner = reinterpret_cast<dictionary *>(o);
    dictionary_appenddictionary(inner, gensym("momentary_snapshot"), &momentary->d_ob);
    owner->applied->clear();
    // The dictionary goes in as a single object atom. Index 1 is still saved as current and holds
    // 2, but the momentary state of 42 is applied in its place, and afterwards no snapshot counts
    // as current.
    atom a;
    atom_setobj(&a, as_list);
    EXPECT_EQ(snapshotlist_setvalueof(list, 1, &a), 0);
    EXPECT_EQ(*owner->applied, Values{42});
    EXPECT_EQ(current(), -1);

    qlong argc = 0;
    atom *argv = nullptr;
    // The caller owns both the dictionary in the atom and the atom array, and frees them
    // separately.
    ASSERT_EQ(snapshotlist_getvalueof(list, &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    object_free(static_cast<object *>(atom_getobj(argv)));
    sysmem_freeptr(argv);
    object_free(as_list);
    // The cached state has to be dropped too, or the call could answer from it without asking the
    // owner. With neither available it returns -1.
    owner->cansnapshot = 0;
    snapshotlist_devalidate_snapshot(list);
    EXPECT_EQ(snapshotlist_momentary_snapshot(list, &cached), -1);
}

TEST_F(SnapshotListTest, ADocumentWithTwoSnapshotsRestoresTheSecondAtLoad) {
    take({"first", "second"});
    object_method(owner, gensym("setcurrentsnapshot"), reinterpret_cast<void *>(qlong(1)));
    // Differs from the stored 1 and 2, so a state captured by mistake during the save could not
    // pass for either of them.
    owner->value = 7;
    object_attr_setlong(owner, gensym("autosave"), 1);
    dictionary *document = dictionary_new();
    ASSERT_EQ(snapshotlist_appendtodictionary(list, document), 0);
    EXPECT_EQ(keys_of(document), (Names{"autosave", "snapshot"}));
    EXPECT_EQ(count(), 2) << "no save context: no new snapshot";
    free_owner();

    make_owner(document);
    // Freed right after the set-up: the list may not lean on the document, and the names and
    // payloads are read from it only below.
    object_free(document);
    EXPECT_EQ(names(), (Names{"first", "second"}));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(object_attr_getlong(owner, gensym("autosave")), 1);
    EXPECT_EQ(object_attr_getlong(owner, gensym("autosavesnapshot")), 1) << "the same switch";
    // Set-up selects the snapshot but applies nothing, and asking whether a restore will happen
    // applies nothing either. The single 2 in `applied` comes from snapshotlist_initial_restore,
    // which the caller has to call.
    EXPECT_EQ(snapshotlist_will_restore(list), 1);
    EXPECT_EQ(snapshotlist_initial_restore(list), 1);
    EXPECT_EQ(*owner->applied, Values{2});

    free_owner();
    // This document has no "autosave" key, so the default passed to make_owner decides.
    dictionary *bare = dictionary_new();
    make_owner(bare, 1);
    EXPECT_EQ(object_attr_getlong(owner, gensym("autosave")), 1) << "the default without the key";
    object_free(bare);
}

TEST_F(SnapshotListTest, AutosaveTakesASnapshotOnlyInsideASaveContext) {
    struct Case {
        qlong autosave;
        bool context;
        std::vector<std::string> existing;
        Values after;
    };
    // The owner holds 9 at the save. An empty list gains an entry with 9; with a and b, the
    // current b is replaced, so {1, 2} becomes {1, 9}. Without a save context or with the switch
    // off the values stay as taken.
    const Case cases[] = {
        {1, true, {}, {9}},
        {1, true, {"a", "b"}, {1, 9}},
        {1, false, {"a", "b"}, {1, 2}},
        {0, true, {"a", "b"}, {1, 2}},
    };
    for (const Case &c : cases) {
        free_owner();
        make_owner(nullptr);
        take(c.existing);
        object_attr_setlong(owner, gensym("autosavesnapshot"), c.autosave);
        owner->value = 9;
        // The context has to be open around the append call only; it is ended before the checks so
        // that it does not reach into the next case.
        if (c.context)
            eventcontext_begin(13, 0, nullptr, nullptr);
        dictionary *d = dictionary_new();
        snapshotlist_appendtodictionary(list, d);
        if (c.context)
            eventcontext_end();
        EXPECT_EQ(values(), c.after) << c.autosave << c.context << c.existing.size();
        qlong saved = -1;
        // The switch is written in all four cases, off as well as on, under "autosave" even though
        // it was set through "autosavesnapshot".
        dictionary_getlong(d, gensym("autosave"), &saved);
        EXPECT_EQ(saved, c.autosave);
        object_free(d);
    }
}

TEST_F(SnapshotListTest, TheOwnerStopsMatchingOnlyWithACurrentSnapshotWithContent) {
    // With an empty list there is nothing to match, so the attribute reads 0 from the start. In
    // the second half it goes from 1 after taking to 0 after the call, and back to 1 once the
    // snapshot is restored.
    snapshotlist_devalidate_snapshot(list);
    EXPECT_EQ(object_attr_getlong(owner, gensym("snapshotvalid")), 0);
    free_owner();
    make_owner(nullptr);
    take({"a"});
    EXPECT_EQ(object_attr_getlong(owner, gensym("snapshotvalid")), 1);
    snapshotlist_devalidate_snapshot(list);
    EXPECT_EQ(object_attr_getlong(owner, gensym("snapshotvalid")), 0);
    send("restore");
    EXPECT_EQ(object_attr_getlong(owner, gensym("snapshotvalid")), 1);
}

TEST_F(SnapshotListTest, FileSnapshotsStayWhileTheirFileIsThereAndDeletingAllTakesTheFiles) {
    const std::string file = temp.full("kept.qorsnap");
    owner->value = 5;
    // A path as the argument makes a file snapshot, named after the file without its extension.
    // Such an entry answers 0 to "getembedsnapshot".
    send("snapshot", {file});
    send("addsnapshot", {temp.full("gone.qorsnap")});
    take({"embedded"});
    EXPECT_EQ(names(), (Names{"kept", "gone", "embedded"}));
    EXPECT_EQ(ask("getembedsnapshot", reinterpret_cast<void *>(qlong(0))), 0);
    EXPECT_TRUE(fs::exists(file));
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    EXPECT_EQ(ask("getfileinfo", reinterpret_cast<void *>(qlong(0)), name, &path), 0);
    EXPECT_STREQ(name, "kept.qorsnap");
    EXPECT_EQ(path, folder());

    // The file is removed behind the list's back, so the list notices only when the update is
    // forced. That drops index 1, and "embedded" moves from 2 to 1 for the checks that follow.
    fs::remove(temp.full("gone.qorsnap"));
    snapshotlist_forceupdatefilesnapshots(list);
    EXPECT_EQ(names(), (Names{"kept", "embedded"})) << "a file snapshot whose file is gone goes";

    snapshotlist_rewriteorigin(list, gensym("renamed song"));
    // The embedded snapshot is read back through a reader on its dictionary, the file snapshot
    // directly from its entry; the new origin has to reach both kinds.
    Owned reader(snapshotreader_from_dictionary(snapshotlist_snapshot(rec(), 1)));
    EXPECT_STREQ(snapshotreader_getorigin(reader.get())->name, "renamed song");
    EXPECT_STREQ(snapshot_getorigin(snapshotlist_snapshot(rec(), 0))->name, "renamed song");
    EXPECT_STREQ(snapshot_getfileid(snapshotlist_snapshot(rec(), 0))->name, "")
        << "a file snapshot of a named origin stops referring to its file";

    // Starts over because the rewritten entry no longer refers to its file. A new file snapshot is
    // needed to show that deleting all removes the file from disk as well.
    free_owner();
    make_owner(nullptr);
    send("snapshot", {file});
    snapshotlist_deleteallsnapshots(list);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SnapshotListTest, TheMessagesLeaveTheirFileTypeAndQueriesAnswerBadIndexes) {
    qlong n = 0, flag = 0;
    uint32_t *types = nullptr;
    // The owner answers through the three pointers. The array of types is allocated for the
    // caller, who frees it.
    object_method(owner, gensym("filetype"), &n, &types, &flag);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(types[0], kSnapshotFileType);
    EXPECT_EQ(flag, 1);
    sysmem_freeptr(types);
    EXPECT_EQ(object_method(owner, gensym("snapshotlist")), list);
    char name[PATH_FILENAME_MAX];
    int16_t path = 0;
    // The list is empty, so index 3 is bad. "getfileinfo" reports that with -1, but
    // "getembedsnapshot" answers 0, the same as for a file snapshot.
    EXPECT_EQ(ask("getfileinfo", reinterpret_cast<void *>(qlong(3)), name, &path), -1);
    EXPECT_EQ(ask("getembedsnapshot", reinterpret_cast<void *>(qlong(3))), 0);
}

} // namespace
} // namespace qor::test::snapshots

namespace qor::test::snapshots {
namespace {

// Answers every file panel with the file or folder the test names.
struct PanelAnswer {
    std::string chosen;
    int asked = 0;
    DialogResponderSlot previous;
    // Installs itself as the responder and keeps the one it displaced, which the destructor puts
    // back. The object must therefore outlive every panel it is meant to answer, and nested ones
    // have to end in reverse order.
    explicit PanelAnswer(std::string path) : chosen(std::move(path)) {
        previous = dialog_setresponder(&respond, this);
    }
    ~PanelAnswer() { dialog_setresponder(previous.responder, previous.context); }
    // Static because the responder is a plain function; the object comes back through the context
    // pointer. Every dialog is counted, but only a file panel is answered: other content returns 0
    // and nothing is chosen.
    static int respond(void *self, const char *, juce::Component &content) {
        auto *me = static_cast<PanelAnswer *>(self);
        me->asked++;
        auto *panel = dynamic_cast<FilePanelComponent *>(&content);
        if (!panel)
            return 0;
        panel->choose({juce::File(me->chosen)});
        return 1;
    }
};

TEST_F(SnapshotListTest, ExportingAllWritesEachIntoTheChosenFolderAndImportingReadsTheChosenFile) {
    // Declared first so that the toolkit is still there when the last panel is gone.
    juce::ScopedJuceInitialiser_GUI toolkit; // the panels are the toolkit's
    take({"a", "b", "a"});
    const std::string out = temp.full("out");
    fs::create_directory(out);
    {
        // The block limits this answer to the export, so the import below meets a responder of its
        // own.
        PanelAnswer folder(out);
        object_method(owner, gensym("exportallsnapshots"));
        EXPECT_EQ(folder.asked, 1);
    }
    // Two snapshots are called "a": the first gets the plain file name and the second the name
    // with the day added, so neither overwrites the other.
    EXPECT_EQ(folder_tree(out), (std::set<std::string>{"a.qorsnap", "b.qorsnap",
                                                       "a_" + day_stamp() + ".qorsnap"}))
        << "one file each, named by the naming rules";
    EXPECT_EQ(count(), 3) << "the list is not changed";
    {
        // "b" was taken second and holds 2, which is the value expected at the end of the list
        // after the import.
        PanelAnswer file(out + "/b.qorsnap");
        object_method(owner, gensym("importsnapshots"));
        EXPECT_EQ(file.asked, 1);
    }
    EXPECT_EQ(names(), (Names{"a", "b", "a", "b"})) << "read in at the end";
    EXPECT_EQ(values().back(), 2);
    PostCapture posts;
    {
        // The panel is answered with a file that does not exist, so the failure comes from reading
        // it and not from a cancelled panel. The list keeps its four entries.
        PanelAnswer nothing(temp.full("no such file.qorsnap"));
        object_method(owner, gensym("importsnapshots"));
    }
    EXPECT_TRUE(posts.contains("could not read snapshot", POST_KIND_ERROR));
    EXPECT_EQ(count(), 4);
}

} // namespace
} // namespace qor::test::snapshots

namespace qor::test::snapshots {
namespace {

TEST_F(SnapshotListTest, MessagesFromAnotherThreadWaitForTheMainThread) {
    owner->value = 4;
    std::thread other([&] {
        // The array lives on the other thread's stack, is reused for the second message and is
        // gone before either one runs. The waiting messages must therefore carry atoms of their
        // own.
        atom a[2];
        atom_setlong(a, 0);
        atom_setsym(a + 1, gensym("from afar"));
        object_method_typed(owner, gensym("addsnapshot"), 2, a, nullptr);
        atom_setlong(a, 0);
        object_method_typed(owner, gensym("restore"), 1, a, nullptr);
    });
    // After the join both messages have certainly been sent, so a count of 0 means that they are
    // waiting, not that they are late.
    other.join();
    EXPECT_EQ(count(), 0) << "nothing happens off the main thread";
    // Runs what is waiting, here on the main thread. The order shows in the result: a restore that
    // ran before the add would find an empty list and apply nothing, so the 4 proves that the add
    // came first.
    sched_dequeue();
    EXPECT_EQ(names(), Names{"from afar"});
    EXPECT_EQ(*owner->applied, Values{4}) << "in the order they were sent";
}

} // namespace
} // namespace qor::test::snapshots
