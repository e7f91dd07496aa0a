// New boxes connected to what was selected before they were made: a box
// duplicated with the shift key held, and a box placed by the pointer
// above or below the selected box.
#include "edit_fixture.h"

#include "files/preferences/preferences_internal.h"
#include "runtime/startup/startup_internal.h"
#include "qor/patchline.h"
#include "qor/preferences.h"

namespace qor::test {
namespace {

// Runs two edits that may draw a patch line by themselves, and checks which line appears and that
// a single undo takes it away together with the new box. Keyboard and pointer are replaced by
// hooks that read two globals, so a case sets these before it edits. SetUp installs the hooks and
// makes sure both preferences exist, and TearDown puts their values back. Each case builds a new
// patcher with a view and one selected box.
qlong g_modifiers = 0;
double g_pointer[2] = {0, 0};

class EditAutoconnect : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // The lambdas capture nothing and read the globals at each call, so a test can change
        // modifiers and pointer after SetUp.
        controller_hooks().key_modifiers = [] { return g_modifiers; };
        controller_hooks().mouse_position = [](double *x, double *y) {
            *x = g_pointer[0];
            *y = g_pointer[1];
            return true;
        };
        // The patcher tests boot no application object: make it and define
        // the two preferences these edits read, once.
        static char mechanics = 0, bymouse = 0;
        // A function static is initialised once per process, while SetUp runs for each test. The
        // look-ups leave an option alone that is already defined. The two chars are static too,
        // since the options are given their addresses and outlive this call.
        static bool defined = [] {
            if (!preferences_object())
                application_object_init();
            if (!object_attr_get(preferences_object(), gensym("patchingmechanics")))
                preferences_defineoption("patchingmechanics", nullptr, nullptr, &mechanics,
                                         nullptr, 0);
            if (!object_attr_get(preferences_object(), gensym("autoconnectusesmouseposition")))
                preferences_defineoption("autoconnectusesmouseposition", nullptr, nullptr,
                                         &bymouse, nullptr, 0);
            return true;
        }();
        (void)defined;
        // Read after the definitions above, so that there is an option to read from.
        saved_mechanics_ = preferences_getlong("patchingmechanics");
        saved_bymouse_ = preferences_getlong("autoconnectusesmouseposition");
    }
    void TearDown() override {
        preferences_setlong("patchingmechanics", saved_mechanics_);
        preferences_setlong("autoconnectusesmouseposition", saved_bymouse_);
        EditTest::TearDown();
    }
    void select(object *v, object *box) {
        atom a = obj(box);
        object_attr_setvalueof(v, gensym("selectedboxes"), 1, &a);
    }
    // Answers an atom that holds {"box": {...}}. The caller frees the outer dictionary once the
    // message was sent.
    static atom box_dictionary(const char *spec) {
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &dictionary_fromtext(spec)->d_ob);
        return obj(&outer->d_ob);
    }
    // Each line as "from->to" by box text.
    static std::vector<std::string> lines(object *p) {
        std::vector<std::string> out;
        for (linklist_element *e = record(p)->p_lines->l_head; e; e = e->next) {
            auto *l = static_cast<object *>(e->item);
            out.push_back(text_of(jpatchline_get_box1(l)) + "->" + text_of(jpatchline_get_box2(l)));
        }
        return out;
    }
    qlong saved_mechanics_ = 0, saved_bymouse_ = 0;
};

TEST_F(EditAutoconnect, ShiftDuplicateOfOneBoxConnectsTheCopy) {
    struct Case {
        qlong modifiers;
        qlong mechanics;
        size_t lines;
    } cases[] = {
        {kModifierShift, 1, 1},
        {kModifierShift | 1, 1, 1},
        {0, 1, 0},
        {kModifierShift, 0, 0},
    };
    preferences_setlong("autoconnectusesmouseposition", 0);
    for (const Case &k : cases) {
        object *p = patcher();
        object *c = controller_of(p);
        object *v = least_view(p);
        object *a = make(p, 10, 20, 50, 20, "orig");
        select(v, a);
        g_modifiers = k.modifiers;
        preferences_setlong("patchingmechanics", k.mechanics);
        // Reading the value back shows that the option exists and took the value; otherwise the
        // rows expecting no line could pass for the wrong reason.
        ASSERT_EQ(preferences_getlong("patchingmechanics"), k.mechanics);
        atom boxes[1] = {obj(a)};
        ASSERT_EQ(jpatchercontroller_duplicateboxes(c, 1, boxes), 0);
        ASSERT_EQ(boxcount(p), 2u);
        // A line needs both shift and the mechanics preference. The row with kModifierShift | 1
        // shows that a further modifier bit does not prevent it.
        EXPECT_EQ(linecount(p), k.lines) << "modifiers " << k.modifiers << " mechanics " << k.mechanics;
        if (k.lines) {
            EXPECT_EQ(lines(p), (std::vector<std::string>{"orig->orig"}));
        }
        EXPECT_EQ(steps(p), 1u);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(boxcount(p), 1u);
        EXPECT_EQ(linecount(p), 0u) << "one step takes the copy and its line";
    }
}

TEST_F(EditAutoconnect, ThePointerPicksTheSideOfTheNewBox) {
    struct Case {
        const char *why;
        qlong bymouse;
        double pointer_y;
        double made_y; // where the new box lands
        const char *line;
    } cases[] = {
        {"above the middle: the new box feeds it", 1, 105, 70, "new->sel"},
        {"below the middle: it feeds the new box", 1, 115, 130, "sel->new"},
        {"preference off: the layout decides", 0, 105, 300, "sel->new"},
    };
    // The selected box spans y 100 to 120, so its middle is 110. A pointer at 105 puts the new box
    // above it at 70, which is 100 less its height 20 less a gap of 10; a pointer at 115 puts it
    // below at 130, which is 120 plus 10. With the preference off the box keeps its own y of 300,
    // and lying below makes it the receiver.
    for (const Case &k : cases) {
        preferences_setlong("autoconnectusesmouseposition", k.bymouse);
        ASSERT_EQ(preferences_getlong("autoconnectusesmouseposition"), k.bymouse);
        object *p = patcher();
        object *c = controller_of(p);
        object *v = least_view(p);
        object *sel = make(p, 100, 100, 50, 20, "sel");
        select(v, sel);
        g_pointer[0] = 120;
        g_pointer[1] = k.pointer_y;
        std::vector<atom> args = {
            lng(NEWOBJ_AUTOCONNECT),
            box_dictionary("@qorclass ctl_editbox @patching_rect 400 300 50 20 @text new")};
        send(c, "newobjects", args);
        object_free(atom_getobj(&args[1]));
        ASSERT_EQ(boxcount(p), 2u) << k.why;
        object *made = nullptr;
        // With two boxes in the patcher, the one that is not the selected box must be the new one.
        for (linklist_element *e = record(p)->p_boxes->l_head; e; e = e->next)
            if (e->item != sel)
                made = static_cast<object *>(e->item);
        EXPECT_EQ(rect(made).y, k.made_y) << k.why;
        // The dictionary asks for x 400, so 100 shows that the box was moved under or over the
        // selected one. With the preference off x is not checked.
        if (k.bymouse) {
            EXPECT_EQ(rect(made).x, 100) << k.why << ": lined up with the inlet or outlet";
        }
        EXPECT_EQ(lines(p), (std::vector<std::string>{k.line})) << k.why;
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(boxcount(p), 1u) << k.why;
        EXPECT_EQ(linecount(p), 0u) << k.why;
    }
}

} // namespace
} // namespace qor::test
