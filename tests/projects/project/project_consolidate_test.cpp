/*
** tests/projects/project/project_consolidate_test.cpp
** Consolidating and deconsolidating real project folders: an outside item
** copied in and made local, an item under a package folder not copied,
** leftovers kept in "_DeletedItems" under free names, a patcher that
** refuses to close stopping the run before any file moves, item patchers
** reopened; snapshots zipped, checked with unzip and unpacked again;
** clones, and the hostile names and places they and unpacking refuse.
*/
#include "project_fixture.h"

#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"
#include "files/paths/path_internal.h"
#include "patcher/patchers/patcher_record.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_internal.h"
#include "support/device_chunks.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/patcherfile.h"
#include "qor/pathlist.h"
#include "qor/registry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using namespace qor::test::projects;
using qor::project::DataSpec;
using qor::project::ProjectRecord;
using qor::test::folder_tree;
namespace fs = std::filesystem;

// Builds small project folders in a temporary directory, runs consolidation, snapshots, unpacking,
// cloning and device export on them, and checks the files left behind. Three fixtures stand on one
// another: the first prepares file formats and the search path, the second replaces the save
// dialog and sets the default projects folder, the third adds a device project and its export. A
// test sets the dialog's answer in static fields before the call that opens it. Refusals are
// proved by comparing the folder tree before and after the call. Setup runs from the base fixture
// outwards, and teardown in the opposite order.
class ProjectConsolidate : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // The documents below give their sounds the kind "audiofile", and this ties the .wav
        // suffix to it.
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"),
                       gensym("audiofile"));
        if (!path_getcache())
            path_buildcache();
    }
    void TearDown() override {
        // The search list outlives the test, so the folders added to it are taken off here. Left
        // in, a file such as the global "a.wav" could answer a lookup in a later test.
        for (int16_t f : global)
            path_removepath(f);
        qor::path_cleardefault();
        ProjectFixture::TearDown();
    }
    void on_search_path(int16_t f) {
        // Adds the folder, unlike a query of similar name might suggest, and notes its id so that
        // TearDown can remove it.
        path_build(path_searchlist(), f, 0);
        global.push_back(f);
    }
    DataSpec *item(object *p, const char *name) {
        return qor::project::item_find_anycase(rec(p), name);
    }
    std::set<std::string> tree(const std::string &name = "Beat") {
        // The names are relative to the folder and include subfolders as entries of their own, so
        // an empty folder left behind shows up too.
        return folder_tree(temp.full(name));
    }
    std::vector<int16_t> global;
};

TEST_F(ProjectConsolidate, AnOutsideItemIsCopiedInAndMadeLocalAndLeftoversAreKept) {
    put("Outside/ext.qorpat", kEmptyPatcher);
    put("Beat/notes.md", "loose");
    // The package.json stands for what marks "pkg" as a package folder, which makes the sound in
    // it an item that consolidation must leave in place.
    put("Beat/pkg/package.json", R"({ "name" : "pkg", "version" : "1" })");
    put("Beat/pkg/inpkg.wav", "pkg");
    put("Beat/openactions.txt", "");
    // The path of the outside folder is known only at run time, so the document is joined from
    // pieces around it.
    const std::string document =
        R"({ "contents" : { "patchers" : { "ext.qorpat" : { "kind" : "patcher", "local" : 1,
             "singleton" : { "bootpath" : ")" +
        temp.full("Outside") + R"(" } } }, "media" : { "inpkg.wav" : { "kind" : "audiofile",
             "local" : 1 } } } })";
    object *p = open("Beat", "Beat.qorproj", document);
    ASSERT_NE(p, nullptr);
    // Checked before the run: if the item did not resolve to the outside folder, the copy found
    // later would prove nothing.
    ASSERT_EQ(item(p, "ext.qorpat")->folder, folder("Outside"));
    // The second argument is 1 to consolidate and 0 to deconsolidate. The third asks for a zipped
    // snapshot, so 0 works on the project itself.
    EXPECT_EQ(project_consolidate(p, 1, 0), 0);
    const auto t = tree();
    EXPECT_TRUE(t.count("patchers/ext.qorpat"));
    EXPECT_TRUE(fs::exists(temp.full("Outside/ext.qorpat"))) << "the original stays";
    DataSpec *ext = item(p, "ext.qorpat");
    EXPECT_TRUE(ext->local);
    // A local item carries no folder of its own. The 0 shows that the item no longer points at
    // "Outside".
    EXPECT_EQ(ext->folder, 0);
    // A file under a folder that project walks leave out is not copied.
    EXPECT_TRUE(t.count("pkg/inpkg.wav"));
    EXPECT_FALSE(t.count("media/inpkg.wav"));
    // What is no item is kept, not deleted; the project's own files stay.
    EXPECT_TRUE(t.count("_DeletedItems/notes.md"));
    EXPECT_TRUE(t.count("Beat.qorproj"));
    EXPECT_TRUE(t.count("openactions.txt"));
    // The run's working folder must not outlast it.
    EXPECT_FALSE(t.count("_ConsolidateTemp"));
    // The project still finds its item where it put it.
    char name[PATH_CHARS_MAX] = "ext.qorpat";
    int16_t where = 0;
    ASSERT_EQ(qor::project::doresolvefile(rec(p), name, &where, false), 0);
    EXPECT_EQ(where, folder("Beat/patchers"));
}

