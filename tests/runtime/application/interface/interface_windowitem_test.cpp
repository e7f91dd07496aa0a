// The window list's entries: the menu text of an entry written only whole
// into the caller's buffer, however long the title; titles compared byte
// by byte (upper case first, "<untitled>" among them); and the walk over
// every document window.
#include "tests/runtime/application/application_fixture.h"

#include "runtime/application/interface/interface.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"
#include "qor/class.h"
#include "qor/object.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

class WindowItems : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        jwind_initclass();
        jwind_closeall();
    }
    void TearDown() override {
        for (t_windowitem *item : items)
            object_free(item);
        jwind_closeall();
    }
    t_windowitem *item(const std::string &title) {
        t_jwind *w = title == "(none)" ? nullptr : owned_window(title.c_str());
        items.push_back(windowitem_new(w ? &w->w_ob : nullptr, this));
        return items.back();
    }
    static std::string text(t_windowitem *x, size_t size) {
        std::string buffer(size, 'X');
        const size_t length = windowitem_makemenutitle(x, buffer.data(), size);
        const std::string written = buffer.c_str();
        return written + "/" + std::to_string(length);
    }
    std::vector<t_windowitem *> items;
};

TEST_F(WindowItems, AnEntryIsAWindowAndTheCallersData) {
    t_windowitem *x = item("alpha");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("windowitem"));
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("windowitem")), s_windowitem_class);
    EXPECT_EQ(x->data, this);
    EXPECT_EQ(jwind_getcount(), 1);
}

TEST_F(WindowItems, TheMenuTextIsWrittenOnlyWhole) {
    const std::string long_title(600, 'w');
    struct Case {
        std::string title;
        size_t size;
        std::string expected; // what the buffer holds, "/", the text's length
    };
    const Case cases[] = {
        {"alpha", 512, "alpha/5"},
        {"alpha", 6, "alpha/5"},
        {"alpha", 5, "/5"}, // no room for the end: nothing rather than "alph"
        {"", 512, "<untitled>/10"},
        {"(none)", 512, "<untitled>/10"},
        {long_title, 512, "/600"},
        {long_title, 601, long_title + "/600"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(item(c.title), c.size), c.expected) << c.title.substr(0, 10) << " " << c.size;
    EXPECT_EQ(windowitem_makemenutitle(item("alpha"), nullptr, 0), 5u);
}

TEST_F(WindowItems, TitlesCompareByteByByteAndWhole) {
    const std::string stem(520, 'a');
    struct Case {
        const char *first;
        std::string second;
        int sign;
    };
    const Case cases[] = {
        {"Beta", "alpha", -1},   // upper case before lower case
        {"", "alpha", -1},       // "<untitled>" by its own bytes
        {"(none)", "", 0},       // no window and no title read alike
        {"same", "same", 0},
        {"alpha", "alphabet", -1},
    };
    for (const Case &c : cases) {
        const qlong order = windowitem_comparetitles(item(c.first), item(c.second));
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.first << " / " << c.second;
        const qlong back = windowitem_comparetitles(item(c.second), item(c.first));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.second << " / " << c.first;
    }
    // Past 512 bytes titles still differ.
    EXPECT_LT(windowitem_comparetitles(item(stem + "a"), item(stem + "b")), 0);
}

TEST_F(WindowItems, TheWalkVisitsEveryWindow) {
    for (const char *title : {"one", "two", "three"})
        owned_window(title);
    std::vector<std::string> seen;
    windowlist_traverse(
        [](object *window, void *data) -> qlong {
            static_cast<std::vector<std::string> *>(data)->push_back(
                object_attr_getsym(window, gensym("title"))->name);
            return 0;
        },
        &seen);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(windowlist_traverse(nullptr, nullptr), 0);
    windowlist_hidesubwindows();
}

} // namespace
} // namespace qor::test
