// Saving a device whose files were frozen into it: its project builds the
// bytes, which are packed as they are between "freezing device..." and
// "freeze complete"; a build that fails keeps the old file, one that
// leaves nothing packs the patcher's own document. A device, or a patcher
// saved under a device's name, is written as a whole device document with
// its project's kind and annotation, never as a patcher document. And a
// saved patcher joins the search path while "Add Patchers to Search Path
// on Save" is on and no project is current, and a project its patcher
// owns learns where the patcher now lives.
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/search/path_cache.h"
#include "patcher/patcher_fixture.h"
#include "patcher/patchers/patcher_record.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/preferences.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/sysmem.h"
#include "support/device_chunks.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

using qor::test::device_chunks;

std::string chunk(const char *tag, const std::string &body) {
    return qor::test::device_chunk(tag, body);
}

// What a device document's "ptch" chunk holds, or "" when the bytes are
// not "qdpf", an optional "anno" and "ptch" in that order filling them;
// what comes before it goes to *head.
std::string patcher_chunk(const std::string &bytes, std::string *head = nullptr) {
    bool whole = false;
    const auto chunks = device_chunks(bytes, &whole);
    std::string tags, before;
    for (const auto &[tag, body] : chunks)
        tags += tag;
    if (!whole || (tags != "qdpfptch" && tags != "qdpfannoptch"))
        return "";
    for (size_t i = 0; i + 1 < chunks.size(); i++)
        before += chunk(chunks[i].first.c_str(), chunks[i].second);
    if (head)
        *head = before;
    return chunks.back().second;
}

using qor::test::PostCapture;
using qor::test::TempFolder;

// A project that builds what the test says: bytes, nothing, or an error.
struct TestProject {
    object ob;
};
std::string g_built;
qerr g_result = QERR_NONE;

void *build_to_handle(TestProject *, handle *out, qlong full, qlong) {
    if (full == 1 && !g_built.empty()) {
        *out = sysmem_newhandle(qlong(g_built.size()));
        std::memcpy(**out, g_built.data(), g_built.size());
    }
    return reinterpret_cast<void *>(intptr_t(g_result));
}

qorclass *project_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("freeze_test_project", nullptr, nullptr, sizeof(TestProject),
                                nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(build_to_handle), "buildtohandle", ATOM_CANT,
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class PatcherFreeze : public qor::test::PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        fileformat_init();
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), 0);
        project = static_cast<object *>(object_alloc(project_class()));
        // No application unless a test binds its own: a saved device is
        // packed by whatever answers to "qor".
        application = gensym("qor")->thing;
        gensym("qor")->thing = nullptr;
        g_built.clear();
        g_result = QERR_NONE;
    }
    void TearDown() override {
        PatcherTest::TearDown();
        gensym("qor")->thing = application;
        object_free(project);
        fileformat_shutdown();
    }
    // A device patcher whose files came frozen into it.
    object *frozen_device() {
        object *p = patcher();
        qor::patcher_record(p)->project = project;
        object_obex_storeflags(p, gensym("##qdev##"), reinterpret_cast<void *>(1), HASHTAB_REFERENCE);
        object_obex_storeflags(p, gensym("frozen"), reinterpret_cast<void *>(1), HASHTAB_REFERENCE);
        return p;
    }
    TempFolder temp{"qor_freeze"};
    int16_t folder = 0;
    object *project = nullptr;
    object *application = nullptr;
};

TEST_F(PatcherFreeze, AFrozenDeviceIsWrittenAsTheBytesItsProjectBuilds) {
    object *p = frozen_device();
    EXPECT_EQ(jpatcher_filetype(p), FOURCC('q', 'd', 'e', 'v'));
    g_built = "wq@c raw bytes\r\n";
    PostCapture posts;
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "synth.qdev", folder, 0), QERR_NONE);
    EXPECT_EQ(temp.text("synth.qdev"), chunk("qdpf", "aaaa") + chunk("ptch", g_built))
        << "bytes as they are, line ends kept";
    const auto lines = posts.lines();
    std::string order;
    for (const auto &l : lines)
        if (l.text.find("freez") != std::string::npos)
            order += l.text + "|";
    EXPECT_EQ(order, "freezing device...|freeze complete|");
    EXPECT_STREQ(qor::patcher_record(p)->name->name, "synth");
}

