// The menu of preference editors: the installation's editor documents as
// items without suffix and with "...", the audio status patcher and other
// kinds of file left out, subfolders not entered, and a chosen item's
// file opened through the one-copy load; a missing folder leaves the menu
// empty.
#include "tests/files/preferences/settings_home.h"

#include "files/files_entries.h"
#include "files/preferences/preferences_internal.h"
#include "files/watch/watch_hooks.h"
#include "windows/menus/jmenu.h"

#include "qor/atom.h"
#include "qor/fileformat.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Takes the place of the one-copy load. It keeps the file name it was given and returns null, so
// tests can see what would be opened without opening a document.
struct Opened {
    static inline std::vector<std::string> names;
    static object *load(const char *name, int16_t, uint32_t, qlong) {
        names.push_back(name);
        return nullptr;
    }
};

// Gives each test a fresh menu and command, a recording file loader and a forgotten editors
// folder. The folder is looked up once and the result kept, so without the resets one test would
// inherit what the previous one found.
class EditorsMenu : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        jmenu_init();
        fileformat_init();
        qor::prefeditors_reset();
        // The hook table is shared by the whole process. It is copied whole before one entry is
        // replaced, and TearDown assigns the copy back.
        saved_watch = qor::watch_hooks();
        qor::watch_hooks().fileload_unique = Opened::load;
        Opened::names.clear();
        // The counter gives each test's menu and command new names, such as prefeditors_test_1 and
        // prefeditors_test_1_command, so they do not share symbols with an earlier test.
        static int n = 0;
        const std::string name = "prefeditors_test_" + std::to_string(++n);
        menu = jmenu_new(gensym(name.c_str()), gensym("Editors"), nullptr, nullptr, 0, 0, nullptr);
        command = jcommand_new(gensym((name + "_command").c_str()), gensym("E"), gensym("qor"),
                               gensym(""), gensym("editor"), gensym(""), gensym(""), gensym(""), 0,
                               gensym(""), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(menu && command);
    }
    void TearDown() override {
        // The id stays 0 in a test that never called install, and then there is nothing to take
        // off the search list.
        if (editors)
            path_removefromlist(path_searchlist(), editors);
        qor::prefeditors_reset();
        qor::watch_hooks() = saved_watch;
        SettingsHome::TearDown();
    }
    // The installation's editors folder, found along the search path.
    void install(const std::vector<std::string> &files) {
        const std::string folder = home + "/install/preference-editors";
        std::filesystem::create_directories(folder + "/More");
        // All files get the same content, so a file that is left out of the menu is left out for
        // its name or suffix and not for what it holds.
        for (const std::string &f : files)
            std::ofstream(folder + "/" + f) << "{ \"patcher\" : { } }";
        ASSERT_EQ(path_frompathname(folder.c_str(), &editors, nullptr), 0);
        // Listing is given no folder name, so the folder must be on the search list to be found.
        path_build(path_searchlist(), editors, 0);
    }
    void list() { object_method(app, gensym("listeditors"), menu, command); }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            // An item without text is kept as an empty string, so an unexpected one still makes
            // the comparison of the whole list fail.
            out.push_back(item->i_text ? item->i_text->name : "");
        }
        return out;
    }
    qlong id_of(const std::string &text) const {
        // Gives 0 when no item has the text. Choosing 0 opens nothing, so a missing item shows up
        // as a missing file name in the expectation.
        for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            if (item->i_text && text == item->i_text->name)
                return item->i_id;
        }
        return 0;
    }
    void choose(qlong id) {
        atom argv[3];
        atom_setsym(argv, gensym(""));
        // The id travels as the second of three atoms, and the bad-choice test below breaks
        // exactly this position.
        atom_setlong(argv + 1, id);
        atom_setlong(argv + 2, 0);
        object_method_typed(app, gensym("editor"), 3, argv, nullptr);
    }

    t_jmenu *menu = nullptr;
    t_jcommand *command = nullptr;
    int16_t editors = 0;
    qor::WatchHooks saved_watch{};
};

TEST_F(EditorsMenu, ListsTheEditorDocumentsAndOpensTheChosenOne) {
    install({"General.qorpat", "Audio Status.qorpat", "MIDI.qorpat", "notes.unknownkind"});
    std::ofstream(home + "/install/preference-editors/More/Hidden.qorpat") << "{ }";
    list();
    std::vector<std::string> items = shown();
    // Sorted because the order in which a folder's files are read is not fixed.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"General...", "MIDI..."}));

    choose(id_of("MIDI..."));
    EXPECT_EQ(Opened::names, (std::vector<std::string>{"MIDI.qorpat"}));

    // Listing again replaces the items; an id from before opens nothing.
    const qlong old = id_of("General...");
    list();
    EXPECT_EQ(shown().size(), 2u);
    choose(old);
    choose(0);
    EXPECT_EQ(Opened::names.size(), 1u);
}

TEST_F(EditorsMenu, NoFolderLeavesTheMenuEmptyForTheRun) {
    // This first listing finds no folder, and that outcome is what the later listing must still go
    // by.
    list();
    EXPECT_TRUE(shown().empty());
    // The folder is looked for once: one made later is not seen.
    install({"General.qorpat"});
    list();
    EXPECT_TRUE(shown().empty());
    choose(1);
    EXPECT_TRUE(Opened::names.empty());
}

TEST_F(EditorsMenu, BadChoicesOpenNothing) {
    install({"General.qorpat"});
    list();
    atom word;
    atom_setsym(&word, gensym("General..."));
    // With no atoms, and then with just one, the id is missing altogether.
    for (qlong argc : {0, 1})
        object_method_typed(app, gensym("editor"), argc, &word, nullptr);
    atom wrong[2];
    atom_setsym(wrong, gensym(""));
    // Here the id's place is filled, but with a symbol. Text that looks like a number must not be
    // taken for an id.
    atom_setsym(wrong + 1, gensym("1"));
    object_method_typed(app, gensym("editor"), 2, wrong, nullptr);
    EXPECT_TRUE(Opened::names.empty());
}

} // namespace
