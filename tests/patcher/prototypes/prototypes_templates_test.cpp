// Prototypes indexed from fixture "object-prototypes" folders (grouping
// folders, nested files, the first folder winning a name), and templates
// listed, found, applied and saved from fixture "templates" folders and
// the user's own folder.
#include "patcher/prototypes/patcher_prototypes.h"
#include "patcher/prototypes/patcher_templates.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "tests/patcher/patcher_fixture.h"

#include "files/files_entries.h"
#include "files/json/json_file.h"
#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/pathlist.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// The folders that fixture_folders hands out, in order of precedence. It is a global because the
// hook is a plain function pointer and cannot carry state.
std::vector<int16_t> g_folders;

// Gives the same folders whatever it is asked for, each time in a newly allocated array. The extra
// byte keeps the request above zero for an empty list: three folders ask for 7 bytes, none asks
// for 1.
qlong fixture_folders(const char *, qlong, int16_t **paths) {
    *paths = static_cast<int16_t *>(sysmem_newptr(qlong(g_folders.size() * sizeof(int16_t)) + 1));
    std::copy(g_folders.begin(), g_folders.end(), *paths);
    return qlong(g_folders.size());
}

// Creates the folder first, so that there is something for the path to resolve to. A failure is
// reported as a test failure and the id stays 0.
int16_t folder_id(const std::string &full) {
    std::filesystem::create_directories(full);
    int16_t id = 0;
    char name[PATH_FILENAME_MAX];
    EXPECT_EQ(path_frompathname(full.c_str(), &id, name), 0) << full;
    return id;
}

// The hook's list of folders for one test; the tables are built again.
class FixtureFolders {
public:
    // The old hook is saved in the initialiser, before the body replaces it. The tables are
    // forgotten only once the new hook and list are in place, so the next build reads the fixture
    // folders.
    explicit FixtureFolders(std::vector<int16_t> folders)
        : saved_(qor::prototypes_hooks().createsubpathlist) {
        fileformat_init(); // file types from suffixes
        g_folders = std::move(folders);
        qor::prototypes_hooks().createsubpathlist = fixture_folders;
        qor::prototype_forget();
        qor::templates_forget();
    }
    // Forgetting the tables after the hook is back keeps entries that point into the temporary
    // folders from reaching the next test.
    ~FixtureFolders() {
        qor::prototypes_hooks().createsubpathlist = saved_;
        qor::prototype_forget();
        qor::templates_forget();
    }

private:
    qlong (*saved_)(const char *, qlong, int16_t **);
};

bool in_search_list(int16_t id) {
    for (t_pathlink *l = *path_searchlist(); l; l = l->next)
        if (l->id == id)
            return true;
    return false;
}

