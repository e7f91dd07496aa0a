// A command's menu filled from a fixture folder: the document files only,
// suffixes stripped or kept, "..." added, subfolders as submenus, items
// appended or replaced, a filter leaving files out, and each item's file
// kept under its id.
#include "windows/menus/jmenu_enumerate_path.h"

#include "files/files_entries.h"
#include "support/boot.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"

#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using qor::test::TempFolder;

// Fixture folders are written to disk, listed into a menu by jmenu_enumerate_path, and the
// resulting items compared with the texts expected for each set of flags. The first test reads the
// menu flat through texts(); the folder listing tests go through list(), which fills the menu and
// has outline() walk the submenus as well. Menus are registered by name and outlive a listing, so
// each case or test takes a numbered name of its own. Where a table of items is passed, the file
// behind an item is looked up again by id or by file name.
std::vector<std::string> texts(t_jmenu *menu) {
    std::vector<std::string> out;
    for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_kind == JMENUITEM_SUBMENU)
            out.push_back("[" + std::string(item->i_submenu->m_label->name) + ": " +
                          std::to_string(linklist_getsize(item->i_submenu->m_items)) + "]");
        else
            out.push_back(item->i_text ? item->i_text->name : "");
    }
    return out;
}

// A nonzero answer leaves the file out: "b.txt" gives 1 and goes, "a.qorpat" gives 0 and stays.
qlong leave_out_b(uint32_t, const char *name, int16_t) { return name[0] == 'b'; }

// The folder holds two document files, one file of no known type, and a subfolder with one
// document. "c.unknownkind" must show in none of the cases, and "sub" only where flag 1 is set.
TEST(JMenuEnumeratePath, FillsTheMenuFromTheFolder) {
    qor::test::boot();
    jmenu_init();
    fileformat_init();
    TempFolder folder("qor_jmenu_path");
    folder.put("a.qorpat", "{ }");
    folder.put("b.txt", "text");
    folder.put("c.unknownkind", "?");
    std::filesystem::create_directories(folder.full("sub"));
    folder.put("sub/d.qorpat", "{ }");
    int16_t id = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &id, nullptr), 0);

    // Static, so that the names go on counting if the test is repeated in one process and no case
    // meets a menu left by an earlier one.
    static int n = 0;
    const struct {
        // The flags add up: 1 lists subfolders as submenus, 2 strips suffixes, 4 adds "...". So 6
        // is 2 + 4 and turns "a.qorpat" into "a...", while 3 is 1 + 2 and gives "[sub: 1]", the
        // label and item count of the submenu.
        qlong flags;
        qlong (*filter)(uint32_t, const char *, int16_t);
        std::vector<std::string> shown;
    } cases[] = {
        {0, nullptr, {"a.qorpat", "b.txt"}},
        {2, nullptr, {"a", "b"}},
        {3, nullptr, {"a", "b", "[sub: 1]"}},
        {6, leave_out_b, {"a..."}},
    };
    for (const auto &c : cases) {
        const std::string name = "jmenu_path_test_" + std::to_string(++n);
        t_jmenu *menu = jmenu_new(gensym(name.c_str()), gensym("Templates"), nullptr, nullptr, 0, 0, nullptr);
        t_jcommand *command = jcommand_new(gensym((name + "_command").c_str()), gensym("T"),
                                           gensym("qor"), gensym(""), gensym(""), gensym(""),
                                           gensym(""), gensym(""), 0, gensym(""), nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
        hashtab *items = hashtab_new(0);
        jmenu_enumerate_path(menu, command, id, c.flags, c.filter, TYPELIST_DOCUMENTS, items, nullptr);
        EXPECT_EQ(texts(menu), c.shown) << c.flags;
        // Every plain item's file is kept under its id.
        auto *first = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, 0));
        object *kept = nullptr;
        // The key is the symbol of the id written in decimal, so an id of 57 would be found under
        // "57". The assertion stops the test before kept is read as a dictionary.
        ASSERT_EQ(hashtab_lookup(items, gensym(std::to_string(first->i_id).c_str()), reinterpret_cast<void **>(&kept)), 0);
        symbol *file = nullptr;
        dictionary_getsym(reinterpret_cast<dictionary *>(kept), gensym("name"), &file);
        // The record holds the whole file name, also in the cases where the item shows only "a" or
        // "a...".
        EXPECT_EQ(file, gensym("a.qorpat"));
        // Flag 8 appends; without it the items are replaced.
        jmenu_enumerate_path(menu, command, id, c.flags | 8, c.filter, TYPELIST_DOCUMENTS, items, nullptr);
        // Only growth is checked, not an exact count: with flags 0 the menu held 2 items and must
        // now hold more than 2.
        EXPECT_GT(texts(menu).size(), c.shown.size()) << c.flags;
        object_free(items);
    }
}

} // namespace

namespace {

// What a folder listing shows, submenus opened: "name" for an item,
// "name/" followed by the submenu's items for a subfolder.
void outline(t_jmenu *menu, const std::string &indent, std::vector<std::string> &out) {
    // Goes depth first, a submenu's items directly after its own line and two spaces further in,
    // so a/b/c.qorpat listed without suffixes gives "a/", "  b/", "    c". It ends only if no
    // submenu leads back to a menu above it, which the link loop test depends on.
    for (qlong i = 0; i < linklist_getsize(menu->m_items); i++) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_kind == JMENUITEM_SUBMENU) {
            out.push_back(indent + item->i_text->name + "/");
            outline(item->i_submenu, indent + "  ", out);
        } else {
            out.push_back(indent + item->i_text->name);
        }
    }
}

