/*
** tests/patcherview/boxviews/jboxview_test.cpp
** Views inside boxes, headless: a stand-in box class that can show a
** view (a real view of a fixture patcher), the record and its eight
** attributes, the sizes swapped with view mode, the contained views
** following their outer view, hit tests through them and drag scrolling.
*/
#include "support/attr_objects.h"
#include "tests/patcherview/boxviews/view_box_stand_in.h"
#include "tests/patcherview/components/box_component_fixture.h"

#include "boxes/bpatcher/jbpatcher.h"
#include "boxes/objectbox/inout_box.h"
#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "patcher/patcher_entries.h"
#include "support/temp_folder.h"
#include "patcherview/boxviews/jboxview.h"
#include "patcherview/components/view_holder_box_component.h"
#include "runtime/application/documents/document_hooks.h"

#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/fileformat.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/sysmem.h"

#include <map>

#include <string>
#include <utility>

namespace qor::test {
namespace {

// Function-local static because the lambda put in the clue hook becomes a plain function pointer,
// so it can't capture the fixture. SetUp empties it, so an empty list means that no clue was
// written in the current test.
std::vector<std::string> &clue_texts() {
    static std::vector<std::string> texts;
    return texts;
}

class BoxViews : public BoxComponentTest {
protected:
    void SetUp() override {
        BoxComponentTest::SetUp();
        stand_in() = &stand_;
        saved_clue_ = document_hooks().clue_writetext;
        document_hooks().clue_writetext = [](const char *head, const char *body) {
            clue_texts().push_back(std::string(head) + " | " + body);
        };
        clue_texts().clear();
    }
    void TearDown() override {
        // Boxes go before the base fixture takes down the patcher they were made in, and while
        // stand_in() still points at stand_. A test must not free a box from box() itself, or it
        // would be freed twice here.
        for (object *b : boxes_)
            object_free(b);
        BoxComponentTest::TearDown();
        document_hooks().clue_writetext = saved_clue_;
        stand_in() = nullptr;
    }
    // A box of the stand-in class at that rectangle, made and readied as
    // a patcher makes its boxes; d: its creation dictionary.
    object *box(double x, double y, double w, double h, const char *cls = "boxview_test_box",
                dictionary *d = nullptr) {
        // The dictionary stays the caller's to free; the box is remembered in boxes_ for TearDown.
        boxes_.push_back(viewbox_new(p_, cls, x, y, w, h, d));
        return boxes_.back();
    }
    static std::pair<double, double> size(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return {r.width, r.height};
    }
    static void set_size(object *box, double w, double h) {
        qrect r{};
        // The current rectangle is read first so that only the size changes and x and y go back as
        // they were.
        jbox_get_patching_rect(box, &r);
        r.width = w, r.height = h;
        jbox_set_patching_rect(box, &r);
    }
    // View mode switched as the inspector would, then the view's notice.
    static void view_mode(object *box, qlong on) {
        object_attr_setlong(box, gensym("viewvisibility"), on);
        // The tests look at sizes and enabled attributes only after this notice, since setting the
        // attribute alone is half of the switch. It can also be sent with the mode unchanged, and
        // then must alter nothing.
        jboxview_viewvisibilitychanged(box);
    }
    static std::vector<double> floats(object *x, const char *attr) { return attr_floats(x, attr); }
    StandIn stand_;
    std::vector<object *> boxes_;
    void (*saved_clue_)(const char *, const char *) = nullptr;
};

const char *const k_eight[] = {"viewvisibility", "offset",        "lockeddragscroll",
                               "clickthrough",   "enablehscroll", "enablevscroll",
                               "bgmode",         "border"};

// A class that answers no leaves the box bare: no record and none of the eight attributes. The no
// isn't remembered, because the same box gets both on the next question once candisplay is 1.
// Further questions return the same record, so pointers to it stay good.
TEST_F(BoxViews, TheRecordAndItsAttributesComeWithTheFirstYes) {
    stand_.candisplay = 0;
    object *b = box(10, 10, 50, 20);
    EXPECT_EQ(jboxview_can_display_containingview(b), 0);
    EXPECT_EQ(jbox_get_jboxview(b), nullptr);
    for (const char *name : k_eight)
        EXPECT_EQ(object_attr_get(b, gensym(name)), nullptr) << name;
    EXPECT_EQ(object_method(b, gensym("displaycontainingview")), nullptr);

    stand_.candisplay = 1;
    EXPECT_EQ(jboxview_can_display_containingview(b), 1);
    jboxview *x = jbox_get_jboxview(b);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jboxview_can_display_containingview(b), 1);
    EXPECT_EQ(jbox_get_jboxview(b), x); // made once
    for (const char *name : k_eight) {
        ASSERT_NE(object_attr_get(b, gensym(name)), nullptr) << name;
        EXPECT_EQ(object_attr_attr_getlong(b, gensym(name), gensym("save")), 1) << name;
    }
    // Types, labels, categories; the defaults the record starts from.
    const struct {
        const char *name, *label, *category;
        qlong value;
    } rows[] = {
        {"viewvisibility", "Show View in Patcher", "Appearance", 0},
        {"lockeddragscroll", "Enable Drag-Scrolling when Locked", "Behavior", 0},
        {"clickthrough", "Click-through", "Behavior", 0},
        {"enablehscroll", "Enable Horizontal Scrollbar", "Behavior", 0},
        {"enablevscroll", "Enable Vertical Scrollbar", "Behavior", 0},
        {"bgmode", "Background Mode", "Appearance", 0},
        {"border", "Border", "Appearance", 0},
    };
    // "offset" is left out of the table because it holds two numbers and can't be compared through
    // a single long; it gets its own checks below.
    for (const auto &row : rows) {
        symbol *n = gensym(row.name);
        EXPECT_EQ(object_attr_attr_getsym(b, n, gensym("label")), gensym(row.label)) << row.name;
        EXPECT_EQ(object_attr_attr_getsym(b, n, gensym("category")), gensym(row.category));
        EXPECT_EQ(object_attr_getlong(b, n), row.value) << row.name;
    }
    EXPECT_EQ(object_attr_attr_getsym(b, gensym("offset"), gensym("label")), gensym("Offset"));
    EXPECT_EQ(floats(b, "offset"), (std::vector<double>{0, 0}));
    EXPECT_EQ(object_attr_attr_getsym(b, gensym("bgmode"), gensym("style")), gensym("enumindex"));

