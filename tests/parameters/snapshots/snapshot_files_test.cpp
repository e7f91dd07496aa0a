// Snapshot dictionaries and files: the writer's key order with and
// without a file reference, what files never hold, the reader's refusals
// and defaults, file ids, deep and shallow type fits, the file name rules
// and the folder new snapshot files go to.
#include "snapshot_file_fixture.h"

#include "files/paths/paths_hooks.h"
#include "parameters/snapshots/snapshot_hooks.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/pathlist.h"
#include "qor/systime.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstdio>
#include <filesystem>

namespace qor::test::snapshots {
namespace {

namespace fs = std::filesystem;

using Keys = std::vector<std::string>;

TEST_F(SnapshotFiles, TheWriterAppendsItsKeysInOrderAndOnlyDictionariesInMemoryCarryTheReference) {
    Owned w = writer("take", 0.5);
    OwnedDict list(dictionary_new());
    dictionary_appendlong(list.get(), S("current_snapshot"), 0);
    snapshotwriter_addlist(w.get(), list.get());
    // The writer has a payload and a list by now but was given no file, so the keys end with
    // snapshotlist.
    EXPECT_EQ(keys_of(built(w.get()).get()),
              (Keys{"filetype", "version", "minorversion", "name", "origin", "type", "subtype",
                    "embed", "snapshot", "snapshotlist"}))
        << "no file name: no reference";

    // The name is given without a suffix on purpose: the reference built next has to say
    // take.qorsnap.
    snapshotwriter_addfileref(w.get(), S("take"), folder_sym(), -1);
    OwnedDict d = built(w.get());
    EXPECT_EQ(keys_of(d.get()).back(), "fileref");
    EXPECT_EQ(keys_of(sub(d.get(), "fileref")),
              (Keys{"name", "filename", "filepath", "filepos", "snapshotfileid"}));
    symbol *filename = nullptr, *filetype = nullptr;
    qlong version = 0;
    dictionary_getsym(sub(d.get(), "fileref"), S("filename"), &filename);
    dictionary_getsym(d.get(), S("filetype"), &filetype);
    dictionary_getlong(d.get(), S("version"), &version);
    EXPECT_STREQ(filename->name, "take.qorsnap");
    EXPECT_STREQ(filetype->name, "Q52Snapshot");
    EXPECT_EQ(version, 2);

    ASSERT_EQ(snapshotwriter_writefilesnapshot(w.get()), 0);
    // Searches the raw text instead of reading the file back, because a reader could hide a
    // reference that was written by mistake.
    const std::string text = temp.text("take.qorsnap");
    EXPECT_NE(text.find("\"Q52Snapshot\""), std::string::npos);
    EXPECT_EQ(text.find("fileref"), std::string::npos) << text;
    Owned back(snapshotreader_from_filename("take.qorsnap", folder()));
    ASSERT_NE(back, nullptr);
    // The peeked dictionary stays the reader's and is not freed here, unlike the payload fetched
    // below, which the caller has to free.
    dictionary *read = snapshotreader_peek(back.get());
    EXPECT_EQ(keys_of(read), (Keys{"filetype", "version", "minorversion", "name", "origin", "type",
                                   "subtype", "embed", "snapshot", "snapshotlist"}));
    dictionary *payload = nullptr;
    ASSERT_EQ(snapshotreader_getpayload(back.get(), &payload), 0);
    EXPECT_EQ(gain_of(payload), 0.5);
    object_free(payload);
}

TEST_F(SnapshotFiles, EachBuildStartsAfreshAndTheEmbedFlagOfAStoredSnapshotNeverChanges) {
    Owned w = writer("take", 1);
    // Built before the flag and the origin change, then compared with a later build from the same
    // writer: the key lists have to be equal, so nothing piles up between builds.
    OwnedDict first = built(w.get());
    snapshotwriter_setembed(w.get(), 1);
    snapshotwriter_setorigin(w.get(), S("other"));
    OwnedDict second = built(w.get());
    EXPECT_EQ(keys_of(first.get()), keys_of(second.get())) << "no key twice";
    EXPECT_EQ(snapshot_getembed(second.get()), 1);
    EXPECT_STREQ(snapshot_getorigin(second.get())->name, "other");
    // On a built snapshot this call has no effect and the flag stays 1, though the writer's own
    // setter did change it. The rename that follows does take hold, so the stored dictionary is
    // not simply read-only.
    snapshot_setembed(second.get(), 0);
    EXPECT_EQ(snapshot_getembed(second.get()), 1);
    snapshot_setname(second.get(), S("renamed"));
    EXPECT_STREQ(snapshot_getname(second.get())->name, "renamed");
}

std::string json(const std::string &inside) {
    return "{ " + inside + " }";
}

TEST_F(SnapshotFiles, TheReaderRefusesWhatLacksARequiredKeyOrIsTooNewAndDefaultsTheRest) {
    struct Case {
        const char *what;
        std::string text;
        bool reads;
    };
    // The pieces are kept apart so that each refused case differs from the complete one in a
    // single point, either one key left out or the version raised.
    const std::string name = "\"name\": \"n\"", type = "\"type\": \"patcher\"",
                      filetype = "\"filetype\": \"Q52Snapshot\"";
    // Versions 1 and 2 are read and 3 is refused. The filetype key has to be there, but its text
    // is not checked, as the case with "x" shows.
    const Case cases[] = {
        {"complete", json(filetype + ", \"version\": 2, " + name + ", " + type), true},
        {"any file type text", json("\"filetype\": \"x\", \"version\": 1, " + name + ", " + type),
         true},
        {"no filetype", json("\"version\": 2, " + name + ", " + type), false},
        {"no type", json(filetype + ", \"version\": 2, " + name), false},
        {"no version", json(filetype + ", " + name + ", " + type), false},
        {"no name", json(filetype + ", \"version\": 2, " + type), false},
        {"version 3", json(filetype + ", \"version\": 3, " + name + ", " + type), false},
    };
    for (const Case &c : cases) {
        OwnedDict d(dictionary_fromjson(c.text.c_str()));
        ASSERT_NE(d, nullptr) << c.what;
        Owned r(snapshotreader_from_dictionary(d.get()));
        EXPECT_EQ(r != nullptr, c.reads) << c.what;
        // Each round overwrites the same file, so the verdict from disk is compared for exactly
        // the text that was just tried in memory.
        temp.put("case.qorsnap", c.text);
        Owned f(snapshotreader_from_filename("case.qorsnap", folder()));
        EXPECT_EQ(f != nullptr, c.reads) << c.what << " from a file";
        // A refused dictionary gives no reader, so the defaults below are checked only for the
        // cases that read.
        if (!r)
            continue;
        EXPECT_STREQ(snapshotreader_getname(r.get())->name, "n");
        EXPECT_STREQ(snapshotreader_getorigin(r.get())->name, "") << c.what;
        EXPECT_EQ(snapshotreader_haspayload(r.get()), 0);
        EXPECT_EQ(snapshotreader_haslist(r.get()), 0);
        symbol *file = nullptr, *dir = nullptr;
        qlong position = 0;
        // None of the readable cases has a file reference, so the outputs have to be filled with
        // defaults. The position starts at 0 here and must come back as -1.
        snapshotreader_getreference(r.get(), &file, &dir, &position);
        EXPECT_STREQ(file->name, "");
        EXPECT_EQ(position, -1);
    }
}

TEST_F(SnapshotFiles, AFileThatIsNoJsonGivesAnEmptyReaderAndAMissingFileNone) {
    // A file that is not there gives no reader at all, whereas one with unusable contents gives a
    // reader that fits no type and holds nothing. Callers have to tell the two apart.
    EXPECT_EQ(snapshotreader_from_filename("absent.qorsnap", folder()), nullptr);
    symbol *any[] = {S("patcher"), S("list")};
    // The second text is valid JSON but an array, so it has no keys to read; the last one breaks
    // off in the middle of a value.
    for (const char *bytes : {"not json at all", "[1, 2, 3]", "", "{ \"unclosed\": "}) {
        temp.put("junk.qorsnap", bytes);
        Owned r(snapshotreader_from_filename("junk.qorsnap", folder()));
        ASSERT_NE(r, nullptr) << bytes;
        EXPECT_EQ(snapshotreader_fitstype(r.get(), 2, any, 1), 0) << bytes;
        // A made-up non-null pointer that is never followed. The failing call has to reset it to
        // null, which a variable that started as null could not show.
        dictionary *d = reinterpret_cast<dictionary *>(1);
        EXPECT_NE(snapshotreader_getpayload(r.get(), &d), 0);
        EXPECT_EQ(d, nullptr);
        EXPECT_NE(snapshotreader_getlist(r.get(), &d), 0);
    }
}

// The digest of the full name, origin and position, as the file id is
// defined, computed here by the toolkit.
std::string md5_of(const std::string &text) {
    // Takes the bytes of the text without a terminating null and gives 32 hex digits.
    return juce::MD5(text.data(), text.size()).toHexString().toStdString();
}

TEST_F(SnapshotFiles, TheFileIdIsTheDigestOfFullNameOriginAndPosition) {
    char full[PATH_CHARS_MAX];
    // No take.qorsnap has been written in this test; the full path is formed from folder and name
    // alone, and so is the file id.
    ASSERT_EQ(path_topotentialname(folder(), "take.qorsnap", full, 0), 0);
    struct Case {
        const char *origin;
        qlong position;
    };
    std::set<std::string> seen;
    for (const Case c : {Case{"song", -1}, Case{"song", 0}, Case{"song", 3}, Case{"other", -1}}) {
        symbol *id = snapshot_makefileid("take.qorsnap", folder(), S(c.origin), c.position);
        // The three parts are joined without separators: for origin "song" and position 3 the
        // digested text ends in "take.qorsnapsong3", for position -1 in "take.qorsnapsong-1".
        EXPECT_EQ(id->name, md5_of(std::string(full) + c.origin + std::to_string(c.position)));
        EXPECT_EQ(std::string(id->name).size(), 32u);
        seen.insert(id->name);
    }
    EXPECT_EQ(seen.size(), 4u) << "another origin or position is another file id";

    Owned w = writer("take", 1);
    snapshotwriter_addfileref(w.get(), S("take.qorsnap"), folder_sym(), -1);
    OwnedDict d = built(w.get());
    // The id inside a built reference has to be the same symbol as the one computed directly, with
    // the fixture's default origin "song" and the position passed to the writer.
    EXPECT_EQ(snapshot_getfileid(d.get()), snapshot_makefileid("take.qorsnap", folder(), S("song"), -1));
}

// A list snapshot holding entries of the given types.
OwnedDict list_snapshot(std::vector<const char *> types) {
    std::vector<atom> entries;
    for (const char *t : types) {
        object *w = snapshotwriter_new(S("e"), S("o"), t, "Undefined", 1);
        dictionary *d = nullptr;
        snapshotwriter_buildtodictionary(w, &d);
        // The writer can go as soon as its dictionary is built; the dictionary lives on as an
        // entry of the list.
        object_free(w);
        atom a;
        atom_setobj(&a, d);
        entries.push_back(a);
    }
    // Added whatever types were asked for, so even a list with no types holds this one entry. A
    // deep fit has to pass over it.
    dictionary *junk = dictionary_new(); // an entry that is no snapshot
    atom a;
    atom_setobj(&a, junk);
    entries.push_back(a);
    dictionary *list = dictionary_new();
    dictionary_appendlong(list, S("current_snapshot"), 0);
    atomarray *array = atomarray_new(qlong(entries.size()), entries.data());
    // Makes the array own the entry dictionaries, so they are freed with the list and need no
    // clean-up of their own.
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(list, S("entries"), reinterpret_cast<object *>(array));
    object *w = snapshotwriter_new(S("snapshotlist"), S("jpatcher"), "list", "Undefined", 1);
    snapshotwriter_addlist(w, list);
    // Freed before the build below, so the writer must not need the caller's list once it has been
    // added.
    object_free(list);
    dictionary *d = nullptr;
    snapshotwriter_buildtodictionary(w, &d);
    object_free(w);
    return OwnedDict(d);
}

TEST_F(SnapshotFiles, ADeepFitChecksEveryEntryOfAListAndAShallowOneOnlyItsType) {
    symbol *patcher_only[] = {S("patcher")};
    symbol *both[] = {S("patcher"), S("list")};
    struct Case {
        const char *what;
        std::vector<const char *> entries;
        qlong count;
        symbol **types;
        qlong deep, shallow;
    };
    // A deep fit looks at the entries and not at the word "list": two patcher entries fit when
    // only "patcher" is accepted, while the shallow fit fails because the snapshot's own type is
    // list. With both types accepted, the movie entry fails deeply and the list passes shallowly.
    // With no types given, neither fits.
    const Case cases[] = {
        {"patcher entries, patcher accepted", {"patcher", "patcher"}, 1, patcher_only, 1, 0},
        {"a foreign entry", {"patcher", "movie"}, 2, both, 0, 1},
        {"no types given", {"patcher"}, 0, nullptr, 0, 0},
        {"no entries", {}, 1, patcher_only, 1, 0},
    };
    for (const Case &c : cases) {
        OwnedDict d = list_snapshot(c.entries);
        Owned r(snapshotreader_from_dictionary(d.get()));
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(snapshotreader_fitstype(r.get(), c.count, c.types, 1), c.deep) << c.what;
        EXPECT_EQ(snapshotreader_fitstype(r.get(), c.count, c.types, 0), c.shallow) << c.what;
    }
    OwnedDict bare(dictionary_fromjson(
        "{ \"filetype\": \"Q52Snapshot\", \"version\": 2, \"name\": \"l\", \"type\": \"list\" }"));
    Owned r(snapshotreader_from_dictionary(bare.get()));
    EXPECT_EQ(snapshotreader_fitstype(r.get(), 1, patcher_only, 1), 1)
        << "a list snapshot without a list dictionary fits deeply";
    // The built dictionary is a temporary that is gone after this statement, while the reader is
    // still used on the next two lines.
    Owned single(snapshotreader_from_dictionary(built(writer("p", 1).get()).get()));
    EXPECT_EQ(snapshotreader_fitstype(single.get(), 1, patcher_only, 1), 1);
    // Stepping one into the array with a count of 1 leaves "list" as the only accepted type, which
    // a patcher snapshot does not fit.
    EXPECT_EQ(snapshotreader_fitstype(single.get(), 1, both + 1, 1), 0);
}

TEST_F(SnapshotFiles, FileNamesGetTheSuffixOnlyWithoutADotAndStayWithinTheirLength) {
    struct Case {
        std::string given, expected;
    };
    // Without a dot the name gets the suffix, but only after it is cut: of the 600 letters 511
    // stay, and the suffix comes on top of those.
    const std::string long_name(600, 'a');
    const Case cases[] = {
        {"take", "take.qorsnap"},
        {"take.old", "take.old"},
        {"take.qorsnap", "take.qorsnap"},
        {long_name, std::string(511, 'a') + ".qorsnap"},
    };
    for (const Case &c : cases) {
        Owned w = writer("n", 1);
        snapshotwriter_addfileref(w.get(), S(c.given.c_str()), folder_sym(), -1);
        // Cutting the name to 20 letters only keeps the failure message short.
        EXPECT_EQ(snapshotwriter_getfilename(w.get())->name, c.expected) << c.given.substr(0, 20);
    }
}

// Month and day are padded to two digits, so month 3 and day 7 give 0307 after the year. The text
// has to match the date part of the file names exactly.
std::string today() {
    datetime now{};
    systime_datetime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%d%02d%02d", int(now.year), int(now.month), int(now.day));
    return text;
}

TEST_F(SnapshotFiles, NewFilesOfOneNameCountUpFromTheDaysDate) {
    std::vector<std::string> written;
    for (int i = 0; i < 4; i++) {
        Owned w = writer("take", i);
        snapshotwriter_addfileref(w.get(), S(""), folder_sym(), -1);
        // Each round has to reach the disk before the next begins, because the files already in
        // the folder are what push the following name on.
        ASSERT_EQ(snapshotwriter_writefilesnapshot(w.get()), 0);
        written.push_back(snapshotwriter_getfilename(w.get())->name);
    }
    const std::string day = today();
    // The plain name comes first, then the name with the date, and only then a counter that starts
    // at 1.
    EXPECT_EQ(written, (Keys{"take.qorsnap", "take_" + day + ".qorsnap",
                             "take_" + day + "_1.qorsnap", "take_" + day + "_2.qorsnap"}));
    // The third name belongs to the round with i at 2, and i was also the gain, so a payload of 2
    // shows that no later round wrote over this file.
    Owned second(snapshotreader_from_filename(written[2].c_str(), folder()));
    dictionary *payload = nullptr;
    ASSERT_EQ(snapshotreader_getpayload(second.get(), &payload), 0);
    EXPECT_EQ(gain_of(payload), 2) << "each file holds its own snapshot";
    object_free(payload);
}

TEST_F(SnapshotFiles, ASnapshotNameNeverWritesOutsideTheFolderAndKeepsItsName) {
    // A folder below the temporary one, so that a file put beside it instead of in it would show
    // up in the final count.
    const std::string inner = temp.full("inner");
    fs::create_directory(inner);
    struct Case {
        const char *name, *file;
    };
    // Slashes and leading dots become underscores, while later dots stay. In "../../escape" the
    // first two dots and the slash after them give three underscores, the next two dots are kept,
    // and the last slash gives one more. A snapshot without a name is filed as "snapshot".
    for (const Case c : {Case{"../../escape", "___.._escape.qorsnap"}, Case{"a/b", "a_b.qorsnap"},
                         Case{".hidden", "_hidden.qorsnap"}, Case{"", "snapshot.qorsnap"}}) {
        Owned w = writer(c.name, 1);
        snapshotwriter_addfileref(w.get(), S(""), gensym(inner.c_str()), -1);
        ASSERT_EQ(snapshotwriter_writefilesnapshot(w.get()), 0) << c.name;
        EXPECT_STREQ(snapshotwriter_getfilename(w.get())->name, c.file);
        EXPECT_TRUE(fs::exists(inner + "/" + c.file)) << c.name;
        OwnedDict d = built(w.get());
        // Only the file name is altered; the name stored in the snapshot keeps its slashes and
        // dots.
        EXPECT_STREQ(snapshot_getname(d.get())->name, c.name);
    }
    // The inner folder and one file per case make five. A file written elsewhere, or two cases
    // sharing one name, would change the number.
    EXPECT_EQ(folder_tree(temp.dir).size(), 5u) << "the folder and its four files, nothing beside";
}

// A project that keeps snapshots in a folder of its own.
int16_t g_project_snapshots = 0;
// Holds only the object header; the folder it reports is kept in g_project_snapshots, which a test
// can change while the one project object lives on.
struct Project {
    object ob;
};
// The folder id travels back in a pointer-sized return value. A kind other than qorsnapshot gets
// 0, which stands for no folder.
void *project_path(Project *, symbol *kind) {
    return reinterpret_cast<void *>(qlong(kind == gensym("qorsnapshot") ? g_project_snapshots : 0));
}
Project *the_project() {
    // Class and object are both made on first use and then kept, so each call of the hook returns
    // the same project.
    static qorclass *c = [] {
        qorclass *k = class_new("snapshot_test_project", nullptr, nullptr, sizeof(Project), nullptr, 0);
        class_addmethod(k, M(project_path), "getpathforfilekind", ATOM_CANT, 0);
        return k;
    }();
    static auto *p = static_cast<Project *>(object_alloc(c));
    return p;
}
void *current_project(void *) { return the_project(); }

TEST_F(SnapshotFiles, NewFilesGoToTheProjectsFolderElseTheUsersSnapshotsFolderElseTheDesktop) {
    const std::string home = std::getenv("HOME");
    // Has to stay ahead of the removals below: they wipe Documents under HOME, and the ASSERT ends
    // the test unless HOME is the folder made for the test program.
    ASSERT_NE(home.find("qor-test-home-"), std::string::npos) << "the test program's own home";
    std::error_code ignored;
    // The error code overload does not throw when the removal fails, so a missing folder does no
    // harm.
    fs::remove_all(home + "/Documents", ignored);
    fs::create_directories(home + "/Documents");
    fs::create_directories(home + "/Desktop");
    const std::string snapshots = home + "/Documents/" + path_userqorfoldername() + "/Snapshots";

    symbol *made = snapshot_snapshotfolder();
    EXPECT_TRUE(fs::is_directory(snapshots)) << "made when missing";
    EXPECT_EQ(snapshot_folderid(made), folder_id(snapshots));

    // A copy of the whole hook table, put back once both project cases have been tried, so the
    // last part runs without a project again.
    PathsHooks kept = paths_hooks();
    g_project_snapshots = folder();
    paths_hooks().event_getproject = current_project;
    EXPECT_EQ(snapshot_folderid(snapshot_snapshotfolder()), folder());
    // The project is still current but now reports 0, and the choice has to move on to the user's
    // folder instead of taking 0 as a folder.
    g_project_snapshots = 0;
    EXPECT_EQ(snapshot_folderid(snapshot_snapshotfolder()), folder_id(snapshots))
        << "a project without such a folder does not answer";
    paths_hooks() = kept;

    fs::remove_all(snapshots, ignored);
    // A plain file under this name keeps the folder from being created. The stream is a temporary,
    // so the file is closed and on disk before the folder is asked for.
    std::ofstream(snapshots) << "a file where the folder would be";
    // Has to exist before the call, or the message posted during it would be missed.
    PostCapture posts;
    symbol *fallback = snapshot_snapshotfolder();
    EXPECT_TRUE(posts.contains("could not create 'Snapshots' folder in the Qor folder"));
    EXPECT_EQ(snapshot_folderid(fallback), path_desktopfolder());
    // Clears the blocking file away, so that a later request can create the folder again.
    fs::remove(snapshots, ignored);
}

TEST_F(SnapshotFiles, TheUsersPathIsTriedAgainWithTheSuffixAndTheReaderGetsTheReference) {
    Owned w = writer("take", 0.25);
    snapshotwriter_addfileref(w.get(), S("take.qorsnap"), folder_sym(), -1);
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w.get()), 0);
    // No file has this bare name, so the first try fails and the second, with the suffix added,
    // finds take.qorsnap.
    const std::string bare = temp.full("take");
    Owned r(snapshotreader_from_userpath(gensym(bare.c_str()), 0));
    ASSERT_NE(r, nullptr);
    // Written files hold no reference, so the reader has to form it from the place the file was
    // found. With origin "song" and position -1 the id is the one the writer would have given.
    EXPECT_EQ(snapshotreader_getfileid(r.get()),
              snapshot_makefileid("take.qorsnap", folder(), S("song"), -1));
    EXPECT_EQ(snapshotreader_from_userpath(gensym(temp.full("nothing").c_str()), 0), nullptr);
    EXPECT_EQ(snapshotreader_from_userpath(gensym(temp.full("take.old").c_str()), 0), nullptr)
        << "a name with a suffix is tried once";

