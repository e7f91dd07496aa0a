/*
** tests/boxes/objectbox/inout_box_test.cpp
** Inlet and outlet boxes: messages pass through them between the parent
** and the subpatcher, the holding box gains the matching inlet or outlet
** (unless it declines) and loses it with its lines when the box goes,
** the index, what they save and assist, the old format's comment line,
** and their paint.
*/
#include "boxes/lines/patchline_types.h"
#include "boxes/objectbox/inout_box.h"
#include "boxes/base/box_view_fixture.h"
#include "patcher/document/document_internal.h"
#include "patcher/editing/patcher_editing.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A box that holds itself, logs the ints it gets and has one outlet.
struct LogBox {
    // The box comes first, so a LogBox pointer also serves as a jbox and an object.
    jbox b;
    // Held by pointer because object_alloc runs no constructors. logbox() creates the vector and
    // logbox_free deletes it.
    std::vector<qlong> *got;
    outlet *out;
};

// The box part is taken down first, while the vector still exists, and then the vector goes.
void logbox_free(LogBox *x) {
    jbox_free(&x->b);
    delete x->got;
}
// Stores the number and passes nothing on, so a test that wants it to go further sends from the
// box's outlet itself.
void logbox_int(LogBox *x, qlong v) { x->got->push_back(v); }

