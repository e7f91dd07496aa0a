// The markup box and the boxes the documentation windows place, in a
// document's real window on the test's own X server: a green word and a
// link in the link colour with its underline row below it; a scroll bar
// only on the box whose text is taller than it; a click on the link
// through the window's peer reaching the outlet; a comment's rectangle
// after "set" of three lines; the panel's border and fill, the range
// slider's band, and the two buttons clicked, the live button painted in
// its active colour while held.
#include "docs/markup/markup.h"
#include "docs/markup/markup_component.h"
#include "objects/objects_entries.h"
#include "patcher/notify/patcher_notify.h"
#include "support/application_scope.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

// Opens one document holding seven boxes in a real window, then checks the painted pixels and what
// the boxes send when they are clicked. SetUp registers the box classes, opens the document and
// paints it once, so that the markup boxes have views and laid-out text before a test asks for
// them. Positions come either from the boxes' rectangles in the document or, for text, from the
// layout through glyph(), and both are turned into window points before pixels are read or the
// mouse is used. Recorders attached by listen() log outlet messages and notifications in one list,
// which keeps their order.
symbol *sym(const char *text) { return gensym(text); }

// The tests use these rectangles as literal coordinates, so moving or resizing a box here means
// changing the points they click and sample. The patcher is locked so that clicks go to the boxes
// instead of editing them, and the plain white background lets glyph colours be told apart from
// it.
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "toolbarvisible" : 0, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 560.0, 320.0 ], "locked" : 1, "bgcolor" : [ 1.0, 1.0, 1.0, 1.0 ],
    "boxes" : [
      { "box" : { "id" : "short", "qorclass" : "markup", "patching_rect" : [ 20.0, 20.0, 260.0, 60.0 ],
        "fontname" : "Arial", "fontsize" : 16.0, "bgcolor" : [ 1.0, 1.0, 1.0, 1.0 ],
        "text" : "plain <font color='#00C000'>green</font> <a href='go 1'>linked</a>" } },
      { "box" : { "id" : "tall", "qorclass" : "markup", "patching_rect" : [ 20.0, 100.0, 200.0, 40.0 ],
        "fontname" : "Arial", "fontsize" : 12.0, "bgcolor" : [ 1.0, 1.0, 1.0, 1.0 ],
        "text" : "many words that wrap onto more lines than forty pixels of this box can hold at once, so a bar scrolls them" } },
      { "box" : { "id" : "comment", "qorclass" : "comment", "patching_rect" : [ 300.0, 20.0, 120.0, 20.0 ],
        "fontname" : "Arial", "fontsize" : 12.0 } },
      { "box" : { "id" : "panel", "qorclass" : "panel", "patching_rect" : [ 440.0, 20.0, 80.0, 40.0 ],
        "bgcolor" : [ 1.0, 0.0, 0.0, 1.0 ], "border" : 4, "rounded" : 0, "bordercolor" : [ 0.0, 0.0, 1.0, 1.0 ] } },
      { "box" : { "id" : "textbutton", "qorclass" : "textbutton", "patching_rect" : [ 300.0, 160.0, 80.0, 20.0 ],
        "text" : "Copy", "fontsize" : 11.0, "fontname" : "Arial" } },
      { "box" : { "id" : "live", "qorclass" : "live.button", "patching_rect" : [ 400.0, 160.0, 20.0, 20.0 ],
        "hint" : "Open", "activebgcolor" : [ 0.0, 1.0, 0.0, 1.0 ] } },
      { "box" : { "id" : "range", "qorclass" : "rslider", "patching_rect" : [ 300.0, 220.0, 100.0, 10.0 ],
        "min" : 0, "size" : 100, "ignoreclick" : 1, "bgcolor" : [ 0.0, 0.0, 0.0, 1.0 ], "color" : [ 1.0, 1.0, 0.0, 1.0 ] } }
    ], "lines" : [ ] } })";