    // Bytes stored 0 or 1, the background mode as given; the offset only
    // as a pair.
    object_attr_setlong(b, gensym("border"), 7);
    EXPECT_EQ(x->border, 1);
    object_attr_setlong(b, gensym("bgmode"), 2);
    EXPECT_EQ(x->bgmode, 2);
    atom one;
    atom_setfloat(&one, 5);
    // A lone 5 is ignored outright: the offset stays 0, 0 and doesn't become 5, 0.
    object_attr_setvalueof(b, gensym("offset"), 1, &one);
    EXPECT_EQ(floats(b, "offset"), (std::vector<double>{0, 0}));
    atom two[2];
    atom_setfloat(two, 5), atom_setfloat(two + 1, -3);
    object_attr_setvalueof(b, gensym("offset"), 2, two);
    EXPECT_EQ(floats(b, "offset"), (std::vector<double>{5, -3}));

    // Out of view mode all but "viewvisibility" are disabled.
    jboxview_enable_containedviewattrs(b, 0);
    for (const char *name : k_eight)
        EXPECT_EQ(object_attr_getdisabled(b, gensym(name)), std::string(name) != "viewvisibility")
            << name;
    // Entering view mode enables the seven others again, undoing the explicit call above without a
    // matching call from the test.
    view_mode(b, 1);
    for (const char *name : k_eight)
        EXPECT_EQ(object_attr_getdisabled(b, gensym(name)), 0) << name;
    EXPECT_EQ(jboxview_display_containingview(b), 1);
}

TEST_F(BoxViews, PlugInAndEmbeddedPatcherBoxesShowFewerAttributes) {
    object *vst = box(10, 10, 50, 20, "vst~");
    ASSERT_EQ(jboxview_can_display_containingview(vst), 1);
    // These three are not added to the box at all, so looking them up gives null. The next two
    // exist and can still be read or set, but are marked invisible.
    for (const char *name : {"lockeddragscroll", "enablehscroll", "enablevscroll"})
        EXPECT_EQ(object_attr_get(vst, gensym(name)), nullptr) << name;
    for (const char *name : {"clickthrough", "bgmode"})
        EXPECT_EQ(object_attr_attr_getlong(vst, gensym(name), gensym("invisible")), 1) << name;
    EXPECT_EQ(object_attr_attr_getlong(vst, gensym("viewvisibility"), gensym("invisible")), 0);
    EXPECT_EQ(object_attr_attr_getsym(vst, gensym("viewvisibility"), gensym("label")),
              gensym("Show Controls in Patcher"));

    // The embedded patcher box itself, showing an empty embedded patcher.
    jbpatcher_initclass();
    object *embedded = newobject_sprintf(p_, "@qorclass bpatcher @embed 1 @patching_rect 10 40 50 20");
    ASSERT_NE(embedded, nullptr);
    ASSERT_EQ(object_classname(embedded), gensym("bpatcher"));
    ASSERT_EQ(jboxview_can_display_containingview(embedded), 1);
    EXPECT_EQ(object_attr_attr_getlong(embedded, gensym("viewvisibility"), gensym("invisible")),
              1);
    EXPECT_EQ(object_attr_attr_getlong(embedded, gensym("clickthrough"), gensym("invisible")), 0);
}

// The dictionary is freed as soon as the box exists, so the record must hold its own values by
// then: border 1, bgmode 2, offset 12, 4. The "unrelated" key is there as an entry that is none of
// the eight attributes.
TEST_F(BoxViews, CreationAttributesWaitUntilTheBoxIsReady) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("border"), 1);
    dictionary_appendlong(d, gensym("bgmode"), 2);
    atom off[2];
    atom_setfloat(off, 12), atom_setfloat(off + 1, 4);
    dictionary_appendatoms(d, gensym("offset"), 2, off);
    dictionary_appendlong(d, gensym("unrelated"), 1);
    object *b = box(10, 10, 50, 20, "boxview_test_box", d);
    object_free(d);
    jboxview *x = jbox_get_jboxview(b);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->border, 1);
    EXPECT_EQ(x->bgmode, 2);
    EXPECT_EQ(x->offset[0], 12);
    EXPECT_EQ(x->offset[1], 4);
    void *cached = nullptr;
    // The values set aside during creation are kept under this entry. Once they are applied the
    // lookup must fail, so only the return code counts and not the pointer.
    EXPECT_NE(object_obex_lookup(b, gensym("cached_jboxview_attributes"), &cached), QERR_NONE);
    // Saved again under their own names.
    dictionary *saved = dictionary_new();
    jboxview_dictionary_appendattributes(b, saved);
    // Gives -1 when the key is missing or doesn't hold exactly one atom. A 0 for "viewvisibility"
    // therefore proves that the zero was really written, not left out.
    auto saved_long = [saved](const char *key) {
        qlong n = 0;
        atom *a = nullptr;
        return dictionary_getatoms(saved, gensym(key), &n, &a) == QERR_NONE && n == 1
                   ? atom_getlong(a)
                   : -1;
    };
    EXPECT_EQ(saved_long("border"), 1);
    EXPECT_EQ(saved_long("viewvisibility"), 0);
    EXPECT_TRUE(dictionary_hasentry(saved, gensym("offset")));
    object_free(saved);
}

