// Items listed by a caller's callback (their texts, the data kept under
// their ids and never freed, earlier items replaced, a text the callback
// did not end kept to 511 bytes) and the file behind an item of a folder
// listing (jmenu_enumerate_getfile), with the errors for ids that name
// no file.
#include "tests/windows/menus/menu_receiver.h"

#include "files/files_entries.h"
#include "support/boot.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_enumerate_path.h"

#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qor::test {
namespace {

std::vector<std::string> texts(t_jmenu *menu) {
    std::vector<std::string> out;
    for (qlong i = 0; i < linklist_getsize(menu->m_items); i++)
        out.push_back(
            static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i))->i_text->name);
    return out;
}

qlong first_id(t_jmenu *menu, qlong i = 0) {
    return static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i))->i_id;
}

// Lists the words it is given; words starting with '+' carry data (the
// word itself); "!" fills the whole buffer without an end.
struct Listing {
    std::vector<std::string> words;
    qlong calls = 0;
};

qlong list_words(qlong index, void *arg, char *text, void **data) {
    auto *l = static_cast<Listing *>(arg);
    l->calls++;
    if (index >= static_cast<qlong>(l->words.size()))
        return 0;
    std::string &word = l->words[size_t(index)];
    if (word == "!") {
        std::memset(text, 'z', 512);
        return 1;
    }
    std::strcpy(text, word.c_str());
    if (word[0] == '+')
        *data = &word;
    return 1;
}

class JMenuEnumerateData : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jmenu_init();
        items = hashtab_new(0);
    }
    void TearDown() override { object_free(items); } // never frees the caller's data

    t_jcommand *listing_command() {
        return jcommand_new(fresh_symbol("listing"), gensym("L"), r.name, r.name, gensym("list"),
                            gensym(""), gensym(""), gensym(""), 0, gensym(""), nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
    }

    BoundReceiver r;
    hashtab *items = nullptr;
};

TEST_F(JMenuEnumerateData, TheCallbackListsItemsAndTheirData) {
    t_jmenu *menu = BoundReceiver::menu();
    t_jcommand *command = listing_command();
    t_jcommand *other = r.command("Stays");
    jmenu_add(menu, other);
    Listing l{{"one", "+two", "three", "+four"}};
    jmenu_enumerate_data(menu, command, nullptr, list_words, &l, items);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Stays", "one", "+two", "three", "+four"}));
    EXPECT_EQ(l.calls, 5) << "until the callback answers 0";
    EXPECT_EQ(hashtab_getsize(items), 2);
    for (qlong i : {2, 4}) {
        void *data = nullptr;
        const std::string key = std::to_string(first_id(menu, i));
        ASSERT_EQ(hashtab_lookup(items, gensym(key.c_str()), &data), QERR_NONE);
        EXPECT_EQ(data, &l.words[size_t(i - 1)]);
    }
    // Listed again: the command's earlier items go, others stay; no table
    // is needed.
    Listing again{{"only", "!"}};
    jmenu_enumerate_data(menu, command, nullptr, list_words, &again, nullptr);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Stays", "only", std::string(511, 'z')}));
    // Nothing to list into, or nothing to list with: nothing happens.
    jmenu_enumerate_data(nullptr, command, nullptr, list_words, &again, items);
    jmenu_enumerate_data(menu, nullptr, nullptr, list_words, &again, items);
    jmenu_enumerate_data(menu, command, nullptr, nullptr, &again, items);
    EXPECT_EQ(linklist_getsize(menu->m_items), 3);
}

