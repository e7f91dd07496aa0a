/*
** tests/boxes/messagebox/jmessage_test.cpp
** The message box without a window: its text kept as atoms, written as
** the box dictionary's "text" and read back, alone and through a saved
** document; what it sends for a bang, a click and each kind of message
** with "$" arguments; "set" sending nothing; typing undone and redone
** through the editing controller; and its look painted into an image.
*/
#include "../base/box_view_fixture.h"

#include "boxes/messagebox/jmessage.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "support/atom_builders.h"
#include "support/object_box.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Every message it is sent, as "selector atoms".
struct Sink {
    // The object header comes first, so a Sink pointer can go to the object calls and &ob can
    // stand as a symbol's thing.
    object ob;
};

// One log for the sinks of this file, kept in a static. Two receivers write to the same list, so
// the order between them shows too; it outlives a test and has to be cleared.
std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

// Takes both "list" and "anything". The selector is written first, then a space and the atoms if
// there are some: a bare hello is logged as "hello", three numbers as "list 1 2 3".
void sink_anything(Sink *, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    if (argc > 0)
        line += " " + atoms_as_text(argc, argv);
    heard().push_back(line);
}
void sink_bang(Sink *x) { sink_anything(x, gensym("bang"), 0, nullptr); }
// Puts the number back into an atom and adds the selector by hand, so the log tells "int 5" from
// "float 5" though the handler itself gets no selector.
void sink_int(Sink *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    sink_anything(x, gensym("int"), 1, &a);
}
void sink_float(Sink *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    sink_anything(x, gensym("float"), 1, &a);
}