TEST_F(ProjectConsolidate, DeconsolidatingMakesAnItemGlobalAndKeepsEveryProjectCopy) {
    put("Global/a.wav", "global");
    put("Beat/media/a.wav", "first");
    // A file of the same name on the search path is what lets the item become global. The two
    // copies differ in their bytes, so the checks can tell which one was moved.
    on_search_path(folder("Global"));
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "contents" : { "media" : { "a.wav" : { "kind" : "audiofile",
                          "local" : 1 } } } })");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(project_consolidate(p, 0, 0), 0);
    EXPECT_FALSE(item(p, "a.wav")->local);
    EXPECT_EQ(temp.text("Beat/_DeletedItems/a.wav"), "first");
    // A second run with a leftover of the same name takes a free name.
    put("Beat/media/a.wav", "second");
    // The first run made the item global. Setting it back by hand gives the second run the same
    // work to do, this time with "a.wav" already taken in "_DeletedItems".
    item(p, "a.wav")->local = 1;
    EXPECT_EQ(project_consolidate(p, 0, 0), 0);
    EXPECT_EQ(temp.text("Beat/_DeletedItems/a.wav"), "first");
    // The number goes before the suffix, so the second leftover is still a .wav file, and the
    // first keeps its name and bytes.
    EXPECT_EQ(temp.text("Beat/_DeletedItems/a 2.wav"), "second");
    EXPECT_EQ(temp.text("Global/a.wav"), "global");
}

// A patcher stand-in whose closing is always cancelled.
struct Stubborn {
    // Must stay the first field: the same memory is used as an object and as a Stubborn through
    // casts.
    object ob;
    int asked;
};

// Counts the request and leaves the object alive, which is how a cancelled close looks to the
// caller.
void stubborn_wclose(Stubborn *x) { x->asked++; }

qorclass *stubborn_class() {
    // A function static, so the class is made and registered once per process however many tests
    // ask for it.
    static qorclass *c = [] {
        qorclass *k = class_new("project_test_stubborn", nullptr, nullptr, sizeof(Stubborn),
                                nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(stubborn_wclose), "wclose", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(ProjectConsolidate, APatcherThatRefusesToCloseStopsTheRunBeforeAnyFileMoves) {
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    put("Beat/loose.md", "loose");
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" : "patcher",
                          "local" : 1 } } } })");
    ASSERT_NE(p, nullptr);
    auto *stubborn = static_cast<Stubborn *>(object_alloc(stubborn_class()));
    // The class is made without a constructor, so the counter gets its start value here.
    stubborn->asked = 0;
    DataSpec *d = item(p, "main.qorpat");
    d->patcher = &stubborn->ob;
    rec(p)->openpatchers++;
    const auto before = tree();
    // A stopped run also answers 0, so the result says nothing here. The close request and the
    // unchanged tree do.
    EXPECT_EQ(project_consolidate(p, 1, 0), 0);
    EXPECT_EQ(stubborn->asked, 1);
    // Had the run gone on, "loose.md" would have moved to "_DeletedItems", as the leftover does in
    // the first test.
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(d->patcher, &stubborn->ob);
    d->patcher = nullptr;
    rec(p)->openpatchers--;
    object_free(stubborn);
}

