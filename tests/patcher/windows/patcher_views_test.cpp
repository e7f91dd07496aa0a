// What the patcher answers about its windows and views: titles, the
// inspector's questions, toolbar item lists, related patchers, the context
// menu of a patcher in a box, and the selection tinges its views share.
#include "tests/patcher/document/document_fixture.h"

#include "boxes/base/box_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/windows/patcher_windows.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "windows/wind/jwind.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/patcher.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// The cast is unchecked, so the object passed in has to be a patcherview. The tests use it to read
// and set view fields directly, without going through attributes.
patcherview *least(object *view) { return reinterpret_cast<patcherview *>(view); }

// Copies the whole hook table when built and writes it back when destroyed. As a fixture member it
// is built before SetUp and destroyed after TearDown, so hooks a test replaces do not reach the
// next test.
struct KeepHooks {
    qor::PatchersHooks saved = qor::patchers_hooks();
    ~KeepHooks() { qor::patchers_hooks() = saved; }
};

// Reads the list from its head, so the order of the names is part of what a test compares. A null
// list gives an empty vector, which lets a patcher without a list match an expected {}. The items
// must be symbols.
std::vector<std::string> names(linklist *list) {
    std::vector<std::string> out;
    for (linklist_element *e = list ? list->l_head : nullptr; e; e = e->next)
        out.push_back(static_cast<symbol *>(e->item)->name);
    return out;
}

// Owns the views collected in made_ and frees them before the base fixture's own teardown. A view
// that a test frees itself must stay out of made_, or it would be freed twice.
class PatcherViews : public PatcherTest {
protected:
    // Views make their windows by class name, as after the start-up.
    void SetUp() override {
        PatcherTest::SetUp();
        jwind_initclass();
    }
    void TearDown() override {
        for (object *v : made_)
            object_free(v);
        PatcherTest::TearDown();
    }
    object *least_view(object *p) {
        object *v = qor::test::headless_view(p);
        made_.push_back(v);
        return v;
    }
    // Hands a view made by the patcher over to the fixture and returns it, so the call can sit
    // inside an expectation. Null passes through unrecorded and the expectation then reports it.
    object *keep(object *view) {
        if (view)
            made_.push_back(view);
        return view;
    }
    std::vector<object *> made_;
};

TEST_F(PatcherViews, WindowTitleIsTheTitleElseTheName) {
    struct Case {
        const char *title;
        const char *name;
        const char *shown;
        qlong istitle;
    } cases[] = {
        {"Mixer", "mixer.qorpat", "Mixer", 1},
        {"", "mixer.qorpat", "mixer.qorpat", 0},
        {"", "", "", 0},
    };
    for (const Case &c : cases) {
        object *p = patcher();
        record(p)->title = gensym(c.title);
        record(p)->name = gensym(c.name);
        // Starts at -1, which is neither answer, so a call that leaves the out argument unwritten
        // fails the 0 cases as well as the 1 case.
        qlong istitle = -1;
        EXPECT_EQ(jpatcher_get_windowtitle(p, &istitle), gensym(c.shown));
        EXPECT_EQ(istitle, c.istitle);
        // The flag is optional: a null pointer for it must not change the title returned.
        EXPECT_EQ(jpatcher_get_windowtitle(p, nullptr), gensym(c.shown));
    }
    qlong istitle = -1;
    // Without a patcher the answer is the empty symbol, and the flag is still written, from -1 to
    // 0.
    EXPECT_EQ(jpatcher_get_windowtitle(nullptr, &istitle), gensym(""));
    EXPECT_EQ(istitle, 0);
}

// An object with the attribute the inspector's customising sets.
struct Inspector {
    // Has to come first, because the pointer from object_alloc is used both as an object and as an
    // Inspector.
    object ob;
    qlong name_width;
};