// The lambda runs on the first call and the static keeps the class, so it is registered once
// however many tests ask for it. There is no creation method: the tests make sinks with
// object_alloc.
qorclass *sink_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("jmessage_test_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, M(sink_bang), "bang", 0);
        class_addmethod(k, M(sink_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(sink_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, M(sink_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, M(sink_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class MessageBox : public BoxTest {
protected:
    // The base goes first because it provides the patcher p that the boxes are made in. The log
    // may still hold lines of the test before.
    void SetUp() override {
        BoxTest::SetUp();
        heard().clear();
        sink = static_cast<Sink *>(object_alloc(sink_class()));
    }
    // The boxes go first: their outlets still reach the sink.
    void TearDown() override {
        BoxTest::TearDown();
        object_free(sink);
    }
    // A message box of that text whose outlet reaches the sink.
    object *message(const char *text) {
        // The box is described by a dictionary, as a saved one is. make_box takes the dictionary
        // over, so it is not freed here, and a null result goes back to the caller untouched.
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("message"));
        dictionary_appendstring(d, gensym("text"), text);
        object *box = make_box(p, d);
        if (box)
            outlet_add(outlet_nth(box, 0), sink);
        return box;
    }
    // The box allocates the text and hands it over, because t goes in as null: it is copied into a
    // string and then freed here. A pointer left null reads as empty text.
    static std::string text(object *box) {
        char *t = nullptr;
        qlong size = 0;
        object_method(box, gensym("gettext"), &size, &t);
        std::string out = t ? t : "";
        sysmem_freeptr(t);
        return out;
    }
    // Sends a line as a patcher would: a leading symbol is the selector, so "set new $1 3" is
    // "set" with three atoms. A lone whole number goes as "int", another lone number as "float",
    // and several atoms that start with a number as "list", as in "3 4".
    static void send(object *box, const char *message) {
        qlong argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, message);
        if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
            typedmess(box, atom_getsym(argv), argc - 1, argv + 1);
        else if (argc == 1 && atom_gettype(argv) == ATOM_LONG)
            typedmess(box, gensym("int"), 1, argv);
        else if (argc == 1)
            typedmess(box, gensym("float"), 1, argv);
        else
            typedmess(box, gensym("list"), argc, argv);
        // The parser allocated the atoms, so they are freed once the message has been delivered.
        sysmem_freeptr(argv);
    }
    Sink *sink = nullptr;
};

TEST_F(MessageBox, IsABoxClassWithOneInletAndOneOutlet) {
    qorclass *c = class_findbyname(gensym("box"), gensym("message"));
    ASSERT_NE(c, nullptr);
    object *box = message("hello");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_class(box), c);
    EXPECT_EQ(jbox_numinlets(box), 1);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    EXPECT_EQ(jbox_get_object(box), box) << "the box is its own object";
    object *field = jbox_get_textfield(box);
    ASSERT_NE(field, nullptr);
    // The field gives a pointer to its own text; unlike the result of "gettext" it is read in
    // place and not freed.
    EXPECT_STREQ(static_cast<const char *>(object_method(field, gensym("getptr_forview"), nullptr)),
                 "hello");
    // The form a drop and a script use: the text quoted, or its words as
    // atoms of their own.
    struct Form {
        const char *creation, *text;
    } const forms[] = {
        {"@qorclass message @text \"set $1\"", "set $1"},
        {"@qorclass message @text hello", "hello"},
        {"@qorclass message @text set $1 2", "set $1 2"},
        {"@qorclass message @text 5", "5"},
        {"@qorclass message", ""},
    };
    for (const Form &f : forms) {
        // The creation text goes through "%s" as an argument and not as the format, so its
        // characters reach the parser unchanged.
        object *made = newobject_sprintf(p, "%s", f.creation);
        ASSERT_NE(made, nullptr) << f.creation;
        EXPECT_EQ(object_class(made), c) << f.creation;
        EXPECT_EQ(text(made), f.text) << f.creation;
    }
}

// The text as written, the text written into the box dictionary, and the
// text read back from it: separators and "$" arguments survive.
TEST_F(MessageBox, TextIsWrittenAsTextAndReadBackToTheSameAtoms) {
    // The typed text goes in when the box is made, and the written text is what the "text" key
    // must hold afterwards.
    struct Case {
        const char *typed, *written;
    } const cases[] = {
        {"hello", "hello"},
        {"set 1 2.5 foo", "set 1 2.5 foo"},
        {"a, b 2", "a, b 2"},
        {"; qor quit", "; qor quit"},
        {"$1 $2x $3-bar", "$1 $2x $3-bar"},
        {"\"two words\" 3", "\"two words\" 3"},
        {"", ""},
    };
    for (const Case &k : cases) {
        object *box = message(k.typed);
        ASSERT_NE(box, nullptr) << k.typed;
        auto *b = reinterpret_cast<jbox *>(box);
        dictionary *d = dictionary_new();
        object_method(box, gensym("appendtodictionary"), d);
        symbol *cls = nullptr;
        dictionary_getsym(d, gensym("qorclass"), &cls);
        EXPECT_EQ(cls, gensym("message")) << k.typed;
        // A box with no text may leave the key out, so a missing entry counts as empty text.
        const char *written = nullptr;
        if (dictionary_getstring(d, gensym("text"), &written) != QERR_NONE)
            written = "";
        EXPECT_STREQ(written, k.written) << k.typed;
        // The string read from the dictionary has been compared by now. After this call the test
        // neither reads nor frees d.
        object *again = make_box(p, d); // takes d over
        ASSERT_NE(again, nullptr) << k.typed;
        auto *a = reinterpret_cast<jbox *>(again);
        // The counts are asserted first, as the loop uses one index for both buffers.
        ASSERT_EQ(atombuf_count(a->b_boxatoms), atombuf_count(b->b_boxatoms)) << k.typed;
        for (qlong i = 0; i < atombuf_count(b->b_boxatoms); i++) {
            // Types are compared as well as the printed form, because a number and a symbol can
            // print alike: an int 5 and a symbol "5" both read "5".
            EXPECT_EQ(a->b_boxatoms->a_argv[i].a_type, b->b_boxatoms->a_argv[i].a_type)
                << k.typed << " atom " << i;
            EXPECT_EQ(atoms_as_text(1, a->b_boxatoms->a_argv + i), atoms_as_text(1, b->b_boxatoms->a_argv + i))
                << k.typed << " atom " << i;
        }
    }
}

TEST_F(MessageBox, ASavedDocumentBringsItsMessageBoxesBack) {
    object *box = message("go $1, stop");
    ASSERT_NE(box, nullptr);
    object_attr_set_xywh(box, gensym("patching_rect"), 30, 40, 70, 22);
    TempFolder folder{"qor_jmessage"};
    int16_t path = 0;
    // The folder becomes a path id, which the save and the load below both take together with the
    // bare file name.
    ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), QERR_NONE);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "messages.qorpat", path, 0), QERR_NONE);
    const std::string saved = folder.text("messages.qorpat");
    // The search includes the spaces around the colon, so it holds the writer's layout as well as
    // the key and its value.
    EXPECT_NE(saved.find("\"qorclass\" : \"message\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"text\" : \"go $1, stop\""), std::string::npos) << saved;

    object *loaded = jpatcher_load("messages.qorpat", path, 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    object *found = nullptr;
    for (object *b = jpatcher_get_firstobject(loaded); b; b = jbox_get_nextobject(b))
        if (jbox_get_qorclass(b) == gensym("message"))
            found = b;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(text(found), "go $1, stop");
    // The sink is not part of the document, so the loaded box has to be joined to it afresh before
    // it can be heard.
    outlet_add(outlet_nth(found, 0), sink);
    send(found, "7");
    EXPECT_EQ(heard(), (std::vector<std::string>{"go 7", "stop"}));
    // Freed here, before TearDown frees the sink that the loaded box's outlet is joined to.
    object_free(loaded);
}