// metro/fast lies in both folders, with interval 10 in the first and 99 in the second, and the
// lookup must give 10. metro/slow lies only in the second and must still be found, so the folders
// are merged by name and a class present in both keeps both sets of files.
TEST(Prototypes, IndexedByClassAndNameFirstFolderWins) {
    TempFolder first("qor_protos1"), second("qor_protos2");
    std::filesystem::create_directories(first.full("metro/sub"));
    std::filesystem::create_directories(first.full("qor/toggle"));
    first.put("metro/fast.qorproto", "{ \"interval\" : 10 }");
    // Lies one level below metro and still belongs to class metro. As plain text it can be had as
    // a binbuf but not as a dictionary.
    first.put("metro/sub/deep.txt", "interval 250;\r");
    // Here qor only groups: the class is toggle, and asking for class qor finds nothing.
    first.put("qor/toggle/big.qorproto", "{ \"size\" : 40 }");
    std::filesystem::create_directories(second.full("metro"));
    second.put("metro/fast.qorproto", "{ \"interval\" : 99 }");
    second.put("metro/slow.qorproto", "{ \"interval\" : 1000 }");
    const int16_t first_id = folder_id(first.dir), second_id = folder_id(second.dir);
    // Put on the search list so that the check after prototype_init5 can show it was taken off.
    path_addpath(first_id, 0, 0);
    ASSERT_TRUE(in_search_list(first_id));
    FixtureFolders folders({first_id, second_id});
    prototype_init5();

    // The first folder serves the table, not searches.
    EXPECT_FALSE(in_search_list(first_id));
    EXPECT_NE(gensym("#XXX")->thing, nullptr);
    // Any message at all may be sent to the object bound to #XXX; getting past this line is the
    // test.
    object_method(gensym("#XXX")->thing, gensym("anything at all"));

    protorec *fast = prototype_getnamed(gensym("metro"), gensym("fast"));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->filename, gensym("fast.qorproto"));
    // The record keeps the folder that directly holds the file, not the top folder it was found
    // under.
    EXPECT_EQ(fast->path, folder_id(first.full("metro")));
    EXPECT_NE(prototype_getnamed(gensym("toggle"), gensym("big")), nullptr);
    EXPECT_EQ(prototype_getnamed(gensym("qor"), gensym("big")), nullptr);
    EXPECT_NE(prototype_getnamed(gensym("metro"), gensym("slow")), nullptr);
    EXPECT_EQ(prototype_getnamed(gensym("toggle"), gensym("fast")), nullptr);

    const struct {
        const char *what;
        symbol *classname;
        const char *name;
        qerr result;
        qlong interval; // -1: no dictionary
    } cases[] = {
        {"first folder's copy", gensym("metro"), "fast", 0, 10},
        {"any class", nullptr, "slow", 0, 1000},
        {"text prototype", gensym("metro"), "deep", -1, -1},
        {"no such prototype", gensym("metro"), "none", -1, -1},
        {"no such class", gensym("nothing"), "fast", -1, -1},
    };
    for (const auto &c : cases) {
        dictionary *d = reinterpret_cast<dictionary *>(&folders);
        EXPECT_EQ(prototype_getdictionary(c.classname, gensym(c.name), &d), c.result) << c.what;
        if (c.interval >= 0) {
            qlong interval = 0;
            ASSERT_NE(d, nullptr) << c.what;
            dictionary_getlong(d, gensym("interval"), &interval);
            EXPECT_EQ(interval, c.interval) << c.what;
            object_free(d);
        }
    }
    // The pointer starts as a non-null address that is no dictionary, so the null found afterwards
    // must have been written by the failing call.
    dictionary *d = reinterpret_cast<dictionary *>(&folders);
    prototype_getdictionary(gensym("metro"), gensym("deep"), &d);
    EXPECT_EQ(d, nullptr);

    binbuf *b = nullptr;
    EXPECT_EQ(prototype_getbinbuf(gensym("metro"), gensym("deep"), &b), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(binbuf_countatoms(b), 0);
    freeobject(reinterpret_cast<object *>(b));
    b = nullptr;
    EXPECT_EQ(prototype_getbinbuf(gensym("metro"), gensym("none"), &b), -1);
    EXPECT_EQ(b, nullptr);

    // A prototype file gone since start-up is not read.
    std::filesystem::remove(first.full("qor/toggle/big.qorproto"));
    // This prototype was found earlier, so the failure comes from opening the file, which happens
    // at the request and not while indexing.
    EXPECT_EQ(prototype_getdictionary(gensym("toggle"), gensym("big"), &d), -1);
}

// With an empty list nothing is bound to #XXX, and a lookup with a null class, which elsewhere
// matches any class, finds nothing.
TEST(Prototypes, NoFoldersNoTable) {
    FixtureFolders folders({});
    prototype_init5();
    EXPECT_EQ(gensym("#XXX")->thing, nullptr);
    EXPECT_EQ(prototype_getnamed(nullptr, gensym("fast")), nullptr);
}

class Templates : public qor::test::PatcherTest {
protected:
    TempFolder one{"qor_templates1"}, two{"qor_templates2"};
};

// Menu fills seen by the windows' side.
std::vector<std::pair<int16_t, qlong>> g_fills;
// Folders handed to command_watchpath, in the order of the calls.
std::vector<int16_t> g_watched;

