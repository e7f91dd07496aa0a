/*
** tests/patcherview/dragdrop/drag_recipient_test.cpp
** The drag descriptor and the drop-target mix-in against a receiver that
** records every message: descriptions (forged ones refused without a
** read), roles, keyed reuse of file, colour and text drags, the timer's
** second look and the drop's choice menu. Real drags through the window's
** peer onto boxes and the canvas are in box_drop_test.cpp.
*/
#include "tests/patcher/patcher_fixture.h"
#include "tests/runtime/ipc/ipc_test_support.h"
#include "support/menu_driver.h"
#include "support/window_manager_atoms.h"

#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/drag_recipient.h"
#include "patcherview/dragdrop/jdrag_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

std::vector<std::string> g_heard;
// What the receiver offers: the role every item must have (null: none),
// whether it could accept without offering, and whether a move asks for
// a second look.
symbol *g_role = nullptr;
bool g_could = false;
bool g_again = false;

qlong recv_accepts(object *, _jdrag *d, object *) {
    g_heard.push_back("acceptsdrag");
    if (!g_role || !jdrag_matchdragrole(d, g_role, 0))
        return 0;
    jdrag_add_iterated(d, nullptr, gensym("dropped"), "Drop %s", nullptr);
    return 1;
}
qlong recv_could(object *, _jdrag *, object *) {
    g_heard.push_back("couldacceptdrag");
    return g_could ? 1 : 0;
}
void recv_enter(object *, _jdrag *, object *, void *, qlong x, qlong y) {
    g_heard.push_back("dragenter " + std::to_string(x) + " " + std::to_string(y));
}
void recv_move(object *, _jdrag *, object *, void *, qlong, qlong, qlong *again) {
    g_heard.push_back("dragmove");
    *again = g_again ? 1 : 0;
}
void recv_exit(object *, _jdrag *, object *, void *) { g_heard.push_back("dragexit"); }
void recv_drop(object *x, _jdrag *d, object *view, void *source, qlong px, qlong py) {
    g_heard.push_back("dragdrop " + std::to_string(px) + " " + std::to_string(py));
    jdrag_process_drop(d, x, view, gensym("dropaction"), source, double(px), double(py));
}
void recv_fail(object *, _jdrag *, object *) { g_heard.push_back("dragfail"); }
void recv_dropped(object *, _jdrag *d, qlong index, object *, void *data) {
    g_heard.push_back(std::string("dropped ") + jdrag_getitemstring(d, index, 0, nullptr) +
                      (data ? " (second)" : ""));
}

template <class F> void add(qorclass *k, F f, const char *name) {
    class_addmethod(k, reinterpret_cast<method>(f), name, ATOM_CANT, 0);
}

object *receiver() {
    static qorclass *c = [] {
        qorclass *k = class_new("dragrecipient_test_receiver", nullptr, nullptr, sizeof(object),
                                nullptr, 0);
        add(k, recv_accepts, "acceptsdrag");
        add(k, recv_could, "couldacceptdrag");
        add(k, recv_enter, "dragenter");
        add(k, recv_move, "dragmove");
        add(k, recv_exit, "dragexit");
        add(k, recv_drop, "dragdrop");
        add(k, recv_fail, "dragfail");
        add(k, recv_dropped, "dropped");
        return k;
    }();
    static object *r = static_cast<object *>(object_alloc(c));
    return r;
}

// A dragged thing of the test: a drag role and a name.
struct Thing {
    object ob;
    symbol *dragrole;
    symbol *name;
};

void thing_getname(Thing *x, symbol **name) { *name = x->name; }

Thing *thing(const char *role, const char *name) {
    static qorclass *c = [] {
        qorclass *k = class_new("dragrecipient_test_thing", nullptr, nullptr, sizeof(Thing),
                                nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Thing, dragrole)));
        add(k, thing_getname, "getname");
        return k;
    }();
    auto *t = static_cast<Thing *>(object_alloc(c));
    t->dragrole = role ? gensym(role) : nullptr;
    t->name = gensym(name);
    return t;
}

struct Target : juce::Component, DragRecipient {
    object *recv;
    explicit Target(object *r) : DragRecipient(this), recv(r) {}
    object *getDragReceiver() override { return recv; }
    object *getDragReference() override { return nullptr; }
};

class DragRecipientTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jdrag_initclass();
        g_heard.clear();
        g_role = nullptr;
        g_could = g_again = false;
    }
    void TearDown() override {
        jdrag_new(); // the shared descriptor lets go of this test's things
        for (Thing *t : things_)
            object_free(&t->ob);
        PatcherTest::TearDown();
    }
    Thing *keep(Thing *t) {
        things_.push_back(t);
        return t;
    }
    // The shared descriptor with one source item per role (null: no role).
    _jdrag *drag(std::initializer_list<const char *> roles) {
        _jdrag *d = jdrag_new();
        int n = 0;
        for (const char *role : roles)
            jdrag_addsource(d, &keep(thing(role, ("thing" + std::to_string(n++)).c_str()))->ob,
                            nullptr);
        return d;
    }
    std::vector<Thing *> things_;
};

TEST_F(DragRecipientTest, DescriptionsNameOnlyTheLiveDescriptor) {
    _jdrag *d = drag({"patcher"});
    const std::string text = jdrag_tostring(d);
    EXPECT_EQ(jdrag_fromstring(text.c_str()), d);
    // Forged, stale or foreign addresses are refused before any read at
    // them (a read at 0x10 would fault under the sanitizer).
    Thing *other = keep(thing("patcher", "x"));
    char foreign[64];
    std::snprintf(foreign, sizeof foreign, "%p", static_cast<void *>(other));
    for (const char *bad : {"0x10", "", "patcher", "0x0", static_cast<const char *>(foreign)})
        EXPECT_EQ(jdrag_fromstring(bad), nullptr) << bad;
    EXPECT_EQ(jdrag_fromstring(nullptr), nullptr);
    // One buffer serves every description.
    EXPECT_EQ(jdrag_tostring(d), jdrag_color_tostring(gensym(""), 1, 0, 0, 1));
}

TEST_F(DragRecipientTest, RolesMatchEveryItemOrAny) {
    const struct {
        std::vector<const char *> roles;
        qlong every, any;
    } cases[] = {
        {{"patcher", "patcher", "patcher"}, 1, 1},
        {{"patcher", "audiofile", "patcher"}, 0, 1},
        {{"patcher", nullptr}, 0, 1}, // an item without a role fails the default test
        {{"audiofile"}, 0, 0},
        {{}, 0, 0},
    };
    for (const auto &c : cases) {
        _jdrag *d = jdrag_new();
        for (const char *role : c.roles)
            jdrag_addsource(d, &keep(thing(role, "x"))->ob, nullptr);
        EXPECT_EQ(jdrag_matchdragrole(d, gensym("patcher"), 0), c.every) << c.roles.size();
        EXPECT_EQ(jdrag_matchdragrole(d, gensym("patcher"), 1), c.any) << c.roles.size();
    }
    // An item without an object is skipped.
    _jdrag *d = drag({"patcher"});
    jdrag_addsource(d, nullptr, nullptr);
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("patcher"), 0), 1);
    EXPECT_EQ(jdrag_itemcount(d), 2);
    EXPECT_EQ(jdrag_getobject(d, 0), &things_.back()->ob);
    EXPECT_EQ(jdrag_getobject(d, 5), nullptr);
}

TEST_F(DragRecipientTest, ItemsFreeTheirObjectsAsTheirFlagsSay) {
    _jdrag *d = jdrag_new();
    Thing *kept = keep(thing("patcher", "kept"));
    qor::jdrag_append(d, &kept->ob, nullptr, DRAGITEM_NOFREE);
    qor::jdrag_append(d, &kept->ob, nullptr, DRAGITEM_NOFREE_TOO | DRAGITEM_RAWMEMORY);
    qor::jdrag_append(d, static_cast<object *>(sysmem_newptr(32)), nullptr, DRAGITEM_RAWMEMORY);
    qor::jdrag_append(d, &thing("patcher", "owned")->ob, nullptr, 0);
    d->globalx = 7;
    d->selectdropped = 1;
    jdrag_new(); // the leak checker sees the raw block and the owned thing go
    EXPECT_EQ(jdrag_itemcount(d), 0);
    EXPECT_EQ(d->globalx, 7) << "a new drag keeps the position";
    EXPECT_EQ(d->selectdropped, 1);
    EXPECT_EQ(kept->name, gensym("kept"));
}

