// The snippet menus: which files each kind of patcher is offered, read
// from the snippet's own "snippetinfo", and the submenu per folder that
// a listing makes once and fills again, with the file behind each id.
#include "tests/runtime/application/application_fixture.h"

#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_hooks.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <filesystem>
#include <string>

namespace {

using namespace qor::test;

// Packs four characters into one number with the first in the top byte: "TEXT" gives 0x54455854.
// The parameter is an array of five, so a literal of another length does not compile.
constexpr uint32_t four(const char (&c)[5]) {
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

// Writes the smallest snippet that carries a type. An empty argument still writes the "type"
// entry, with an empty string as its value.
std::string snippet(const char *type) {
    return std::string(R"({"patcher": {"snippetinfo": {"type": ")") + type +
           R"("}, "boxes": []}})";
}

// Lays out one folder with a patcher, a text file, three snippets of different types and a snippet
// that does not parse. The folder sits inside "Pack" because the submenu takes its title from the
// level above "snippets".
class Snippets : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        std::filesystem::create_directories(temp.full("Pack/snippets"));
        temp.put("Pack/snippets/a.qorpat", R"({"patcher": {"boxes": []}})");
        temp.put("Pack/snippets/notes.txt", "not a snippet");
        temp.put("Pack/snippets/plain.qorsnip", snippet(""));
        temp.put("Pack/snippets/audio.qorsnip", snippet("yezaudio"));
        temp.put("Pack/snippets/matrix.qorsnip", snippet("yezplivet"));
        temp.put("Pack/snippets/broken.qorsnip", "{ not json");
        ASSERT_EQ(path_frompathname(temp.full("Pack/snippets").c_str(), &folder, nullptr), 0);
    }

    TempFolder temp;
    int16_t folder = 0;
};

// The filter answers 1 to leave a file out and 0 to offer it. The files called "code" are not on
// disk, so their rows rest on the type code passed in, while the snippets with type 0 are judged
// by what they contain.
TEST_F(Snippets, EachKindOfPatcherIsOfferedItsOwnFiles) {
    const struct {
        const char *name_space;
        const char *file;
        uint32_t type;
        qlong dropped;
    } cases[] = {
        {"box", "a.qorpat", 0, 0},
        {"box", "notes.txt", four("TEXT"), 1},
        {"box", "plain.qorsnip", 0, 0},
        {"box", "audio.qorsnip", 0, 1},
        {"box", "broken.qorsnip", 0, 0}, // unreadable: no particular kind
        {"dsp.yez", "code.gendsp", four("yDSP"), 0},
        {"dsp.yez", "audio.qorsnip", 0, 0},
        {"dsp.yez", "plain.qorsnip", 0, 1},
        {"dsp.yez", "a.qorpat", 0, 1},
        {"wug.yez", "code.genwug", four("yWUG"), 0},
        {"wug.yez", "matrix.qorsnip", 0, 0},
        {"wug.yez", "audio.qorsnip", 0, 1},
        {"wug.yez", "code.gendsp", four("yDSP"), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qor::interface_snippetfilter(c.name_space, c.type, c.file, folder), c.dropped)
            << c.name_space << " " << c.file;
}

TEST_F(Snippets, AListingMakesOneSubmenuPerFolderAndFillsItAgain) {
    qor::StartupHooks &startup = qor::startup_hooks();
    auto saved = startup.packages_getsubfolders;
    // The hook below is a plain function pointer and cannot capture the fixture's folder.
    static int16_t snippets = 0;
    snippets = folder;
    startup.packages_getsubfolders = [](const char *name, qlong *count, short **paths) -> qlong {
        *count = 0;
        *paths = nullptr;
        // Any other kind of folder is answered with success and a count of 0.
        if (std::string(name) != "snippets")
            return 0;
        *paths = static_cast<short *>(sysmem_newptr(sizeof(short)));
        (*paths)[0] = snippets;
        *count = 1;
        return 0;
    };
    t_jmenu *menu = jmenu_new(gensym("snippets_test_menu"), gensym("Paste From"), nullptr, nullptr,
                              0, 0, nullptr);
    t_jcommand *command = jcommand_new(gensym("snippets_test_pastefrom"), nullptr, gensym("owner"),
                                       gensym("qor"), gensym("listclippings_box"), nullptr, nullptr,
                                       nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    jmenu_add(menu, command);
    // Asks for the listing again after the add. A size of 1 below therefore shows that the submenu
    // was found and refilled, not added a second time.
    jmenu_command_invalidate(command->c_name, nullptr, nullptr);
    // Put back before the first ASSERT, which would leave the test at once and let the replaced
    // hook reach later tests.
    startup.packages_getsubfolders = saved;

    ASSERT_EQ(linklist_getsize(menu->m_items), 1) << "the submenu is made once";
    auto *holder = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, 0));
    ASSERT_EQ(holder->i_kind, JMENUITEM_SUBMENU);
    EXPECT_STREQ(holder->i_text->name, "Pack");
    t_jmenu *sub = holder->i_submenu;
    // A result of 0 from rfind with position 0 means that the name begins with this text. What
    // follows the prefix is left open.
    EXPECT_EQ(std::string(sub->m_name->name).rfind("enumeratepath_Pack_box_", 0), 0u)
        << sub->m_name->name;
    std::vector<std::string> files;
    // Follows each item's id back to its file, as choosing the item would, and collects the titles
    // for the comparison below.
    for (qlong i = 0; i < linklist_getsize(sub->m_items); ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(sub->m_items, i));
        files.push_back(item->i_text->name);
        std::string name;
        int16_t path = 0;
        ASSERT_TRUE(qor::interface_snippetfile("box", item->i_id, name, path));
        EXPECT_EQ(name, item->i_text->name);
        EXPECT_EQ(path, folder);
    }
    // The same choice as the "box" rows of the filter test: the audio and matrix snippets and the
    // text file are missing, and the unreadable snippet is kept.
    EXPECT_EQ(files, (std::vector<std::string>{"a.qorpat", "broken.qorsnip", "plain.qorsnip"}));
}