TEST_F(ProjectConsolidate, ItemPatchersAreClosedForTheRunAndReopenedAfterIt) {
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" : "patcher",
                          "local" : 1 } } } })");
    ASSERT_NE(p, nullptr);
    object *main = project_open_patcher(p, "main.qorpat", 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(project_consolidate(p, 1, 0), 0);
    // Still null right after the run, because reopening is deferred. settle() lets that deferred
    // call happen before the next check.
    EXPECT_EQ(item(p, "main.qorpat")->patcher, nullptr);
    settle();
    EXPECT_NE(item(p, "main.qorpat")->patcher, nullptr) << "reopened by a deferred call";
    EXPECT_TRUE(fs::exists(temp.full("Beat/patchers/main.qorpat")));
}

// The save dialog answered with a name in a folder.
struct SnapshotAnswer {
    // Static because the hook is a plain function pointer with no room for data. The values
    // therefore last from one test to the next and must be set before each use.
    static inline std::string name;
    static inline int16_t folder = 0;
    static inline std::string proposed;
    static qerr answer(char *chosen, int16_t *path, uint32_t *type, const uint32_t *, qlong,
                       int16_t, const char *, const char *, const char *, qlong) {
        // The buffer is both question and answer: the proposed name is saved before the next line
        // overwrites it. The caller's buffer has to be large enough for the chosen name.
        proposed = chosen;
        std::strcpy(chosen, name.c_str());
        *path = folder;
        if (type)
            *type = FOURCC('q', 'Z', 'i', 'p');
        return 0;
    }
};

// Returns what the command prints on its standard output. The text goes through the shell, which
// is why the callers put paths in single quotes.
std::string run(const std::string &command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[512];
    // A pipe that failed to open is null and gives an empty string. Lines longer than the buffer
    // arrive in pieces and are joined again by appending.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

class ProjectArchives : public ProjectConsolidate {
protected:
    void SetUp() override {
        ProjectConsolidate::SetUp();
        // The whole hook table is copied before one slot is replaced, so TearDown can put it back
        // without knowing which slots a test or a derived fixture changed.
        saved = qor::loading_hooks();
        qor::loading_hooks().jdialog_savefile = SnapshotAnswer::answer;
        // Answers the id of the folder that unpacked projects and clones go to, which the tests
        // find as "Docs/Projects".
        projects = project_setdefaultpath(folder("Docs"), 0);
        ASSERT_NE(projects, 0);
    }
    void TearDown() override {
        qor::loading_hooks() = saved;
        // A failed archive keeps its clone in the temporary folder.
        char clone[PATH_CHARS_MAX];
        // This folder lies outside the test's own directory. A clone left in it would still be
        // there when a later test makes another "Snap".
        if (path_toabsolutesystempath(path_tempfolder(), "Snap", clone) == 0)
            fs::remove_all(clone);
        // The application object lasts for the whole process, so a test that turned opening off
        // must not leave it off for the next one.
        if (qor::ApplicationObject *app = qor::application())
            app->openqorzip = 1;
        ProjectConsolidate::TearDown();
    }
    // A project with a patcher and a sound, zipped as Snap.qorzip in Out.
    object *snapshot() {
        put("Beat/patchers/main.qorpat", kEmptyPatcher);
        put("Beat/media/kick.wav", "kick");
        object *p = open("Beat", "Beat.qorproj",
                         R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" :
                              "patcher", "local" : 1 } }, "media" : { "kick.wav" : {
                              "kind" : "audiofile", "local" : 1 } } } })");
        SnapshotAnswer::name = "Snap"; // no suffix: it gains one
        SnapshotAnswer::folder = folder("Out");
        // Consolidates a clone and zips it. Name and folder of the dialog's answer must be set by
        // now, since the dialog is asked during this call.
        EXPECT_EQ(project_consolidate(p, 1, 1), 0);
        return p;
    }
    qor::LoadingHooks saved{};
    int16_t projects = 0;
};