TEST_F(DragRecipientTest, FileDragsAreKeyedByTheirPathsInOrder) {
    Target target(receiver());
    g_role = gensym("file");
    const juce::StringArray ab{"/nowhere/a.zzz", "/nowhere/b.zzz"};
    const juce::StringArray ba{"/nowhere/b.zzz", "/nowhere/a.zzz"};
    ASSERT_TRUE(target.isInterestedInFileDrag(ab));
    _jdrag *d = qor::jdrag_shared();
    ASSERT_EQ(jdrag_itemcount(d), 2);
    object *first = jdrag_getobject(d, 0);
    EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, nullptr), "/nowhere/a.zzz");
    EXPECT_EQ(object_classname(first), gensym("filedrag"));
    // The same drag over a second target finds the items it built.
    Target other(receiver());
    ASSERT_TRUE(other.isInterestedInFileDrag(ab));
    EXPECT_EQ(jdrag_getobject(d, 0), first);
    // Another order is another drag.
    ASSERT_TRUE(other.isInterestedInFileDrag(ba));
    EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, nullptr), "/nowhere/b.zzz");
    // Paths that join to the same text are still different drags.
    EXPECT_NE(DragRecipient::fileDragKey({"/a/b", "/c"}), DragRecipient::fileDragKey({"/a", "/b/c"}));
    EXPECT_EQ(DragRecipient::fileDragKey(ab), DragRecipient::fileDragKey(ab));
    EXPECT_EQ(std::strlen(DragRecipient::fileDragKey(ab)->name), 32u);
}

TEST_F(DragRecipientTest, AFileDragFromEnterToDrop) {
    Target target(receiver());
    target.setBounds(0, 0, 100, 100);
    const juce::StringArray files{"/nowhere/one.zzz", "/nowhere/two.zzz"};
    g_role = gensym("patcher");
    EXPECT_FALSE(target.isInterestedInFileDrag(files));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"acceptsdrag", "couldacceptdrag"}));
    g_role = gensym("file");
    g_heard.clear();
    ASSERT_TRUE(target.isInterestedInFileDrag(files));
    target.fileDragEnter(files, 10, 20);
    target.fileDragMove(files, 11, 21);
    target.filesDropped(files, 12, 22);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"acceptsdrag", "dragenter 10 20", "dragmove",
                                                 "dragdrop 12 22", "dropped /nowhere/one.zzz",
                                                 "dropped /nowhere/two.zzz", "dragexit"}));
    // No action: the drop fails and runs nothing.
    g_heard.clear();
    jdrag_clearactions(qor::jdrag_shared());
    target.filesDropped(files, 1, 1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"dragfail"}));
}

