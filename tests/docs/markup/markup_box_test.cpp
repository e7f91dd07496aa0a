// The markup box in a patcher with views that have no window: the text
// messages ("set" quoting, "prepend", "prepend2", "append", "appendset",
// "bang") and how many layout passes they cost; the painted attributes
// that lay out again and those that do not; every link action with a
// recorder on the outlet, a listener and a bound name; defined elements;
// a parse error's two lines; two views of one box, one closed; messages
// from another thread deferred to the main thread in order.
#include "tests/patcher/patcher_fixture.h"

#include "docs/markup/markup.h"
#include "docs/markup/markup_component.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/stringobj.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

using Log = std::vector<std::string>;

// What reaches the recorder: the selector and the atoms as message text.
struct Recorder {
    // The object header comes first so that a Recorder pointer and an object pointer are the same
    // address; the fixture stores and frees recorders as plain objects. The log is borrowed from
    // the test or the fixture.
    object ob;
    Log *log;
};

// Puts a message back together: selector "foo" with atoms "bar" and 1 gives "foo bar 1". Without
// atoms the selector stands alone, with no space after it. The text for the atoms is allocated by
// atom_gettext and freed here.
std::string message_text(symbol *s, qlong argc, const atom *argv) {
    std::string out = s ? s->name : "";
    char *text = nullptr;
    qlong size = 0;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == QERR_NONE && text) {
        out += std::string(" ") + text;
        sysmem_freeptr(text);
    }
    return out;
}

// Also bound to "list", where the selector it gets is "list" itself, so the message "12 3" is
// logged as "list 12 3".
void rec_anything(Recorder *x, symbol *s, qlong argc, atom *argv) { x->log->push_back(message_text(s, argc, argv)); }
void rec_bang(Recorder *x) { x->log->push_back("bang"); }
// Called directly with a count and atoms and no selector, so the name is put back by hand to make
// the log readable.
void rec_count(Recorder *x, qlong argc, atom *argv) { x->log->push_back(message_text(sym("count"), argc, argv)); }
// Takes the link's target as one unsplit string, which lets a test tell it from a target parsed
// into atoms.
void rec_href(Recorder *x, const char *href) { x->log->push_back(std::string("href ") + href); }