// The sizes in order: 50 x 20 as made, 150 x 100 from the object's defaults on first entering view
// mode, 160 x 110 after a resize, 50 x 20 on leaving and 160 x 110 on coming back. The defaults
// are asked for once, since by the second entry view mode has a size of its own.
TEST_F(BoxViews, EachModeKeepsItsOwnSize) {
    object *b = box(10, 10, 50, 20);
    ASSERT_EQ(jboxview_can_display_containingview(b), 1);
    view_mode(b, 1); // first time: the object's default sizes
    EXPECT_EQ(stand_.defaultsizes, 1);
    EXPECT_EQ(size(b), std::make_pair(150.0, 100.0));
    // The presentation rectangle is switched along with the patching one and gets its own default,
    // 120 x 80. Entries 2 and 3 are width and height.
    const double *pres = reinterpret_cast<jbox *>(b)->b_presentation_rect;
    EXPECT_EQ(pres[2], 120);
    EXPECT_EQ(pres[3], 80);
    set_size(b, 160, 110);
    view_mode(b, 0);
    EXPECT_EQ(size(b), std::make_pair(50.0, 20.0));
    // With several outer views the notice arrives once for each. The mode hasn't changed since the
    // last one, so a second swap here would bring back 160 x 110 while the view is hidden.
    jboxview_viewvisibilitychanged(b); // a second outer view passes it on too
    EXPECT_EQ(size(b), std::make_pair(50.0, 20.0));
    view_mode(b, 1);
    EXPECT_EQ(size(b), std::make_pair(160.0, 110.0));
    EXPECT_EQ(stand_.defaultsizes, 1);
    // Only the size belongs to a mode; the position must come through all the switches untouched.
    qrect r{};
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 10);

    // Made in view mode, the size out of view mode is unknown: the width
    // stays and the height folds. "clearsizecache" forgets every size.
    stand_.visible = 1;
    object *shown = box(10, 40, 80, 60);
    ASSERT_EQ(jboxview_display_containingview(shown), 1);
    view_mode(shown, 0);
    EXPECT_EQ(size(shown), std::make_pair(80.0, 0.0));
    object_method(shown, gensym("clearsizecache"));
    // A first number of -1 marks a size as unknown.
    for (const auto &s : jbox_get_jboxview(shown)->sizes)
        EXPECT_EQ(s[0], -1);
    // The count goes from 1 to 2: this box started in view mode and so hadn't asked for defaults
    // before, and with the cache cleared the 80 x 60 it was made with is no longer there to
    // restore.
    view_mode(shown, 1);
    EXPECT_EQ(stand_.defaultsizes, 2);
    EXPECT_EQ(size(shown), std::make_pair(150.0, 100.0));
}

