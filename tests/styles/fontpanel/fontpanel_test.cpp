// The font panel service: what it shows of its targets (mixed flags),
// applying a value as one edit of only the boxes that differ, recent
// fonts, and the client-window protocol (who may be a client, and a
// window whose owner still inspects the targets keeping them).
#include "tests/patcher/patcher_fixture.h"

#include "styles/fontpanel/fontpanel.h"
#include "styles/styles_entries.h"
#include "styles/styles_hooks.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// What the panel last sent to its display. It is global because the hook that fills it is a plain
// function with no argument to carry a test's state. A mixed value of -1 means nothing has been
// recorded yet.
struct Shown {
    std::string name;
    qlong mixed = -1;
    double size = 0;
    int calls = 0;
} g_shown;

void record_selection(const char *name, const jrgba *, qlong, qlong mixed, double size) {
    // A null name becomes an empty one, since a std::string can't be made from a null pointer.
    g_shown.name = name ? name : "";
    g_shown.mixed = mixed;
    g_shown.size = size;
    ++g_shown.calls;
}

// A stand-alone object that can act as a client window. The object header must stay first, because
// the tests use both the struct's address and that of ob as the object.
struct Window {
    object ob;
    void *obex;
    qlong match;
    object *owner;
};

// Answers whether this window inspects the panel's targets. It ignores the targets passed in and
// returns what the test put in match.
qlong window_match(Window *x, qlong, atom *) { return x->match; }