TEST_F(ProjectArchives, ASnapshotZipsAConsolidatedCloneThatUnpacksAndOpens) {
    snapshot();
    EXPECT_EQ(SnapshotAnswer::proposed.rfind("Beat_", 0), 0u);
    // The suffix ".qorzip" is 7 characters long. Together with the check above, this fixes both
    // ends of the proposed name and leaves its middle open.
    EXPECT_EQ(SnapshotAnswer::proposed.substr(SnapshotAnswer::proposed.size() - 7), ".qorzip");
    ASSERT_TRUE(fs::exists(temp.full("Out/Snap.qorzip")));
    // Read with an outside tool, so the archive is checked by something other than the code that
    // wrote it.
    const std::string listing = run("unzip -l '" + temp.full("Out/Snap.qorzip") + "'");
    for (const char *entry : {"Snap/Snap.qorproj", "Snap/patchers/main.qorpat",
                              "Snap/media/kick.wav"})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << "\n" << listing;
    // The clone in the temporary folder is gone once the archive is made.
    char temp_folder[PATH_CHARS_MAX];
    ASSERT_EQ(path_toabsolutesystempath(path_tempfolder(), "Snap", temp_folder), 0);
    EXPECT_FALSE(fs::exists(temp_folder));

    object *opened = project_unpack("Snap.qorzip", folder("Out"));
    ASSERT_NE(opened, nullptr);
    keep(opened);
    // The project takes the name chosen for the archive, not "Beat", the name it was cloned from.
    EXPECT_EQ(rec(opened)->name, gensym("Snap"));
    // Compared as a complete set, so a stray working file or the old "Beat.qorproj" would fail as
    // surely as a missing item.
    EXPECT_EQ(folder_tree(temp.full("Docs/Projects/Snap")),
              (std::set<std::string>{"Snap.qorproj", "patchers", "patchers/main.qorpat", "media",
                                     "media/kick.wav"}));
    EXPECT_NE(qor::project::item_find_anycase(rec(opened), "kick.wav"), nullptr);
    EXPECT_EQ(temp.text("Docs/Projects/Snap/media/kick.wav"), "kick");
}

TEST_F(ProjectArchives, UnpackingOnlyWhenOpeningIsOffAndNeverOverAProject) {
    snapshot();
    // The application object, made once for the process, says not to open.
    ASSERT_NE(qor::application_object_init(), nullptr);
    qor::ApplicationObject *app = qor::application();
    ASSERT_NE(app, nullptr);
    app->openqorzip = 0;
    // Null is the answer for a successful unpacking too when opening is off, so the next line
    // looks for the files instead.
    EXPECT_EQ(project_unpack("Snap.qorzip", folder("Out")), nullptr);
    EXPECT_TRUE(fs::exists(temp.full("Docs/Projects/Snap/Snap.qorproj")));
    // The same archive again: the folder exists, so nothing is written.
    put("Docs/Projects/Snap/mine.txt", "my own");
    // Taken after "mine.txt" was added, so the comparisons below cover the user's own file as well
    // as the unpacked ones.
    const auto placed = folder_tree(temp.full("Docs"));
    for (const auto &name : placed)
        EXPECT_EQ(name.find(".qorunpack"), std::string::npos) << name;
    qor::test::PostCapture posts;
    EXPECT_EQ(project_unpack("Snap.qorzip", folder("Out")), nullptr);
    EXPECT_EQ(posts.count("Snap.qorzip: a project folder of that name exists", POST_KIND_ERROR),
              1u);
    EXPECT_EQ(folder_tree(temp.full("Docs")), placed);
    EXPECT_EQ(temp.text("Docs/Projects/Snap/mine.txt"), "my own");
    // An archive that is no archive writes nothing either.
    put("Out/bad.qorzip", "not a zip");
    EXPECT_EQ(project_unpack("bad.qorzip", folder("Out")), nullptr);
    EXPECT_EQ(folder_tree(temp.full("Docs")), placed);
}