TEST_F(BoxViews, BackgroundModeTwoAloneEnablesTheBoxColour) {
    stand_.visible = 1;
    object *b = box(10, 10, 50, 20);
    ASSERT_EQ(jboxview_display_containingview(b), 1);
    // Ends on 1 after 2 so that the colour is seen being disabled again, not just enabled once.
    for (qlong mode : {0, 1, 2, 1}) {
        object_attr_setlong(b, gensym("bgmode"), mode);
        jboxview_notifybgcolor(b);
        EXPECT_EQ(object_attr_getdisabled(b, gensym("bgcolor")), mode == 2 ? 0 : 1) << mode;
    }
}

// A box at 100, 100 of size 200 x 150 shows an inner patcher holding one painted box. Contained
// views are looked up by the outer view they sit in, here v_, so one box can have a separate
// contained view for each view of its patcher.
class ContainedViews : public BoxViews {
protected:
    void SetUp() override {
        BoxViews::SetUp();
        inner_ = patcher();
        inner_box_ = static_cast<PaintedBox *>(object_alloc(paintedbox_class()));
        // The inner patcher is stored before jbox_new, which is given no patcher among its
        // arguments.
        object_obex_store(inner_box_, gensym("#P"), inner_);
        jbox_new(&inner_box_->b, 0, 0, nullptr);
        // x, y, width, height: the inner box covers x 20 to 60 and y 20 to 40, which the hit tests
        // rely on.
        const double r[4] = {20, 20, 40, 20};
        std::copy(r, r + 4, inner_box_->b.b_patching_rect);
        stand_.inner = inner_;
        stand_.visible = 1;
        b_ = box(100, 100, 200, 150);
        ASSERT_EQ(jboxview_display_containingview(b_), 1);
        object_method(b_, gensym("internalnewpatcherview"), v_);
        contained_ = jboxview_find_containedview(b_, v_);
    }
    object *inner_ = nullptr, *b_ = nullptr, *contained_ = nullptr;
    PaintedBox *inner_box_ = nullptr;
};