    // A stored snapshot without payload reads it from its file.
    dictionary *whole = nullptr;
    ASSERT_EQ(snapshotreader_getsnapshot(r.get(), &whole), 0);
    OwnedDict stored(whole);
    // Takes out the payload but leaves the file reference. haspayload then answers 0, yet
    // getpayload still succeeds by going to the file.
    dictionary_deleteentry(stored.get(), S("snapshot"));
    Owned referring(snapshotreader_from_dictionary(stored.get()));
    EXPECT_EQ(snapshotreader_haspayload(referring.get()), 0);
    dictionary *payload = nullptr;
    ASSERT_EQ(snapshotreader_getpayload(referring.get(), &payload), 0);
    EXPECT_EQ(gain_of(payload), 0.25);
    object_free(payload);
    // With the payload gone from the dictionary and now the file gone too, nothing is left to read
    // from and the call has to fail.
    fs::remove(temp.full("take.qorsnap"));
    EXPECT_NE(snapshotreader_getpayload(referring.get(), &payload), 0) << "the file is gone";
}

TEST_F(SnapshotFiles, DeletingTakesTheReferencesOwnFileNotAnotherOfTheSameNameOnTheSearchPath) {
    const std::string a = temp.full("a"), b = temp.full("b");
    fs::create_directory(a);
    fs::create_directory(b);
    OwnedDict kept, doomed;
    // Two files of the same name, origin and contents in two folders. Only the folder sets their
    // file ids apart.
    for (auto [dir, slot] : {std::pair{a, &kept}, std::pair{b, &doomed}}) {
        Owned w = writer("take", 1);
        snapshotwriter_addfileref(w.get(), S("take.qorsnap"), gensym(dir.c_str()), -1);
        ASSERT_EQ(snapshotwriter_writefilesnapshot(w.get()), 0);
        *slot = built(w.get());
    }
    // Only folder a goes on the search path, so a lookup by name alone leads to the wrong file for
    // the snapshot kept in b.
    path_addpath(folder_id(a), 0, 0);
    // The setting applies beyond this test, so its old value is kept and put back near the end.
    const qlong slow = locatefile_getslowsearch();
    locatefile_setslowsearch(1);
    char name[PATH_FILENAME_MAX];
    int16_t found = 0;
    ASSERT_EQ(snapshot_getfilenameandvol(doomed.get(), name, &found), 0);
    EXPECT_EQ(found, folder_id(a)) << "the search path finds the other file first";

    // Has to go by the reference's own folder and file id. Trusting the lookup just made would
    // remove the file in a.
    snapshot_deletefile(doomed.get());
    EXPECT_TRUE(fs::exists(a + "/take.qorsnap")) << "another snapshot's file stays";
    EXPECT_FALSE(fs::exists(b + "/take.qorsnap"));
    // The snapshot's own file is already gone, so the one in a is the only candidate left by name.
    // Its id differs, and it has to stay.
    snapshot_deletefile(doomed.get());
    EXPECT_TRUE(fs::exists(a + "/take.qorsnap")) << "the same name with another file id stays";

    // Leaves no file under the name and folder that the kept snapshot refers to. The same contents
    // under another name are not its file, so the delete has to leave them alone.
    fs::rename(a + "/take.qorsnap", b + "/moved.qorsnap");
    snapshot_deletefile(kept.get());
    EXPECT_TRUE(fs::exists(b + "/moved.qorsnap"));
    path_removepath(folder_id(a));
    locatefile_setslowsearch(slow);
    EXPECT_EQ(snapshot_fileexists(kept.get()), 0);
    EXPECT_EQ(snapshot_getfilenameandvol(kept.get(), name, &found), -1);
    // The buffer still held the name from the earlier successful lookup, so a failed one has to
    // empty it and not just return -1.
    EXPECT_STREQ(name, "");
}

} // namespace
} // namespace qor::test::snapshots