TEST_F(JMenuEnumerateData, GetfileAnswersTheFileOfAFolderListingsItem) {
    fileformat_init();
    TempFolder folder("qor_jmenu_getfile");
    folder.put("song.qorpat", "{ }");
    folder.put("notes.txt", "text");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), QERR_NONE);
    t_jmenu *menu = BoundReceiver::menu();
    t_jcommand *command = listing_command();
    jmenu_enumerate_path(menu, command, path, 2, nullptr, TYPELIST_DOCUMENTS, items, nullptr);
    ASSERT_EQ(linklist_getsize(menu->m_items), 2);
    for (qlong i = 0; i < 2; i++) {
        const std::string shown =
            static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i))->i_text->name;
        uint32_t type = 0, expected = 0;
        char name[PATH_FILENAME_MAX] = "";
        int16_t where = 0;
        void *data = &type;
        ASSERT_EQ(jmenu_enumerate_getfile(items, first_id(menu, i), &type, name, &where, &data),
                  QERR_NONE);
        EXPECT_EQ(std::string(name).rfind(shown + ".", 0), 0u) << name << " for " << shown;
        EXPECT_EQ(where, path);
        fileformat_filetype(name, path, &expected, nullptr, 0, 0);
        EXPECT_EQ(type, expected);
        EXPECT_NE(type, 0u);
        EXPECT_EQ(data, nullptr);
        // Any out argument may be left out.
        EXPECT_EQ(
            jmenu_enumerate_getfile(items, first_id(menu, i), nullptr, nullptr, nullptr, nullptr),
            QERR_NONE);
    }

    // An id of no item, an item holding a caller's data, and no table.
    int mine = 0;
    hashtab_storeflags(items, gensym("12345678"), &mine, HASHTAB_DATA);
    char name[PATH_FILENAME_MAX] = "kept";
    for (qlong id : {qlong(1), qlong(12345678)})
        EXPECT_NE(jmenu_enumerate_getfile(items, id, nullptr, name, nullptr, nullptr), QERR_NONE)
            << id;
    EXPECT_NE(jmenu_enumerate_getfile(nullptr, first_id(menu), nullptr, name, nullptr, nullptr),
              QERR_NONE);
    EXPECT_STREQ(name, "kept");
}

// An enum record kept under an item's id reads back as a folder listing's
// dictionary does, its data included; by name, the lowest id wins.
TEST_F(JMenuEnumerateData, EnumRecordsStandForTheirFiles) { // types "TEXT" and "JSON"
    int mine = 0;
    t_jenum *first = jenum_new(0x54455854u, gensym("a.txt"), 3, &mine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_classname(&first->e_ob), gensym("jenum"));
    hashtab_store(items, gensym("20"), &first->e_ob);
    hashtab_store(items, gensym("10"), &jenum_new(0x4a534f4eu, gensym("a.txt"), 4, nullptr)->e_ob);
    hashtab_store(items, gensym("30"), &jenum_new(0, nullptr, 5, nullptr)->e_ob);

    const struct {
        qlong id;
        qerr err;
        uint32_t type;
        const char *name;
        int16_t path;
        void *data;
    } cases[] = {
        {20, QERR_NONE, 0x54455854u, "a.txt", 3, &mine},
        {10, QERR_NONE, 0x4a534f4eu, "a.txt", 4, nullptr},
        {30, QERR_NONE, 0, "", 5, nullptr}, // no name: the empty one
        {40, QERR_GENERIC, 0, "kept", 0, &mine},
    };
    for (const auto &c : cases) {
        uint32_t type = 0;
        char name[PATH_FILENAME_MAX] = "kept";
        int16_t path = 0;
        void *data = &mine;
        EXPECT_EQ(jmenu_enumerate_getfile(items, c.id, &type, name, &path, &data) == QERR_NONE,
                  c.err == QERR_NONE)
            << c.id;
        EXPECT_EQ(type, c.type) << c.id;
        EXPECT_STREQ(name, c.name) << c.id;
        EXPECT_EQ(path, c.path) << c.id;
        EXPECT_EQ(data, c.data) << c.id;
    }
    int16_t path = 0;
    char name[PATH_FILENAME_MAX] = "";
    EXPECT_EQ(jmenu_enumerate_getfilebyname(items, gensym("a.txt"), nullptr, name, &path, nullptr),
              QERR_NONE);
    EXPECT_EQ(path, 4);
    EXPECT_EQ(jmenu_enumerate_getfilebyname(items, gensym("b.txt"), nullptr, name, &path, nullptr),
              -1);
}

} // namespace
} // namespace qor::test