TEST_F(ContainedViews, AContainedViewFollowsItsOuterView) {
    ASSERT_NE(contained_, nullptr);
    EXPECT_EQ(patcherview_get_patcher(contained_), inner_);
    EXPECT_EQ(patcherview_get_locked(contained_), 1);
    ASSERT_FALSE(stand_.presentations.empty());
    EXPECT_EQ(stand_.presentations.back(), std::make_pair(qlong(0), contained_));
    // Asked again, the same view stays. The canvas holds it in a view
    // holder.
    object_method(b_, gensym("internalnewpatcherview"), v_);
    EXPECT_EQ(jboxview_find_containedview(b_, v_), contained_);
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(canvas()->boxComponentFromBox(b_));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getContainedComponent(), canvas_of(contained_));
    EXPECT_EQ(jbox_get_growboth(b_), 1);
    // Taken before the zoom change, so the exact count below also shows that zooming sends no
    // presentation message and that the switch sends just one.
    const size_t told = stand_.presentations.size();

    patcherview_set_zoomfactor(v_, 2);
    EXPECT_EQ(patcherview_get_zoomfactor(contained_), 2);
    patcherview_set_presentation(v_, 1);
    ASSERT_EQ(stand_.presentations.size(), told + 1);
    EXPECT_EQ(stand_.presentations.back(), std::make_pair(qlong(1), contained_));

    // Both numbers of the offset reach the contained view at once.
    atom two[2];
    atom_setfloat(two, 30), atom_setfloat(two + 1, 15);
    object_attr_setvalueof(b_, gensym("offset"), 2, two);
    const std::vector<double> span = floats(contained_, "minimumviewspan");
    ASSERT_GE(span.size(), 2u);
    // The sign turns round: moving the contents 30 to the right means that the contained view
    // starts at -30.
    EXPECT_EQ(span[0], -30);
    EXPECT_EQ(span[1], -15);

    object_attr_setlong(b_, gensym("enablehscroll"), 1);
    jboxview_updatescrollbars(b_);
    EXPECT_EQ(object_attr_getlong(contained_, gensym("enablehscroll")), 1);

    // From here contained_ points to a freed view and must not be used.
    object_method(b_, gensym("freepatcherview"), v_);
    EXPECT_EQ(jboxview_find_containedview(b_, v_), nullptr);
}

TEST_F(ContainedViews, HitTestsReachTheContainedPatcher) {
    ASSERT_NE(contained_, nullptr);
    // Starting values that no correct result leaves behind, so a first hit test that wrote nothing
    // would be noticed. Later calls start from the previous result, so a miss has to write null
    // and 0 itself.
    qlong code = -1, part = -1;
    object *hit = reinterpret_cast<object *>(1);
    // Points in the box's own coordinates, less the offset.
    jboxview_hittest(b_, v_, &code, &hit, &part, 30, 30);
    EXPECT_EQ(hit, &inner_box_->b.b_ob);
    EXPECT_NE(code, 0);
    // Still inside the 200 x 150 box but past the inner box, so the result is empty although a
    // contained view was reached.
    jboxview_hittest(b_, v_, &code, &hit, &part, 150, 120);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(code, 0);
    atom two[2];
    atom_setfloat(two, 100), atom_setfloat(two + 1, 0);
    object_attr_setvalueof(b_, gensym("offset"), 2, two);
    // 130 less the offset of 100 is 30, the same inner point as in the first test.
    jboxview_hittest(b_, v_, &code, &hit, &part, 130, 30);
    EXPECT_EQ(hit, &inner_box_->b.b_ob);
    // A view the box has no contained view in: nothing is hit.
    object *other = view_of(inner_);
    jboxview_hittest(b_, other, &code, &hit, &part, 130, 30);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(code, 0);
}

TEST_F(ContainedViews, CommandShiftDragsScrollTheContainedView) {
    ASSERT_NE(contained_, nullptr);
    using mouse_fn = qlong (*)(object *, object *, qpt, qlong);
    auto send = [this](const char *sel, double x, double y, qlong mods) {
        auto f = reinterpret_cast<mouse_fn>(object_getmethod(b_, gensym(sel)));
        // A failure here leaves only the lambda, not the test, so the checks after the call still
        // run.
        ASSERT_NE(f, nullptr);
        f(b_, v_, qpt{x, y}, mods);
    };
    jboxview *x = jbox_get_jboxview(b_);
    patcherview_set_locked(v_, 1);
    // Locked, without "lockeddragscroll": no scrolling.
    send("mousedown", 50, 50, 3);
    send("mousedrag", 60, 50, 3);
    send("mouseup", 60, 50, 3);
    EXPECT_EQ(x->offset[0], 0);
    EXPECT_TRUE(clue_texts().empty());
    // Command alone does not start it either.
    object_attr_setlong(b_, gensym("lockeddragscroll"), 1);
    send("mousedown", 50, 50, 1);
    send("mousedrag", 60, 50, 1);
    EXPECT_EQ(x->offset[0], 0);
    send("mouseup", 60, 50, 1);
    send("mousedown", 50, 50, 3);
    send("mousedrag", 60, 50, 3);
    EXPECT_EQ(x->offset[0], 10);
    EXPECT_EQ(x->offset[1], 0);
    // Measured against the press at 50, 50: 62.7 gives 12.7 and 45 gives -5, in total and not
    // added on top of the earlier 10. The offset keeps its fraction, while the clue text cuts it
    // to 12.
    send("mousedrag", 62.7, 45, 3);
    EXPECT_DOUBLE_EQ(x->offset[0], 12.7);
    EXPECT_EQ(x->offset[1], -5);
    ASSERT_FALSE(clue_texts().empty());
    EXPECT_EQ(clue_texts().back(), "Move bpatcher Contents | X Offset 12, Y Offset -5");
    EXPECT_NEAR(floats(contained_, "minimumviewspan")[0], -12.7, 1e-4);
    send("mouseup", 62.7, 45, 3);
    EXPECT_EQ(x->dragging, 0);
    // After the release a drag must do nothing; if the press were still live, the offset would
    // become 30.
    send("mousedrag", 80, 45, 3);
    EXPECT_DOUBLE_EQ(x->offset[0], 12.7);
}

