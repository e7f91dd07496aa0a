// The path slots behind the file preferences window: the application's
// own slots (read-only first four, default names, a changed folder or
// flags moving the folder in the search path) and an owner's, to which
// every operation is sent.
#include "tests/files/preferences/settings_home.h"

#include "files/preferences/path_slots.h"
#include "files/paths/path_internal.h"
#include "files/search/search_internal.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"

#include <cstring>

namespace {

using qor::test::M;

// Runs each test between two resets of the path preferences, because slots added with a null owner
// belong to no object that the test could free. Folders made for a test are remembered in `made`,
// so that teardown can take them off the search list again.
class SlotEditing : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        qor::path_resetprefs();
    }
    void TearDown() override {
        // The names are turned back into path ids here, before the base class deletes the
        // temporary home and the folders in it.
        for (const std::string &name : made)
            if (int16_t id = 0; path_frompathname(name.c_str(), &id, nullptr) == 0)
                path_removefromlist(path_searchlist(), id);
        qor::path_resetprefs();
        SettingsHome::TearDown();
    }
    // A folder (and one subfolder) made under the temporary home.
    symbol *folder(const std::string &name) {
        const std::string full = home + "/" + name;
        // One call makes the folder and its subfolder. The subfolder lets a test tell whether the
        // subfolder flag was honoured.
        std::filesystem::create_directories(full + "/inner");
        made.push_back(full);
        return gensym(full.c_str());
    }
    // Whether the search list holds the folder, by its full name.
    static bool searched(const std::string &name) {
        // Starts from 0, and path_getnext moves it on in place until it returns non-zero at the
        // end of the list.
        int16_t at = 0;
        while (path_getnext(*path_searchlist(), &at) == 0) {
            std::string full;
            // Full names are compared whole, so a folder is not mistaken for its own subfolder.
            // The base fixture makes the home name canonical, which keeps a symbolic link in the
            // temporary path from upsetting the comparison.
            if (qor::path_resolve(at, "", full) && full == name)
                return true;
        }
        return false;
    }
    std::vector<std::string> made;
};

TEST_F(SlotEditing, TheApplicationsSlotsWithoutAnOwner) {
    for (qlong slot = 1; slot <= 6; ++slot)
        qor::pathslot_addslot(nullptr, slot, nullptr, 0, gensym("taken"), 0);
    qor::pathslot_addslot(nullptr, 7, nullptr, qor::kSlotSubfolders, nullptr, 0);
    EXPECT_EQ(qor::pathslot_getprefsize(nullptr), 7);
    EXPECT_STREQ(qor::pathslot_getname(nullptr, 7)->name, "userpath_7");
    EXPECT_STREQ(qor::pathslot_getpath(nullptr, 7)->name, "<none>");
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 7), qor::kSlotSubfolders);
    for (qlong slot = 1; slot <= 7; ++slot)
        EXPECT_EQ(qor::pathslot_isreadonly(nullptr, slot), slot <= 4) << slot;

    // A new name keeps the path and flags.
    qor::pathslot_setname(nullptr, 7, gensym("mine"));
    EXPECT_STREQ(qor::pathslot_getname(nullptr, 7)->name, "mine");
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 7), qor::kSlotSubfolders);
}

TEST_F(SlotEditing, AChangedFolderOrFlagsMovesItInTheSearchPath) {
    symbol *a = folder("a"), *b = folder("b");
    const std::string b_inner = std::string(b->name) + "/inner";
    // Slot 5 is the first one that is not read-only. It starts without a folder but with the
    // subfolder flag, which the folders set below then inherit.
    qor::pathslot_addslot(nullptr, 5, nullptr, qor::kSlotSubfolders, nullptr, 0);
    qor::pathslot_setpath(nullptr, 5, a);
    EXPECT_TRUE(searched(a->name));
    EXPECT_STREQ(qor::pathslot_getname(nullptr, 5)->name, "userpath_5");

    // Replacing the folder has two halves: the old one must leave the search list and the new one
    // must enter it, along with its subfolder because the flag still stands.
    qor::pathslot_setpath(nullptr, 5, b);
    EXPECT_FALSE(searched(a->name));
    EXPECT_TRUE(searched(b->name));
    EXPECT_TRUE(searched(b_inner));

    // Changing only the flags must act on the folder already in the slot: the folder stays
    // searchable and just its subfolder goes.
    qor::pathslot_setflags(nullptr, 5, 0);
    EXPECT_TRUE(searched(b->name));
    EXPECT_FALSE(searched(b_inner));
    qor::pathslot_setflags(nullptr, 5, qor::kSlotSubfolders | qor::kSlotEmbedded);
    EXPECT_TRUE(searched(b_inner));

    qor::pathslot_setpath(nullptr, 5, gensym("<none>"));
    EXPECT_FALSE(searched(b->name));
    // The listing comes back as a handle that the caller must free. It is checked for null first
    // because the next expectation dereferences it.
    char **text = qor::pathslot_listpaths(nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strstr(*text, b->name), nullptr);
    sysmem_freehandle(text);
}

