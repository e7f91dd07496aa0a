// The native menu records: the flags a record is made with, items by
// 1-based index (0 and past the end do nothing), what freeing a menu
// takes with it and what it leaves, the link to a submenu cleared when
// the submenu goes, and texts copied whole only where they fit.
#include "tests/windows/menubar/menubar_fixture.h"

#include <cstring>
#include <string>

namespace qor::test {
namespace {

using MenuRecords = MenuBarTest;

TEST_F(MenuRecords, ARecordStartsEnabledWithEverythingElseClear) {
    t_jm *m = menu("File");
    EXPECT_STREQ(m->m_text->name, "File");
    EXPECT_EQ(m->m_enabled, 1);
    EXPECT_EQ(m->m_separator | m->m_checked | m->m_header, 0);
    EXPECT_EQ(jm_getid(m), 0);
    EXPECT_EQ(jm_itemcount(m), 0);
    EXPECT_EQ(m->m_submenu, nullptr);
    EXPECT_EQ(jm_gethelp(), -1);

    jm_appenditem(m, "Open");
    jm_appendseparator(m);
    ASSERT_EQ(jm_itemcount(m), 2);
    t_jm *sep = qor::jm_item(m, 2);
    EXPECT_EQ(sep->m_separator, 1);
    EXPECT_STREQ(sep->m_text->name, "");
}

TEST_F(MenuRecords, IndexesCountFromOneAndMissingItemsChangeNothing) {
    t_jm *m = menu("Edit", {{"Cut", 11}, {"Copy", 12}});
    for (int64_t bad : {int64_t(0), int64_t(3), int64_t(-1)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(jm_setitem(m, bad, 0), nullptr);
        EXPECT_EQ(jm_checkitem(m, bad, 1), nullptr);
        EXPECT_EQ(jm_setcmdid(m, bad, 99), nullptr);
        int16_t flag = 7;
        EXPECT_EQ(jm_getcheck(m, bad, &flag), 0);
        EXPECT_EQ(flag, 0);
        char text[JM_TEXT_MAX] = "untouched";
        jm_gettext(m, bad, text);
        EXPECT_STREQ(text, "untouched");
        jm_settext(m, bad, "x");
        jm_setheader(m, bad, 1);
        jm_deleteitem(m, bad);
        EXPECT_EQ(jm_itemcount(m), 2);
    }
    EXPECT_EQ(jm_setitem(m, 2, 5), qor::jm_item(m, 2));
    EXPECT_EQ(qor::jm_item(m, 2)->m_enabled, 1) << "any non-zero flag counts as 1";
    jm_setitem(m, 1, 0);
    jm_checkitem(m, 2, 1);
    int16_t checked = 0;
    EXPECT_EQ(jm_getcheck(m, 2, &checked), 1);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(qor::jm_item(m, 1)->m_enabled, 0);
    EXPECT_EQ(jm_getid(qor::jm_item(m, 2)), 12);
    jm_deleteitem(m, 1);
    ASSERT_EQ(jm_itemcount(m), 1);
    EXPECT_STREQ(qor::jm_item(m, 1)->m_text->name, "Copy");
}

// A freed item would be freed again by the leak check or the free itself;
// the submenu it opened must still be usable.
TEST_F(MenuRecords, FreeingAMenuFreesItsItemsButNotTheirSubmenus) {
    t_jm *sub = menu("Recent", {{"a.qorpat", 0}});
    t_jm *top = jm_new(0, "File");
    jm_appenditem(top, "Open Recent");
    jm_assignsubmenu(top, 1, sub);
    EXPECT_EQ(qor::jm_item(top, 1)->m_submenu, sub);
    jm_delete(top);
    ASSERT_EQ(jm_itemcount(sub), 1);
    EXPECT_STREQ(qor::jm_item(sub, 1)->m_text->name, "a.qorpat");
}

TEST_F(MenuRecords, AnItemLosesItsSubmenuWhenTheSubmenuIsFreed) {
    t_jm *top = menu("File", {{"Open Recent", 0}, {"Also", 0}});
    t_jm *sub = jm_new(0, "Recent");
    jm_assignsubmenu(top, 1, sub);
    jm_assignsubmenu(top, 2, sub);
    jm_delete(sub);
    EXPECT_EQ(qor::jm_item(top, 1)->m_submenu, nullptr);
    EXPECT_EQ(qor::jm_item(top, 2)->m_submenu, nullptr);
    const juce::PopupMenu built = jm_jucemenu(top, nullptr, true);
    EXPECT_EQ(built.getNumItems(), 2) << "both show as plain items now";
}

TEST_F(MenuRecords, ReferenceIsKeptNotOwned) {
    t_jm *m = menu("Window");
    EXPECT_EQ(jm_getreference(m), nullptr);
    jm_setreference(m, &app->ob);
    EXPECT_EQ(jm_getreference(m), &app->ob);
}

// The exported copies assume a buffer of JM_TEXT_MAX bytes: a longer text
// is cut there, never mid-character, instead of written past it.
TEST_F(MenuRecords, TextsAreCutToTheBufferTheyAssume) {
    struct Case {
        std::string text;
        size_t kept;
    };
    const std::string e_acute = "\xc3\xa9";
    std::string odd(JM_TEXT_MAX - 2, 'a');
    odd += e_acute; // the two bytes would end one past the room
    const Case cases[] = {
        {"Save As...", 10},
        {std::string(JM_TEXT_MAX - 1, 'x'), JM_TEXT_MAX - 1},
        {std::string(JM_TEXT_MAX + 100, 'y'), JM_TEXT_MAX - 1},
        {odd, JM_TEXT_MAX - 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        t_jm *m = menu(c.text.c_str(), {{c.text.c_str(), 0}});
        std::vector<char> buffer(JM_TEXT_MAX + 64, '#');
        jm_gettext(m, 1, buffer.data());
        EXPECT_EQ(std::strlen(buffer.data()), c.kept);
        EXPECT_EQ(buffer[JM_TEXT_MAX], '#') << "nothing written past the buffer";
        std::fill(buffer.begin(), buffer.end(), '#');
        jm_gettitle(m, buffer.data());
        EXPECT_EQ(std::strlen(buffer.data()), c.kept);
        EXPECT_EQ(0, std::memcmp(buffer.data(), c.text.data(), c.kept));
    }
}

} // namespace
} // namespace qor::test
