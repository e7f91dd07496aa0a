// The packages' part of the Extras menu: every package's "extras" folder
// listed into one table, and an extra opened by name, the program's own
// first and then the packages' (the first item of that name, with or
// without its suffix); a name no table has opens nothing.
#include "tests/runtime/application/application_fixture.h"
#include "files/files_entries.h"
#include "files/watch/watch_hooks.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "runtime/application/interface/interface.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// File-level because the two hook functions below are plain function pointers and cannot carry the
// fixture with them.
int16_t g_folders[2] = {};
std::vector<std::string> g_opened;

// Stands in for the search of the packages' subfolders. It answers for "extras" alone, returning 0
// and leaving the output untouched for other names. Folder "one" is handed out first, which
// decides whose "Tuner" is opened.
qlong two_folders(const char *name, qlong, int16_t **paths) {
    if (std::string(name) != "extras")
        return 0;
    *paths = static_cast<int16_t *>(sysmem_newptr(2 * sizeof(int16_t)));
    (*paths)[0] = g_folders[0];
    (*paths)[1] = g_folders[1];
    return 2;
}

// Records what would have been opened instead of loading it, and returns null as no object is
// made. A path other than the first folder's is written down as "two/".
object *opened(const char *name, int16_t path, uint32_t, qlong) {
    g_opened.push_back(std::string(path == g_folders[0] ? "one/" : "two/") + name);
    return nullptr;
}

class PackagesExtras : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        fileformat_init();
        jmenu_init();
        // The folders must exist before they are turned into path ids below.
        for (const char *d : {"one", "two"})
            std::filesystem::create_directories(folder.full(d));
        // "Tuner" is in both folders on purpose. notes.txt has the same content as the patchers,
        // so its content cannot be what keeps it out of the table.
        for (const char *f : {"one/Tuner.qorpat", "one/notes.txt", "two/Stimmer.qorpat",
                              "two/Tuner.qorpat"})
            folder.put(f, R"({"patcher":{}})");
        ASSERT_EQ(path_frompathname(folder.full("one").c_str(), &g_folders[0], nullptr), 0);
        ASSERT_EQ(path_frompathname(folder.full("two").c_str(), &g_folders[1], nullptr), 0);
        // The hooks are swapped before extras_update(), which reads the folders through them; the
        // other way round the table would miss the test's files.
        saved_list = prototypes_hooks().createsubpathlist;
        prototypes_hooks().createsubpathlist = two_folders;
        saved_watch = watch_hooks();
        watch_hooks().fileload_unique = opened;
        g_opened.clear();
        qor::extras_reset(); // the program's own part stays empty
        extras_update();     // the packages' folders read afresh
    }
    // The hooks go back first, so that the update rebuilds the table without the temporary
    // folders.
    void TearDown() override {
        prototypes_hooks().createsubpathlist = saved_list;
        watch_hooks() = saved_watch;
        extras_update();
    }
    // Sends the name as one symbol atom through the application's "extrabyname" method, so the
    // message itself is tested too.
    void by_name(const char *name) {
        atom a;
        atom_setsym(&a, gensym(name));
        object_method_typed(app, gensym("extrabyname"), 1, &a, nullptr);
    }

    TempFolder folder{"qor_packages_extras"};
    qlong (*saved_list)(const char *, qlong, int16_t **) = nullptr;
    WatchHooks saved_watch{};
};

TEST_F(PackagesExtras, OneTableForEveryFolderAndExtrasOpenedByName) {
    t_jmenu *menu = jmenu_new(gensym("packages_extras_menu"), gensym("Extras"), nullptr, nullptr,
                              0, 0, nullptr);
    t_jcommand *command = jcommand_new(
        gensym("packages_extras_command"), gensym("X"), gensym("qor"), gensym(""),
        gensym("extrapackage"), gensym(""), gensym(""), gensym(""), 0, gensym(""), nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr);
    object_method(app, gensym("listextras_packages"), menu, command);
    std::vector<std::string> shown;
    for (qlong i = 0; i < linklist_getsize(menu->m_items); i++)
        shown.push_back(
            static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i))->i_text->name);
    // Sorted because the order of listing is not what is checked here; the "Tuner" case below
    // covers which folder comes first.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Stimmer", "Tuner", "Tuner"}))
        << "both folders, patchers only, suffixes stripped";

    const struct {
        const char *name;
        std::vector<std::string> opened;
    } cases[] = {
        {"Tuner", {"one/Tuner.qorpat"}}, // the first folder's comes first
        {"Stimmer.qorpat", {"two/Stimmer.qorpat"}},
        {"Stimmer", {"two/Stimmer.qorpat"}},
        {"notes", {}},
        {"Nothing", {}},
    };
    for (const auto &c : cases) {
        // Emptied for each case, so an empty expected list really means that this name opened
        // nothing.
        g_opened.clear();
        by_name(c.name);
        EXPECT_EQ(g_opened, c.opened) << c.name;
    }
}

} // namespace
} // namespace qor::test