// An owner that keeps one slot's values and answers as a project would.
struct Owner {
    // The object header has to come first, so that a pointer to the owner can also be used as a
    // pointer to a plain object.
    object ob;
};
// Calls are kept as text in the order they arrive, so one comparison checks the method, the slot
// and the argument. The read-only and size methods leave no entry.
std::vector<std::string> heard;
symbol *owner_name = nullptr;

// Answers through the pointer argument, unlike the read-only and size methods below, which give
// their answer as the return value cast to a pointer.
void owner_getname(Owner *, qlong slot, symbol **name) {
    heard.push_back("getname " + std::to_string(slot));
    *name = owner_name;
}
void owner_setname(Owner *, qlong slot, symbol *name) {
    heard.push_back("setname " + std::to_string(slot) + " " + name->name);
    owner_name = name;
}
void *owner_isreadonly(Owner *, qlong slot) { return slot == 2 ? (void *)1 : nullptr; }
void *owner_size(Owner *) { return (void *)3; }
void owner_remove(Owner *, qlong slot) { heard.push_back("removeslot " + std::to_string(slot)); }

TEST_F(SlotEditing, AnOwnerIsAskedAndKeepsItsOwnSlots) {
    // The class is made and registered once per process, on the first run through this line, and
    // later runs reuse it.
    static qorclass *c = [] {
        qorclass *k = class_new(qor::test::unique_name("pst", "owner").c_str(), nullptr, nullptr,
                                sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(owner_getname), "pathslot_getname", ATOM_CANT, 0);
        class_addmethod(k, M(owner_setname), "pathslot_setname", ATOM_CANT, 0);
        class_addmethod(k, M(owner_isreadonly), "pathslot_isreadonly", ATOM_CANT, 0);
        class_addmethod(k, M(owner_size), "pathslot_getprefsize", ATOM_CANT, 0);
        class_addmethod(k, M(owner_remove), "pathslot_removeslot", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *owner = static_cast<object *>(object_alloc(c));
    ASSERT_NE(owner, nullptr);
    heard.clear();
    owner_name = gensym("project folder");
    qor::pathslot_setname(owner, 3, gensym("renamed"));
    EXPECT_STREQ(qor::pathslot_getname(owner, 3)->name, "renamed");
    EXPECT_TRUE(qor::pathslot_isreadonly(owner, 2));
    EXPECT_FALSE(qor::pathslot_isreadonly(owner, 9)); // the owner decides, not the number
    EXPECT_EQ(qor::pathslot_getprefsize(owner), 3);
    // What it does not answer keeps the defaults.
    EXPECT_EQ(qor::pathslot_getflags(owner, 1), qor::kSlotSubfolders);
    EXPECT_STREQ(qor::pathslot_getpath(owner, 1)->name, "<none>");
    qor::pathslot_removeslot(owner, 1);
    qor::pathslot_removeslot(nullptr, 1); // nothing without an owner
    // Three entries and no more: the removal without an owner adds nothing, and the flags and path
    // questions have no method in this class that could record them.
    EXPECT_EQ(heard, (std::vector<std::string>{"setname 3 renamed", "getname 3", "removeslot 1"}));
    // The application's own slots were never touched.
    EXPECT_EQ(qor::pathslot_getprefsize(nullptr), 1);
    object_free(owner);
}

} // namespace