// Follows one set of templates through its stages: unknown before the menu is filled, listed by
// name afterwards, found by name, then chosen as a class's default. templates_enumerate has to
// come first, because the listing and the lookups depend on what it gathers.
TEST_F(Templates, ListedFoundAndChosen) {
    one.put("zed.qorpat", "{ \"patcher\" : { } }");
    one.put("Alpha.qorpat", "{ \"patcher\" : { } }");
    two.put("beta.qorpat", "{ \"patcher\" : { } }");
    const int16_t a = folder_id(one.dir), b = folder_id(two.dir);
    FixtureFolders folders({a, b});
    auto &hooks = qor::prototypes_hooks();
    // Copied after FixtureFolders has installed its hook, so putting this copy back removes the
    // menu and watch hooks but keeps the fixture folders in use.
    const auto saved = hooks;
    qlong count = -1;
    symbol **names = nullptr;
    // Before the menu is filled nothing is known.
    templates_getfilenames(&count, &names);
    EXPECT_EQ(count, 0);
    char filename[PATH_FILENAME_MAX];
    int16_t folder = 0;
    EXPECT_EQ(templates_find("zed", filename, &folder), -1);

    g_fills.clear();
    g_watched.clear();
    hooks.menu_enumerate_path = [](object *, object *, int16_t f, qlong flags, qlong, object *) {
        g_fills.emplace_back(f, flags);
    };
    // Reports the second folder as already watched, so only the first may be passed to
    // command_watchpath.
    hooks.command_iswatchingpath = [](object *, int16_t f) -> qlong { return f == g_folders[1]; };
    hooks.command_watchpath = [](object *, int16_t f) { g_watched.push_back(f); };
    // Serves only as a non-null address; the hooks installed above ignore it, and it must not be
    // used as an object.
    object *command = reinterpret_cast<object *>(&folders);
    templates_enumerate(nullptr, command);
    hooks = saved;
    // One fill per folder, in list order. The flags are 3 for the first and 11 for the last, which
    // is 3 with 8 added.
    EXPECT_EQ(g_fills, (std::vector<std::pair<int16_t, qlong>>{{a, 3}, {b, 11}}));
    EXPECT_EQ(g_watched, std::vector<int16_t>{a});

    {
        PostCapture posts;
        templates_getfilenames(&count, &names);
        ASSERT_EQ(count, 4);
        std::vector<std::string> got;
        for (qlong i = 0; i < count; i++)
            got.push_back(names[i]->name);
        EXPECT_EQ(got, (std::vector<std::string>{"<none>", "Alpha", "beta", "zed"}));
        sysmem_freeptr(names);
        EXPECT_EQ(posts.count("appending file"), 3u);
        EXPECT_TRUE(posts.contains("name 0 is "));
    }

    const struct {
        const char *name;
        qerr result;
        int16_t folder;
        const char *file;
        bool posted;
    } cases[] = {
        {"zed", 0, a, "zed.qorpat", false},
        {"beta.qorpat", 0, b, "beta.qorpat", false},
        {"missing", -1, 0, "", false},
        {"../zed", -1, 0, "", true},
        {"sub/zed", -1, 0, "", true},
        {"a\\b", -1, 0, "", true},
    };
    // A name works with or without its suffix. One with a slash or backslash is refused with a
    // message, even though "../zed" ends in a known name, while a name that is merely missing
    // fails silently.
    for (const auto &c : cases) {
        PostCapture posts;
        // Both outputs are reset for each case, so a failed lookup cannot pass on what the
        // previous one found.
        filename[0] = 0;
        folder = 0;
        EXPECT_EQ(templates_find(c.name, filename, &folder), c.result) << c.name;
        EXPECT_EQ(folder, c.folder) << c.name;
        EXPECT_STREQ(filename, c.file) << c.name;
        EXPECT_EQ(posts.contains("cannot name a folder"), c.posted) << c.name;
    }

    templates_setdefaultname(gensym("zed"), gensym("box"));
    EXPECT_EQ(templates_getdefaultname(gensym("box")), gensym("zed"));
    EXPECT_EQ(templates_getdefaultname(gensym("dsp.yez")), gensym(""));
    templates_setdefaultname(gensym("<none>"), gensym("box"));
    EXPECT_EQ(templates_getdefaultname(gensym("box")), gensym(""));
    EXPECT_EQ(templates_loaddefault(gensym("box")), nullptr);
    // The file zed can be found, but its patcher is empty, and loading it for a box gives null.
    EXPECT_EQ(templates_load(gensym("zed"), gensym("box")), nullptr);
}