qorclass *logbox_class() {
    static qorclass *c = [] {
        // There is no creation method; logbox() below does that work after object_alloc.
        qorclass *k = class_new("inout_test_log", nullptr, M(logbox_free), sizeof(LogBox),
                                nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        class_addmethod(k, M(logbox_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

class InoutBox : public BoxTest {
protected:
    void SetUp() override {
        BoxTest::SetUp();
        jinlet_initclass();
        joutlet_initclass();
        sub = subpatcher(p);
        ASSERT_NE(sub, nullptr);
        // Holding the subpatcher from the start, as an object box does.
        holder = static_cast<TestBox *>(object_alloc(testbox_class()));
        // The patcher a box belongs to is stored under "#P" before jbox_new sets the box up.
        object_obex_store(holder, gensym("#P"), p);
        jbox_new(&holder->b, 0, 0, nullptr);
        holder->sub = sub;
        // The link goes both ways: the holder names the subpatcher and the subpatcher's record
        // names the holder. Inlet and outlet boxes made inside depend on it to change the holder.
        record(sub)->box = &holder->b.b_ob;
        holder->b.b_object = sub;
        jbox_iosetup(&holder->b.b_ob, sub);
    }
    // Follows the order used for the holder: the patcher first, then the box, its own parts, and
    // the inlet and outlet setup last. The box is passed as its own object.
    LogBox *logbox(object *in) {
        auto *x = static_cast<LogBox *>(object_alloc(logbox_class()));
        object_obex_store(x, gensym("#P"), in);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        x->got = new std::vector<qlong>;
        x->out = outlet_append(x, nullptr, nullptr);
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        return x;
    }
    // An inlet or outlet box made by the patcher from its dictionary.
    object *make(object *in, const char *cls, double x, const char *comment = nullptr) {
        // The caller chooses just the horizontal place, because that decides the index; the top is
        // 10 and the size 30 by 30 throughout.
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym(cls));
        atom r[4];
        atom_setfloat(r, x);
        atom_setfloat(r + 1, 10);
        atom_setfloat(r + 2, 30);
        atom_setfloat(r + 3, 30);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        // With no comment given the key is left out altogether, which is not the same as an empty
        // comment.
        if (comment)
            dictionary_appendstring(d, gensym("comment"), comment);
        atom a, rv;
        atom_setobj(&a, d);
        // The result starts as a null object, so a creation that fails gives the caller null to
        // test.
        atom_setobj(&rv, nullptr);
        jpatcher_newobject(in, gensym("newobject"), 1, &a, &rv);
        // The dictionary was lent to the patcher and not given, so it is freed here.
        object_free(d);
        return static_cast<object *>(atom_getobj(&rv));
    }
    object *held() { return &holder->b.b_ob; }
    object *sub = nullptr;
    TestBox *holder = nullptr;
};

TEST_F(InoutBox, MessagesPassBetweenParentAndSubpatcher) {
    auto *in = reinterpret_cast<jinlet *>(make(sub, "inlet", 50));
    auto *out = reinterpret_cast<joutlet *>(make(sub, "outlet", 50));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // The holder has gained its inlet and outlet by now, just from the boxes being made inside the
    // subpatcher.
    ASSERT_EQ(jbox_numinlets(held()), 1);
    ASSERT_EQ(jbox_numoutlets(held()), 1);
    // All through patch lines: parent source -> holder inlet 0; inside:
    // inlet box -> logger -> outlet box; holder outlet 0 -> parent logger.
    // Inlets are joined as the boxes number them (neither the patcher nor
    // the outlet box has a leftmost inlet of its own).
    LogBox *source = logbox(p), *inside = logbox(sub), *after = logbox(p);
    ASSERT_NE(jpatchline_new(p, &source->b.b_ob, 0, held(), 0), nullptr);
    ASSERT_NE(jpatchline_new(sub, &in->b.b_ob, 0, &inside->b.b_ob, 0), nullptr);
    ASSERT_NE(jpatchline_new(sub, &inside->b.b_ob, 0, &out->b.b_ob, 0), nullptr);
    ASSERT_NE(jpatchline_new(p, held(), 0, &after->b.b_ob, 0), nullptr);
    // The 42 crosses the holder's inlet and comes out of the inlet box into the logger. The logger
    // does not pass it on, so the way out is tested with a separate 7.
    outlet_int(source->out, 42);
    EXPECT_EQ(*inside->got, std::vector<qlong>{42});
    outlet_int(inside->out, 7);
    EXPECT_EQ(*after->got, std::vector<qlong>{7});
}

// A subpatcher whose outlet feeds its own inlet, and inside whose inlet
// feeds its outlet: the relays a line's type follows go round for ever.
// Making the line must end, its type unknown.
TEST_F(InoutBox, ALineWhoseRelaysGoRoundIsMadeWithoutAType) {
    auto *in = reinterpret_cast<jinlet *>(make(sub, "inlet", 50));
    auto *out = reinterpret_cast<joutlet *>(make(sub, "outlet", 50));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(jpatchline_new(sub, &in->b.b_ob, 0, &out->b.b_ob, 0), nullptr);
    // The line inside joins inlet to outlet and this one joins the holder's outlet to its own
    // inlet, which closes the circle.
    object *loop = jpatchline_new(p, held(), 0, held(), 0);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(jpatchline_gettype(loop), nullptr);
}

TEST_F(InoutBox, IndexesFollowPlacesFromTheLeftAndAreZeroAtTopLevel) {
    // The right one is made first, so an index that followed the order of creation would come out
    // the wrong way round.
    auto *right = reinterpret_cast<jinlet *>(make(sub, "inlet", 200));
    auto *left = reinterpret_cast<jinlet *>(make(sub, "inlet", 100));
    auto *out = reinterpret_cast<joutlet *>(make(sub, "outlet", 10));
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(jinlet_getindex(left), 1);
    EXPECT_EQ(jinlet_getindex(right), 2);
    EXPECT_EQ(joutlet_getindex(out), 1);
    // The message must agree with the direct call. Its result comes back as a pointer and is cast
    // to the number it carries.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(left, gensym("getindex"))), 1);
    // Moved past its sibling, it renumbers.
    jbox_setrect(&left->b, gensym("patching_rect"), 300, 10, 30, 30);
    EXPECT_EQ(jinlet_getindex(left), 2);
    EXPECT_EQ(jinlet_getindex(right), 1);
    // The patcher p has no box holding it, so its inlet and outlet boxes have no position to count
    // and give 0.
    auto *top = reinterpret_cast<jinlet *>(make(p, "inlet", 10));
    auto *topout = reinterpret_cast<joutlet *>(make(p, "outlet", 10));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(jinlet_getindex(top), 0);
    EXPECT_EQ(joutlet_getindex(topout), 0);
    struct Case {
        object *box;
        qlong index;
        const char *comment;
    };
    jinlet_jsave(top, nullptr); // no dictionary: nothing
    // The first box has index 1 since its sibling was moved to 300. An empty comment here means
    // none is set, and the key must still be saved, with empty text.
    for (const Case &c : {Case{&right->b.b_ob, 1, "left hand"}, Case{&top->b.b_ob, 0, ""},
                          Case{&topout->b.b_ob, 0, ""}}) {
        if (c.comment[0]) {
            atom a;
            atom_setsym(&a, gensym(c.comment));
            object_attr_setvalueof(c.box, gensym("comment"), 1, &a);
        }
        dictionary *d = dictionary_new();
        object_method(c.box, gensym("jsave"), d);
        // Starts at -1, so an entry that is missing cannot pass for the 0 of a top level box.
        qlong index = -1;
        const char *comment = nullptr;
        EXPECT_EQ(dictionary_getlong(d, gensym("index"), &index), QERR_NONE);
        EXPECT_EQ(index, c.index);
        ASSERT_EQ(dictionary_getstring(d, gensym("comment"), &comment), QERR_NONE);
        EXPECT_STREQ(comment, c.comment);
        object_free(d);
    }
}

TEST_F(InoutBox, TheBoxDictionaryEndsWithCommentAndIndex) {
    object *right = make(sub, "inlet", 100, "second");
    // A second inlet at 10, left of the one at 100, pushes that one to index 2.
    ASSERT_NE(make(sub, "inlet", 10), nullptr);
    dictionary *d = qor::document_boxdictionary(right);
    ASSERT_NE(d, nullptr);
    symbol *cls = nullptr;
    dictionary_getsym(d, gensym("qorclass"), &cls);
    EXPECT_EQ(cls, gensym("inlet"));
    const qlong n = dictionary_getentrycount(d);
    // Guards the two reads below, which count back from the end.
    ASSERT_GE(n, 2);
    EXPECT_EQ(dictionary_getorderedkey(d, n - 2), gensym("comment"));
    EXPECT_EQ(dictionary_getorderedkey(d, n - 1), gensym("index"));
    qlong index = 0;
    dictionary_getlong(d, gensym("index"), &index);
    EXPECT_EQ(index, 2);
    object_free(d);
}

TEST_F(InoutBox, ASubpatcherObjectBoxTakesItsInletAndOutletBoxes) {
    PostCapture quiet;
    object *box = make_object_box(p, "p inner");
    ASSERT_NE(box, nullptr);
    // The object inside the box is the patcher itself; inlet boxes are made in it as in any other
    // patcher.
    object *inner = jbox_get_object(box);
    ASSERT_EQ(object_classname(inner), gensym("jpatcher"));
    auto *right = reinterpret_cast<jinlet *>(make(inner, "inlet", 100));
    auto *left = reinterpret_cast<jinlet *>(make(inner, "inlet", 10));
    ASSERT_NE(make(inner, "outlet", 10), nullptr);
    EXPECT_EQ(jbox_numinlets(box), 2);
    EXPECT_EQ(jbox_numoutlets(box), 1);
    // The holder's inlets are ordered by place, not by creation: the box made second lies further
    // left and owns inlet 0.
    EXPECT_EQ(jbox_getinlet(box, 0), left->inlet);
    EXPECT_EQ(jbox_getinlet(box, 1), right->inlet);
    jpatcher_deleteobj(inner, &left->b.b_ob);
    EXPECT_EQ(jbox_numinlets(box), 1);
    // With the left box gone the remaining one moves up from 2 to 1.
    EXPECT_EQ(jinlet_getindex(right), 1);
}

TEST_F(InoutBox, AHolderThatDeclinesIsNotToldOfTheNewInlet) {
    std::vector<std::string> log;
    view(p, &log);
    auto *in = reinterpret_cast<jinlet *>(make(sub, "inlet", 10));
    ASSERT_NE(in, nullptr);
    // Making the inlet box logs messages of its own, so the log is emptied to show just what the
    // direct call does.
    log.clear();
    jinlet_imbed(in, held());
    EXPECT_FALSE(log.empty()); // "inletoutlet" to the views
    // The same inlet box was already taken in when it was made. Taking it in again must not add a
    // second inlet.
    EXPECT_EQ(jbox_numinlets(held()), 1);
    // This mark on the holder is how it declines: with it stored, the call below leaves the views
    // untold.
    object_obex_storesym(held(), gensym("##noimbedinoutlets##"), gensym("1"));
    log.clear();
    jinlet_imbed(in, held());
    EXPECT_TRUE(log.empty());
}

TEST_F(InoutBox, FreeingTheBoxTakesTheHoldersInletAndItsLines) {
    auto *first = reinterpret_cast<jinlet *>(make(sub, "inlet", 10));
    auto *second = reinterpret_cast<jinlet *>(make(sub, "inlet", 100));
    auto *out = reinterpret_cast<joutlet *>(make(sub, "outlet", 10));
    ASSERT_NE(second, nullptr);
    LogBox *source = logbox(p), *inside = logbox(sub), *after = logbox(p);
    // A line of the parent to the holder's inlet 0 joins the first inlet
    // box's inlet: the patcher has no leftmost inlet of its own.
    object *doomed = jpatchline_new(p, &source->b.b_ob, 0, held(), 0);
    ASSERT_NE(doomed, nullptr);
    ASSERT_EQ(reinterpret_cast<jpatchline *>(doomed)->l_inlet, first->inlet);
    ASSERT_NE(jpatchline_new(p, held(), 0, &after->b.b_ob, 0), nullptr);
    ASSERT_NE(jpatchline_new(sub, &second->b.b_ob, 0, &inside->b.b_ob, 0), nullptr);
    void *extension_before = nullptr;
    // Looked up before and after the deletion, as the two must be the same pointer.
    object_obex_lookup(sub, gensym("#P"), &extension_before);
    jpatcher_deleteobj(sub, &first->b.b_ob);
    EXPECT_EQ(jbox_numinlets(held()), 1);
    // The line is looked for by its two ends. Its old pointer must not be used, since the line
    // went with the inlet.
    EXPECT_EQ(jpatcher_getpatchline(p, &source->b.b_ob, 0, held(), 0), nullptr);
    // The remaining inlet is now the holder's first and a line to it
    // delivers inside.
    ASSERT_EQ(jbox_getinlet(held(), 0), second->inlet);
    // The line that was deleted does not move to the inlet that took its place, so a new one is
    // made.
    ASSERT_NE(jpatchline_new(p, &source->b.b_ob, 0, held(), 0), nullptr);
    outlet_int(source->out, 5);
    EXPECT_EQ(*inside->got, std::vector<qlong>{5});
    // The patcher's extension lived on the freed inlet: it is kept.
    void *extension_after = nullptr;
    object_obex_lookup(sub, gensym("#P"), &extension_after);
    EXPECT_EQ(extension_after, extension_before);
    // The outlet side works the same way: the holder loses its outlet and the line from it.
    jpatcher_deleteobj(sub, &out->b.b_ob);
    EXPECT_EQ(jbox_numoutlets(held()), 0);
    EXPECT_EQ(jpatcher_getpatchline(p, held(), 0, &after->b.b_ob, 0), nullptr);
}

TEST_F(InoutBox, AssistanceIsTheQuotedCommentOrTheDefault) {
    auto *in = reinterpret_cast<jinlet *>(make(sub, "inlet", 10, "frequency"));
    auto *bare = reinterpret_cast<jinlet *>(make(sub, "inlet", 50));
    auto *out = reinterpret_cast<joutlet *>(make(sub, "outlet", 10));
    ASSERT_NE(in, nullptr);
    char text[512];
    struct Case {
        object *box;
        qlong m, a;
        const char *want;
    };
    // A comment is given in quotes whatever the inlet or outlet asked about. Without one, each
    // kind of box has its own default sentence, without quotes.
    for (const Case &c : {Case{&in->b.b_ob, 1, 0, "\"frequency\""},
                          Case{&in->b.b_ob, 2, 3, "\"frequency\""},
                          Case{&bare->b.b_ob, 1, 0, "Outputs Incoming Messages to Patcher"},
                          Case{&out->b.b_ob, 2, 0, "Sends Messages Out Patcher's Outlet"}}) {
        // Emptied each time, so a call that writes nothing cannot pass on the text of the case
        // before.
        text[0] = 0;
        // Message arguments travel as pointer-sized values, so the two numbers are cast to
        // pointers.
        object_method(c.box, gensym("assist"), nullptr, reinterpret_cast<void *>(c.m),
                      reinterpret_cast<void *>(c.a), text);
        EXPECT_STREQ(text, c.want);
    }
    // A comment past the buffer is cut on a character boundary and closed.
    std::string longest;
    // Ends at 600 bytes, 300 characters of two bytes, which is well past the 512 of the buffer.
    while (longest.size() < 600)
        longest += "\xC3\xA9"; // two bytes each
    atom a;
    atom_setsym(&a, gensym(longest.c_str()));
    object_attr_setvalueof(in, gensym("comment"), 1, &a);
    jinlet_assist(in, nullptr, 1, 0, text);
    const size_t n = std::strlen(text);
    // At most 511 characters leave room for the closing zero.
    EXPECT_LT(n, 512u);
    EXPECT_EQ(text[n - 1], '"');
    // The byte before the closing quote is the second of a pair, 0xA9. A 0xC3 there would mean
    // that the cut had split a character.
    EXPECT_EQ(static_cast<unsigned char>(text[n - 2]), 0xA9);
}

TEST_F(InoutBox, TheOldFormatsCommentLineGoesToTheNextBox) {
    atom words[2];
    atom_setsym(words, gensym("left"));
    atom_setsym(words + 1, gensym("input"));
    // Makes no box. It leaves the comment waiting in g_inout_binlet for the inlet or outlet box
    // that comes next.
    comlet_new(gensym("comlet"), 2, words);
    // The symbol points to the variable and not to its value, so it stays right when the waiting
    // comment changes or is cleared.
    EXPECT_EQ(gensym("g_inout_binlet")->thing, reinterpret_cast<object *>(&g_inout_binlet));
    dictionary *d = dictionary_new();
    atom args[3];
    // An old inlet line carries a single size. The 18 has to become both the width and the height
    // of the rectangle.
    atom_setlong(args, 15);
    atom_setlong(args + 1, 25);
    atom_setlong(args + 2, 18);
    jinlet_stdargs(d, gensym("inlet"), 3, args);
    const char *comment = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("comment"), &comment), QERR_NONE);
    // The words of the comment come as separate atoms and are joined with a space.
    EXPECT_STREQ(comment, "left input");
    qlong n = 0;
    atom *r = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("patching_rect"), &n, &r), QERR_NONE);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(r + 2), 18);
    EXPECT_EQ(atom_getfloat(r + 3), 18);
    object_free(d);
    // Used up, also without a dictionary.
    EXPECT_EQ(g_inout_binlet, nullptr);
    comlet_new(gensym("comlet"), 2, words);
    // There is nowhere to put the comment, but it must still be dropped. If it were kept, the box
    // after this one would wrongly get it.
    jinlet_stdargs(nullptr, gensym("inlet"), 0, nullptr);
    EXPECT_EQ(g_inout_binlet, nullptr);
    d = dictionary_new();
    jinlet_stdargs(d, gensym("inlet"), 3, args);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("comment")));
    object_free(d);
}

