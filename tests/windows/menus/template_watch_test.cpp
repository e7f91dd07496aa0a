// The templates menu follows its folders: listing it watches each
// "templates" folder once, and a change there lists the menu again, so a
// template added or removed shows at once.
#include "tests/runtime/application/application_fixture.h"
#include "patcher/prototypes/patcher_templates.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_pathwatcher.h"
#include "files/files_entries.h"
#include "qor/linklist.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Swaps the hook that lists template folders for one that answers with a single temporary folder,
// then builds a menu of one command over it and checks both the item texts and the command's list
// of watchers. The folder's path id sits in this global because the hook is a plain function
// pointer and can capture nothing. SetUp must therefore fill it before the menu is first listed.
int16_t g_folder = 0;

qlong one_folder(const char *, qlong, int16_t **paths) {
    *paths = static_cast<int16_t *>(sysmem_newptr(sizeof(int16_t)));
    **paths = g_folder;
    return 1;
}

class TemplateWatch : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        fileformat_init();
        ASSERT_EQ(path_frompathname(folder.dir.c_str(), &g_folder, nullptr), QERR_NONE);
        // The hook table outlives the fixture, so the old pointer is kept here for TearDown to put
        // back; otherwise later tests would list this test's folder.
        saved = prototypes_hooks().createsubpathlist;
        prototypes_hooks().createsubpathlist = one_folder;
        qor::templates_forget();
    }
    void TearDown() override {
        prototypes_hooks().createsubpathlist = saved;
        qor::templates_forget();
    }
    static std::vector<std::string> texts(t_jmenu *m) {
        std::vector<std::string> out;
        for (qlong i = 0, n = linklist_getsize(m->m_items); i < n; ++i)
            if (auto *item = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, i));
                item && item->i_text)
                out.push_back(item->i_text->name);
        return out;
    }

    TempFolder folder{"qor_templwatch"};
    qlong (*saved)(const char *, qlong, int16_t **) = nullptr;
};

TEST_F(TemplateWatch, AChangedFolderListsTheMenuAgain) {
    folder.put("first.qorpat", R"({"patcher":{}})");
    jmenu_init();
    t_jcommand *command = jcommand_new(
        gensym("templwatch_template"), gensym("Template"), gensym("qor"), gensym("qor"),
        gensym("listtemplates"), gensym(""), gensym(""), gensym(""), 0, gensym(""), nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr);
    atom names[] = {S("templwatch_template")};
    t_jmenu *m = jmenu_new(gensym("templwatch_menu"), gensym("New From Template"), gensym(""),
                           gensym(""), 0, 1, names);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(texts(m), std::vector<std::string>{"first"});
    EXPECT_EQ(jcommand_iswatchingpath(command, g_folder), 1);
    // The neighbouring id was given to no listing here, so a 0 shows that the answer depends on
    // the folder and not just on the command having a watcher.
    EXPECT_EQ(jcommand_iswatchingpath(command, int16_t(g_folder + 1)), 0);

    jmenu_command_invalidate(command->c_name, nullptr, nullptr);
    ASSERT_NE(command->c_pathwatchers, nullptr);
    EXPECT_EQ(linklist_getsize(command->c_pathwatchers), 1) << "a folder is watched once";

    folder.put("second.qorpat", R"({"patcher":{}})");
    std::filesystem::remove(folder.full("first.qorpat"));
    // The change is announced by hand, straight to the watcher, so the test waits for no file
    // system event. The files are swapped first because the message is what triggers the new
    // listing.
    auto *watcher = static_cast<object *>(linklist_getindex(command->c_pathwatchers, 0));
    object_method(watcher, gensym("filechanged"), "", reinterpret_cast<void *>(intptr_t(g_folder)));
    EXPECT_EQ(texts(m), std::vector<std::string>{"second"});
}

} // namespace
} // namespace qor::test
