// The drop's menu of actions: when it opens, what its items are, and that
// choosing one runs that action once per dragged item.
#include "patcherview/dragdrop/jdrag.h"
#include "tests/patcher/patcher_fixture.h"

#include "qor/message.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

std::vector<std::string> g_ran;

void *first_action(object *, object *, qlong index, object *, symbol *) {
    g_ran.push_back("first " + std::to_string(index));
    return nullptr;
}
void *second_action(object *, object *, qlong index, object *, symbol *) {
    g_ran.push_back("second " + std::to_string(index));
    return nullptr;
}

object *receiver() {
    static qorclass *c = [] {
        qorclass *k = class_new("dragmenu_test_receiver", nullptr, nullptr, sizeof(object),
                                nullptr, 0);
        class_addmethod(k, M(first_action), "first_action", ATOM_CANT, 0);
        class_addmethod(k, M(second_action), "second_action", ATOM_CANT, 0);
        return k;
    }();
    static object *r = static_cast<object *>(object_alloc(c));
    return r;
}

class DragMenu : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jdrag_initclass();
        g_ran.clear();
    }
    void TearDown() override {
        for (object *d : drags_)
            object_free(d);
        PatcherTest::TearDown();
    }
    object *drag(qlong actions, qlong items = 2) {
        object *d = jdrag_new();
        for (qlong i = 0; i < items; i++)
            jdrag_additem(d, gensym("patcher"), gensym("x.qorpat"), nullptr);
        const char *messages[] = {"first_action", "second_action"};
        const char *labels[] = {"First", "Second"};
        for (qlong i = 0; i < actions; i++)
            jdrag_add_iterated(d, receiver(), gensym(messages[i]), labels[i], nullptr);
        drags_.push_back(d);
        return d;
    }
    std::vector<object *> drags_;
};

TEST_F(DragMenu, SeveralActionsWaitForTheMenusChoice) {
    object *d = drag(2);
    jdrag_process_drop(d, receiver(), nullptr, 10, 10);
    EXPECT_EQ(jdrag_menuisopen(d), 1);
    EXPECT_TRUE(g_ran.empty()) << "nothing runs before the choice";
    EXPECT_STREQ(jdrag_getactionlabel(d, 1), "Second") << "the menu's items are the actions";
    EXPECT_EQ(jdrag_choosemenuitem(d, 2), -1) << "no such item";
    EXPECT_EQ(jdrag_menuisopen(d), 1);
    ASSERT_EQ(jdrag_choosemenuitem(d, 1), 0);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"second 0", "second 1"}));
    EXPECT_EQ(jdrag_menuisopen(d), 0);
    EXPECT_EQ(jdrag_choosemenuitem(d, 0), -1) << "the menu is closed";
    EXPECT_EQ(g_ran.size(), 2u);
}

TEST_F(DragMenu, WhenTheMenuOpens) {
    struct Case {
        const char *why;
        qlong actions;
        qlong wantsmenu;
        qlong choice; // -1: none made ahead
        bool menu;
        std::vector<std::string> ran;
    } cases[] = {
        {"one action runs at once", 1, 0, -1, false, {"first 0"}},
        {"one action, but the drag asks for the menu", 1, 1, -1, true, {}},
        {"a choice made ahead runs at once", 2, 0, 1, false, {"second 0"}},
        {"a choice past the end opens the menu", 2, 0, 5, true, {}},
    };
    for (const Case &k : cases) {
        g_ran.clear();
        object *d = drag(k.actions, 1);
        jdrag_setwantsmenu(d, k.wantsmenu);
        if (k.choice >= 0)
            jdrag_setchoice(d, k.choice);
        jdrag_process_drop(d, receiver(), nullptr, 0, 0);
        EXPECT_EQ(jdrag_menuisopen(d), k.menu ? 1 : 0) << k.why;
        EXPECT_EQ(g_ran, k.ran) << k.why;
        jdrag_dismissmenu(d);
        EXPECT_EQ(jdrag_menuisopen(d), 0) << k.why;
        EXPECT_EQ(g_ran, k.ran) << k.why << ": dismissing runs nothing";
    }
}

} // namespace
} // namespace qor::test