TEST_F(InoutBox, DoubleClickAtTopLevelDoesNothing) {
    auto *top = reinterpret_cast<jinlet *>(make(p, "inlet", 10));
    ASSERT_NE(top, nullptr);
    // Starts after the box is made, so it holds just what the double clicks post.
    PostCapture posts;
    object_method(top, gensym("dblclick"));
    // The same action called directly, next to the message above.
    jinlet_mousedoubleclick(top);
    EXPECT_TRUE(posts.lines().empty());
}

// Paint into a surface of the box's size; bright pixels of the number.
struct Paint {
    // Borrowed: the fixture keeps the surface in surfaces_ and destroys it in TearDown.
    t_jsurface *s;
    jrgba at(int x, int y) const {
        jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        return c;
    }
    // Counts pixels with both red and green above 0.7. The pure red triangle has no green and the
    // background is black, so what counts is the white number. The right and bottom limits are not
    // included.
    int light(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (at(x, y).green > 0.7 && at(x, y).red > 0.7)
                    n++;
        return n;
    }
};

class InoutPaint : public InoutBox {
protected:
    // Paints the box as a square of side w in three colours that are easy to tell apart: a red
    // triangle, a black background and a white number.
    Paint paint(object *box, double w) {
        object_attr_set_xywh(box, gensym("patching_rect"), 10, 10, w, w);
        atom c[4];
        atom_setfloat(c, 1);
        atom_setfloat(c + 1, 0);
        atom_setfloat(c + 2, 0);
        atom_setfloat(c + 3, 1);
        object_attr_setvalueof(box, gensym("tricolor"), 4, c);
        jrgba black = {0, 0, 0, 1};
        jpatcher_set_bgcolor(jbox_get_patcher(box), &black);
        atom white[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(white + i, 1);
        object_attr_setvalueof(jbox_get_patcher(box), gensym("textcolor_inverse"), 4, white);
        BoxView *v = view_of(jbox_get_patcher(box));
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, int(w), int(w));
        t_jgraphics *g = jgraphics_create(s);
        // The paint method reads its graphics context from the view, so it is there for the call
        // and taken away before the context is destroyed.
        v->painting = g;
        object_method(box, gensym("paint"), &v->ob);
        v->painting = nullptr;
        jgraphics_destroy(g);
        // The pixels are read after this returns, so the surface is kept until the test ends.
        surfaces_.push_back(s);
        return {s};
    }
    // boxview() works on the fixture's p, so p is pointed at the other patcher for the call and
    // put back at once.
    BoxView *view_of(object *patcher) {
        object *saved = p;
        p = patcher;
        BoxView *v = boxview();
        p = saved;
        return v;
    }
    void TearDown() override {
        // The surfaces are the test's own and go before the base takes down the patchers.
        for (t_jsurface *s : surfaces_)
            jgraphics_surface_destroy(s);
        InoutBox::TearDown();
    }
    std::vector<t_jsurface *> surfaces_;
};

