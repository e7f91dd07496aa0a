// Hover help without a pop-over window: the operator names' file-name
// words, the height for one and three lines, the composed markup (escaped
// name, stripped description, the length bound that never cuts an entity
// or a character), the four boxes front to back, the deferred free, and
// the documentation opened from the link and the button with one or
// three arguments.
#include "tests/patcher/patcher_fixture.h"

#include "docs/hoverhelp/helpover.h"
#include "docs/markup/layout.h"
#include "docs/markup/markup.h"
#include "objects/objects_entries.h"
#include "support/application_scope.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

using Log = std::vector<std::string>;

// Hears a helpover go, and plays the application object's "showdoc".
struct Probe {
    // Must stay the first member, because the object system's pointer and the Probe pointer are
    // cast into each other.
    object ob;
    // Borrowed from the test fixture, which has to keep it alive until the probe is freed.
    Log *log;
};

// Called for what the watched object announces. Only "free" is logged, so changes such as
// "modified" leave the log as it was, and the number of "freed" entries is the number of frees.
void *probe_notify(Probe *x, symbol *, symbol *msg, void *, void *) {
    if (msg == sym("free"))
        x->log->push_back("freed");
    return nullptr;
}

void probe_showdoc(Probe *x, symbol *, qlong argc, atom *argv) {
    std::string text = "showdoc";
    // Each argument is put in quotes so that an empty one still shows: three arguments may read
    // "showdoc 'a' '' 'b'".
    for (qlong i = 0; i < argc; ++i)
        text += std::string(" '") + atom_getsym(argv + i)->name + "'";
    x->log->push_back(text);
}