TEST_F(PatcherViews, InspectorQuestionsAreAnsweredThroughOutArguments) {
    object *p = patcher();
    record(p)->name = gensym("synth");
    qrect rect{};
    object_method(p, gensym("inspector_rect"), &rect);
    EXPECT_EQ(std::vector<double>({rect.x, rect.y, rect.width, rect.height}),
              std::vector<double>({100, 100, 560, 500}));
    jrgba color{};
    object_method(p, gensym("inspector_color"), &color);
    // The colour parts are byte values scaled to 0..1, so 243 becomes about 0.953.
    EXPECT_DOUBLE_EQ(color.red, 243 / 255.0);
    EXPECT_DOUBLE_EQ(color.green, 237 / 255.0);
    EXPECT_DOUBLE_EQ(color.blue, 235 / 255.0);
    EXPECT_EQ(color.alpha, 1.0);
    symbol *title = nullptr;
    object_method(p, gensym("inspector_title"), &title);
    // The title is built from the patcher's name, here "synth" followed by " inspector".
    EXPECT_EQ(title, gensym("synth inspector"));
    symbol *font[3] = {};
    // One call fills three out arguments, passed as consecutive slots of the array. The answers
    // are the names of attributes, not a font's own name, size and face.
    object_method(p, gensym("inspector_fontattr"), font, font + 1, font + 2);
    EXPECT_EQ(font[0], gensym("default_fontname"));
    EXPECT_EQ(font[1], gensym("default_fontsize"));
    EXPECT_EQ(font[2], gensym("default_fontface"));
    symbol *toolbar = nullptr;
    object_method(p, gensym("inspector_toolbarid"), &toolbar);
    EXPECT_EQ(toolbar, gensym("patcherinspector"));

    // Static, so the class is registered once however often the test body runs in this process.
    static qorclass *c = [] {
        qorclass *k = class_new("windows_test_inspector", nullptr, nullptr, sizeof(Inspector),
                                nullptr, 0);
        // The attribute is bound to the field's offset, so setting "name_width" on the object
        // shows up in the struct member read below.
        class_addattr(k, attr_offset_new(gensym("name_width"), gensym("long"), 0, nullptr,
                                         nullptr, offsetof(Inspector, name_width)));
        return k;
    }();
    auto *inspector = static_cast<Inspector *>(object_alloc(c));
    object_method(p, gensym("inspector_customize"), inspector);
    EXPECT_EQ(inspector->name_width, 260);
    object_free(inspector);
    // Null out arguments are ignored.
    object_method(p, gensym("inspector_rect"), nullptr);
    object_method(p, gensym("inspector_title"), nullptr);
    object_method(p, gensym("inspector_customize"), nullptr);
}

// Including an item first takes back one earlier exclusion of it, and the reverse; the item joins
// its own list when there is nothing to take back. Repeats are kept: two includes of "a" give {a,
// a}, and one exclude then leaves {a} with no exclusions.
TEST_F(PatcherViews, ToolbarItemListsUndoEachOtherBeforeGrowing) {
    struct Step {
        const char *selector;
        const char *item;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<std::string> additions;
        std::vector<std::string> exclusions;
    } cases[] = {
        {{{"includetoolbaritem", "a"}, {"excludetoolbaritem", "a"}}, {}, {}},
        {{{"excludetoolbaritem", "a"}, {"includetoolbaritem", "a"}}, {}, {}},
        {{{"excludetoolbaritem", "a"}, {"excludetoolbaritem", "a"}}, {}, {"a", "a"}},
        {{{"includetoolbaritem", "a"}, {"includetoolbaritem", "b"}, {"excludetoolbaritem", "c"}},
         {"a", "b"},
         {"c"}},
        {{{"includetoolbaritem", "a"}, {"includetoolbaritem", "a"}, {"excludetoolbaritem", "a"}},
         {"a"},
         {}},
    };
    for (const Case &c : cases) {
        // A fresh patcher for each case, since both lists live in the patcher's record and would
        // otherwise carry over.
        object *p = patcher();
        for (const Step &step : c.steps)
            object_method(p, gensym(step.selector), gensym(step.item));
        EXPECT_EQ(names(record(p)->p_toolbaradditions), c.additions);
        EXPECT_EQ(names(record(p)->p_toolbarexclusions), c.exclusions);
    }
}

TEST_F(PatcherViews, TheFlagThatKeepsSubpatchersHiddenIsSharedByEveryPatcher) {
    object *a = patcher(), *b = patcher();
    // The number travels in a pointer-sized argument. Using 3 instead of 1 shows that the value is
    // kept as given and not reduced to 0 or 1.
    object_method(a, gensym("setdontshowsubpatcher"), reinterpret_cast<void *>(3));
    EXPECT_EQ(object_method(b, gensym("getdontshowsubpatcher")), reinterpret_cast<void *>(3));
    EXPECT_EQ(jpatcher_dontshowsubpatcher(), 3);
    // Null is 0 here. Clearing through b what was set through a shows the sharing in the other
    // direction, and leaves the shared flag at 0 for later tests.
    object_method(b, gensym("setdontshowsubpatcher"), nullptr);
    EXPECT_EQ(jpatcher_dontshowsubpatcher(), 0);
}

