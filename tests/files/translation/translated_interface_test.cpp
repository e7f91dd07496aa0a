// What the application reads and lists in the interface language: the
// interface definition from the language's own "interfaces" folder when
// it brings the file, and the Extras menu from the language's "extras"
// folder; the installation's extras only while the interface is English.
#include "tests/files/preferences/settings_home.h"

#include "files/files_entries.h"
#include "files/translation/translation.h"
#include "files/watch/watch_hooks.h"
#include "runtime/application/interface/interface.h"
#include "support/post_capture.h"
#include "windows/menus/jmenu.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/fileformat.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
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

// Checks which folder the Extras menu and the interface definition come from, using a small
// installation and a few languages built in a temporary home. The fixture replaces the
// file-loading hook with one that only records the path, so a choice can be observed without
// opening a patcher. A test starts a language, has the application fill a menu, then sends it the
// messages that choose an item by id or by name. Listing must come before choosing, because a
// choice is matched against the latest listing. The translation and extras state outlives a single
// start, so it is reset between languages and after each test.
struct Opened {
    static inline std::vector<std::string> files; // "folder/name", below the home
    static inline std::string home;
    static object *load(const char *name, int16_t path, uint32_t, qlong) {
        char full[PATH_CHARS_MAX] = "";
        path_topathname(path, name, full);
        std::string text = full;
        // Everything up to and including the home folder is cut, leaving for example
        // "install/extras/Tuner.qorpat". A path outside the home is kept whole, so it would stand
        // out in a comparison.
        if (const size_t at = text.find(home + "/"); at != std::string::npos)
            text = text.substr(at + home.size() + 1);
        files.push_back(text);
        return nullptr;
    }
};

class TranslatedInterface : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        jmenu_init();
        fileformat_init();
        qor::extras_reset();
        // The whole table is copied before one entry is replaced, so that TearDown can put every
        // hook back.
        saved_watch = qor::watch_hooks();
        qor::watch_hooks().fileload_unique = Opened::load;
        Opened::files.clear();
        Opened::home = home;
        // The "fr" folder is left empty on purpose: it is the language that brings neither extras
        // nor interface files.
        for (const char *f : {"install/extras", "install/interfaces", "languages/de/extras",
                              "languages/de/interfaces", "languages/fr"})
            std::filesystem::create_directories(home + "/" + f);
        // Tuner exists in both places, so only the recorded folder tells which one was opened. The
        // text file is there to be left out of the menu.
        for (const char *f : {"install/extras/Tuner.qorpat", "install/extras/Mixer.qorpat",
                              "install/extras/readme.txt", "languages/de/extras/Stimmer.qorpat",
                              "languages/de/extras/Tuner.qorpat"})
            std::ofstream(home + "/" + f) << R"({ "patcher" : { } })";
        interface_file("install/interfaces", "iface_installed");
        // The literal is split because a hex escape takes in every hex digit after it, and the
        // "ff" of the word would otherwise join \x96. The two bytes are the UTF-8 form of a
        // capital O with umlaut.
        std::ofstream(home + "/languages/de/a.csv") << "Open,\xC3\x96" "ffnen\n";
        // The installation's folders must be searched before a test calls start, since
        // translation_initpaths puts the language's folders in their place.
        for (const char *f : {"extras", "interfaces"})
            path_build(path_searchlist(), id("install/" + std::string(f)), 1);
        // The application may already carry this attribute. It is added only when absent, and the
        // flag makes TearDown remove only what was added here.
        if (!object_attr_get(app, gensym("translation"))) {
            object_addattr_format(app, gensym("translation"), gensym("symbol"), 0, "s",
                                  gensym("English (en)"));
            added_attribute = true;
        }
    }
    void TearDown() override {
        // Which of these folders are on the search path depends on the language the test started,
        // so both the installation's and the language's are taken off.
        for (const char *f : {"install/extras", "install/interfaces", "languages/de/extras",
                              "languages/de/interfaces"})
            if (int16_t at = 0; path_frompathname((home + "/" + f).c_str(), &at, nullptr) == 0)
                path_remove(path_searchlist(), at, 0);
        if (added_attribute)
            object_deleteattr(app, gensym("translation"));
        qor::extras_reset();
        qor::translation_reset();
        qor::watch_hooks() = saved_watch;
        SettingsHome::TearDown();
    }
    int16_t id(const std::string &name) const {
        int16_t at = 0;
        EXPECT_EQ(path_frompathname((home + "/" + name).c_str(), &at, nullptr), 0) << name;
        return at;
    }
    // Each file defines a single command, so looking up that command's name later shows which file
    // was read.
    void interface_file(const std::string &folder, const char *command) const {
        std::ofstream(home + "/" + folder + "/qorinterface.json")
            << R"({"interface": {"commands": [{"message": ")" << command << R"("}]}})";
    }
    // The interface language for this run, as start-up chooses it; the
    // application's "translation" names it.
    void start(const char *language) {
        // The preference has to be on disk before translation_start, which takes the language from
        // it; the search path is adjusted only after that.
        put("translation2.qorpref",
            std::string(R"({"current_translation":")") + language + "\"}");
        qor::translation_start(id("languages"));
        translation_initpaths();
        const std::string code = language;
        // The attribute holds a name with the code in brackets: "en" gives "English (en)", while
        // "de" simply gives "de (de)".
        object_attr_setsym(app, gensym("translation"),
                           gensym(code == "en" ? "English (en)" : (code + " (" + code + ")").c_str()));
    }

    // The counter gives each menu and command a name of its own, such as extras_test_1 and
    // extras_test_1_command, so repeated listings in one process do not share a symbol.
    t_jmenu *list() {
        static int n = 0;
        const std::string name = "extras_test_" + std::to_string(++n);
        t_jmenu *menu =
            jmenu_new(gensym(name.c_str()), gensym("Extras"), nullptr, nullptr, 0, 0, nullptr);
        t_jcommand *command = jcommand_new(
            gensym((name + "_command").c_str()), gensym("X"), gensym("qor"), gensym(""),
            gensym("extra"), gensym(""), gensym(""), gensym(""), 0, gensym(""), nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(menu && command);
        object_method(app, gensym("listextras"), menu, command);
        return menu;
    }
    static std::vector<std::string> shown(t_jmenu *menu) {
        std::vector<std::string> out;
        for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            out.push_back(item->i_text ? item->i_text->name : "");
        }
        // Sorting makes the comparison independent of the order in which the folder was listed.
        std::sort(out.begin(), out.end());
        return out;
    }
    // An item's id is found through its visible text; 0 means that no item carries it.
    static qlong id_of(t_jmenu *menu, const std::string &text) {
        for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            if (item->i_text && text == item->i_text->name)
                return item->i_id;
        }
        return 0;
    }
    // The message carries its own name first and the item's id second, which is why shorter
    // argument lists are refused.
    void choose(qlong item) {
        atom argv[2];
        atom_setsym(argv, gensym("extra"));
        atom_setlong(argv + 1, item);
        atom rv;
        object_method_typed(app, gensym("extra"), 2, argv, &rv);
    }
    void by_name(const char *name) {
        atom a;
        atom_setsym(&a, gensym(name));
        object_method_typed(app, gensym("extrabyname"), 1, &a, nullptr);
    }

    qor::WatchHooks saved_watch{};
    bool added_attribute = false;
};