// Built once and kept in a static, because the class name is fixed and the class is registered
// under it for the whole run.
qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("fontpanel_test_window", nullptr, nullptr, sizeof(Window), nullptr, 0);
        class_obexoffset_set(k, offsetof(Window, obex));
        // Declares the client protocol and with it the font attributes that the tests read and
        // write on such a window.
        fontpanel_clientwindow_initclass(k);
        class_addmethod(k, M(window_match), "matchinspectees", ATOM_CANT, 0);
        // The attribute maps straight to the struct's field, so setting "owner" on an object fills
        // x->owner.
        class_addattr(k, attr_offset_new(gensym("owner"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(Window, owner)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The same layout without the client protocol, for an object that the panel has to refuse.
qorclass *plain_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("fontpanel_test_plain", nullptr, nullptr, sizeof(Window), nullptr, 0);
        class_obexoffset_set(k, offsetof(Window, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class FontPanel : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        // The hooks are shared by the whole program, so a copy is taken before they are replaced
        // and put back in TearDown.
        saved = qor::styles_hooks();
        // The panel is made to look visible and showing it does nothing, so a selection reaches
        // record_selection without a real window.
        qor::styles_hooks().fontpanel_isvisible = [] { return qlong(1); };
        qor::styles_hooks().fontpanel_setselection = record_selection;
        qor::styles_hooks().fontpanel_show = [](qlong) {};
        panel = fontpanel_getinstance();
        ASSERT_NE(panel, nullptr);
        // Comes last, so that anything recorded while the panel was being set up doesn't count.
        g_shown = Shown{};
    }
    void TearDown() override {
        // The panel instance outlives the test, so it has to let go of the targets while they
        // still exist. The hooks are restored only after this, as the call may still use them.
        fontpanel_set(panel, 0, nullptr, nullptr);
        qor::styles_hooks() = saved;
        PatcherTest::TearDown();
    }
    static qorclass *fontbox_class() {
        static qorclass *c = [] {
            qorclass *k = class_new("fontpanel_test_box", nullptr, M(jbox_free), sizeof(jbox),
                                    nullptr, 0);
            jbox_initclass(k, JBOX_FONTATTR);
            return k;
        }();
        return c;
    }
    object *sized_box(object *p, double size) {
        auto *x = static_cast<jbox *>(object_alloc(fontbox_class()));
        // The patcher is stored before jbox_new runs, so the box already belongs to p when it is
        // set up.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(x, JBOX_FONTATTR, 0, nullptr);
        object *b = &x->b_ob;
        object_attr_setfloat(b, gensym("fontsize"), size);
        object_attr_setsym(b, gensym("fontname"), gensym("Arial"));
        return b;
    }
    qor::StylesHooks saved{};
    object *panel = nullptr;
};

TEST_F(FontPanel, ShowsTheFirstTargetsFontAndMarksWhatIsMixed) {
    object *p = patcher();
    // All three share the font name and only the size differs, 10 against 12. So a single flag is
    // set in the mixed value, and the size shown is the first box's 12.
    object *boxes[3] = {sized_box(p, 12), sized_box(p, 12), sized_box(p, 10)};
    fontpanel_set(panel, 3, boxes, nullptr);
    EXPECT_EQ(g_shown.name, "Arial");
    EXPECT_EQ(g_shown.mixed, 4);
    EXPECT_EQ(g_shown.size, 12);
}

TEST_F(FontPanel, ANewValueIsOneEditOfTheBoxesThatDiffer) {
    object *p = patcher();
    object *boxes[3] = {sized_box(p, 12), sized_box(p, 12), sized_box(p, 10)};
    fontpanel_set(panel, 3, boxes, nullptr);
    atom twelve;
    atom_setfloat(&twelve, 12);
    // Only the third box has another size, so one edit is made and the result is 1. The same call
    // again finds 12 everywhere and returns 0.
    EXPECT_EQ(fontpanel_setattr(panel, gensym("fontsize"), 1, &twelve), 1);
    EXPECT_EQ(object_attr_getfloat(boxes[2], gensym("fontsize")), 12);
    EXPECT_EQ(fontpanel_setattr(panel, gensym("fontsize"), 1, &twelve), 0) << "nothing differs";

    // Without a patcher the value is set directly.
    object *plain = static_cast<object *>(object_alloc(client_class()));
    object *one[1] = {plain};
    fontpanel_set(panel, 1, one, nullptr);
    atom name;
    atom_setsym(&name, gensym("Courier"));
    EXPECT_EQ(fontpanel_setattr(panel, gensym("fontname"), 1, &name), 1);
    EXPECT_EQ(object_attr_getsym(plain, gensym("fontname")), gensym("Courier"));
    // The panel must drop the object before it is freed, or it would keep a dangling target.
    fontpanel_set(panel, 0, nullptr, nullptr);
    object_free(plain);
}

TEST_F(FontPanel, RecentFontsReplaceTheNewestWhileTheTargetsStayAndKeepTwenty) {
    object *p = patcher();
    object *b[1] = {sized_box(p, 12)};
    fontpanel_set(panel, 1, b, nullptr); // new targets: "Arial" is added
    fontpanel_addrecent(gensym("fontpanel_test_A"));
    fontpanel_addrecent(gensym("fontpanel_test_B"));
    // Fetched once and checked throughout the test, so the panel has to update this dictionary in
    // place. "fontpanel_test_B" took the place of "fontpanel_test_A" because the targets had not
    // changed in between.
    dictionary *recent = fontpanel_getrecent(0);
    EXPECT_FALSE(dictionary_hasentry(recent, gensym("fontpanel_test_A")));
    EXPECT_TRUE(dictionary_hasentry(recent, gensym("fontpanel_test_B")));
    // Another box means new targets, so the next name no longer replaces "fontpanel_test_B" and
    // both are kept.
    object *c[1] = {sized_box(p, 12)};
    fontpanel_set(panel, 1, c, nullptr);
    fontpanel_addrecent(gensym("fontpanel_test_C"));
    EXPECT_TRUE(dictionary_hasentry(recent, gensym("fontpanel_test_B")));
    EXPECT_TRUE(dictionary_hasentry(recent, gensym("fontpanel_test_C")));
    for (int i = 0; i < 25; ++i) {
        fontpanel_set(panel, 1, i % 2 ? b : c, nullptr); // new targets each time
        fontpanel_addrecent(gensym(("fontpanel_test_n" + std::to_string(i)).c_str()));
    }
    // The loop adds n0 to n24, which is 25 names. The newest twenty are n5 to n24, so n4 is the
    // last one dropped and n5 the oldest one kept.
    EXPECT_EQ(dictionary_getentrycount(recent), 20);
    EXPECT_FALSE(dictionary_hasentry(recent, gensym("fontpanel_test_n4")));
    EXPECT_TRUE(dictionary_hasentry(recent, gensym("fontpanel_test_n5")));

    fontpanel_addfavorite(gensym("fontpanel_test_fav"));
    // Adding the same name twice, or an empty one, must be harmless.
    fontpanel_addfavorite(gensym("fontpanel_test_fav"));
    fontpanel_addfavorite(gensym(""));
    EXPECT_TRUE(dictionary_hasentry(fontpanel_getfavorites(), gensym("fontpanel_test_fav")));
}

TEST_F(FontPanel, OnlyDeclaredClientsAndAMatchingOwnerKeepsTheClient) {
    auto *w = static_cast<Window *>(object_alloc(client_class()));
    auto *other = static_cast<Window *>(object_alloc(client_class()));
    auto *plain = static_cast<Window *>(object_alloc(plain_class()));
    fontpanel_clientwindow_setfontinfo(&w->ob, gensym("Menlo"), 1, 14);
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    // The order differs from the setter's: here the size comes before the face, while the setter
    // takes the face before the size.
    fontpanel_clientwindow_getfontinfo(&w->ob, &name, &size, &face);
    EXPECT_EQ(name, gensym("Menlo"));
    EXPECT_EQ(size, 14);
    EXPECT_EQ(face, 1);

    fontpanel_setview(panel, &w->ob, 1);
    EXPECT_EQ(g_shown.name, "Menlo") << "the window is its own target";
    // A window whose owner still inspects the targets keeps the client.
    other->match = 1;
    // The window is its own owner, so the question about the targets reaches an object whose match
    // is 1.
    object_attr_setobj(&other->ob, gensym("owner"), &other->ob);
    // Cleared here and not again, so the zero counts below cover both the kept client and the
    // refused object.
    g_shown = Shown{};
    fontpanel_setview(panel, &other->ob, 1);
    EXPECT_EQ(g_shown.calls, 0);
    // An object that declares no protocol is refused.
    fontpanel_setview(panel, &plain->ob, 1);
    EXPECT_EQ(g_shown.calls, 0);
    // Drops the client before the windows are freed, so the panel doesn't point at a dead one.
    fontpanel_setview(panel, nullptr, 1);
    for (Window *x : {w, other, plain})
        object_free(x);
}

} // namespace