TEST_F(ProjectArchives, ACloneIsAProjectOfItsOwnAndHostileNamesAreRefused) {
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" : "patcher",
                          "local" : 1, "toplevel" : 1 } } } })");
    ASSERT_NE(p, nullptr);
    object *clone = keep(project_clone(p, "Beat Copy", 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(rec(clone)->name, gensym("Beat Copy"));
    EXPECT_EQ(rec(clone)->folder, folder("Docs/Projects/Beat Copy"));
    EXPECT_TRUE(fs::exists(temp.full("Docs/Projects/Beat Copy/Beat Copy.qorproj")));
    EXPECT_FALSE(fs::exists(temp.full("Docs/Projects/Beat Copy/Beat.qorproj")));
    EXPECT_TRUE(rec(clone)->noopen && rec(clone)->nodatabase);
    // The first group of the item order holds the patchers, so this counts "main.qorpat".
    EXPECT_EQ(rec(clone)->items->order[0].size(), 1u);
    EXPECT_EQ(rec(clone)->items->order[0][0]->patcher, nullptr) << "made without opening";
    const std::string doc = temp.text("Docs/Projects/Beat Copy/Beat Copy.qorproj");
    EXPECT_NE(doc.find("\"Beat Copy\""), std::string::npos);

    put("Docs/Projects/Other/Other.qorproj", "{ }");
    // Covers the whole temporary directory and not just the projects folder, because a name like
    // "../Escape" would land outside it.
    const auto before = folder_tree(temp.dir);
    const struct {
        std::string name;
        const char *message;
    } cases[] = {
        {"", "project clone: invalid name "},
        {".", "project clone: invalid name ."},
        {"..", "project clone: invalid name .."},
        {"../Escape", "project clone: invalid name ../Escape"},
        {"a\\b", "project clone: invalid name a\\b"},
        {std::string(256, 'n'), "project clone: invalid name nnnn"},
        {"Other", "project clone: Other already exists"},
    };
    for (const auto &c : cases) {
        // Made anew for each case, so the count of 1 belongs to this name alone.
        qor::test::PostCapture posts;
        EXPECT_EQ(project_clone(p, c.name.c_str(), 0), nullptr) << c.name;
        // The message need match just a part of the posted line: for the name of 256 letters the
        // case gives no more than the first four.
        EXPECT_EQ(posts.count(c.message, POST_KIND_ERROR), 1u) << c.name;
    }
    EXPECT_EQ(folder_tree(temp.dir), before);
}

TEST_F(ProjectArchives, ExportNeedsOneTopLevelPatcherAndADeviceKindAndWritesNothingElse) {
    put("Beat/patchers/one.qorpat", kEmptyPatcher);
    put("Beat/patchers/two.qorpat", kEmptyPatcher);
    // Two top-level patchers, then none, then exactly one without a device kind. The third case is
    // enabled and still refused: enabling looks at the patchers, while a missing kind is reported
    // when the export runs.
    const struct {
        const char *document;
        uint32_t kind;
        qlong enabled;
        const char *message;
    } cases[] = {
        {R"({ "contents" : { "patchers" : { "one.qorpat" : { "kind" : "patcher", "local" : 1,
             "toplevel" : 1 }, "two.qorpat" : { "kind" : "patcher", "local" : 1,
             "toplevel" : 1 } } } })",
         FOURCC('a', 'a', 'a', 'a'), 0, "Project needs to have exactly one top-level patcher."},
        {R"({ "contents" : { "patchers" : { "one.qorpat" : { "kind" : "patcher", "local" : 1 } } } })",
         FOURCC('a', 'a', 'a', 'a'), 0, "Project needs to have exactly one top-level patcher."},
        {R"({ "contents" : { "patchers" : { "one.qorpat" : { "kind" : "patcher",
             "local" : 1, "toplevel" : 1 } } } })",
         0, 1, "Please define a Qor for Rira device type in the Project Inspector"},
    };
    for (const auto &c : cases) {
        object *p = open("Beat", "Beat.qorproj", c.document);
        ASSERT_NE(p, nullptr);
        rec(p)->devtype = c.kind;
        // The method's integer answer comes back in a pointer, so it is cast through intptr_t
        // before it is compared.
        EXPECT_EQ(qlong(intptr_t(object_method(p, gensym("exportqdevenable_internal")))),
                  c.enabled);
        const auto before = folder_tree(temp.dir);
        qor::test::PostCapture posts;
        EXPECT_EQ(qlong(intptr_t(object_method(p, gensym("exportqdev_internal")))), -1);
        EXPECT_EQ(posts.count(c.message, POST_KIND_ERROR), 1u) << c.document;
        for (const auto &line : posts.lines())
            if (line.text.find(c.message) != std::string::npos)
                EXPECT_EQ(line.owner, nullptr) << "posted without an object";
        EXPECT_EQ(folder_tree(temp.dir), before);
        settle();
        // Each case opens the same "Beat" folder, so the project has to go before the next round.
        // It is struck from the fixture's list first, otherwise the fixture would free it a second
        // time.
        forget(p);
        object_free(p);
        settle();
    }
}