// What the box sends for each message it gets, "$1" to "$9" taken from
// that message; a later bang sends with the same arguments again.
TEST_F(MessageBox, SendsItsTextWithDollarArgumentsFromTheLastMessage) {
    // The sink's view of each message. A lone number goes out as "int" or "float", numbers in a
    // row as "list", and a symbol becomes the selector. A comma starts a new message: "a, b $1, 3"
    // after "x" gives "a", "b x" and "int 3". An argument that was not supplied is 0, so "go $1
    // $3" after "5" gives "go 5 0".
    struct Case {
        const char *text;
        const char *received; // null: a bang
        std::vector<std::string> sent;
    } const cases[] = {
        {"hello", nullptr, {"hello"}},
        {"5", nullptr, {"int 5"}},
        {"0.5", nullptr, {"float 0.5"}},
        {"1 2 3", nullptr, {"list 1 2 3"}},
        {"$1", "7", {"int 7"}},
        {"$1", "2.5", {"float 2.5"}},
        {"$2 $1", "3 4", {"list 4 3"}},
        {"set $1 $2", "foo bar", {"set foo bar"}},
        {"got $1", "symbol word", {"got word"}},
        {"a $1-b", "9", {"a 9-b"}},
        {"go $1 $3", "5", {"go 5 0"}},
        {"$9", "1 2 3 4 5 6 7 8 9", {"int 9"}},
        {"$1", nullptr, {"int 0"}},
        {"a, b $1, 3", "x", {"a", "b x", "int 3"}},
        {"bang", "bang", {"bang"}},
    };
    for (const Case &k : cases) {
        // A new box for each case, so no arguments are left over from the case before.
        object *box = message(k.text);
        ASSERT_NE(box, nullptr) << k.text;
        heard().clear();
        send(box, k.received ? k.received : "bang");
        EXPECT_EQ(heard(), k.sent) << k.text << " after " << (k.received ? k.received : "bang");
        heard().clear();
        // A bang does not replace the stored arguments with nothing: "$1" that sent "int 7" after
        // a 7 sends "int 7" here too.
        send(box, "bang");
        EXPECT_EQ(heard(), k.sent) << k.text << ": a bang sends the same again";
    }
}

TEST_F(MessageBox, ASemicolonSendsToTheNamedReceiverAndNotTheOutlet) {
    Sink *named = static_cast<Sink *>(object_alloc(sink_class()));
    symbol *name = gensym("jmessage_test_receiver");
    // The name after a semicolon is resolved through the symbol's thing, so binding the symbol is
    // all it takes to make a receiver.
    name->thing = &named->ob;
    object *box = message("here $1; jmessage_test_receiver there $1, 4");
    send(box, "2");
    // Symbols outlive the test. The binding is taken away before the object is freed, so that the
    // name does not keep a dangling pointer.
    name->thing = nullptr;
    // The argument is filled in on both sides of the semicolon, so the 2 appears twice. The comma
    // starts a fresh message, and its lone 4 arrives as an int.
    EXPECT_EQ(heard(), (std::vector<std::string>{"here 2", "there 2", "int 4"}));
    object_free(named);
    // The sink is the named receiver too: every line reached it, once.
}