// The static local makes and registers the class once, however many tests ask for it.
qorclass *recorder_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("markup_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, M(rec_bang), "bang", 0);
        class_addmethod(k, M(rec_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, M(rec_anything), "anything", ATOM_GIMME, 0);
        // ATOM_CANT methods receive plain C arguments without type checks, so whoever calls
        // "count" or "href" must match its exact signature.
        class_addmethod(k, M(rec_count), "count", ATOM_CANT, 0);
        class_addmethod(k, M(rec_href), "href", ATOM_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

class MarkupBox : public PatcherTest {
protected:
    MessageThreadForTest toolkit;
    // The class must exist before make() can build a box from its name, and the recorder is
    // connected last, once the box has its outlet.
    void SetUp() override {
        PatcherTest::SetUp();
        markup_initclass();
        p = patcher();
        ASSERT_NE(p, nullptr);
        x = make();
        ASSERT_NE(x, nullptr);
        out = recorder(&outlet_log);
        ASSERT_EQ(outlet_add(outlet_nth(&x->b.b_ob, 0), out), 0);
    }
    // Views are closed first, newest first, while the patcher and its box are still there.
    void TearDown() override {
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            object_free(*it);
        views.clear();
        // The box's outlet lets go of the recorders before they go.
        PatcherTest::TearDown();
        for (object *r : recorders)
            object_free(r);
    }

    _markup *make(const char *extra = nullptr) {
        std::string text = "@qorclass markup @patching_rect 10 10 200 100";
        if (extra)
            text += std::string(" ") + extra;
        // The text is passed through "%s" so that a percent sign in the extra attributes is not
        // read as a format.
        dictionary *d = dictionary_sprintf("%s", text.c_str());
        object *made = d ? newobject_fromdictionary(p, d) : nullptr;
        if (d)
            object_free(d);
        return reinterpret_cast<_markup *>(made);
    }
    object *view() {
        object *v = headless_view(p);
        if (v)
            views.push_back(v);
        return v;
    }
    // Taking the view out of the list keeps TearDown from freeing it a second time.
    void close(object *v) {
        object_free(v);
        views.erase(std::find(views.begin(), views.end(), v));
    }
    object *recorder(Log *log) {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        r->log = log;
        recorders.push_back(&r->ob);
        return &r->ob;
    }
    // The message as typed into a message box, sent to the box.
    void send(const char *message, _markup *to = nullptr) {
        // The first atom is the selector and the rest are its arguments, so "bang" is sent with
        // none. A failed assertion here leaves only this helper, not the calling test.
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, message), QERR_NONE);
        ASSERT_GT(argc, 0);
        object_method_typed(to ? to : x, atom_getsym(argv), argc - 1, argv + 1, nullptr);
        sysmem_freeptr(argv);
    }
    // "(none)" tells a box that never had a text from one whose text is empty.
    std::string text() { return x->text ? x->text : "(none)"; }
    // The index follows the box's own list of views, so it shifts when an earlier view is closed.
    MarkupComponent *component(size_t i = 0) { return i < x->views->size() ? (*x->views)[i].component : nullptr; }
    std::string shown(size_t i = 0) {
        MarkupComponent *c = component(i);
        return c ? c->getLayout()->getText().getText().toStdString() : "(no view)";
    }

    object *p = nullptr;
    _markup *x = nullptr;
    object *out = nullptr;
    Log outlet_log;
    std::vector<object *> views, recorders;
};

TEST_F(MarkupBox, TextMessagesQuotePrependAndAppendAsWritten) {
    struct Case {
        std::vector<const char *> messages;
        const char *text;
    };
    // "set" keeps quotes around an atom with spaces, while "prepend" drops them. "append" puts its
    // space in front even when there is no old text, but "prepend" adds one only between two
    // texts. "set" without atoms empties the text; "prepend" without atoms leaves it alone.
    const Case cases[] = {
        {{"set hello \"a b\" 1"}, "hello \"a b\" 1"},
        {{"set one", "set"}, ""},
        {{"set world", "prepend hello \"a b\""}, "hello a b world"},
        {{"prepend first"}, "first"},
        {{"append hello"}, " hello"},
        {{"set a", "append b c", "append d"}, "a b c d"},
        {{"set a", "appendset b"}, "a b"},
        {{"set a", "prepend"}, "a"},
    };
    for (const Case &c : cases) {
        // A new box for each case, since the first "prepend" and "append" cases depend on there
        // being no text yet.
        _markup *box = make();
        ASSERT_NE(box, nullptr);
        for (const char *m : c.messages)
            send(m, box);
        EXPECT_STREQ(box->text ? box->text : "(none)", c.text) << c.messages.back();
        object_free(box);
    }
    // "prepend2" takes a text as it stands, with a space only before an old text.
    object_method(x, sym("prepend2"), const_cast<char *>("<b>x</b>"));
    EXPECT_EQ(text(), "<b>x</b>");
    object_method(x, sym("prepend2"), const_cast<char *>("y"));
    EXPECT_EQ(text(), "y <b>x</b>");
}

TEST_F(MarkupBox, TheTextShowsOnceAViewIsThereAndAppendsWaitForABang) {
    send("set <b>hello</b> world");
    EXPECT_EQ(x->passes, 0u) << "no view, no pass";
    view();
    EXPECT_EQ(shown(), "hello world");
    const uint64_t before = x->passes;
    qlong appended = 0;
    // Each call adds a space and "w", two characters, so 1,000 calls add the 2,000 that the view
    // shows after the bang. The view keeps its old text until then, and the single bang takes them
    // all in with one pass.
    for (int i = 0; i < 1000; ++i) {
        atom a;
        atom_setsym(&a, sym("w"));
        appended += qlong(object_method_typed(x, sym("appendset"), 1, &a, nullptr) == QERR_NONE);
    }
    EXPECT_EQ(x->passes, before) << "appendset lays nothing out";
    EXPECT_EQ(shown(), "hello world");
    send("bang");
    EXPECT_EQ(x->passes, before + 1);
    EXPECT_EQ(shown().size(), std::string("hello world").size() + 2000);
    // Unlike "appendset", "append" lays out at once, in one pass.
    send("append more");
    EXPECT_EQ(x->passes, before + 2);
    send("set");
    EXPECT_EQ(shown(), "");
}

TEST_F(MarkupBox, AppendsetAnswersWhetherItAppended) {
    atom a;
    atom_setsym(&a, sym("w"));
    // object_method_typed returns an error code, so the method is fetched and called through its
    // own signature to read what it answers. Without atoms the answer is 0 and the text stays as
    // it was.
    auto answer = [this](qlong argc, atom *argv) {
        method m = object_getmethod(x, sym("appendset"));
        return reinterpret_cast<qlong>(reinterpret_cast<void *(*)(void *, symbol *, qlong, atom *)>(m)(
            x, sym("appendset"), argc, argv));
    };
    EXPECT_EQ(answer(1, &a), 1);
    EXPECT_EQ(answer(0, nullptr), 0);
    EXPECT_EQ(text(), " w");
}

TEST_F(MarkupBox, PaintedAttributesLayOutAgainAndTheHrefSwitchesDoNot) {
    view();
    send("set text");
    struct Case {
        const char *message;
        bool passes;
    };
    // The rows run on one box and add up; the checks after the loop read the border, colours, size
    // and justification they leave behind.
    const Case cases[] = {
        {"linkcolor 1 0 0 1", true}, {"linkbold 1", true},       {"linkunderline 0", true},
        {"textcolor 0 1 0 1", true}, {"bgcolor 0 0 0 1", true},  {"border 3", true},
        {"fontsize 20", true},       {"justification 1", true},  {"preservehref 1", false},
        {"evaluatehref 1", false},   {"noviewport 1", false},
    };
    for (const Case &c : cases) {
        const uint64_t before = x->passes;
        send(c.message);
        EXPECT_EQ(x->passes > before, c.passes) << c.message;
    }
    EXPECT_EQ(component()->getBorderSize(), 3);
    // In JUCE 36 is 4 + 32, centred across and down.
    EXPECT_EQ(component()->getLayout()->getJustification().getFlags(), 36);
    EXPECT_EQ(component()->getBackgroundColor(), juce::Colours::black);
    const juce::AttributedString &shown_text = component()->getLayout()->getText();
    ASSERT_EQ(shown_text.getNumAttributes(), 1);
    EXPECT_EQ(shown_text.getAttribute(0).colour, juce::Colour(0, 255, 0));
    EXPECT_EQ(int(shown_text.getAttribute(0).font.getHeightInPoints() + 0.5f), 20);
    // A new "noviewport" takes effect for the next view.
    view();
    // The first view was made before "noviewport 1" and keeps its viewport; only the second is
    // made without one.
    EXPECT_EQ(component(0)->getViewport() != nullptr, true);
    EXPECT_EQ(component(1)->getViewport(), nullptr);
}

TEST_F(MarkupBox, EveryViewShowsANewTextAndAClosedViewIsForgotten) {
    object *first = view();
    view();
    send("set <i>both</i>");
    EXPECT_EQ(shown(0), "both");
    EXPECT_EQ(shown(1), "both");
    close(first);
    // The box drops a closed view from its list, so index 0 now means the second view. Without
    // that, the next "set" would lay out into a freed component.
    ASSERT_EQ(x->views->size(), 1u);
    send("set after");
    EXPECT_EQ(shown(0), "after");
    send("border 4");
    EXPECT_EQ(component(0)->getBorderSize(), 4);
    send("__test");
    EXPECT_EQ(shown(0), "foo bar bas");
    EXPECT_TRUE(component(0)->getLayout()->getText().getAttribute(1).font.isBold());
}

TEST_F(MarkupBox, ClickedLinksGoToTheOutletAListenerABoundNameOrAreEvaluated) {
    Log bound_log, listener_log;
    object *bound = recorder(&bound_log);
    object *listener = recorder(&listener_log);
    sym("markup_test_r")->thing = bound;
    struct Case {
        const char *setup; // attribute messages before the click
        bool with_listener;
        const char *target;
        Log outlet, bound, listener;
    };
    // A target without a semicolon goes to the listener if there is one, otherwise to the outlet.
    // One starting with a semicolon goes to the bound name even when a listener is set, and an
    // unbound name or a lone ";" sends nothing. "preservehref" hands the listener the target
    // whole, but the outlet still gets it as a message. With "evaluatehref" the value of "message"
    // is what is sent.
    const Case cases[] = {
        {nullptr, false, "foo bar 1", {"foo bar 1"}, {}, {}},
        {nullptr, false, "12 3", {"list 12 3"}, {}, {}},
        {"preservehref 1", false, "foo bar 1", {"foo bar 1"}, {}, {}},
        {nullptr, false, "; markup_test_r bang", {}, {"bang"}, {}},
        {nullptr, true, "; markup_test_r go 2", {}, {"go 2"}, {}},
        {nullptr, false, "; markup_test_unbound bang", {}, {}, {}},
        {nullptr, false, ";", {}, {}, {}},
        {nullptr, true, "foo bar 1", {}, {}, {"count foo bar 1"}},
        {"preservehref 1", true, "foo bar 1", {}, {}, {"href foo bar 1"}},
        {"evaluatehref 1", false, "link message \"; markup_test_r bang\" ", {}, {"bang"}, {}},
        {"evaluatehref 1", false, "link message", {}, {}, {}},
        {nullptr, false, "", {}, {}, {}},
    };
    for (const Case &c : cases) {
        outlet_log.clear();
        bound_log.clear();
        listener_log.clear();
        // Both switches are reset, as the logs are cleared, so that no row depends on the one
        // before it.
        send("preservehref 0");
        send("evaluatehref 0");
        object_attr_setobj(x, sym("listener"), c.with_listener ? listener : nullptr);
        // Among the rows with a listener only the "preservehref" one has a setup, and there the
        // target arrives as a single string, which fits "href". Otherwise it arrives as a count
        // and atoms, which fits "count".
        object_attr_setsym(x, sym("listenermessage"), c.with_listener ? sym(c.setup ? "href" : "count") : nullptr);
        if (c.setup)
            send(c.setup);
        object_method(x, sym("action"), const_cast<char *>(c.target));
        EXPECT_EQ(outlet_log, c.outlet) << c.target;
        EXPECT_EQ(bound_log, c.bound) << c.target;
        EXPECT_EQ(listener_log, c.listener) << c.target;
    }
    // The symbol outlives the test but the recorder does not, so the binding is cleared before
    // TearDown frees it.
    sym("markup_test_r")->thing = nullptr;
}

TEST_F(MarkupBox, AClickOnALinkOfTheViewReachesTheOutlet) {
    view();
    object_attr_setsym(x, sym("text"), sym("see <a href='go 1'>here</a>"));
    HypertextComponent *text = component()->getLayout();
    ASSERT_EQ(text->getLinks().size(), 1);
    // The link's first glyph, from the layout.
    const juce::TextLayout::Line &line = text->getTextLayout().getLine(0);
    const juce::TextLayout::Run *run = line.runs.getLast();
    // This picks the last glyph of the line's last run, the final "e" of "here". Aiming one unit
    // to the right of its anchor lands inside the glyph rather than on its edge.
    const juce::TextLayout::Glyph &g = run->glyphs.getReference(run->glyphs.size() - 1);
    // Layout positions start inside the border, so the border is added to get a point in the
    // component.
    const float px = float(text->getBorderX()) + line.getLineBoundsX().getStart() + g.anchor.x + 1;
    const float py = float(text->getBorderY()) + line.getLineBounds().getCentreY();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {px, py}, {}, 0, 0, 0, 0, 0, text, text,
                             now, {px, py}, now, 1, false);
    // Press and release share one event at the same point, counted as one click with no drag. The
    // two together must send the target just once.
    text->mouseDown(e);
    text->mouseUp(e);
    EXPECT_EQ(outlet_log, (Log{"go 1"}));
}