// The export's save dialog: what it was asked, answered with a name in a
// folder or cancelled.
struct DeviceAnswer {
    static inline std::string name;
    static inline int16_t folder = 0;
    static inline bool cancel = false;
    static inline std::string proposed, prompt;
    static inline uint32_t preselected = 0;
    static inline qlong autoextension = 0;
    // Records what the export asked before it answers. When cancelling it returns 1 and leaves the
    // name and folder as they were.
    static qerr answer(char *chosen, int16_t *path, uint32_t *type, const uint32_t *, qlong,
                       int16_t, const char *defaultname, const char *asked, const char *,
                       qlong autoext) {
        // The default name is preferred, and the buffer's content is used when no default is
        // passed.
        proposed = defaultname ? defaultname : chosen;
        prompt = asked ? asked : "";
        preselected = type ? *type : 0;
        autoextension = autoext;
        if (cancel)
            return 1;
        std::strcpy(chosen, name.c_str());
        *path = folder;
        return 0;
    }
};

// What the chunks of a device document hold, in file order, as
// "tag=bytes" lines.
std::vector<std::string> device_chunks(const std::string &bytes) {
    std::vector<std::string> out;
    // Keeps the order of the file, so tests can check positions as well as content. A kind chunk,
    // for example, becomes "qdpf=mmmm".
    for (const auto &[tag, body] : qor::test::device_chunks(bytes))
        out.push_back(tag + "=" + body);
    return out;
}

class DeviceExport : public ProjectArchives {
protected:
    void SetUp() override {
        ProjectArchives::SetUp();
        // Replaces the snapshot answer that the base fixture has just put in this slot. The base
        // TearDown restores the original table, so no teardown is needed here.
        qor::loading_hooks().jdialog_savefile = DeviceAnswer::answer;
        // Static fields keep the values of the test before, so a cancelled export there would
        // cancel this one too if they were not set again.
        DeviceAnswer::cancel = false;
        DeviceAnswer::name = "Beat.qdev";
        DeviceAnswer::folder = out = folder("Out");
    }
    // A project of a top-level patcher, a second patcher and a sound, of
    // the MIDI kind and annotated.
    object *project() {
        // The odd width of 321 is a marker: the export test looks for "321.0" in the written chunk
        // to recognise this patcher.
        put("Beat/patchers/main.qorpat", R"({ "patcher" : { "rect" : [ 0.0, 0.0, 321.0,
                                             123.0 ], "boxes" : [ ], "lines" : [ ] } })");
        put("Beat/patchers/helper.qorpat", kEmptyPatcher);
        put("Beat/media/kick.wav", "kick");
        object *p = open("Beat", "Beat.qorproj",
                         R"({ "contents" : { "patchers" : { "main.qorpat" : { "kind" :
                              "patcher", "local" : 1, "toplevel" : 1 }, "helper.qorpat" : {
                              "kind" : "patcher", "local" : 1 } }, "media" : { "kick.wav" : {
                              "kind" : "audiofile", "local" : 1 } } }, "browsertext" :
                              "warm pad" })");
        if (p)
            rec(p)->devtype = FOURCC('m', 'm', 'm', 'm');
        return p;
    }
    // Lets deferred work finish before returning, so that callers see the folders and the project
    // in their final state.
    qlong export_device(object *p) {
        const qlong answer = qlong(intptr_t(object_method(p, gensym("exportqdev_internal"))));
        settle();
        return answer;
    }
    // The exported device loaded again as a device patcher.
    object *load_device() {
        // Reads "Beat.qdev" from the export folder, so an export must have succeeded first. The
        // caller frees the device.
        object *device = qor::lowload_qdev("Beat.qdev", out);
        settle();
        return device;
    }
    int16_t out = 0;
};