TEST_F(PatcherViews, OpeningTheParentTheTopAndTheOriginal) {
    object *top = patcher();
    object *middle = subpatcher(top);
    box(top, middle);
    object *inner = subpatcher(middle);
    box(middle, inner);
    object_method(inner, gensym("openparent"));
    // Opening the parent makes a view that the test did not create, so it is kept for the teardown
    // to free. The top patcher has no view yet, which shows that the request climbs one level and
    // no further.
    EXPECT_NE(keep(jpatcher_get_firstview(middle)), nullptr);
    EXPECT_EQ(jpatcher_get_firstview(top), nullptr);
    object_method(inner, gensym("opentoppatcher"));
    EXPECT_NE(keep(jpatcher_get_firstview(top)), nullptr);
    EXPECT_EQ(jpatcher_get_firstview(inner), nullptr);
    object_method(top, gensym("openparent")); // has none: nothing
    object_method(top, gensym("opentoppatcher"));
    // The one view is the one opened from inner. Asking the top patcher for its own top finds that
    // view and does not add a second.
    EXPECT_EQ(linklist_getsize(record(top)->p_views), 1);

    // The original file is the file, else the imported one; neither: -1.
    object *p = patcher();
    EXPECT_EQ(object_method(p, gensym("openoriginal")), reinterpret_cast<void *>(-1));
    record(p)->p_importedfilename = gensym("no-such-file-anywhere.qorpat");
    // A name that is set but leads to no file answers null, which callers can tell apart from the
    // -1 for having no name at all.
    EXPECT_EQ(object_method(p, gensym("openoriginal")), nullptr);
    record(p)->filename = gensym("another-missing-file.qorpat");
    EXPECT_EQ(object_method(p, gensym("openoriginal")), nullptr);
}

// The hook is a plain function pointer and cannot carry test state, so its answer is kept in this
// global. Tests set it before they ask for the menu.
bool g_shows_contents = false;
bool shows_contents(object *) { return g_shows_contents; }

class ContextMenu : public PatcherViews {
protected:
    void SetUp() override {
        PatcherViews::SetUp();
        // Replaced after hooks_ has saved the table, so the original entry comes back when the
        // fixture is destroyed.
        qor::patchers_hooks().boxview_display_containingview = shows_contents;
    }
    // The items offered for the patcher: the number and the texts.
    std::vector<std::string> offered(object *p, qlong *count) {
        symbol *items[2] = {};
        *count = 0;
        // A count of 0 on entry asks for the list: the method writes the number and the item
        // texts. A count that is not 0 is a choice, as in ContextMenuChoice.
        object_method(p, gensym("contextmenu"), count, items);
        std::vector<std::string> out;
        // Reading stops at the two slots of the array even if the count is larger; the caller
        // compares the count separately. A null slot becomes the word "null", so it shows up as a
        // mismatch.
        for (qlong i = 0; i < *count && i < 2; i++)
            out.push_back(items[i] ? items[i]->name : "null");
        return out;
    }
    // Makes a subpatcher that a box in another patcher holds, which is what gives it a context
    // menu.
    object *in_box(const char *name) {
        object *holder = patcher();
        object *sub = subpatcher(holder);
        record(sub)->name = gensym(name);
        box(holder, sub);
        return sub;
    }
    KeepHooks hooks_;
};