TEST_F(MarkupBox, DefinedElementsTakeEffectAtTheNextPassAndTooFewAtomsPostAnError) {
    view();
    send("set <o>metro</o>");
    EXPECT_TRUE(component()->getLayout()->getLinks().isEmpty());
    PostCapture cap;
    // Five atoms follow the selector: name, format and three flags. Six are the least, as the
    // flags for link, bold, italic and underline must all be there; a colour may come seventh.
    send("define_element o \"object %s\" 1 0 0");
    EXPECT_TRUE(cap.contains("not enough arguments for define_element"));
    send("define_element o \"object %s\" 1 0 0 1");
    EXPECT_TRUE(component()->getLayout()->getLinks().isEmpty()) << "defining starts no pass";
    send("bang");
    ASSERT_EQ(component()->getLayout()->getLinks().size(), 1);
    EXPECT_EQ(component()->getLayout()->getLinks()[0]->target, "object metro");
    // Defining a known name again replaces it. With the link flag now 0 the text becomes a plain
    // piece in its own colour.
    send("define_element o \"go %s\" 0 1 0 0 #00FF00");
    send("bang");
    EXPECT_TRUE(component()->getLayout()->getLinks().isEmpty());
    EXPECT_EQ(component()->getLayout()->getText().getAttribute(0).colour, juce::Colour(0, 255, 0));
    send("undefine_element o");
    send("bang");
    EXPECT_EQ(shown(), "metro");
}