TEST_F(ContainedViews, FreeingTheOuterViewOrTheBoxFreesTheContainedView) {
    object *other = headless_view(p_);
    object_method(b_, gensym("internalnewpatcherview"), other);
    ASSERT_NE(jboxview_find_containedview(b_, other), nullptr);
    object_free(other); // under ASan: the contained view goes with it
    EXPECT_EQ(jboxview_find_containedview(b_, other), nullptr);
    // Only the freed view's entry goes. The box is freed in TearDown with this contained view
    // still in place and before v_ is taken down, which covers the second half of the test's name.
    EXPECT_EQ(jboxview_find_containedview(b_, v_), contained_);
}

// The real embedded patcher box showing a file: the file's inner boxes
// are painted inside the box, over the file's own background.
class FileBpatcher : public BoxViews {
protected:
    // Both box classes are registered before any patcher text names them. The parent patcher is
    // given the temporary folder as its own, the same folder the test saves into, so that the bare
    // file name in the box can be found.
    void SetUp() override {
        BoxViews::SetUp();
        fileformat_init();
        jpatcher_api_init();
        jinlet_initclass();
        jbpatcher_initclass();
        ASSERT_EQ(path_frompathname((folder_.dir + "/").c_str(), &path_, nullptr), 0);
        record(p_)->vol = path_;
    }
    void TearDown() override {
        // The base goes first because it frees boxes and patchers, and the file format tables
        // should outlast them.
        BoxViews::TearDown();
        fileformat_shutdown();
        filekind_shutdown();
    }
    TempFolder folder_{"qor_boxview_bpatcher"};
    int16_t path_ = 0;
};

TEST_F(FileBpatcher, TheFilesInnerBoxesShowInsideTheBox) {
    {
        object *doc = patcher();
        const jrgba green{0.1, 0.7, 0.2, 1};
        object_attr_setcolor(doc, gensym("bgcolor"), &green);
        // Both colours are set so that the background is green whether the contained view is
        // locked or not.
        object_attr_setcolor(doc, gensym("locked_bgcolor"), &green);
        newobject_sprintf(doc, "@qorclass inlet @patching_rect 20 20 30 30 @tricolor 0. 0. 1. 1.");
        ASSERT_EQ(jpatcher_saveto(doc, nullptr, "shown.qorpat", path_, 0), QERR_NONE);
    }
    object *box = newobject_sprintf(p_, "@qorclass bpatcher @name shown.qorpat "
                                        "@patching_rect 100 100 160 120");
    ASSERT_NE(box, nullptr);
    // Shows that the file was found and loaded; the pixel checks would mean little on a box
    // without its patcher.
    ASSERT_TRUE(jpatcher_is_patcher(jbox_get_object(box)));
    object_method(box, gensym("internalnewpatcherview"), v_);
    object *contained = jboxview_find_containedview(box, v_);
    ASSERT_NE(contained, nullptr);
    EXPECT_EQ(patcherview_get_patcher(contained), jbox_get_object(box));
    const juce::Image image = shot();
    // The inner inlet box's triangle over its patcher's background, which
    // it fills its corner with, and the parent's grey outside the box.
    EXPECT_COLOUR(at(image, 100 + 20 + 15, 100 + 20 + 21), rgba(0, 0, 1, 1));
    EXPECT_COLOUR(at(image, 100 + 20 + 3, 100 + 20 + 3), rgba(0.1, 0.7, 0.2, 1));
    EXPECT_COLOUR(at(image, 60, 60), rgba(0.8, 0.8, 0.8, 1));
}

} // namespace
} // namespace qor::test