TEST_F(ContextMenu, ItemsDependOnWhatTheBoxShows) {
    qlong count = 0;
    g_shows_contents = true;
    EXPECT_TRUE(offered(patcher(), &count).empty()); // not in a box
    EXPECT_EQ(count, 0);

    // An unedited abstraction offers its original whatever the box shows. An edited abstraction,
    // or a patcher that is no abstraction, offers the two "New" items when the box shows its
    // contents and nothing otherwise.
    struct Case {
        bool abstraction;
        bool edited;
        bool shows;
        std::vector<std::string> items;
    } cases[] = {
        {true, false, true, {"Open Original \"synth.qorpat\""}},
        {true, false, false, {"Open Original \"synth.qorpat\""}},
        {true, true, true, {"New Patcher With Contents of [synth.qorpat]", "New View of [synth.qorpat]"}},
        {false, false, true, {"New Patcher With Contents of [synth.qorpat]", "New View of [synth.qorpat]"}},
        {false, false, false, {}},
        {true, true, false, {}},
    };
    for (const Case &c : cases) {
        // The name carries its own brackets: the "New" items repeat them, while "Open Original"
        // drops them and puts quotes round the rest.
        object *sub = in_box("[synth.qorpat]");
        record(sub)->abstraction = c.abstraction;
        record(sub)->editedabstraction = c.edited;
        g_shows_contents = c.shows;
        EXPECT_EQ(offered(sub, &count), c.items);
        EXPECT_EQ(count, qlong(c.items.size()));
    }
}

class ContextMenuChoice : public DocumentTest {
protected:
    KeepHooks hooks_;
};

TEST_F(ContextMenuChoice, ChoosingMakesANewViewOrANewPatcherWithTheContents) {
    qor::patchers_hooks().boxview_display_containingview = shows_contents;
    g_shows_contents = true;
    object *p = load(json(R"({"patcher": {"boxes": [{"box": {"qorclass": "qortest_lightbox",
        "patcher": {"fileversion": 1, "boxes": [{"box": {"qorclass": "qortest_lightbox"}},
        {"box": {"qorclass": "qortest_lightbox"}}]}}}]}})"));
    // The loaded patcher has a single box, and that box holds an inner patcher with two boxes. The
    // counts of 2 below refer to the inner one.
    auto *holder = static_cast<LightBox *>(linklist_getindex(record(p)->p_boxes, 0));
    ASSERT_NE(holder->sub, nullptr);
    object *sub = holder->sub;
    ASSERT_EQ(jpatcher_get_count(sub), 2);
    // Choices count from 1 in the order of the offered items, so 2 is the new view and 1 the new
    // patcher. No item array is needed when choosing, hence the null.
    qlong item = 2;
    auto *view = static_cast<object *>(object_method(sub, gensym("contextmenu"), &item, nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(jpatcher_get_firstview(sub), view);
    EXPECT_EQ(least(view)->v_visible, 1);
    // This fixture keeps no list of views, so the test frees what each choice returns.
    object_free(view);

    item = 1;
    auto *fresh = static_cast<object *>(object_method(sub, gensym("contextmenu"), &item, nullptr));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, sub);
    EXPECT_EQ(jpatcher_get_count(fresh), 2);
    // The contents are copied, not moved: the new patcher has two boxes and the source still has
    // its two.
    EXPECT_EQ(jpatcher_get_count(sub), 2);
    object_free(fresh);
    // Any other choice makes nothing.
    item = 3;
    EXPECT_EQ(object_method(sub, gensym("contextmenu"), &item, nullptr), nullptr);
}

// Two views of one patcher, the second in presentation: a selection made
// in one is tinted in the other when that one is unlocked.
class Tinges : public PatcherViews {
protected:
    void SetUp() override {
        PatcherViews::SetUp();
        p_ = patcher();
        a_ = box(p_);
        b_ = box(p_);
        // Ready, so that the views' canvases have components to select;
        // b is in presentation, so the presenting view can select it.
        jbox_ready(&a_->b);
        jbox_setpresentation(&b_->b, 1);
        jbox_ready(&b_->b);
        patching_ = least_view(p_);
        presenting_ = least_view(p_);
        // Views start with their patcher's lock.
        least(patching_)->v_locked = least(presenting_)->v_locked = 0;
        // The two views now differ in mode, which is the condition for one to tint the other's
        // selection.
        least(presenting_)->v_presentation = 1;
    }
    // Goes through the attribute, so the view handles it as a selection and the tinges follow from
    // that. An empty list is sent as a count of 0.
    void select(object *view, std::vector<TestBox *> boxes) {
        std::vector<atom> atoms(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], &boxes[i]->b.b_ob);
        object_attr_setvalueof(view, gensym("selectedboxes"), qlong(atoms.size()), atoms.data());
    }
    // Returns a copy, so a result is not altered by later selections.
    std::vector<object *> tinged(object *view) { return *least(view)->v_tinged; }
    std::vector<object *> boxes(std::vector<TestBox *> list) {
        std::vector<object *> out;
        for (TestBox *b : list)
            out.push_back(&b->b.b_ob);
        return out;
    }
    object *p_ = nullptr;
    TestBox *a_ = nullptr, *b_ = nullptr;
    object *patching_ = nullptr, *presenting_ = nullptr;
};