TEST_F(DeviceExport, TheTopLevelPatcherIsWrittenAsADeviceHoldingTheRestOfTheProject) {
    object *p = project();
    ASSERT_NE(p, nullptr);
    // Cancelled: nothing is written, and the loaded patcher goes.
    DeviceAnswer::cancel = true;
    const auto before = folder_tree(temp.dir);
    // Cancelling answers 0 just as a successful export does. The unchanged folder tree is what
    // shows that nothing was written.
    EXPECT_EQ(export_device(p), 0);
    EXPECT_EQ(DeviceAnswer::proposed, "Beat.qdev");
    EXPECT_EQ(DeviceAnswer::prompt, "Export as Qor for Rira Device...");
    EXPECT_EQ(DeviceAnswer::preselected, FOURCC('q', 'd', 'e', 'v'));
    EXPECT_EQ(DeviceAnswer::autoextension, 1);
    EXPECT_EQ(folder_tree(temp.dir), before);

    DeviceAnswer::cancel = false;
    qor::test::PostCapture posts;
    EXPECT_EQ(export_device(p), 0);
    EXPECT_TRUE(posts.contains("freezing device...")) << "saved as a frozen device";
    const auto chunks = device_chunks(temp.text("Out/Beat.qdev"));
    // Asserted because the lines below index the three chunks directly.
    ASSERT_EQ(chunks.size(), 3u) << temp.text("Out/Beat.qdev");
    EXPECT_EQ(chunks[0], "qdpf=mmmm");
    // The length is given so that the closing zero byte counts: "anno=" is 5 characters, "warm
    // pad" is 8, and the zero makes 14. Without it the comparison would stop at 13 and fail.
    EXPECT_EQ(chunks[1], std::string("anno=warm pad", 14));
    EXPECT_EQ(chunks[2].rfind("ptch={", 0), 0u);
    EXPECT_NE(chunks[2].find("321.0"), std::string::npos) << "the top-level patcher";
    EXPECT_NE(chunks[2].find("\"project\""), std::string::npos) << "with its project";
    EXPECT_EQ(folder_tree(temp.full("Out")), (std::set<std::string>{"Beat.qdev"}));
    EXPECT_EQ(rec(p)->items->order[0].size(), 2u) << "the project itself is left as it was";

    // The loader reads it back as a device patcher with its project: the
    // rest of the project, without the top-level patcher it now is.
    object *device = load_device();
    ASSERT_NE(device, nullptr);
    jpatcher *d = qor::patcher_record(device);
    ASSERT_NE(d->project, nullptr);
    EXPECT_EQ(jpatcher_filetype(device), FOURCC('q', 'd', 'e', 'v'));
    ProjectRecord *y = rec(d->project);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->devtype, FOURCC('m', 'm', 'm', 'm'));
    EXPECT_EQ(y->browsertext, gensym("warm pad"));
    EXPECT_NE(qor::project::item_find_anycase(y, "helper.qorpat"), nullptr);
    EXPECT_NE(qor::project::item_find_anycase(y, "kick.wav"), nullptr);
    // The top-level patcher has become the device itself. Listed in the device's project as well,
    // it would be there twice.
    EXPECT_EQ(qor::project::item_find_anycase(y, "main.qorpat"), nullptr);
    object_free(device);
    settle();
}

