// A top-level patcher and its project: a patcher made from a device
// document is marked as a device, owns a project made for it, tells that
// project its kind and takes the device's name and folder; any other
// top-level patcher works in the project of the event that made it; a
// frozen device's files go into the project later, and the project
// hears where its patcher lives.
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/paths/paths_hooks.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_project.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/utils.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::test::TempFolder;

// A project as far as a patcher asks it, logging what it was told.
struct FakeProject {
    // Has to stay first: the project is passed around as an object pointer and cast back to
    // FakeProject in its methods.
    object ob;
    symbol *name;
    // Points to a log the project does not own; new_project sets it to g_log.
    std::vector<std::string> *log;
    // Borrowed text, which must outlive the project.
    const char *folder;
};

std::vector<std::string> g_log;
// Tells owning from borrowing: freeing a patcher that owns its project raises this to 1, and
// freeing one that only works in a project leaves it at 0.
int g_projects_freed = 0;

// The kind arrives as a pointer-wide argument and is cut to 32 bits before it is turned back into
// letters. The buffer holds four characters and the closing zero.
void project_setkind(FakeProject *x, void *kind) {
    char code[5] = "";
    fileformat_typetostring(uint32_t(reinterpret_cast<uintptr_t>(kind)), code);
    x->log->push_back(std::string("kind ") + code);
}
// The caller's buffer must have room for 512 bytes, since that is the limit given to the copy.
void project_folder(FakeProject *x, char *out) { strncpy_zero(out, x->folder, 512); }
// Records only whether a patcher was passed, so the log can be compared without pointer values.
void project_moved(FakeProject *x, object *p) {
    x->log->push_back(std::string("moved ") + (p ? "patcher" : "none"));
}
void project_free(FakeProject *) { g_projects_freed++; }