TEST_F(PatcherFreeze, AFailedBuildKeepsTheOldFile) {
    temp.put("keep.qdev", "old device");
    object *p = frozen_device();
    g_built = "ignored";
    g_result = qerr(-42);
    PostCapture posts;
    EXPECT_EQ(jpatcher_saveto(p, nullptr, "keep.qdev", folder, 0), qerr(-42));
    EXPECT_EQ(temp.text("keep.qdev"), "old device");
    EXPECT_TRUE(posts.contains("freezing device..."));
    EXPECT_FALSE(posts.contains("freeze complete"));
    EXPECT_NE(qor::patcher_record(p)->name, gensym("keep"));
    EXPECT_EQ(qor::test::folder_tree(temp.dir), std::set<std::string>{"keep.qdev"})
        << "no file left beside it";
}

// A project that builds nothing has the patcher's own document packed,
// and a write that cannot be done keeps the old device whole.
TEST_F(PatcherFreeze, ABuildOfNothingPacksThePatchersDocument) {
    temp.put("keep.qdev", "old device");
    object *p = frozen_device();
    PostCapture posts;
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "keep.qdev", folder, 0), QERR_NONE);
    EXPECT_TRUE(posts.contains("freeze complete"));
    std::string head;
    const std::string document = patcher_chunk(temp.text("keep.qdev"), &head);
    EXPECT_EQ(document.rfind("{", 0), 0u) << temp.text("keep.qdev");
    EXPECT_NE(document.find("\"patcher\""), std::string::npos);
    EXPECT_EQ(head, chunk("qdpf", "aaaa"));

    const std::string written = temp.text("keep.qdev");
    std::filesystem::create_directory(temp.full(".keep.qdev.partial")); // the place the new bytes go first is taken
    EXPECT_NE(jpatcher_saveto(p, nullptr, "keep.qdev", folder, 0), QERR_NONE);
    EXPECT_EQ(temp.text("keep.qdev"), written);
}

TEST_F(PatcherFreeze, DevicesAndDeviceNamesArePackedAndOtherPatchersAreDocuments) {
    object *device = frozen_device();
    object_obex_storeflags(device, gensym("frozen"), nullptr, HASHTAB_REFERENCE);
    const struct Case {
        object *patcher;
        const char *file;
        bool packed;
    } cases[] = {
        {device, "device.qdev", true},
        {patcher(), "named.QDEV", true},
        {patcher(), "plain.qorpat", false},
    };
    PostCapture posts;
    for (const Case &c : cases) {
        ASSERT_EQ(jpatcher_saveto(c.patcher, nullptr, c.file, folder, 0), QERR_NONE) << c.file;
        const std::string bytes = temp.text(c.file);
        const std::string document = c.packed ? patcher_chunk(bytes) : bytes;
        EXPECT_EQ(bytes.rfind("qdpf", 0) == 0, c.packed) << c.file;
        EXPECT_NE(document.find("\"patcher\""), std::string::npos) << c.file;
    }
    EXPECT_FALSE(posts.contains("freezing device..."));
}

// The application object, as far as the preference read here goes.
struct TestApplication {
    object ob;
    char savesingletons;
};

