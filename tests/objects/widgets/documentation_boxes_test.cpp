// The boxes the documentation windows place, made from attribute text as
// those windows make them: "comment" growing to show a new text (or
// "linecount" lines) and never shrinking, "panel" taking its border,
// "textbutton" telling its clients "mousedown" and banging, "live.button"
// telling "modified", "rslider" showing a range on its scale and sending
// what a drag sets; and each made only while no class of its name exists.
#include "objects/widgets/widget_fixture.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

namespace qor::test::widgets {
namespace {

// Makes boxes through the base fixture, drives them with messages, attribute changes and mouse
// methods, and reads the results from two channels: what leaves the first outlet and what attached
// listeners are told. The outlet side ends in small recording objects, each writing lines of text
// into its own log, which the fixture keeps past the base teardown. A test connects its outlet or
// listener before it acts, then compares or clears the logs between steps. Mouse points are
// relative to the box.
symbol *sym(const char *text) { return gensym(text); }

// The object header comes first, so one pointer serves both as the object an outlet sends to and
// as this record. The log is borrowed from the fixture and must be set before the first message
// arrives, because the handlers use it unchecked.
struct Heard {
    object ob;
    std::vector<std::string> *log;
};

void heard_bang(Heard *x) { x->log->push_back("bang"); }
// Writes the whole list as one line with any fraction dropped, so 50 and 150 become "list 50 150".
void heard_list(Heard *x, symbol *, qlong argc, atom *argv) {
    std::string line = "list";
    for (qlong i = 0; i < argc; ++i)
        line += " " + std::to_string(int(atom_getfloat(argv + i)));
    x->log->push_back(line);
}

qorclass *heard_class() {
    // The function-local static registers the class on the first call alone; later calls, from
    // whatever test, get the same class back.
    static qorclass *c = [] {
        qorclass *k = class_new("documentation_boxes_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, M(heard_bang), "bang", 0);
        class_addmethod(k, M(heard_list), "list", ATOM_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

class DocumentationBoxes : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        comment_initclass();
        panel_initclass();
    }
    void TearDown() override {
        // The base goes first, so the recording objects still exist while it tears down.
        WidgetTest::TearDown();
        for (Heard *h : outs)
            object_free(h);
    }
    std::vector<std::string> *outlet_of(object *box) {
        auto *h = static_cast<Heard *>(object_alloc(heard_class()));
        h->log = &logs.emplace_back();
        outs.push_back(h);
        EXPECT_EQ(outlet_add(outlet_nth(box, 0), h), 0);
        return h->log;
    }
    qrect rect(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    std::vector<Heard *> outs;
    // A deque, since appending leaves references to its earlier elements valid; in a vector,
    // growth would leave the log pointers held by Heard objects and by tests dangling.
    std::deque<std::vector<std::string>> logs;
};

TEST_F(DocumentationBoxes, ACommentGrowsToShowItsTextAndNeverShrinks) {
    object *c = make("@qorclass comment @patching_rect 10 10 120 20 @fontname Arial @fontsize 12");
    ASSERT_NE(c, nullptr);
    const double one_line = rect(c).height;
    EXPECT_EQ(one_line, 20);
    atom a;
    atom_setsym(&a, sym("first line of words second line of words third line of words"));
    typedmess(c, sym("set"), 1, &a);
    const double three = rect(c).height;
    EXPECT_GT(three, 40) << "three lines at 12 points";
    EXPECT_EQ(rect(c).width, 120) << "only downwards";
    // This text would fit on one line, so an unchanged height shows that the earlier growth is
    // kept.
    atom_setsym(&a, sym("short"));
    typedmess(c, sym("set"), 1, &a);
    EXPECT_EQ(rect(c).height, three);
    object_attr_setlong(c, sym("linecount"), 8);
    EXPECT_GT(rect(c).height, three);
    object_attr_setlong(c, sym("textjustification"), 2);
    EXPECT_EQ(object_attr_getlong(c, sym("textjustification")), 2);

    // A generated window's one-line caption, shorter than the font's line.
    object *caption = make("@qorclass comment @patching_rect 10 40 120 14 @fontname Arial @fontsize 12");
    ASSERT_NE(caption, nullptr);
    atom_setsym(&a, sym("one line"));
    typedmess(caption, sym("set"), 1, &a);
    EXPECT_EQ(rect(caption).height, 14);
    // A box shorter than one line is a label cut to its place.
    atom_setsym(&a, sym("a label of many words that would wrap over three lines"));
    typedmess(caption, sym("set"), 1, &a);
    EXPECT_EQ(rect(caption).height, 14);
}

TEST_F(DocumentationBoxes, ButtonsTellTheirClientsAndBang) {
    object *view = headless_view(patcher);
    struct Case {
        const char *text;
        const char *note;
    };
    const Case cases[] = {
        {"@qorclass textbutton @patching_rect 10 10 80 20 @text Copy @fontsize 11 @fontname Arial", "mousedown"},
        {"@qorclass live.button @patching_rect 10 40 20 20 @hint Open @activebgcolor 1 0 0 1", "modified"},
    };
    for (const Case &c : cases) {
        object *box = make(c.text);
        ASSERT_NE(box, nullptr) << c.text;
        std::vector<std::string> *notes = listen(box);
        std::vector<std::string> *sent = outlet_of(box);
        // A complete click must give exactly one note and one bang: the whole logs are compared,
        // so a second one sent on release would fail.
        object_method(box, sym("mousedown"), view, qpt{5, 5}, 0);
        object_method(box, sym("mouseup"), view, qpt{5, 5}, 0);
        EXPECT_EQ(*notes, (std::vector<std::string>{c.note})) << c.text;
        EXPECT_EQ(*sent, (std::vector<std::string>{"bang"})) << c.text;
    }
    object_free(view);
}

TEST_F(DocumentationBoxes, ARangeSliderShowsItsRangeAndADragSetsOne) {
    object *view = headless_view(patcher);
    object *r = make("@qorclass rslider @patching_rect 10 10 100 10 @min 0 @size 200 @bgcolor 0 0 0 1 @color 1 0 0 1");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> *sent = outlet_of(r);
    atom range[2];
    atom_setlong(range, 150);
    atom_setlong(range + 1, 50);
    // The ends arrive in falling order, 150 then 50, and are sent on sorted.
    typedmess(r, sym("list"), 2, range);
    EXPECT_EQ(sent->back(), "list 50 150");
    // The first atom is still 150, so the box gets 150 and 500, past the top of its scale at 200.
    atom_setlong(range + 1, 500);
    typedmess(r, sym("list"), 2, range);
    EXPECT_EQ(sent->back(), "list 150 200") << "clamped to the scale";
    // With 200 values over 100 pixels, each pixel is worth 2: the press at 25 gives 50, far from
    // both ends of 150 to 200, and starts a new range; the drag to 10 gives 20, which becomes the
    // lower end.
    object_method(r, sym("mousedown"), view, qpt{25, 5}, 0);
    object_method(r, sym("mousedrag"), view, qpt{10, 5}, 0);
    EXPECT_EQ(sent->back(), "list 20 50");
    sent->clear();
    object_attr_setlong(r, sym("ignoreclick"), 1);
    object_method(r, sym("mousedown"), view, qpt{80, 5}, 0);
    EXPECT_TRUE(sent->empty());
    object_free(view);
}

// Upright (taller than wide) the scale runs from the bottom up; a press on
// either end drags that end, and every change by hand is heard as
// "modified" with both ends readable; "set" shows a range quietly.
TEST_F(DocumentationBoxes, ARangeSliderDragsEitherEndAndTellsItsListeners) {
    object *view = headless_view(patcher);
    object *r = make("@qorclass rslider @patching_rect 0 0 30 256 @min 0 @size 128");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> *sent = outlet_of(r);
    std::vector<std::string> *notes = listen(r);
    // Reads the range from the object's value, so it also works after the quiet "set". The call
    // hands over an allocated atom array, which is freed here.
    const auto values = [r] {
        qlong n = 0;
        atom *av = nullptr;
        object_getvalueof(r, &n, &av);
        std::string text;
        for (qlong i = 0; i < n; i++)
            text += (i ? " " : "") + std::to_string(int(atom_getfloat(av + i)));
        sysmem_freeptr(av);
        return text;
    };
    // Value v sits at y = 256 - 2v.
    const struct {
        const char *what;
        double press, drag;
        const char *range;
    } drags[] = {
        {"the upper end up", 256 - 2 * 75, 256 - 2 * 100, "25 100"},
        {"the upper end down past the lower", 256 - 2 * 100, 256 - 2 * 10, "10 25"},
        {"the lower end down to the bottom", 256 - 2 * 10, 300, "0 25"},
        {"away from both ends: a new range", 256 - 2 * 60, 256 - 2 * 70, "60 70"},
    };
    atom range[2];
    atom_setlong(range, 25);
    atom_setlong(range + 1, 75);
    typedmess(r, sym("set"), 2, range);
    EXPECT_EQ(values(), "25 75");
    EXPECT_TRUE(sent->empty()) << "set is quiet";
    EXPECT_TRUE(notes->empty());
    // The rows run in order on one slider, each starting from the range the row before left, the
    // first from 25 to 75. In the second, 100 is dragged to 10, past the lower end 25, so the ends
    // change places. In the third, y 300 lies below the box and would mean -22, which is held at
    // 0.
    for (const auto &d : drags) {
        SCOPED_TRACE(d.what);
        sent->clear();
        notes->clear();
        object_method(r, sym("mousedown"), view, qpt{15, d.press}, 0);
        object_method(r, sym("mousedrag"), view, qpt{15, d.drag}, 0);
        EXPECT_EQ(values(), d.range);
        EXPECT_EQ(sent->back(), std::string("list ") + d.range);
        // The press alone counts as a change, even where it lands exactly on an end and the range
        // stays the same.
        EXPECT_EQ(notes->size(), 2u) << "the press and the drag";
        EXPECT_EQ(notes->back(), "modified");
    }
    typedmess(r, sym("set"), 1, range);
    EXPECT_EQ(values(), "60 70") << "set needs two numbers";
    object_free(view);
}

TEST_F(DocumentationBoxes, APanelTakesItsBorderAndEveryClassYieldsToOneOfItsName) {
    object *p = make("@qorclass panel @patching_rect 0 0 50 50 @border 2 @rounded 4 @bordercolor 1 0 0 1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getlong(p, sym("border")), 2);
    jrgba c{};
    EXPECT_EQ(object_attr_getjrgba(p, sym("bordercolor"), &c), QERR_NONE);
    EXPECT_DOUBLE_EQ(c.red, 1.0);
    for (const char *name : {"textbutton", "rslider", "live.button", "panel", "comment"})
        EXPECT_NE(class_findbyname(sym("box"), sym(name)), nullptr) << name;
    // A second registration makes no second class.
    qorclass *before = class_findbyname(sym("box"), sym("rslider"));
    rslider_initclass();
    EXPECT_EQ(class_findbyname(sym("box"), sym("rslider")), before);
}

} // namespace
} // namespace qor::test::widgets