TEST_F(TranslatedInterface, TheExtrasMenuListsTheInterfaceLanguagesExtras) {
    const struct {
        const char *language;
        std::vector<std::string> items; // other kinds of file are no extras
        const char *chosen;
        const char *opened;
    } cases[] = {
        {"en", {"Mixer", "Tuner"}, "Tuner", "install/extras/Tuner.qorpat"},
        {"de", {"Stimmer", "Tuner"}, "Tuner", "languages/de/extras/Tuner.qorpat"},
        // A language without extras of its own: the program's part is empty.
        {"fr", {}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // Both resets come before start, so each language begins without the items or the choice
        // left by the one before.
        qor::extras_reset();
        qor::translation_reset();
        start(c.language);
        Opened::files.clear();
        t_jmenu *menu = list();
        EXPECT_EQ(shown(menu), c.items);
        if (!c.chosen)
            continue;
        // The item's id, the bare name and the name with its ending must all lead to the same
        // file, hence three equal entries.
        choose(id_of(menu, c.chosen));
        by_name(c.chosen);
        by_name((std::string(c.chosen) + ".qorpat").c_str());
        EXPECT_EQ(Opened::files, std::vector<std::string>(3, c.opened));
    }
}

TEST_F(TranslatedInterface, ChoicesOfNoExtraOpenNothing) {
    start("en");
    by_name("Tuner"); // before any listing there is no item
    t_jmenu *menu = list();
    // The id is taken from the first menu and used after a second listing, when it no longer
    // stands for an item.
    const qlong tuner = id_of(menu, "Tuner");
    list(); // a new listing replaces the items
    choose(tuner);
    choose(0);
    // This file does exist in the extras folder, but it was never listed, so its name opens
    // nothing.
    by_name("readme");
    by_name("Nothing");
    EXPECT_TRUE(Opened::files.empty());

    // Malformed messages are answered on the console, as the application's.
    qor::test::PostCapture posts;
    atom word;
    atom_setsym(&word, gensym("Tuner"));
    atom rv;
    // Neither length reaches the id in the second place, so each call posts one line.
    for (qlong argc : {0, 1})
        object_method_typed(app, gensym("extra"), argc, &word, &rv);
    // A number where a name belongs and an empty message are both refused, which brings the total
    // to 2 + 2 = 4 lines.
    atom number;
    atom_setlong(&number, 3);
    object_method_typed(app, gensym("extrabyname"), 1, &number, nullptr);
    object_method_typed(app, gensym("extrabyname"), 0, nullptr, nullptr);
    EXPECT_TRUE(Opened::files.empty());
    size_t attributed = 0;
    for (const auto &line : posts.lines())
        attributed += line.owner == app;
    EXPECT_EQ(posts.count("extra: expects an item id"), 2u);
    EXPECT_EQ(posts.count("extrabyname: expects a name"), 2u);
    EXPECT_EQ(attributed, 4u);
}

TEST_F(TranslatedInterface, TheInterfaceDefinitionIsTheLanguagesWhenItBringsOne) {
    interface_file("languages/de/interfaces", "iface_translated");
    start("de");
    interface_init();
    EXPECT_NE(jcommand_lookup(gensym("iface_translated")), nullptr);
    // This must be checked before the second half of the test, which registers that very command.
    EXPECT_EQ(jcommand_lookup(gensym("iface_installed")), nullptr);

    // Without its own copy, the installation's is read.
    std::filesystem::remove(home + "/languages/de/interfaces/qorinterface.json");
    // The language is started anew so that the interface file is looked for again now that the
    // translated copy is gone.
    qor::translation_reset();
    start("de");
    interface_init();
    EXPECT_NE(jcommand_lookup(gensym("iface_installed")), nullptr);
}

} // namespace