// The object header has to come first, since the object system treats a pointer to this struct as
// a pointer to an object. The log belongs to the fixture, not to the recorder.
struct Heard {
    object ob;
    std::vector<std::string> *log;
};
// Joins the message's name and its arguments with spaces, so the message go with the argument 1 is
// logged as "go 1". Arguments are read as integers, which is enough for the messages expected
// here.
void heard_anything(Heard *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + std::to_string(atom_getlong(argv + i));
    x->log->push_back(line);
}
void heard_bang(Heard *x) { x->log->push_back("bang"); }
// Attribute changes are left out of the log, because they would mix with the click notifications
// the tests compare word for word.
void *heard_notify(Heard *x, symbol *, symbol *msg, void *, void *) {
    if (msg != sym("attr_modified"))
        x->log->push_back(std::string("notify ") + msg->name);
    return nullptr;
}
// The static inside makes the class once per run, however many recorders are made. It has no
// constructor or free function: listen() allocates the memory itself and fills in the log.
qorclass *heard_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("markup_window_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, qor::test::M(heard_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(k, qor::test::M(heard_bang), "bang", 0);
        class_addmethod(k, qor::test::M(heard_notify), "notify", ATOM_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

class DocumentWindowMarkup : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without a display skips the tests, while a harness that has a display but did
        // not get ready is a failure. TearDown runs in both cases and finds no recorders to
        // remove.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        // The classes must be registered before the document is opened, because opening it creates
        // boxes of these classes.
        markup_initclass();
        comment_initclass();
        panel_initclass();
        objects_interfaceclasses();
        folder.put("markup.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("markup.qorpat"))) << harness.failure();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    void TearDown() override {
        // The boxes' outlets and clients let go of the recorders first.
        for (size_t i = 0; i < heard.size(); ++i) {
            // heard and heard_on run in parallel: entry i of one is the recorder attached to entry
            // i of the other. The recorder leaves the outlet and the notification list before it
            // is freed, or the box would keep pointers to freed memory.
            outlet_rm(outlet_nth(heard_on[i], 0), heard[i]);
            object_detach_byptr(heard[i], heard_on[i]);
            object_free(heard[i]);
        }
    }
    // Ids are interned symbols, so comparing pointers is enough. Returns null when no box has the
    // id.
    object *box(const char *id) const {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == sym(id))
                return b;
        return nullptr;
    }
    _markup *markup(const char *id) const { return reinterpret_cast<_markup *>(box(id)); }
    // Takes the first view's component, and gives null for an unknown id or for a markup box that
    // has no view yet.
    MarkupComponent *component(const char *id) const {
        _markup *x = markup(id);
        return x && !x->views->empty() ? x->views->front().component : nullptr;
    }
    // Hears a box's outlet and its notifications.
    std::vector<std::string> &listen(object *b) {
        auto *h = static_cast<Heard *>(object_alloc(heard_class()));
        h->log = &logs.emplace_back();
        heard.push_back(h);
        // Outlet and notifications belong to the object inside the box, so that object is kept
        // here for TearDown to detach from.
        heard_on.push_back(jbox_get_object(b));
        outlet_add(outlet_nth(jbox_get_object(b), 0), h);
        object_attach_byptr_register(h, jbox_get_object(b), sym("box"));
        return *h->log;
    }
    // Takes patcher coordinates, as written in the document, and converts them to window pixels,
    // dropping any fraction.
    juce::Colour pixel(const juce::Image &image, double x, double y) const {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(p.x), int(p.y));
    }
    // The window point in the middle of the text's character `index`.
    juce::Point<float> glyph(HypertextComponent &view, int index) const {
        for (const juce::TextLayout::Line &line : view.getTextLayout())
            for (const juce::TextLayout::Run *run : line.runs)
                if (run->stringRange.contains(index)) {
                    // The run's glyphs are counted from the run's own first character: in a run
                    // covering characters 6 to 10, character 8 is glyph 2. This relies on one
                    // glyph per character, which holds for the plain words used here.
                    const juce::TextLayout::Glyph &g = run->glyphs.getReference(index - run->stringRange.getStart());
                    const juce::Point<float> local(float(view.getBorderX()) + line.getLineBoundsX().getStart() +
                                                       g.anchor.x + g.width / 2,
                                                   float(view.getBorderY()) + line.getLineBounds().getCentreY());
                    // The point so far is relative to the text view; the window's peer and its
                    // image need it relative to the window.
                    return harness.window()->getLocalPoint(&view, local);
                }
        ADD_FAILURE() << "no glyph " << index;
        return {};
    }
    // Counts the pixels near the wanted colour, each match adding 1. The area's right and bottom
    // edges are not included.
    int count_near(const juce::Image &image, juce::Rectangle<int> area, juce::Colour want, int tolerance = 40) const {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += qor::test::near_rgb(image.getPixelAt(x, y), want, tolerance);
        return n;
    }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_markup_window"};
    std::vector<Heard *> heard;
    std::vector<object *> heard_on;
    // A deque, because listen() hands out references and stores pointers to its elements. Adding
    // another log at the end leaves the earlier ones where they are, which a vector would not
    // promise.
    std::deque<std::vector<std::string>> logs;
};