// Gives each test an empty folder, a new menu and a command to list with. GoogleTest builds a new
// fixture object for every test, so the counter in SetUp has to be static to keep the names apart.
class JMenuFolderListing : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jmenu_init();
        fileformat_init();
        static int n = 0;
        const std::string name = "jmenu_listing_" + std::to_string(++n);
        menu = jmenu_new(gensym(name.c_str()), gensym("Listing"), nullptr, nullptr, 0, 0, nullptr);
        command = jcommand_new(gensym((name + "_command").c_str()), gensym("L"), gensym("qor"),
                               gensym(""), gensym(""), gensym(""), gensym(""), gensym(""), 0,
                               gensym(""), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    std::vector<std::string> list(qlong flags, qlong typeflags) {
        int16_t id = 0;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns a vector.
        EXPECT_EQ(path_frompathname(folder.dir.c_str(), &id, nullptr), 0);
        // No table of items is passed here; tests that need one call jmenu_enumerate_path
        // themselves. The text "pre" becomes part of the names the submenus are registered under,
        // which DotEntriesAndEmptyFoldersAddNothing looks up.
        jmenu_enumerate_path(menu, command, id, flags, nullptr, typeflags, nullptr,
                             const_cast<char *>("pre"));
        std::vector<std::string> out;
        outline(menu, "", out);
        return out;
    }
    TempFolder folder{"qor_jmenu_listing"};
    t_jmenu *menu = nullptr;
    t_jcommand *command = nullptr;
};

// "full" holds no file itself but is shown, since "inner" below it has one; "empty" has nothing at
// any depth and is dropped. The document inside ".dotdir" must not bring its folder in.
TEST_F(JMenuFolderListing, DotEntriesAndEmptyFoldersAddNothing) {
    folder.put("a.qorpat", "{ }");
    folder.put(".hidden.qorpat", "{ }");
    std::filesystem::create_directories(folder.full(".dotdir"));
    folder.put(".dotdir/x.qorpat", "{ }");
    std::filesystem::create_directories(folder.full("empty"));
    std::filesystem::create_directories(folder.full("full/inner"));
    folder.put("full/inner/b.qorpat", "{ }");
    EXPECT_EQ(list(3, TYPELIST_DOCUMENTS),
              (std::vector<std::string>{"a", "full/", "  inner/", "    b"}));
    // Listed again, the same menus are made afresh, not added to.
    EXPECT_EQ(list(3, TYPELIST_DOCUMENTS),
              (std::vector<std::string>{"a", "full/", "  inner/", "    b"}));
    int16_t id = 0;
    path_frompathname(folder.dir.c_str(), &id, nullptr);
    // A submenu is registered under its folder's name, the text given to the listing and the path
    // id of the listed folder. With id 12 that would be "enumeratepath_full_pre_12".
    const std::string sub = "enumeratepath_full_pre_" + std::to_string(id);
    auto *full = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(sub.c_str())));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->m_flags, JMENU_ENUMERATED | JMENU_FOLDER);
}

TEST_F(JMenuFolderListing, AFileIsFoundAgainByItsName) {
    folder.put("a.qorpat", "{ }");
    folder.put("b.qorpat", "{ }");
    int16_t id = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &id, nullptr), 0);
    hashtab *items = hashtab_new(0);
    jmenu_enumerate_path(menu, command, id, 2, nullptr, TYPELIST_DOCUMENTS, items, nullptr);
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    // The search takes the whole file name, although flag 2 made the items show only "a" and "b".
    EXPECT_EQ(jmenu_enumerate_getfilebyname(items, gensym("b.qorpat"), nullptr, name, &path, nullptr), 0);
    EXPECT_STREQ(name, "b.qorpat");
    EXPECT_EQ(path, id);
    EXPECT_EQ(jmenu_enumerate_getfilebyname(items, gensym("c.qorpat"), nullptr, name, &path, nullptr), -1);
    object_free(items);
}

// "back" leads from a/b up to a, and "top" leads to the listed folder itself. Followed blindly,
// either would nest without end; neither may add an entry, so "c" shows just once.
TEST_F(JMenuFolderListing, ALinkLoopListsEachFolderOnce) {
    std::filesystem::create_directories(folder.full("a/b"));
    folder.put("a/b/c.qorpat", "{ }");
    std::filesystem::create_directory_symlink(folder.full("a"), folder.full("a/b/back"));
    std::filesystem::create_directory_symlink(folder.dir, folder.full("top"));
    const std::vector<std::string> shown = list(3, TYPELIST_DOCUMENTS);
    EXPECT_EQ(shown, (std::vector<std::string>{"a/", "  b/", "    c"}));
}

TEST_F(JMenuFolderListing, TypeFlagsWithNoTypesAdmitNoFileButFoldersAreSearched) {
    folder.put("a.qorpat", "{ }");
    std::filesystem::create_directories(folder.full("sub"));
    folder.put("sub/b.qorpat", "{ }");
    // No type flags: every file; type flags whose list is empty: none.
    EXPECT_EQ(list(1, 0), (std::vector<std::string>{"a.qorpat", "sub/", "  b.qorpat"}));
    // With no file admitted, "sub" is left without items and goes too, so the whole listing is
    // empty.
    EXPECT_EQ(list(1, 1L << 30), (std::vector<std::string>{}));
}

} // namespace