// Listing walks the packages' folders: the Edit menu's Paste From asks
// for them only once the Edit menu first opens, not when the interface
// file is read.
TEST_F(Snippets, TheEditMenusPasteFromListsOnlyOnceTheMenuOpens) {
    qor::StartupHooks &startup = qor::startup_hooks();
    auto saved = startup.packages_getsubfolders;
    // Counts the calls from inside a hook that cannot capture. It is set to 0 separately because
    // the initializer runs only once in a process.
    static int asked = 0;
    asked = 0;
    // Reports no folders at all; the test needs to know only whether it was asked.
    startup.packages_getsubfolders = [](const char *, qlong *count, short **paths) -> qlong {
        ++asked;
        *count = 0;
        *paths = nullptr;
        return 0;
    };
    // The menu is named "editmenu" here, unlike the one in the test above, whose listing did not
    // wait for an opening.
    t_jmenu *edit =
        jmenu_new(gensym("editmenu"), gensym("Edit"), nullptr, nullptr, 0, 0, nullptr);
    t_jcommand *command = jcommand_new(gensym("pastefrom"), gensym("Paste From"), gensym("owner"),
                                       gensym("qor"), gensym("listclippings_box"), nullptr, nullptr,
                                       nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    jmenu_add(edit, command);
    EXPECT_EQ(asked, 0) << "nothing is listed while the menu is only read";
    // Stands for the menu being opened: the application receives the native menu and has to find
    // the model's menu from it.
    object_method(app, gensym("updatemenu"), edit->m_native);
    EXPECT_GT(asked, 0) << "opening the Edit menu lists the snippets";
    // How often one listing asks is not fixed, so the second opening is compared with the count
    // after the first.
    const int first = asked;
    object_method(app, gensym("updatemenu"), edit->m_native);
    EXPECT_EQ(asked, first) << "listed once until the snippets change";
    startup.packages_getsubfolders = saved;
}

} // namespace