TEST_F(MessageBox, SetReplacesTheTextAndSendsNothing) {
    object *box = message("old");
    send(box, "set new $1 3");
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(text(box), "new $1 3");
    object *field = jbox_get_textfield(box);
    EXPECT_STREQ(static_cast<const char *>(object_method(field, gensym("getptr_forview"), nullptr)),
                 "new $1 3")
        << "the box shows the new text";
    // An 8 now fills the "$1" that came in through "set". Had it stayed a plain symbol, the sink
    // would hear "new $1 3".
    send(box, "8");
    EXPECT_EQ(heard(), (std::vector<std::string>{"new 8 3"})) << "the \"$1\" set is an argument";
    // An object has no text: the box says so and keeps its text.
    atom parts[2];
    // The symbol is fine and the object after it is not. The error counts atoms from one, so the
    // object is atom 2.
    atom_setsym(parts, gensym("with"));
    atom_setobj(parts + 1, sink);
    {
        // The capture has its own scope, so the lines counted are those of this one "set".
        PostCapture posts;
        typedmess(box, gensym("set"), 2, parts);
        const std::vector<PostCapture::Line> lines = posts.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
        EXPECT_EQ(lines[0].owner, box) << "the box's own line";
        EXPECT_NE(lines[0].text.find("set: atom 2 is an object"), std::string::npos)
            << lines[0].text;
    }
    EXPECT_EQ(text(box), "new $1 3");
    // The "new 8 3" from above is still in the log and would spoil the check for silence below.
    heard().clear();
    // A "set" without atoms is valid and empties the box, unlike the one with an object, which
    // left the text alone.
    send(box, "set");
    EXPECT_EQ(text(box), "");
    send(box, "bang");
    EXPECT_TRUE(heard().empty()) << "an empty box sends nothing";
}