TEST_F(InoutPaint, TheTrianglePointsDownAndTheNumberShowsFrom14UnitsWide) {
    object *in = make(sub, "inlet", 10);
    object *out = make(sub, "outlet", 10);
    ASSERT_NE(in, nullptr);
    struct Case {
        object *box;
        double w;
        int tri_x, tri_y; // inside the triangle
        int bg_x, bg_y;   // outside it
        bool number;
    };
    // The widths lie on either side of 14: at 30 the number shows, at 13 it does not. The triangle
    // is tested at both sizes, with points picked for each.
    for (const Case &c : {Case{in, 30, 15, 20, 3, 25, true}, Case{in, 13, 6, 9, 6, 4, false},
                          Case{out, 30, 15, 5, 3, 20, true}}) {
        Paint painted = paint(c.box, c.w);
        jrgba tri = painted.at(c.tri_x, c.tri_y);
        EXPECT_GT(tri.red, 0.9) << c.w;
        EXPECT_LT(tri.green, 0.1) << c.w;
        jrgba bg = painted.at(c.bg_x, c.bg_y);
        EXPECT_LT(bg.red + bg.green + bg.blue, 0.1) << c.w;
        EXPECT_EQ(painted.light(0, 0, int(c.w), int(c.w)) > 0, c.number) << c.w;
    }
}

TEST_F(InoutPaint, ANumberThatChangedAsksTheOtherViewsToRedraw) {
    auto *a = reinterpret_cast<jinlet *>(make(sub, "inlet", 100));
    ASSERT_NE(a, nullptr);
    paint(&a->b.b_ob, 30);
    // Painting brings the stored index up to date: 1 while the box is alone.
    EXPECT_EQ(a->index, 1);
    ASSERT_NE(make(sub, "inlet", 10), nullptr); // now a is second
    // The new inlet at 10 lies left of the one at 100, so this second painting finds that the
    // number has become 2.
    paint(&a->b.b_ob, 30);
    EXPECT_EQ(a->index, 2);
}

} // namespace