// The class is built on the first call and shared from then on, because the static is initialised
// once.
qorclass *project_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patcher_project_test_project", nullptr,
                                qor::as_method(project_free), sizeof(FakeProject),
                                nullptr, 0);
        class_addmethod(k, qor::as_method(project_setkind), "setqdevtype", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(project_folder), "getfoldername", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(project_moved), "parentpatcher_changed",
                        ATOM_CANT, 0);
        // With null for both accessors, the name attribute reads and writes the field directly at
        // its offset.
        class_addattr(k, attr_offset_new(gensym("name"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(FakeProject, name)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// All three fields must be filled before a patcher sees the project: the methods use log and
// folder without checking them.
FakeProject *new_project(const char *folder = "") {
    auto *x = static_cast<FakeProject *>(object_alloc(project_class()));
    x->log = &g_log;
    x->folder = folder;
    x->name = gensym("");
    return x;
}

// A collective as far as unfreezing asks it.
struct FakeCollective {
    object ob;
    // What the collective answers to "getvol".
    qlong vol;
    object *into;
    object *device;
    // The kind of event in force while unfreezing ran, or -1 if there was none.
    qlong context_kind;
    object *context_object;
};

// Keeps the arguments for the test and reads the event context from inside the call, because the
// test wants to know what the context was while the files were being unfrozen.
void collective_unfreeze(FakeCollective *x, object *device, object *project) {
    x->into = project;
    x->device = device;
    eventcontext *c = eventcontext_get();
    x->context_kind = c ? c->kind : -1;
    x->context_object = c ? static_cast<object *>(c->object) : nullptr;
}
void *collective_vol(FakeCollective *x) { return reinterpret_cast<void *>(x->vol); }

qorclass *collective_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patcher_project_test_collective", nullptr, nullptr,
                                sizeof(FakeCollective), nullptr, 0);
        class_addmethod(k, qor::as_method(collective_unfreeze), "unfreezedevice",
                        ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(collective_vol), "getvol", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// What made the device's project: its saved dictionary or its name.
std::string g_made_from;
// Read when make_project runs, so a change reaches only projects made afterwards.
const char *g_project_folder = "";
// Installed as the project_new hook. A saved dictionary takes precedence over the name, and "?"
// marks a missing title or name. The result is the address of the first member, so freeing that
// object frees the whole FakeProject.
object *make_project(object *, dictionary *saved, symbol *name) {
    if (saved) {
        symbol *title = nullptr;
        dictionary_getsym(saved, gensym("title"), &title);
        g_made_from = std::string("saved ") + (title ? title->name : "?");
    } else {
        g_made_from = std::string("name ") + (name ? name->name : "?");
    }
    return &new_project(g_project_folder)->ob;
}

// The hook that reads this is a lambda without captures, so the project has to reach it through a
// global.
FakeProject *g_event_project = nullptr;

// Builds one chunk: four tag letters, the payload's length in four bytes with the lowest first,
// then the payload. For "iiii" the length bytes are 4, 0, 0, 0 and the chunk is 12 bytes long. The
// tag must have at least four characters.
std::string chunk(const char *tag, const std::string &payload) {
    std::string s(tag, 4);
    const uint32_t n = uint32_t(payload.size());
    for (int i = 0; i < 4; i++)
        s += char((n >> (8 * i)) & 0xff);
    return s + payload;
}

// Gives each test a folder of its own, fresh logs and make_project as the source of projects. Both
// hook tables are saved whole, so a test may change any hook in them without putting it back.
class PatcherProject : public ::testing::Test {
protected:
    void SetUp() override {
        fileformat_init();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        saved_patchers = qor::patchers_hooks();
        saved_paths = qor::paths_hooks();
        qor::patchers_hooks().view_new = nullptr;
        qor::patchers_hooks().project_new = make_project;
        g_log.clear();
        g_made_from.clear();
        g_projects_freed = 0;
        g_project_folder = "";
    }
    void TearDown() override {
        // Work the test put off is run while its hooks are still installed; after the restore it
        // would meet other hooks.
        sched_dequeue();
        qor::patchers_hooks() = saved_patchers;
        qor::paths_hooks() = saved_paths;
        fileformat_shutdown();
    }
    // Writes a device file of two chunks, the kind and then the patcher's JSON, and loads it as a
    // 'qdev' file. The caller frees the patcher it gets.
    object *load_device(const char *name, const std::string &kind, const std::string &json) {
        folder.put(name, chunk("qdpf", kind) + chunk("ptch", json));
        return lowload_type(name, path, FOURCC('q', 'd', 'e', 'v'), 0, nullptr, 0);
    }

    TempFolder folder{"qor_patcher_project"};
    int16_t path = 0;
    qor::PatchersHooks saved_patchers{};
    qor::PathsHooks saved_paths{};
};

// Has no "project" entry, so a device made from it names its project after the file; kWithProject
// leads make_project into its saved branch instead.
const std::string kPlain = "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }";
const std::string kWithProject =
    "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ], "
    "\"project\" : { \"title\" : \"kept\" } } }";

TEST_F(PatcherProject, ADeviceOwnsAProjectAndTakesTheDevicesNameAndFolder) {
    const struct Case {
        const char *file;
        const char *kind;
        const std::string &json;
        const char *made_from;
        const char *logged; // the device's kind as the project heard it
    } cases[] = {
        {"lead.qdev", "iiii", kPlain, "name lead.qdev", "kind iiii"},
        {"keep.qdev", "mmmm", kWithProject, "saved kept", "kind mmmm"},
        // An unknown kind is not recorded: the project hears none.
        {"odd.qdev", "zzzz", kPlain, "name odd.qdev", "kind "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        g_log.clear();
        g_projects_freed = 0;
        object *p = load_device(c.file, c.kind, c.json);
        ASSERT_NE(p, nullptr);
        jpatcher *x = qor::patcher_record(p);
        EXPECT_EQ(g_made_from, c.made_from);
        ASSERT_NE(x->project, nullptr);
        EXPECT_TRUE(x->p_projectowned);
        // One entry exactly: the project hears its kind once. For "zzzz" the entry is "kind " with
        // no letters after it.
        EXPECT_EQ(g_log, std::vector<std::string>{c.logged});
        // Named and placed as the device file, saved as a device.
        ASSERT_NE(x->filename, nullptr);
        EXPECT_STREQ(x->filename->name, c.file);
        EXPECT_EQ(x->vol, path);
        EXPECT_STREQ(jpatcher_getfiletype(p)->name, "qdev");
        EXPECT_STREQ(x->title->name, "");
        // Nothing frozen: unfreezing later leaves the project unmoved.
        sched_dequeue();
        EXPECT_EQ(g_log.size(), 1u);
        object_free(p);
        // The test never frees this project itself, so the count of 1 comes from the patcher
        // releasing what it owns.
        EXPECT_EQ(g_projects_freed, 1);
    }
}

// The project comes from the event_getproject hook rather than from project_new, which is why
// g_made_from stays empty and p_projectowned stays false.
TEST_F(PatcherProject, ATopLevelPatcherWorksInTheEventsProjectWithoutOwningIt) {
    FakeProject *current = new_project();
    g_event_project = current;
    qor::paths_hooks().event_getproject = [](void *) -> void * { return g_event_project; };
    object *p = jpatcher_new(gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    jpatcher *x = qor::patcher_record(p);
    EXPECT_EQ(x->project, &current->ob);
    EXPECT_FALSE(x->p_projectowned);
    EXPECT_STREQ(jpatcher_getfiletype(p)->name, "JSON");
    // Without a device, only the host tells the project: here nobody.
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(g_made_from.empty());
    object_free(p);
    EXPECT_EQ(g_projects_freed, 0);
    // Freed only after the patcher, whose record pointed to it until then.
    object_free(&current->ob);
}

// Unfreezing needs both a collective and a project. The first case has both; the other two lack
// one each and must leave the collective uncalled and the log empty.
TEST_F(PatcherProject, AFrozenDevicesFilesGoIntoTheProjectOfItsTopLevelPatcher) {
    auto *coll = static_cast<FakeCollective *>(object_alloc(collective_class()));
    // Looked up again below as the patcher's "vol", which shows that the collective's volume is
    // used in place of the record's own, set to path.
    coll->vol = 4321;
    const struct Case {
        bool collective, project;
        bool unfrozen;
    } cases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.collective) + std::to_string(c.project));
        g_log.clear();
        // The same collective serves every case, so what the previous one recorded is wiped before
        // the call.
        coll->into = nullptr;
        coll->device = nullptr;
        FakeProject *project = new_project();
        object *p = jpatcher_new(gensym("jpatcher"), 0, nullptr);
        ASSERT_NE(p, nullptr);
        jpatcher *x = qor::patcher_record(p);
        x->vol = path;
        // Both pointers are written straight into the record, so no project function hears of them
        // and the log holds only what unfreezing causes.
        x->collective = c.collective ? &coll->ob : nullptr;
        x->project = c.project ? &project->ob : nullptr;
        jpatcher_unfreeze(p);
        EXPECT_EQ(coll->into, c.unfrozen ? &project->ob : nullptr);
        EXPECT_EQ(coll->device, c.unfrozen ? p : nullptr);
        EXPECT_EQ(g_log, c.unfrozen ? std::vector<std::string>{"moved patcher"}
                                    : std::vector<std::string>{});
        if (c.unfrozen) {
            // Inside an event of the project, and the patcher's volume is
            // its collective's.
            EXPECT_EQ(coll->context_kind, EVENTCONTEXT_UNKNOWN);
            EXPECT_EQ(coll->context_object, &project->ob);
            qlong vol = 0;
            ASSERT_EQ(object_obex_lookuplong(p, gensym("vol"), &vol), QERR_NONE);
            EXPECT_EQ(vol, 4321);
        }
        // Both objects belong to the test: the collective is needed by the next case and the
        // project is freed just below. Clearing the pointers keeps the patcher from touching
        // either as it goes.
        x->collective = nullptr;
        x->project = nullptr;
        object_free(p);
        object_free(&project->ob);
    }
    // Without a collective the volume told is the patcher's folder.
    FakeProject *project = new_project();
    object *p = jpatcher_new(gensym("jpatcher"), 0, nullptr);
    qor::patcher_record(p)->vol = path;
    // The project is passed as an argument and is not set in the patcher's record, so the call
    // must tell the one it is given.
    jpatcher_parentpatcher_changed(p, &project->ob);
    qlong vol = 0;
    ASSERT_EQ(object_obex_lookuplong(p, gensym("vol"), &vol), QERR_NONE);
    EXPECT_EQ(vol, path);
    EXPECT_EQ(g_log, std::vector<std::string>{"moved patcher"});
    // A project that answers nothing, and no patcher at all, are no fault.
    jpatcher_parentpatcher_changed(p, &coll->ob);
    jpatcher_parentpatcher_changed(nullptr, &project->ob);
    jpatcher_unfreeze(nullptr);
    object_free(p);
    object_free(&project->ob);
    object_free(&coll->ob);
}

} // namespace