// The class is built and registered on the first call only, and later calls reuse it. The caller
// owns the returned probe and frees it.
object *probe(Log *log) {
    static qorclass *c = [] {
        qorclass *k = class_new("helpover_test_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, M(probe_notify), "notify", ATOM_CANT, 0);
        // Registered with a counted atom list, so one method takes the message with one argument
        // or with three.
        class_addmethod(k, M(probe_showdoc), "showdoc", ATOM_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Probe *>(object_alloc(c));
    x->log = log;
    return &x->ob;
}

class Helpover : public PatcherTest {
protected:
    MessageThreadForTest toolkit;
    void SetUp() override {
        PatcherTest::SetUp();
        comment_initclass();
        live_button_initclass();
        markup_initclass();
        helpover_initclass();
        listener = probe(&log);
    }
    // The listener goes last: a helpover still waiting in the queue is freed by the pass before it
    // and has a live object to notify.
    void TearDown() override {
        sched_dequeue();
        PatcherTest::TearDown();
        object_free(listener);
    }
    // Gives nullptr when nothing was made or the object is of another class, so callers assert on
    // it. The listener is attached before the helpover is handed out, so a free from then on
    // reaches the log.
    _helpover *make(const char *name, const char *description) {
        object *made = helpover_new(nullptr, sym("rbh_yez"), nullptr, sym(name), description);
        if (!made || object_classname(made) != sym("helpover"))
            return nullptr;
        object_attach_byptr_register(listener, made, sym("nobox"));
        return reinterpret_cast<_helpover *>(made);
    }
    // Several passes, so that work queued while one pass runs is still done before the test looks
    // at the log.
    void drain() {
        for (int i = 0; i < 3; ++i)
            sched_dequeue();
    }
    Log log;
    object *listener = nullptr;
};

// A name without a word of its own comes back unchanged, as "clip" and "=" do.
TEST_F(Helpover, OperatorsThatNoFileNameHoldsHaveWordsOfTheirOwn) {
    const struct {
        const char *name, *word;
    } cases[] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "div"}, {"%", "mod"},   {">", "gt"},
        {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"}, {"clip", "clip"},
        {"=", "="},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(helpover_filename_word(c.name), c.word) << c.name;
}

TEST_F(Helpover, TheHeightCountsAtLeastTwoLines) {
    const double one = helpover_height("adds");
    // The total is 32 pixels plus one line for the name and at least two for the description. A
    // single line of text therefore gives 3 * line + 32, which is solved here for the line height.
    const double line = (one - 32) / 3;
    EXPECT_GT(line, 5);
    EXPECT_EQ(line, double(int(line))) << "the line height is whole pixels";
    std::string long_text;
    // Two lines are as high as one, so the loop runs on past them and stops at the first text of
    // three lines, where the height has grown by exactly one line.
    while (helpover_height(long_text.c_str()) < one + line)
        long_text += "a description that wraps ";
    EXPECT_EQ(helpover_height(long_text.c_str()), 4 * line + 32) << "three lines";
    // An empty description still gets the two lines.
    EXPECT_EQ(helpover_height(""), one);
}

TEST_F(Helpover, TheMarkupLinksTheEscapedNameAboveThePlainDescription) {
    const std::string head = "<a href=\"doc\" title=\"Open Operator Documentation\">";
    // A tag parts words like a space, and a run of blanks becomes one. Double quotes turn into
    // single ones, an entity is not escaped a second time, and a "<" that opens no tag is kept as
    // text. In the last case the literals are split because "c" would otherwise be read as a
    // further hex digit.
    const struct {
        const char *name, *description, *markup_tail;
    } cases[] = {
        {"+", "adds two values", "+</a><br /><br />adds two values<br />"},
        {"<", "the<b>smaller</b>\n of<i>\ttwo</i>", "&lt;</a><br /><br />the smaller of two<br />"},
        {"&", "a \"quoted\" &amp; text", "&amp;</a><br /><br />a 'quoted' &amp; text<br />"},
        {"==", "not <well formed & done", "==</a><br /><br />not &lt;well formed &amp; done<br />"},
        // Bytes no markup may hold stand as U+FFFD.
        {"+", "a\xD3S b\x01" "c", "+</a><br /><br />a\xEF\xBF\xBDS b\xEF\xBF\xBD" "c<br />"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(helpover_markup(c.name, c.description), head + c.markup_tail) << c.name;
}

TEST_F(Helpover, ALongDescriptionIsShortenedWholeSoTheMarkupFitsAndParses) {
    // The units put different things at the cut: a character of two bytes, signs that grow when
    // escaped ("&" from one byte to five), and a character of three bytes with no space to break
    // at.
    for (const char *unit : {"caf\xC3\xA9 ", "a & b ", "x<y ", "\xE2\x82\xAC"}) {
        std::string description;
        while (description.size() < 9000)
            description += unit;
        const std::string markup = helpover_markup("+", description.c_str());
        EXPECT_LE(markup.size(), HELPOVER_MARKUP_MAX) << unit;
        // The closing tag is whole, so the shortening happens in the description and not at the
        // end of the finished markup.
        EXPECT_EQ(markup.substr(markup.size() - 6), "<br />") << unit;
        _layout *pass = layout_new();
        ASSERT_NE(pass, nullptr);
        layout_initparsing(pass, markup.c_str(), nullptr);
        // Half an entity or half a character at the cut would make the parse fail.
        EXPECT_EQ(layout_parse(pass), 1) << unit;
        object_free(pass);
    }
}

TEST_F(Helpover, ThePatcherHoldsTheFourBoxesFrontToBack) {
    _helpover *x = make("+", "adds two values");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->patcher, nullptr);
    std::vector<std::string> classes;
    for (object *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
        classes.push_back(object_classname(jbox_get_object(b))->name);
    // Front to back: the "i", the button, the markup box, the bubble.
    EXPECT_EQ(classes, Log({"comment", "live.button", "markup", "helpoverui"}));
    // The order is x, y, width, height. The width is fixed, and the height follows the
    // description.
    double rect[4] = {};
    object_attr_getdouble_array(x->patcher, sym("rect"), 4, rect);
    EXPECT_EQ(rect[2], 200);
    EXPECT_EQ(rect[3], helpover_height("adds two values"));
    EXPECT_EQ(x->domain, sym("common"));
    EXPECT_EQ(x->helpname, sym(""));
    EXPECT_EQ(object_method(x, sym("isvisible")), nullptr);
    object_free(x);
    EXPECT_EQ(log, Log({"freed"}));
}

// The notification only queues the free, so the helpover is still there while its own method runs.
TEST_F(Helpover, ADismissedPopOverGoesOnTheNextPassOfTheMainQueue) {
    _helpover *x = make("+", "adds");
    ASSERT_NE(x, nullptr);
    object_method(x, sym("patcherview_invis"));
    EXPECT_TRUE(log.empty()) << "not during the notification";
    drain();
    EXPECT_EQ(log, Log({"freed"}));
}

TEST_F(Helpover, AFreeQueuedTwiceOrOutlivedFreesOnlyOnce) {
    // Dismissed and clicked before the queue's pass: one free.
    _helpover *x = make("+", "adds");
    ASSERT_NE(x, nullptr);
    object_method(x, sym("patcherview_invis"));
    object_method(x, sym("linkaction"), nullptr, nullptr);
    object_method(x, sym("patcherview_invis"));
    drain();
    // Counted instead of comparing the whole log, since only the number of frees matters here.
    EXPECT_EQ(std::count(log.begin(), log.end(), "freed"), 1);

    // A free queued, then the patcher freed by someone else: the queued
    // free finds nothing to free.
    log.clear();
    _helpover *y = make("-", "subtracts");
    ASSERT_NE(y, nullptr);
    object_method(y, sym("patcherview_invis"));
    // The helpover goes with its patcher at once, before any pass of the queue, so y must not be
    // used after this.
    object_free(y->patcher);
    EXPECT_EQ(log, Log({"freed"}));
    drain();
    EXPECT_EQ(log, Log({"freed"}));
}

TEST_F(Helpover, TheLinkAndTheButtonOpenTheDocumentationAndClose) {
    ApplicationScope scope;
    // The application object is found through this symbol, so putting the recorder there sends
    // "showdoc" to the log.
    object *app = sym("qor")->thing;
    object *recorder = probe(&log);
    sym("qor")->thing = recorder;

    _helpover *x = make("+", "adds");
    ASSERT_NE(x, nullptr);
    object_method(x, sym("linkaction"), nullptr, nullptr);
    EXPECT_TRUE(log.empty());
    drain();
    // The free is logged before the documentation is asked for. Without a help name the file is
    // the only argument.
    EXPECT_EQ(log, Log({"freed", "showdoc 'yez_common_operators.qorvig.xml'"}));

    log.clear();
    _helpover *y = make("-", "subtracts");
    ASSERT_NE(y, nullptr);
    y->helpname = sym("yez.minus");
    ASSERT_NE(y->button, nullptr);
    // A press of the button reaches the helpover as a "modified" notification with the button as
    // its sender.
    object_method(y, sym("notify"), sym("b"), sym("modified"), y->button, nullptr);
    drain();
    // With a help name set, an empty second argument keeps it in third place.
    EXPECT_EQ(log, Log({"freed", "showdoc 'yez_common_operators.qorvig.xml' '' 'yez.minus'"}));

    // The real application object is put back before the recorder is freed and before the scope
    // ends, so neither leaves the symbol pointing at a freed probe.
    sym("qor")->thing = app;
    object_free(recorder);
}

TEST_F(Helpover, FreeingTheBoxOrThePatcherFreesTheHelpover) {
    _helpover *x = make("+", "adds");
    ASSERT_NE(x, nullptr);
    // Read out first, because x is gone once its patcher is freed.
    object *patcher = x->patcher;
    object_free(patcher);
    EXPECT_EQ(log, Log({"freed"}));
}

} // namespace
} // namespace qor::test