TEST_F(MarkupBox, AParseErrorPostsItsLineAndTheWrappedTextAndKeepsEarlierPieces) {
    view();
    PostCapture cap;
    // The "<foo>" wrapper shares the first line of the text, so the line reported is the line in
    // the text as given.
    object_method(x, sym("prepend2"), const_cast<char *>("kept\n<b>bold</i>"));
    EXPECT_TRUE(cap.contains("parsing error at line 2: mismatched tag"));
    EXPECT_TRUE(cap.contains("text: <foo>kept\n<b>bold</i></foo>"));
    bool attributed = false;
    // The post must name the box as its owner, so that the error can be traced to the box it came
    // from.
    for (const PostCapture::Line &l : cap.lines())
        attributed |= l.owner == &x->b.b_ob && l.text.find("parsing error") != std::string::npos;
    EXPECT_TRUE(attributed);
    // Only the start is compared, because what remains after the error is not fixed here.
    EXPECT_EQ(shown().substr(0, 4), "kept");
}

TEST_F(MarkupBox, TheTextAttributeAndTheDirectCalls) {
    object_attr_setsym(x, sym("text"), sym("<b>a</b>"));
    EXPECT_EQ(text(), "<b>a</b>");
    stringobj *given = string_new("from string");
    atom a;
    atom_setobj(&a, given);
    object_attr_setvalueof(x, sym("text"), 1, &a);
    // Freed before the text is read back, so the box must have copied the characters rather than
    // kept the string object.
    object_free(given);
    EXPECT_EQ(text(), "from string");
    qlong argc = 0;
    atom *argv = nullptr;
    // The getter allocates the atom array and puts a new string object in it. The caller owns both
    // and frees the object first, since it is reached through the array.
    ASSERT_EQ(object_attr_getvalueof(x, sym("text"), &argc, &argv), QERR_NONE);
    ASSERT_EQ(argc, 1);
    auto *got = static_cast<stringobj *>(atom_getobj(argv));
    EXPECT_STREQ(string_getptr(got), "from string");
    object_free(got);
    sysmem_freeptr(argv);

    qlong length = -1;
    char *own = nullptr;
    // The pointer handed out is the box's own buffer, not a copy, so it is not freed here. "from
    // string" is 11 characters long.
    object_method(x, sym("getattrtext"), sym("text"), nullptr, &length, &own);
    EXPECT_EQ(own, x->text);
    EXPECT_EQ(length, 11);
    // Set to a value no length can have, to show that asking for another attribute leaves the
    // output untouched.
    length = -1;
    own = nullptr;
    object_method(x, sym("getattrtext"), sym("border"), nullptr, &length, &own);
    EXPECT_EQ(length, -1);
    char *escaped = nullptr;
    object_method(x, sym("escapedtext"), const_cast<char *>("a<b"), &escaped);
    EXPECT_STREQ(escaped, "a&#0060;b");
    sysmem_freeptr(escaped);
    char help[512] = {};
    object_method(x, sym("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(0), help);
    EXPECT_STREQ(help, "Messages to Set or Modify Text");
    object_method(x, sym("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(0), help);
    EXPECT_STREQ(help, "Output When Link Clicked");
    // Defaults as the box is made.
    EXPECT_EQ(x->linkunderline, 1);
    EXPECT_DOUBLE_EQ(x->linkcolor.blue, 1.0);
    EXPECT_DOUBLE_EQ(x->linkcolor.red, 0.0);
}

TEST_F(MarkupBox, MessagesFromAnotherThreadWaitForTheMainThreadInOrder) {
    view();
    send("set start");
    // The thread is joined before anything is checked, so a message that acted at once on the
    // other thread would already show in the text.
    std::thread([this] {
        send("set one");
        send("append two");
        send("border 2");
        object_attr_setsym(x, sym("text"), sym("three"));
        send("append four");
    }).join();
    EXPECT_EQ(text(), "start");
    EXPECT_EQ(shown(), "start");
    // Runs the deferred messages on this thread. The text goes from "one" to "one two", is
    // replaced by "three", then grows to "three four". Had the attribute been set out of turn, the
    // words would differ.
    sched_dequeue();
    EXPECT_EQ(text(), "three four");
    EXPECT_EQ(shown(), "three four");
    EXPECT_EQ(component()->getBorderSize(), 2);
}

} // namespace
} // namespace qor::test