TEST_F(DragRecipientTest, TheTimerAsksAgainWhileNothingIsOffered) {
    // The recipient's timer needs the toolkit running: a timer started
    // without it leaves the timer thread posting to no message loop, and
    // later tests in the process would never see their timers fire.
    juce::ScopedJuceInitialiser_GUI ui;
    Target target(receiver());
    g_could = true;
    const juce::var description(jdrag_tostring(drag({"patcher"})));
    const juce::DragAndDropTarget::SourceDetails details(description, nullptr, {5, 6});
    ASSERT_TRUE(target.isInterestedInDragSource(details));
    target.itemDragEnter(details);
    EXPECT_TRUE(target.isTimerRunning());
    EXPECT_EQ(target.getTimerInterval(), 500);
    target.timerCallback();
    EXPECT_EQ(jdrag_actioncount(qor::jdrag_shared()), 0);
    // The receiver now wants a second look, and offers on it.
    g_role = gensym("patcher");
    g_again = true;
    target.timerCallback();
    EXPECT_EQ(jdrag_actioncount(qor::jdrag_shared()), 1);
    target.itemDropped(details);
    EXPECT_FALSE(target.isTimerRunning());
    EXPECT_EQ(g_heard, (std::vector<std::string>{"acceptsdrag", "couldacceptdrag", "dragenter 5 6",
                                                 "dragmove", "dragmove", "acceptsdrag",
                                                 "dragdrop 5 6", "dropped thing0"}));
    // A description naming nothing: never interested, nothing heard.
    g_heard.clear();
    const juce::DragAndDropTarget::SourceDetails forged(juce::var("0x10"), nullptr, {0, 0});
    EXPECT_FALSE(target.isInterestedInDragSource(forged));
    target.itemDragEnter(forged);
    target.itemDropped(forged);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(DragRecipientTest, TextDragsBecomeColoursOrAddresses) {
    DragRecipient::describeText("color: 80ff0000");
    _jdrag *d = qor::jdrag_shared();
    ASSERT_EQ(jdrag_itemcount(d), 1);
    object *colour = jdrag_getobject(d, 0);
    double rgba[4] = {};
    object_attr_getdouble_array(colour, gensym("color"), 4, rgba);
    EXPECT_EQ(rgba[0], 1.0);
    EXPECT_EQ(rgba[1], 0.0);
    EXPECT_EQ(rgba[3], 128.0 / 255.0);
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("color"), 0), 1);
    // The same colour again keeps its item and only takes the new label.
    jdrag_color_tostring(gensym("bgcolor"), 1, 0, 0, 128.0 / 255.0);
    EXPECT_EQ(jdrag_getobject(d, 0), colour);
    EXPECT_EQ(object_attr_getsym(colour, gensym("label")), gensym("bgcolor"));
    // Without the blank the number reads as 0: transparent black.
    DragRecipient::describeText("color:80ff0000");
    object_attr_getdouble_array(jdrag_getobject(d, 0), gensym("color"), 4, rgba);
    EXPECT_EQ(rgba[0] + rgba[3], 0.0);

    DragRecipient::describeText("object:number");
    object *url = jdrag_getobject(d, 0);
    EXPECT_EQ(object_attr_getsym(url, gensym("dragrole")), gensym("object"));
    EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, nullptr), "number");
    DragRecipient::describeText("object:number");
    EXPECT_EQ(jdrag_getobject(d, 0), url) << "the same text reuses its item";
    DragRecipient::describeText("http://example.invalid/a b");
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("url"), 0), 1);
    EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, nullptr), "") << "an address has no name";

    // The text entry points reach the item callbacks with the description.
    Target target(receiver());
    g_role = gensym("object");
    EXPECT_TRUE(target.isInterestedInTextDrag("object:metro"));
    target.textDragEnter("object:metro", 3, 4);
    target.textDropped("object:metro", 30, 40);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"acceptsdrag", "dragenter 3 4", "dragdrop 30 40",
                                                 "dropped metro"}));
}

} // namespace

namespace {

// The item texts of a menu window, as its accessibility tells them.
std::vector<std::string> menu_texts(juce::Component &menu) {
    std::vector<std::string> texts;
    std::function<void(juce::Component *)> walk = [&](juce::Component *parent) {
        for (juce::Component *child : parent->getChildren()) {
            if (auto *h = child->getAccessibilityHandler();
                h && h->getRole() == juce::AccessibilityRole::menuItem)
                texts.push_back(h->getTitle().toStdString());
            walk(child);
        }
    };
    walk(&menu);
    return texts;
}

TEST_F(DragRecipientTest, TheChoiceMenuShowsNamesLiterallyAndRunsThePick) {
    WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI ui;
    for (int pick : {2, 0}) { // the second item; then dismissed
        g_heard.clear();
        _jdrag *d = jdrag_new();
        jdrag_addsource(d, &keep(thing("patcher", "50%n%s.txt"))->ob, nullptr);
        jdrag_add(d, nullptr, gensym("dropped"), "First %s", nullptr);
        static int second = 0;
        jdrag_add(d, nullptr, gensym("dropped"), "Second %s", &second);
        d->forcemenu = 1;
        jdrag_setglobalcoords(d, 100, 100);
        std::vector<std::string> texts;
        qor::test::with_menu(
            [&] {
                jdrag_process_drop(d, receiver(), nullptr, gensym("dropaction"), nullptr, 0, 0);
                return 0;
            },
            [&](juce::Component &menu) {
                texts = menu_texts(menu);
                juce::ComponentPeer *peer = menu.getPeer();
                if (!peer) {
                    juce::PopupMenu::dismissAllActiveMenus();
                    return;
                }
                if (pick == 0) {
                    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
                    return;
                }
                std::vector<int> keys(std::size_t(pick), juce::KeyPress::downKey);
                keys.push_back(juce::KeyPress::returnKey);
                qor::test::press_menu_keys(menu, keys);
            });
        EXPECT_EQ(texts, (std::vector<std::string>{"First 50%n%s.txt", "Second 50%n%s.txt"}));
        if (pick)
            EXPECT_EQ(g_heard, (std::vector<std::string>{"dropped 50%n%s.txt (second)"}));
        else
            EXPECT_TRUE(g_heard.empty()) << "dismissing runs nothing";
    }
}

} // namespace