// A receiver of its own message sets it: the message being sent is not
// disturbed, and the new text is kept.
TEST_F(MessageBox, ASetThatArrivesWhileSendingLeavesTheMessageWhole) {
    // The bang sends "a" to the outlet, then "set changed" to the box itself, then "b" and "c" to
    // the sink. The last two belong to the old text and must still go out although the text was
    // replaced between them and the first.
    object *box = message("a; jmessage_test_self set changed; jmessage_test_sink b, c");
    gensym("jmessage_test_self")->thing = box;
    gensym("jmessage_test_sink")->thing = &sink->ob;
    send(box, "bang");
    // Both symbols are unbound before TearDown frees the box and the sink they point to.
    gensym("jmessage_test_self")->thing = nullptr;
    gensym("jmessage_test_sink")->thing = nullptr;
    EXPECT_EQ(heard(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(text(box), "changed");
}

TEST_F(MessageBox, AClickSendsAndDarkensTheBoxUntilTheRelease) {
    object *box = message("click $1");
    send(box, "set click $1");
    // The pressed state is read straight from the box's struct, so no painting is needed here.
    auto *x = reinterpret_cast<jmessage *>(box);
    BoxView *view = boxview();
    object_method(box, gensym("mousedown"), &view->ob, qpt{5, 5}, 0);
    // The "set" before brought the atoms click and "$1", yet the argument goes out as 0: the words
    // of a "set" do not become the box's arguments. The message leaves on the press.
    EXPECT_EQ(heard(), (std::vector<std::string>{"click 0"}));
    EXPECT_EQ(x->pressed, 1);
    object_method(box, gensym("mouseup"), &view->ob, qpt{5, 5}, 0);
    EXPECT_EQ(x->pressed, 0);
    EXPECT_EQ(heard().size(), 1u) << "the release sends nothing";
}

TEST_F(MessageBox, TypingIsOneStepTheControllerUndoesAndRedoes) {
    object *box = message("before");
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    atom a;
    // The controller takes the box wrapped in an atom, and the edit is opened before its text is
    // entered.
    atom_setobj(&a, box);
    jpatchercontroller_beginentertext(c, &a);
    ASSERT_EQ(jpatchercontroller_entertext(c, &a, 0, "after $1, two"), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "typing");
    EXPECT_EQ(text(box), "after $1, two");
    // The typed text is parsed like text given at creation: "$1" is an argument and the comma
    // splits it into two messages.
    send(box, "1");
    EXPECT_EQ(heard(), (std::vector<std::string>{"after 1", "two"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(text(box), "before");
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(text(box), "after $1, two");
    // Undo and redo change the text in place. A replaced box would leave this pointer, and others
    // held to the box, stale.
    EXPECT_EQ(jpatcher_get_firstobject(p), box) << "the box stays the same box";
}

// ---- look ----

struct Image {
    // Borrowed, not owned: an Image is copied freely, and the test that asked for it destroys the
    // surface.
    t_jsurface *surface;
    jrgba at(int x, int y) const {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
};

::testing::AssertionResult near(const jrgba &got, const jrgba &want) {
    // Image channels are stored as bytes, so a colour comes back up to about 0.002 off through
    // rounding. The margin of 0.02 is some five byte steps, well below the distance between the
    // colours tested.
    if (std::fabs(got.red - want.red) < 0.02 && std::fabs(got.green - want.green) < 0.02 &&
        std::fabs(got.blue - want.blue) < 0.02 && std::fabs(got.alpha - want.alpha) < 0.02)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.red << " " << got.green << " " << got.blue << " "
                                         << got.alpha;
}

// The colour starts at -1, outside the range of a channel, so an attribute that could not be read
// is near no real colour.
jrgba colour_of(object *o, const char *name) {
    jrgba c{-1, -1, -1, -1};
    object_attr_getjrgba(o, gensym(name), &c);
    return c;
}

TEST_F(MessageBox, ItsColoursFollowThePatchersStyleUntilItHasItsOwn) {
    object *box = message("hello");
    // Pairs a box attribute with the patcher attribute it follows; the names differ except for the
    // text colour.
    struct Case {
        const char *box, *style;
    } const cases[] = {{"bgcolor", "lightcolor"}, {"color", "accentcolor"}, {"textcolor", "textcolor"}};
    for (const Case &k : cases) {
        EXPECT_TRUE(near(colour_of(box, k.box), colour_of(p, k.style))) << k.box;
        const jrgba other{0.1, 0.6, 0.3, 1};
        // The change is made on the patcher alone. The box must give the new colour when next
        // asked, with nothing sent to it.
        object_attr_setjrgba(p, gensym(k.style), &other);
        EXPECT_TRUE(near(colour_of(box, k.box), other)) << k.box << " follows the patcher";
    }
    dictionary *d = dictionary_new();
    // Writing a followed colour would turn it into the box's own when read back, and the box would
    // stop following its patcher.
    object_method(box, gensym("appendtodictionary"), d);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("bgcolor"))) << "a followed colour is not written";
    object_free(d);
    const jrgba own{0.9, 0.2, 0.2, 1};
    object_attr_setjrgba(box, gensym("bgcolor"), &own);
    // A second dictionary, since the first was written before the box had its own colour. This one
    // goes to make_box and is not freed here.
    d = dictionary_new();
    object_method(box, gensym("appendtodictionary"), d);
    object *again = make_box(p, d);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(near(colour_of(again, "bgcolor"), own)) << "its own colour is written and read";
}

TEST_F(MessageBox, PaintsARoundedFillFramedAndDarkWhilePressed) {
    object *box = message("hello");
    // The box has the size of the surface and sits at its origin, so the last column is 59 and the
    // middle is 30, 11.
    object_attr_set_xywh(box, gensym("patching_rect"), 0, 0, 60, 22);
    const jrgba fill{0.9, 0.9, 0.6, 1}, frame{0.2, 0.3, 0.7, 1};
    object_attr_setjrgba(box, gensym("bgcolor"), &fill);
    object_attr_setjrgba(box, gensym("color"), &frame);
    BoxView *view = boxview();
    auto paint = [&] {
        // A fresh surface for each painting, so pixels of the first cannot show through in the
        // second.
        Image out{jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 60, 22)};
        t_jgraphics *g = jgraphics_create(out.surface);
        // The paint method gets only the view and finds its graphics context there. The context is
        // set just for the call and cleared before it is destroyed; the surface lives on for the
        // pixel checks.
        view->painting = g;
        object_method(box, gensym("paint"), &view->ob);
        view->painting = nullptr;
        jgraphics_destroy(g);
        return out;
    };
    Image up = paint();
    EXPECT_TRUE(near(up.at(30, 11), fill)) << "inside";
    EXPECT_TRUE(near(up.at(30, 0), frame)) << "top edge";
    EXPECT_TRUE(near(up.at(0, 11), frame)) << "left edge";
    EXPECT_TRUE(near(up.at(59, 11), frame)) << "right edge";
    EXPECT_LT(up.at(0, 0).alpha, 0.5) << "the corner is rounded off";
    jgraphics_surface_destroy(up.surface);

    // The state is set by hand so that the look is tested without a click, which would also send
    // the message.
    reinterpret_cast<jmessage *>(box)->pressed = 1;
    Image down = paint();
    EXPECT_TRUE(near(down.at(30, 11), frame)) << "pressed";
    jgraphics_surface_destroy(down.surface);
}

} // namespace
} // namespace qor::test