qorclass *application_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("freeze_test_application", nullptr, nullptr,
                                sizeof(TestApplication), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("savesingletons"), gensym("char"), 0, nullptr,
                                         nullptr, offsetof(TestApplication, savesingletons)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(PatcherFreeze, SavedPatchersJoinTheSearchPathWhileTheOptionIsOn) {
    if (!path_getcache())
        path_buildcache();
    ASSERT_NE(path_getcache(), nullptr);
    auto *app = static_cast<TestApplication *>(object_alloc(application_class()));
    object *previous = gensym("qor")->thing;
    gensym("qor")->thing = &app->ob;
    auto found = [](const char *name) {
        char buffer[PATH_CHARS_MAX];
        std::strcpy(buffer, name);
        int16_t path = 0;
        uint32_t type = 0;
        return pathcache_fast_locatefile(path_getcache(), buffer, &path, &type, nullptr, 0) == 0;
    };
    const struct Case {
        const char *file;
        char option;
        bool snippet;
        bool joins;
    } cases[] = {
        {"joined.qorpat", 1, false, true},
        {"alone.qorpat", 0, false, false},
        {"clip.qorsnip", 1, true, false},
    };
    for (const Case &c : cases) {
        app->savesingletons = c.option;
        ASSERT_EQ(preferences_getchar("savesingletons"), c.option);
        object *p = patcher();
        dictionary *snippet = c.snippet ? dictionary_new() : nullptr;
        qor::patcher_record(p)->p_snippetinfo = snippet;
        ASSERT_EQ(jpatcher_saveto(p, nullptr, c.file, folder, 0), QERR_NONE) << c.file;
        qor::patcher_record(p)->p_snippetinfo = nullptr;
        if (snippet)
            object_free(snippet);
        EXPECT_EQ(found(c.file), c.joins) << c.file;
        path_removefile(temp.full(c.file).c_str());
    }
    gensym("qor")->thing = previous;
    object_free(app);
}

// A project as far as saving a device asks it: its kind, its browser
// text, its folder and the news that its patcher moved.
struct DeviceProject {
    object ob;
    uint32_t kind;
    symbol *browsertext;
    qlong pluginvol;
    object *moved;
};

void *device_kind(DeviceProject *x) { return reinterpret_cast<void *>(uintptr_t(x->kind)); }
void parent_changed(DeviceProject *x, object *patcher) { x->moved = patcher; }

qorclass *device_project_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("save_test_project", nullptr, nullptr, sizeof(DeviceProject),
                                nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(device_kind), "getqdevtype", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(parent_changed), "parentpatcher_changed",
                        ATOM_CANT, 0);
        class_addattr(k, attr_offset_new(gensym("browsertext"), gensym("symbol"), 0, nullptr,
                                         nullptr, offsetof(DeviceProject, browsertext)));
        class_addattr(k, attr_offset_new(gensym("pluginvol"), gensym("long"), 0, nullptr,
                                         nullptr, offsetof(DeviceProject, pluginvol)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(PatcherFreeze, ASavedDeviceIsPackedAndItsOwnedProjectFollows) {
    const struct Case {
        uint32_t kind;
        const char *browsertext;
        const char *file;
        std::string head; // empty: a patcher document
    } cases[] = {
        {FOURCC('m', 'm', 'm', 'm'), "", "a.qdev", chunk("qdpf", "mmmm")},
        {FOURCC('i', 'i', 'i', 'i'), "warm pad", "b.qdev",
         chunk("qdpf", "iiii") + chunk("anno", std::string("warm pad", 9))},
        {FOURCC('a', 'a', 'a', 'a'), "", "c.qdev", chunk("qdpf", "aaaa")},
        {FOURCC('x', 'y', 'z', 'w'), "", "d.qdev", chunk("qdpf", "aaaa")},
        {FOURCC('m', 'm', 'm', 'm'), "", "plain.qorpat", ""},
    };
    for (const Case &c : cases) {
        auto *project = static_cast<DeviceProject *>(object_alloc(device_project_class()));
        project->kind = c.kind;
        project->browsertext = gensym(c.browsertext);
        object *p = patcher();
        jpatcher *x = qor::patcher_record(p);
        x->project = &project->ob;
        x->p_projectowned = 1;
        if (std::strstr(c.file, ".qdev"))
            object_obex_storeflags(p, gensym("##qdev##"), reinterpret_cast<void *>(1),
                                   HASHTAB_REFERENCE);
        ASSERT_EQ(jpatcher_saveto(p, nullptr, c.file, folder, 0), QERR_NONE) << c.file;
        const std::string bytes = temp.text(c.file);
        std::string head;
        const std::string document = c.head.empty() ? bytes : patcher_chunk(bytes, &head);
        EXPECT_EQ(head, c.head) << c.file;
        EXPECT_NE(document.find("\"patcher\""), std::string::npos) << c.file;
        EXPECT_EQ(project->pluginvol, folder) << c.file;
        EXPECT_EQ(project->moved, p) << c.file;
        void *vol = nullptr;
        ASSERT_EQ(object_obex_lookup(p, gensym("vol"), &vol), QERR_NONE) << c.file;
        EXPECT_EQ(qlong(reinterpret_cast<intptr_t>(vol)), folder) << c.file;
        x->project = nullptr;
        object_free(&project->ob);
    }
    // A project the patcher does not own is not told.
    auto *project = static_cast<DeviceProject *>(object_alloc(device_project_class()));
    object *p = patcher();
    qor::patcher_record(p)->project = &project->ob;
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "d.qorpat", folder, 0), QERR_NONE);
    EXPECT_EQ(project->moved, nullptr);
    EXPECT_EQ(project->pluginvol, 0);
    qor::patcher_record(p)->project = nullptr;
    object_free(&project->ob);
}

} // namespace
