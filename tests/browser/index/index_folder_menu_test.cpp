// A folder menu that asks for the content index: the index's files of the
// folder become the command's items through the menu model's slot, in the
// order of their names, of the listed types only, without those a filter
// leaves out, each kept in the item table; files the index does not keep
// are not listed, subfolders are still walked; a folder whose name holds
// quotes lists its own files; with the slot empty nothing is added.
#include "browser/index/content_index.h"
#include "browser/index/qordb.h"

#include "files/files_entries.h"
#include "support/hook_scope.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_enumerate_path.h"
#include "windows/menus/menus_hooks.h"

#include "qor/backgroundtask.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test::index_menu {
namespace {

namespace fs = std::filesystem;

// Item texts, a submenu as "[label: items]".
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

qlong leave_out_b(uint32_t, const char *name, int16_t) { return name[0] == 'b'; }

class FolderMenuFromIndex : public ::testing::Test {
protected:
    void SetUp() override {
        jmenu_init();
        fileformat_init();
        fs::create_directories(tree.full("sub"));
        tree.put("notes.txt", "hello");
        tree.put("a.qorpat", "{}");
        tree.put("beep.wav", "RIFF....WAVE");
        tree.put("face.png", "\x89PNG");
        tree.put("odd.xyz", "not kept by the index");
        tree.put("sub/inner.txt", "a folder of its own, not read");
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
        ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
        backgroundtask_join_object(qor::index::scan_owner());
        static int n = 0;
        const std::string name = "index_menu_" + std::to_string(++n);
        menu = jmenu_new(gensym(name.c_str()), gensym("Listing"), nullptr, nullptr, 0, 0, nullptr);
        command = jcommand_new(gensym((name + "_command").c_str()), gensym("L"), gensym("qor"),
                               gensym(""), gensym(""), gensym(""), gensym(""), gensym(""), 0,
                               gensym(""), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { qor::index::close(); }

    static int16_t folder_id(const std::string &folder) {
        int16_t id = 0;
        EXPECT_EQ(path_frompathname((folder + "/").c_str(), &id, nullptr), 0);
        return id;
    }
    // The menu listed afresh from the folder, from the index or the walk.
    std::vector<std::string> list(int16_t folder, qlong flags, qlong typeflags, bool index,
                                  qlong (*filter)(uint32_t, const char *, int16_t) = nullptr,
                                  hashtab *items = nullptr) {
        jmenu_clearenums(menu, command);
        jmenu_enumerate_path_ext(menu, command, folder, flags, filter, nullptr, typeflags, items,
                                 index ? 1 : 0, nullptr);
        return texts(menu);
    }

    TempFolder tree{"qor_index_menu"};
    TempFolder quoted_parent{"qor_index_menu_q"};
    TempFolder store{"qor_index_menu_store"};
    t_jmenu *menu = nullptr;
    t_jcommand *command = nullptr;
};

using Texts = std::vector<std::string>;

Texts sorted(Texts t) {
    std::sort(t.begin(), t.end());
    return t;
}

TEST_F(FolderMenuFromIndex, TheIndexsFilesOfTheFolderBecomeItems) {
    const int16_t id = folder_id(tree.dir);
    const struct {
        qlong flags, typeflags;
        qlong (*filter)(uint32_t, const char *, int16_t);
        Texts shown;
    } cases[] = {
        {0, 0, nullptr, {"a.qorpat", "beep.wav", "face.png", "notes.txt"}},
        {2, TYPELIST_DOCUMENTS, nullptr, {"a", "notes"}},
        {4, 0, leave_out_b, {"a.qorpat...", "face.png...", "notes.txt..."}},
        {0, 1L << 30, nullptr, {}}, // type flags whose list is empty admit nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(list(id, c.flags, c.typeflags, true, c.filter), c.shown);
    }
    // The walk (in the folder's own order) finds the file the index does
    // not keep; on the files of the listed types the two agree.
    EXPECT_EQ(sorted(list(id, 0, 0, false)),
              (Texts{"a.qorpat", "beep.wav", "face.png", "notes.txt", "odd.xyz"}));
    EXPECT_EQ(list(id, 2, TYPELIST_DOCUMENTS, true), sorted(list(id, 2, TYPELIST_DOCUMENTS, false)));
}

TEST_F(FolderMenuFromIndex, SubfoldersAreWalkedAndListedFromTheIndexToo) {
    const int16_t id = folder_id(tree.dir);
    EXPECT_EQ(list(id, 1, 0, true), (Texts{"a.qorpat", "beep.wav", "face.png", "notes.txt"}))
        << "the subfolder's files are not in the index: no submenu";
    ASSERT_EQ(qordb_addfolder(folder_id(tree.full("sub"))), 0);
    backgroundtask_join_object(qor::index::scan_owner());
    // The walk's submenus come first, the index's files after them.
    EXPECT_EQ(list(id, 1, 0, true), (Texts{"[sub: 1]", "a.qorpat", "beep.wav", "face.png", "notes.txt"}));
}

TEST_F(FolderMenuFromIndex, EachItemsFileIsKeptUnderItsId) {
    const int16_t id = folder_id(tree.dir);
    hashtab *items = hashtab_new(0);
    list(id, 2, 0, true, nullptr, items);
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    EXPECT_EQ(jmenu_enumerate_getfilebyname(items, gensym("beep.wav"), &type, name, &path, nullptr), 0);
    EXPECT_STREQ(name, "beep.wav");
    EXPECT_EQ(path, id);
    EXPECT_EQ(type, FOURCC('W', 'A', 'V', 'E'));
    EXPECT_EQ(jmenu_enumerate_getfilebyname(items, gensym("odd.xyz"), nullptr, name, &path, nullptr), -1);
    object_free(items);
}

// The folder's name is a bound value: quotes in it neither end the
// statement early nor match another folder's rows.
TEST_F(FolderMenuFromIndex, AFolderWhoseNameHoldsQuotesListsItsOwnFiles) {
    const std::string folder = quoted_parent.full("it's \"here\" %_");
    fs::create_directories(folder);
    quoted_parent.put("it's \"here\" %_/only.txt", "one");
    ASSERT_EQ(qordb_addfolder(folder_id(folder)), 0);
    backgroundtask_join_object(qor::index::scan_owner());
    EXPECT_EQ(list(folder_id(folder), 0, 0, true), Texts{"only.txt"});
}

TEST_F(FolderMenuFromIndex, WithTheSlotEmptyTheIndexAddsNothing) {
    qor::test::HooksEmptied<qor::MenusHooks> scope(qor::menus_hooks());
    EXPECT_EQ(list(folder_id(tree.dir), 0, 0, true), Texts{});
}

} // namespace
} // namespace qor::test::index_menu