// The snapshot of an exported device: the device document, checked to
// reach its patcher, kept as the frozen file beside its zip archive.
TEST_F(DeviceExport, ADeviceSnapshotKeepsTheFrozenFileBesideItsArchive) {
    object *p = project();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(export_device(p), 0);
    // The device project's folder lies in the default devices folder.
    ASSERT_NE(project_setdefaultpath(folder("Docs"), 1), 0);
    folder("Docs/Qor for Rira Devices/Beat Project");
    object *device = load_device();
    ASSERT_NE(device, nullptr);
    object *y = qor::patcher_record(device)->project;
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(project_is_device(y));

    // Swapped after the export, which still needed the device answer set up by the fixture.
    qor::loading_hooks().jdialog_savefile = SnapshotAnswer::answer;
    SnapshotAnswer::name = "Snap.qdev.zip";
    SnapshotAnswer::folder = folder("Snaps");
    qor::test::PostCapture posts;
    EXPECT_EQ(project_consolidate(y, 1, 1), 0);
    EXPECT_EQ(SnapshotAnswer::proposed.rfind("Beat_", 0), 0u) << SnapshotAnswer::proposed;
    // The suffix ".qdev.zip" is 9 characters long, and both of its parts belong to the proposal.
    EXPECT_EQ(SnapshotAnswer::proposed.substr(SnapshotAnswer::proposed.size() - 9), ".qdev.zip");
    EXPECT_EQ(posts.count("could not create device project snapshot", POST_KIND_ERROR), 0u);
    EXPECT_EQ(folder_tree(temp.full("Snaps")),
              (std::set<std::string>{"Snap.qdev", "Snap.qdev.zip"}));
    // The frozen file must match the exported device byte for byte, which shows that the snapshot
    // did not write it differently.
    EXPECT_EQ(temp.text("Snaps/Snap.qdev"), temp.text("Out/Beat.qdev"));
    const std::string listing = run("unzip -l '" + temp.full("Snaps/Snap.qdev.zip") + "'");
    // The folder in the archive is the chosen name without both suffixes: "Snap.qdev.zip" gives
    // "Snap".
    EXPECT_NE(listing.find("Snap/Snap.qdev"), std::string::npos) << listing;
    object_free(device);
    settle();
}

std::string chunk(const char *tag, const std::string &body) {
    return qor::test::device_chunk(tag, body);
}

TEST(DeviceSnapshotHead, OnlyHeadersInsideTheHeadAndTheFileLeadToThePatcher) {
    const std::string device = chunk("qdpf", "aaaa") + chunk("anno", "note") + chunk("ptch", "{}");
    std::string past_end = chunk("qdpf", "aaaa");
    past_end[4] = char(0xf0); // a length far past the file's end
    // With the first and last of the four length bytes set, the value is huge in either byte
    // order, 0xf00000ff or 0xff0000f0.
    past_end[7] = char(0xff);
    // The case with 130 letters puts the patcher header beyond the 128 bytes of the head, and the
    // cut of 5 bytes leaves a tag with a single byte of its length. A stated size of 10 ends
    // inside the first chunk, which takes 12 bytes: tag, length and four letters.
    const struct {
        const char *what;
        std::string bytes;
        uint64_t filesize; // 0: the bytes' own size
        bool reaches;
    } cases[] = {
        {"a device document", device, 0, true},
        {"the patcher first", chunk("ptch", "{}"), 0, true},
        {"no patcher chunk", chunk("qdpf", "aaaa"), 0, false},
        {"a length past the file's end", past_end + chunk("ptch", "{}"), 0, false},
        {"the patcher header past the head",
         chunk("anno", std::string(130, 'x')) + chunk("ptch", "{}"), 0, false},
        {"a header cut by the file's end", device.substr(0, 5), 0, false},
        {"a file shorter than its bytes claim", device, 10, false},
        {"nothing", "", 0, false},
    };
    for (const auto &c : cases) {
        const uint64_t size = c.filesize ? c.filesize : c.bytes.size();
        // At most 128 bytes are handed over, while the size passed beside them is that of the
        // whole file, so a chunk may end past the head and still lie inside the file.
        const size_t head = c.bytes.size() < 128 ? c.bytes.size() : 128;
        // The head alone, so that a read past it would be seen.
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.begin() + qlong(head));
        EXPECT_EQ(qor::project::device_head_reaches_patcher(bytes.data(), bytes.size(), size),
                  c.reaches)
            << c.what;
    }
}

TEST_F(ProjectArchives, ADeviceSnapshotOfAProjectThatIsNoDevicePostsItsError) {
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    const int16_t out = folder("Out");
    // Taken after "Out" was made, so the folder itself does not count as a change.
    const auto before = folder_tree(temp.dir);
    qor::test::PostCapture posts;
    // Calls the snapshot step directly, without the dialog. A project opened from its own document
    // has no device behind it, so the step must fail with a nonzero answer and leave neither the
    // frozen file nor the archive.
    EXPECT_NE(qor::project::project_freezedevice_and_ziptofile(rec(p), "Beat.qdev", out,
                                                               "Beat.qdev.zip"),
              0);
    EXPECT_EQ(posts.count("Beat: could not create device project snapshot", POST_KIND_ERROR), 1u);
    EXPECT_EQ(folder_tree(temp.dir), before);
}

} // namespace