TEST_F(DocumentWindowMarkup, WordsInTheirColoursTheLinkUnderlinedAndABarOnlyOnTheTallerText) {
    MarkupComponent *shortText = component("short"), *tallText = component("tall");
    ASSERT_NE(shortText, nullptr);
    ASSERT_NE(tallText, nullptr);
    HypertextComponent &text = *shortText->getLayout();
    // The tags are gone from the shown text, and the character numbers below count in this string:
    // "green" is 6 to 10 and "linked" is 12 to 17.
    ASSERT_EQ(text.getText().getText(), "plain green linked");
    ASSERT_EQ(text.getLinks().size(), 1);
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    // The green word: its glyphs' area holds the colour of its font tag.
    const juce::Point<float> g0 = glyph(text, 6), g1 = glyph(text, 10);
    // g0 and g1 are the centres of the first and last letter, so the area is widened by 6 pixels
    // on each side to take in the whole letters, and reaches 8 pixels above and below the middle
    // of the line.
    const juce::Rectangle<int> green(int(g0.x) - 6, int(g0.y) - 8, int(g1.x - g0.x) + 12, 16);
    EXPECT_GT(count_near(image, green, juce::Colour(0, 192, 0)), 10);
    EXPECT_EQ(count_near(image, green, juce::Colour(0, 0, 255)), 0);
    // The link: blue glyphs, and below them a row of blue across the word.
    const juce::Point<float> l0 = glyph(text, 12), l1 = glyph(text, 17);
    const juce::Rectangle<int> link(int(l0.x) - 4, int(l0.y) - 8, int(l1.x - l0.x) + 8, 18);
    EXPECT_GT(count_near(image, link, juce::Colour(0, 0, 255)), 10);
    // Finds the longest unbroken stretch of blue in any one row. Letters have gaps that set the
    // count back to 0, so only an underline can reach across the word.
    int longest = 0;
    for (int y = link.getY(); y < link.getBottom(); ++y) {
        int run = 0;
        for (int x = link.getX(); x < link.getRight(); ++x) {
            // A thin line lies across two pixel rows: blue over white, paler.
            const juce::Colour c = image.getPixelAt(x, y);
            run = c.getBlue() > 200 && c.getBlue() - c.getRed() > 60 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GT(longest, int(l1.x - l0.x) - 4) << "the underline spans the word";
    // Only the taller text needs the bar, and is laid out beside it.
    EXPECT_FALSE(shortText->getViewport()->getVerticalScrollBar().isVisible());
    EXPECT_TRUE(tallText->getViewport()->getVerticalScrollBar().isVisible());
    // The tall box is 200 wide and its text gets what the bar leaves over; the short box's text
    // keeps the full 260.
    EXPECT_EQ(tallText->getLayout()->getWidth(), 200 - tallText->getViewport()->getScrollBarThickness());
    EXPECT_EQ(shortText->getLayout()->getWidth(), 260);
}

TEST_F(DocumentWindowMarkup, AClickOnTheLinkReachesTheOutlet) {
    std::vector<std::string> &log = listen(box("short"));
    HypertextComponent &text = *component("short")->getLayout();
    // Character 14 is the "n" inside "linked", well away from the link's ends.
    harness.click(glyph(text, 14));
    // The link's target is sent as a message of its own, and the exact comparison also shows that
    // the click brought no notification with it.
    EXPECT_EQ(log, (std::vector<std::string>{"go 1"}));
    log.clear();
    harness.click(glyph(text, 2));
    EXPECT_TRUE(log.empty()) << "plain text is no link";
}

TEST_F(DocumentWindowMarkup, TheDocumentationBoxesDrawAndAnswerClicks) {
    object *comment = box("comment");
    ASSERT_NE(comment, nullptr);
    atom a;
    atom_setsym(&a, sym("a caption that is long enough to need three lines here"));
    // Sent to the object inside the box, while the height is then read from the box, which was
    // only 20 high in the document.
    typedmess(jbox_get_object(comment), sym("set"), 1, &a);
    qrect r{};
    jbox_get_patching_rect(comment, &r);
    EXPECT_GT(r.height, 40) << "three lines of 12 points";

    atom range[2];
    atom_setlong(range, 0);
    atom_setlong(range + 1, 50);
    // The slider is 100 pixels wide for 100 values starting at x = 300, so the range 0 to 50 fills
    // about x = 300 to 350. The samples at 320 and 380 fall on either side of its end.
    typedmess(jbox_get_object(box("range")), sym("list"), 2, range);
    // Pending redraws are carried out before the paint, so the image taken next shows the new
    // range.
    jpatcher_redrawpendingnow(harness.patcher());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    // The panel begins at x = 440 and its border is 4 wide, so 441 lies on the border and 480 in
    // the middle of the fill.
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 441, 40), juce::Colour(0, 0, 255), 30)) << "the panel's border";
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 480, 40), juce::Colour(255, 0, 0), 30)) << "the panel's fill";
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 320, 225), juce::Colour(255, 255, 0), 30)) << "the range";
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 380, 225), juce::Colour(0, 0, 0), 30)) << "past the range";

    std::vector<std::string> &button = listen(box("textbutton"));
    // The middle of the button: 300 + 80 / 2 and 160 + 20 / 2. The notification is expected before
    // the bang.
    harness.click(harness.window_point(340, 170));
    EXPECT_EQ(button, (std::vector<std::string>{"notify mousedown", "bang"}));

    std::vector<std::string> &live = listen(box("live"));
    // Press and release are sent apart, because the active colour has to be painted and sampled
    // while the button is still down.
    harness.press(harness.window_point(410, 170));
    jpatcher_redrawpendingnow(harness.patcher());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    EXPECT_TRUE(qor::test::near_rgb(pixel(harness.pixels(), 410, 170), juce::Colour(0, 255, 0), 30))
        << "held in its active colour";
    harness.release(harness.window_point(410, 170));
    // Compared only after the release, so the list covers the whole click: one notification and
    // one bang, with nothing sent twice.
    EXPECT_EQ(live, (std::vector<std::string>{"notify modified", "bang"}));

    // With "ignoreclick" the range takes no click.
    std::vector<std::string> &sent = listen(box("range"));
    // This point lies inside the slider's rectangle, so the silence comes from the box refusing
    // the click and not from a miss.
    harness.click(harness.window_point(390, 225));
    EXPECT_TRUE(sent.empty());
}

} // namespace