TEST_F(Tinges, ASelectionIsTintedInTheOtherModesUnlockedViews) {
    select(patching_, {a_, b_});
    EXPECT_EQ(tinged(presenting_), boxes({a_, b_}));
    EXPECT_TRUE(tinged(patching_).empty());
    // The tinge works in both directions. b_ is used because it is the box that is in
    // presentation.
    select(presenting_, {b_});
    EXPECT_EQ(tinged(patching_), boxes({b_}));

    // A locked view, or one of the same mode, is not tinted.
    least(presenting_)->v_locked = 1;
    select(patching_, {a_});
    // The tinge is still the earlier pair although a_ alone is now selected, so the locked view
    // was passed over and not cleared. The next two checks rely on the same leftover pair.
    EXPECT_EQ(tinged(presenting_), boxes({a_, b_}));
    least(presenting_)->v_locked = 0;
    least(presenting_)->v_presentation = 0;
    select(patching_, {a_});
    EXPECT_EQ(tinged(presenting_), boxes({a_, b_}));
    // An empty selection tints nothing.
    least(presenting_)->v_presentation = 1;
    select(patching_, {});
    EXPECT_EQ(tinged(presenting_), boxes({a_, b_}));
}

TEST_F(Tinges, ADragHoldsTheTingeBackAndAMoveFadesItWhenItEnds) {
    object_notify(patching_, gensym("startdrag"), nullptr);
    select(patching_, {a_});
    EXPECT_TRUE(tinged(presenting_).empty());
    // The selection made during the drag is not lost: it is tinted as soon as the drag ends.
    object_notify(patching_, gensym("enddrag"), nullptr);
    EXPECT_EQ(tinged(presenting_), boxes({a_}));

    select(presenting_, {b_});
    object_notify(presenting_, gensym("startmoveboxes"), nullptr);
    EXPECT_EQ(tinged(patching_), boxes({b_}));
    ASSERT_NE(record(p_)->p_extra->tinges, nullptr);
    // One tinted view takes two entries, the view and then its overlay, the same pairs that
    // jpatcher_checktinge returns. The tinge stays up for the whole move.
    EXPECT_EQ(linklist_getsize(record(p_)->p_extra->tinges), 2);
    object_notify(presenting_, gensym("endmoveboxes"), nullptr);
    EXPECT_TRUE(tinged(patching_).empty());
    // The end of the move both fades the tinge and drops the list, so the record's pointer is null
    // again.
    EXPECT_EQ(record(p_)->p_extra->tinges, nullptr);
}

TEST_F(Tinges, OneViewAloneTintsNothingAndTheCheckAnswersItsList) {
    object *alone = patcher();
    TestBox *x = box(alone);
    object *view = least_view(alone);
    std::vector<atom> one(1);
    atom_setobj(one.data(), &x->b.b_ob);
    object_attr_setvalueof(view, gensym("selectedboxes"), 1, one.data());
    EXPECT_TRUE(tinged(view).empty());

    select(patching_, {a_});
    // Asks on behalf of the patching view, so the list names the other view and not the one
    // asking.
    linklist *list = jpatcher_checktinge(p_, patching_, 2, 0, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 2);
    EXPECT_EQ(linklist_getindex(list, 0), presenting_);
    // The view's answer is its kept tinge overlay: none is drawn yet.
    EXPECT_EQ(linklist_getindex(list, 1), nullptr);
    EXPECT_EQ(tinged(presenting_), boxes({a_}));
    // Fading clears the tinted boxes and empties the list but does not free it; the list still
    // belongs to the caller, who frees it below.
    jpatcher_fadetinges(list);
    EXPECT_EQ(linklist_getsize(list), 0);
    EXPECT_TRUE(tinged(presenting_).empty());
    object_free(list);
    EXPECT_EQ(jpatcher_checktinge(p_, patching_, 2, 0, 0), nullptr);
    // A null list is accepted, so the result of a check that found nothing can be passed straight
    // on.
    jpatcher_fadetinges(nullptr);
}

} // namespace