// Some keys change on the way: default_fontname sets the fontname attribute, and locked_bgcolor is
// read back as the patcher's background colour. A key that is not passed on, such as notakey, must
// not appear as a new attribute.
TEST_F(Templates, AppliesTheAttributesItPassesOn) {
    one.put("look.qorpat", R"({ "patcher" : {
        "gridonopen" : 2, "gridsnaponopen" : 1, "default_fontname" : "Courier",
        "default_fontsize" : 18.0, "locked_bgcolor" : [ 0.5, 0.5, 0.5, 1.0 ],
        "openinpresentation" : 1,
        "boxanimatetime" : 321, "notakey" : 5 } })");
    FixtureFolders folders({folder_id(one.dir)});
    // Fills the table that templates_applyattributes looks names up in; neither a menu nor a
    // command object is needed for that.
    templates_enumerate(nullptr, nullptr);
    object *p = patcher();
    // Switched on beforehand, so the 0 found later must come from the template. In the file 1
    // means off and 2 means on, while the attribute holds 0 or 1.
    object_attr_setchar(p, gensym("gridsnaponopen"), 1);
    templates_applyattributes(p, gensym("look"));
    EXPECT_EQ(object_attr_getchar(p, gensym("gridonopen")), 1);     // 2 is on
    EXPECT_EQ(object_attr_getchar(p, gensym("gridsnaponopen")), 0); // 1 is off
    EXPECT_EQ(object_attr_getsym(p, gensym("fontname")), gensym("Courier"));
    EXPECT_EQ(object_attr_getchar(p, gensym("openinpresentation")), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("boxanimatetime")), 321);
    jrgba locked = {};
    jpatcher_get_bgcolor(p, &locked);
    EXPECT_DOUBLE_EQ(locked.red, 0.5);
    EXPECT_EQ(object_attr_get(p, gensym("notakey")), nullptr);
    // A template that cannot be found changes nothing.
    templates_applyattributes(p, gensym("nothere"));
    EXPECT_EQ(object_attr_getsym(p, gensym("fontname")), gensym("Courier"));
}

TEST_F(Templates, SavesThePatchersDocument) {
    object *p = patcher();
    // The user's product folder inside Documents is made when missing.
    std::filesystem::create_directories(std::string(std::getenv("HOME")) + "/Documents");
    // Saved templates land in this folder, so the files are read back from here; 0 would mean that
    // no folder was found.
    const int16_t library = templates_getlibrarypath();
    ASSERT_NE(library, 0);

    const struct {
        const char *name;
        const char *file; // null: nothing written
        const char *posted;
    } cases[] = {
        {"plain", "plain.qorpat", nullptr},
        {"kept.qorpat", "kept.qorpat", nullptr},
        {"", nullptr, "can't create template with a blank name"},
        {"../escape", nullptr, "cannot name a folder"},
    };
    // "plain" gains the suffix and "kept.qorpat" does not get a second one. The last two names are
    // refused, each with its own message.
    for (const auto &c : cases) {
        PostCapture posts;
        templates_savepatcher(p, gensym(c.name), 0);
        if (c.posted) {
            EXPECT_TRUE(posts.contains(c.posted)) << c.name;
        }
        if (!c.file)
            continue;
        dictionary *d = qor::json_readdictionary_file(c.file, library);
        ASSERT_NE(d, nullptr) << c.name;
        object *inner = nullptr;
        EXPECT_EQ(dictionary_getdictionary(d, gensym("patcher"), &inner), 0) << c.name;
        // Only the outer dictionary is freed, since inner is a part of it.
        object_free(d);
    }
    // A last argument of 1 also makes the saved template the default for box; the loop passes 0,
    // which only saves.
    templates_savepatcher(p, gensym("favourite"), 1);
    EXPECT_EQ(templates_getdefaultname(gensym("box")), gensym("favourite"));
    // No FixtureFolders cleans up in this test, so the default just chosen is dropped here.
    qor::templates_forget();
}

} // namespace
