// Patch lines of a patcher: "connect" and its colours and flags, one line
// per connection, line collections through nested temporary marks, the
// downstream walk, freeing a removed outlet's lines, saving and restoring
// a box's lines, and the legacy box-colour palette.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/lines/patcher_lines.h"
#include "support/post_capture.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/patchline.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>

namespace {

using qor::test::M;
using qor::test::PostCapture;
using qor::test::PatcherTest;
using qor::test::TestBox;

// A box with two outlets that keeps the last number it took.
struct IoBox {
    // Must stay the first member: an IoBox pointer is handed as it is to calls that take an
    // object, such as object_obex_store and outlet_append.
    jbox b;
    void *out[2];
    qlong got;
};

// Overwrites rather than adds, so got shows the last delivery only and stays put when a message no
// longer arrives.
void iobox_int(IoBox *x, qlong n) { x->got = n; }
void iobox_free(IoBox *x) { jbox_free(&x->b); }

qorclass *iobox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("patcher_lines_io_box", nullptr, M(iobox_free), sizeof(IoBox), nullptr, 0);
        class_addmethod(k, M(iobox_int), "int", ATOM_LONG, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

class PatcherLines : public PatcherTest {
protected:
    IoBox *iobox(object *p) {
        auto *x = static_cast<IoBox *>(object_alloc(iobox_class()));
        // The patcher goes in before jbox_new, so it is already in place while the box is being
        // set up.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        // Appended in index order, so out[i] is the outlet that connection calls name as number i.
        x->out[0] = outlet_append(x, nullptr, nullptr);
        x->out[1] = outlet_append(x, nullptr, nullptr);
        return x;
    }
    static object *ob(TestBox *b) { return &b->b.b_ob; }
    static qlong lines(object *p) { return linklist_getsize(record(p)->p_lines); }
    // Takes over the array: it is freed here, so a caller must not read or free v afterwards. A
    // null v with n at 0 gives an empty list.
    static std::vector<object *> objects(qlong n, atom *v) {
        std::vector<object *> out;
        for (qlong i = 0; i < n; i++)
            out.push_back(static_cast<object *>(atom_getobj(v + i)));
        if (v)
            sysmem_freeptr(v);
        return out;
    }
    static std::vector<atom> atoms(std::initializer_list<object *> boxes) {
        std::vector<atom> v(boxes.size());
        size_t i = 0;
        for (object *b : boxes)
            atom_setobj(&v[i++], b);
        return v;
    }
    static jrgba colour(object *line) {
        jrgba c{};
        object_attr_getcolor(line, gensym("patchlinecolor"), &c);
        return c;
    }
};

TEST_F(PatcherLines, ConnectIndexesTheBoxListNewestFirstAndMakesOneLinePerConnection) {
    object *p = patcher();
    TestBox *older = box(p);
    TestBox *newer = box(p);
    grow(newer, 0, older, 0);
    atom a[4];
    // Boxes are counted from the newest, so 0 is newer and 1 is older: 0 0 1 0 joins outlet 0 of
    // newer to inlet 0 of older.
    atom_setlong(a, 0);
    atom_setlong(a + 1, 0);
    atom_setlong(a + 2, 1);
    atom_setlong(a + 3, 0);
    EXPECT_EQ(jpatcher_connect(p, gensym("connect"), 4, a), 0);
    object *line = jpatcher_getpatchline(p, ob(newer), 0, ob(older), 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatcher_lastmadeline(p), line);
    // The same four atoms now name an existing connection; both entry points refuse it with -1 and
    // the list stays at one line.
    EXPECT_EQ(jpatcher_connect(p, gensym("connect"), 4, a), -1);
    EXPECT_EQ(jpatcher_connectobj(p, ob(newer), 0, ob(older), 0, 0, 0, 0), -1);
    EXPECT_EQ(lines(p), 1);
    // Once the line is gone the connection can be made again.
    object_free(line);
    EXPECT_EQ(jpatcher_lastmadeline(p), nullptr);
    EXPECT_NE(jpatcher_doconnectobj(p, ob(newer), 0, ob(older), 0), nullptr);
}

TEST_F(PatcherLines, ConnectRefusesMalformedArgumentsWithOneMessage) {
    object *p = patcher();
    box(p);
    box(p);
    struct Case {
        const char *why;
        std::vector<atom> args;
    };
    auto L = [](qlong n) { atom a; atom_setlong(&a, n); return a; };
    auto S = [](const char *s) { atom a; atom_setsym(&a, gensym(s)); return a; };
    // With two boxes in the patcher, indexes 0 and 1 are valid and 9 is not, so each row has a
    // single thing wrong with it.
    const Case cases[] = {
        {"three atoms", {L(0), L(0), L(1)}},
        {"outlet not a number", {L(0), S("x"), L(1), L(0)}},
        {"fifth not a number", {L(0), L(0), L(1), L(0), S("red")}},
        {"no such box", {L(0), L(0), L(9), L(0)}},
    };
    for (const Case &c : cases) {
        // A fresh capture for each row keeps the count at that row's own messages.
        PostCapture cap;
        std::vector<atom> args = c.args;
        EXPECT_EQ(jpatcher_connect(p, gensym("connect"), qlong(args.size()), args.data()), -1)
            << c.why;
        EXPECT_EQ(cap.count("patcher: connect: invalid arguments"), 1u) << c.why;
    }
    EXPECT_EQ(lines(p), 0);
}

TEST_F(PatcherLines, LineColoursComeFromTheLegacyPaletteAndNegativeNumbersHide) {
    object *p = patcher();
    TestBox *a = box(p);
    std::vector<TestBox *> to;
    for (int i = 0; i < 6; i++)
        to.push_back(box(p));
    jrgba first, last, third;
    set_jrgba_from_boxcolor_index(1, &first);
    set_jrgba_from_boxcolor_index(16, &last);
    set_jrgba_from_boxcolor_index(3, &third);
    grow(a, 9, to[5], 9);
    for (int i = 0; i < 4; i++)
        grow(a, 0, to[i], 0);
    // A line made directly, with no colour number, gives the colour that number 0 must leave in
    // place.
    jrgba fresh = colour(jpatchline_new(p, ob(a), 9, ob(to[5]), 9));
    struct Case {
        qlong colour;
        jrgba want;
    };
    // 17 is one past the palette and gives white, which is also the colour of number 1, so it is
    // compared with first.
    const Case cases[] = {{0, fresh}, {1, first}, {16, last}, {17, first}};
    for (size_t i = 0; i < std::size(cases); i++) {
        // Each row goes to a different box, since a repeat of one connection would be refused.
        ASSERT_EQ(jpatcher_connectobj(p, ob(a), 0, ob(to[i]), 0, 0, cases[i].colour, 0), 0);
        jrgba got = colour(jpatcher_getpatchline(p, ob(a), 0, ob(to[i]), 0));
        EXPECT_EQ(got.red, cases[i].want.red) << cases[i].colour;
        EXPECT_EQ(got.green, cases[i].want.green) << cases[i].colour;
        EXPECT_EQ(got.alpha, cases[i].want.alpha) << cases[i].colour;
    }
    // Through "connect": the low 16 bits pick the colour, -1 hides.
    atom args[5];
    atom_setobj(args, ob(a));
    atom_setlong(args + 1, 1);
    atom_setobj(args + 2, ob(to[4]));
    atom_setlong(args + 3, 0);
    // 0x10003 is 65539; its low 16 bits are 3, so the line should match third.
    atom_setlong(args + 4, 0x10003);
    ASSERT_EQ(jpatcher_connect(p, gensym("connect"), 5, args), 0);
    jrgba got = colour(jpatcher_getpatchline(p, ob(a), 1, ob(to[4]), 0));
    EXPECT_EQ(got.green, third.green);
    atom_setlong(args + 4, -1);
    // Outlet 2 makes this a new connection; the line from outlet 1 stays, and the last check shows
    // that hiding one line does not hide the other.
    atom_setlong(args + 1, 2);
    ASSERT_EQ(jpatcher_connect(p, gensym("connect"), 5, args), 0);
    object *hidden = jpatcher_getpatchline(p, ob(a), 2, ob(to[4]), 0);
    EXPECT_EQ(object_attr_getchar(hidden, gensym("hidden")), 1);
    EXPECT_EQ(object_attr_getchar(jpatcher_getpatchline(p, ob(a), 1, ob(to[4]), 0),
                                  gensym("hidden")),
              0);
}

TEST_F(PatcherLines, LinesCarryMessagesUntilDisconnected) {
    object *p = patcher();
    IoBox *from = iobox(p);
    IoBox *to = iobox(p);
    ASSERT_EQ(jpatcher_connectobj(p, &from->b.b_ob, 1, &to->b.b_ob, 0, 0, 0, 0), 0);
    outlet_int(static_cast<outlet *>(from->out[1]), 7);
    EXPECT_EQ(to->got, 7);
    atom a[4];
    atom_setobj(a, &from->b.b_ob);
    atom_setlong(a + 1, 1);
    atom_setobj(a + 2, &to->b.b_ob);
    atom_setlong(a + 3, 0);
    EXPECT_EQ(jpatcher_disconnect(p, gensym("disconnect"), 4, a), 0);
    EXPECT_EQ(jpatcher_disconnect(p, gensym("disconnect"), 4, a), -1);
    // 8 is sent with nothing attached to outlet 1, so got keeps the 7 from before.
    outlet_int(static_cast<outlet *>(from->out[1]), 8);
    EXPECT_EQ(to->got, 7);
}

TEST_F(PatcherLines, FreeingAnOutletsLinesLeavesTheOtherOutletsLines) {
    object *p = patcher();
    IoBox *from = iobox(p);
    IoBox *to = iobox(p);
    jpatcher_connectobj(p, &from->b.b_ob, 0, &to->b.b_ob, 0, 0, 0, 0);
    jpatcher_connectobj(p, &from->b.b_ob, 1, &to->b.b_ob, 0, 0, 0, 0);
    // The outlet is passed as the pointer from outlet_append, not as an index. Only lines from
    // out[1] go; the outlet itself stays, as the count of 2 shows.
    object_method(p, gensym("freelinesconnectedto"), &from->b.b_ob, nullptr, from->out[1]);
    EXPECT_EQ(lines(p), 1);
    EXPECT_NE(jpatcher_getpatchline(p, &from->b.b_ob, 0, &to->b.b_ob, 0), nullptr);
    EXPECT_EQ(outlet_count(from), 2);
}

TEST_F(PatcherLines, CollectionsFollowTheLineListForEachKindOfTouch) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p), *c = box(p);
    object *ab = line(p, a, 0, b, 0);
    object *bc = line(p, b, 0, c, 0);
    object *ca = line(p, c, 0, a, 0);
    // With a and b in the set, ab has both ends inside, ca only its inlet end and bc only its
    // outlet end. Full asks for both ends and semi for either one; inlet and outlet look at that
    // one end of the line and ignore the other.
    std::vector<atom> set = atoms({ob(a), ob(b)});
    using Collect = qerr (*)(object *, qlong, atom *, qlong *, atom **);
    struct Case {
        const char *kind;
        Collect fn;
        std::vector<object *> want; // newest line first
    };
    const Case cases[] = {
        {"full", jpatcher_getfullyconnectedlines, {ab}},
        {"semi", jpatcher_getsemiconnectedlines, {ca, bc, ab}},
        {"inlet", jpatcher_getinletlines, {ca, ab}},
        {"outlet", jpatcher_getoutletlines, {bc, ab}},
    };
    for (const Case &k : cases) {
        qlong n = -1;
        atom *v = nullptr;
        ASSERT_EQ(k.fn(p, qlong(set.size()), set.data(), &n, &v), 0) << k.kind;
        EXPECT_EQ(objects(n, v), k.want) << k.kind;
        EXPECT_EQ(k.fn(p, 2, set.data(), nullptr, &v), -1) << k.kind;
    }
    // Each collection closes the marking level it opened; a level left over would show as a
    // nonzero p_tempmark.
    EXPECT_EQ(record(p)->p_tempmark, 0);
    // Nothing touched: no array.
    TestBox *alone = box(p);
    std::vector<atom> none = atoms({ob(alone)});
    qlong n = -1;
    // Starts as a non-null address used only as a marker, so the null afterwards must have been
    // written by the call.
    atom *v = reinterpret_cast<atom *>(&n);
    EXPECT_EQ(jpatcher_getsemiconnectedlines(p, 1, none.data(), &n, &v), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v, nullptr);
    qlong out = 0, in = 0;
    jpatcher_getboxconnectioncounts(p, ob(a), &out, &in);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(in, 1);
}

TEST_F(PatcherLines, MarkingLevelsNestWithoutDisturbingTheOuterLevel) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p);
    {
        PostCapture cap;
        std::vector<atom> va = atoms({ob(a)});
        // No level is open yet, so the call posts its message and leaves the mark bits at 0.
        jpatcher_box_marktemp(p, 1, va.data());
        EXPECT_EQ(cap.count("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!"), 1u);
        EXPECT_EQ(a->b.b_mark, 0);
    }
    std::vector<atom> va = atoms({ob(a)}), vb = atoms({ob(b)});
    // A level is opened, cleared, then marked. Both pushes here are matched by a pop further down,
    // which brings p_tempmark back to 0.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, 1, va.data());
    // An inner pass marks b and collects lines, leaving a's mark alone.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, 1, vb.data());
    // Checks look at the current level only: a is marked one level out, so it reads as unmarked
    // here.
    EXPECT_EQ(jpatcher_box_checktemp(p, ob(a)), 0);
    EXPECT_NE(jpatcher_box_checktemp(p, ob(b)), 0);
    qlong n = 0;
    atom *v = nullptr;
    // b has no lines, so no array comes back and v needs no freeing.
    jpatcher_getsemiconnectedlines(p, 1, vb.data(), &n, &v);
    jpatcher_box_poptemp(p);
    EXPECT_NE(jpatcher_box_checktemp(p, ob(a)), 0);
    EXPECT_EQ(jpatcher_box_checktemp(p, ob(b)), 0);
    EXPECT_EQ(jpatcher_box_checktemp(p, nullptr), 0);
    qlong counted = 0;
    // counted is added to, not set: a contributes 1 and b 0.
    jbox_counttemp(ob(a), &counted);
    jbox_counttemp(ob(b), &counted);
    EXPECT_EQ(counted, 1);
    jpatcher_box_poptemp(p);
    EXPECT_EQ(record(p)->p_tempmark, 0);
}

TEST_F(PatcherLines, FindConnectedEndsOnCyclesAndReportsEachBoxOnce) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p), *c = box(p), *d = box(p), *up = box(p);
    // a, b and c form a ring, up feeds into it and d stands alone. The walk follows outlets only,
    // so up and d stay out of the result.
    line(p, a, 0, b, 0);
    line(p, b, 0, c, 0);
    line(p, c, 0, a, 0);
    line(p, up, 0, a, 0);
    // b is given and also downstream of a.
    std::vector<atom> given = atoms({ob(a), ob(b)});
    qlong n = 0;
    atom *v = nullptr;
    jpatcher_findconnected(p, 2, given.data(), &n, &v);
    std::vector<object *> want = {ob(c), ob(b), ob(a)}; // box-list order
    EXPECT_EQ(objects(n, v), want);
    EXPECT_EQ(record(p)->p_tempmark, 0);
    for (TestBox *x : {a, b, c, d, up})
        EXPECT_EQ(x->b.b_mark, 0);
}

// A walk that recursed once per box would need megabytes of stack for
// this chain; it runs here on a thread with 256 KB.
TEST_F(PatcherLines, FindConnectedWalksALongChainWithoutDeepeningTheStack) {
    object *p = patcher();
    constexpr int kBoxes = 10000;
    std::vector<TestBox *> chain;
    chain.reserve(kBoxes);
    for (int i = 0; i < kBoxes; i++)
        chain.push_back(box(p));
    for (int i = 0; i + 1 < kBoxes; i++)
        line(p, chain[i], 0, chain[i + 1], 0);
    struct Walk {
        object *p;
        atom first;
        qlong n;
    } walk{p, {}, 0};
    atom_setobj(&walk.first, ob(chain[0]));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 262144 bytes for 10000 boxes is about 26 bytes each, less than a call frame for every box
    // would take.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto run = [](void *data) -> void * {
        auto *w = static_cast<Walk *>(data);
        atom *v = nullptr;
        jpatcher_findconnected(w->p, 1, &w->first, &w->n, &v);
        sysmem_freeptr(v);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &walk), 0);
    // walk lives on this stack and is written by the thread, so the join has to come before n is
    // read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(walk.n, kBoxes);
}

TEST_F(PatcherLines, BaggedLinesComeBackWithTheirEndsAndMidpoints) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p), *c = box(p);
    // Two of the three lines touch a, ab and the one from c, so the bag holds 2; the line from b
    // to c is not taken and is what remains after both are freed.
    object *ab = line(p, a, 0, b, 1);
    line(p, c, 2, a, 0);
    line(p, b, 0, c, 0);
    atom mid[2];
    atom_setfloat(mid, 5);
    atom_setfloat(mid + 1, 6);
    object_attr_setvalueof(ab, gensym("midpoints"), 2, mid);
    qlong n = 0;
    atom *bag = nullptr;
    ASSERT_EQ(jpatcher_baglines(p, ob(a), &n, &bag), 0);
    ASSERT_EQ(n, 2);
    object_free(ab);
    object_free(jpatcher_getpatchline(p, ob(c), 2, ob(a), 0));
    ASSERT_EQ(lines(p), 1);
    EXPECT_EQ(jpatcher_restorelines(p, 0, bag), -1);
    EXPECT_EQ(lines(p), 1);
    EXPECT_EQ(jpatcher_restorelines(p, n, bag), 0);
    EXPECT_EQ(lines(p), 3);
    object *back = jpatcher_getpatchline(p, ob(a), 0, ob(b), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getlong(back, gensym("nummidpoints")), 1);
    EXPECT_NE(jpatcher_getpatchline(p, ob(c), 2, ob(a), 0), nullptr);
    // Restoring lines that exist makes no second line.
    EXPECT_EQ(jpatcher_restorelines(p, n, bag), 0);
    EXPECT_EQ(lines(p), 3);
    // The bag outlives the restoring: each entry is an object to free, and then the array that
    // held them.
    for (qlong i = 0; i < n; i++)
        object_free(atom_getobj(bag + i));
    sysmem_freeptr(bag);
}

TEST_F(PatcherLines, MovingBothEndsOffsetsMidpointsOncePerOccurrence) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p), *c = box(p);
    object *ab = line(p, a, 0, b, 0);
    object *straight = line(p, a, 1, b, 0);
    atom mid[2];
    atom_setfloat(mid, 10);
    atom_setfloat(mid + 1, 20);
    object_attr_setvalueof(ab, gensym("midpoints"), 2, mid);
    auto x_of = [](object *line) {
        double v[2] = {0, 0};
        object_attr_getdouble_array(line, gensym("midpoints"), 2, v);
        return v[0];
    };
    std::vector<atom> both = atoms({ob(a), ob(b)});
    // The last two values are the shift: x goes from 10 to 10 + 3 = 13. Only a line with both ends
    // in the list is shifted.
    jpatcher_linemove move = {ob(a), 2, both.data(), 3, 4};
    jpatcher_offsetlines(ab, &move);
    jpatcher_offsetlines(straight, &move);
    EXPECT_EQ(x_of(ab), 13);
    EXPECT_EQ(object_attr_getlong(straight, gensym("nummidpoints")), 0);
    // b, the far end of ab, is not in this list, so x stays 13.
    std::vector<atom> only = atoms({ob(a), ob(c)});
    move = {ob(a), 2, only.data(), 3, 4};
    jpatcher_offsetlines(ab, &move);
    EXPECT_EQ(x_of(ab), 13);
}

TEST(BoxColourPalette, NumbersOutsideThePaletteGiveWhite) {
    for (qlong n : {0, 1, 17, -5}) {
        jrgba c;
        set_jrgba_from_boxcolor_index(n, &c);
        EXPECT_EQ(c.red, 1.0) << n;
        EXPECT_EQ(c.green, 1.0) << n;
        EXPECT_EQ(c.blue, 1.0) << n;
        EXPECT_EQ(c.alpha, 1.0) << n;
    }
    jrgba c;
    set_jrgba_from_boxcolor_index(16, &c);
    EXPECT_DOUBLE_EQ(c.red, 255 / 255.0);
    EXPECT_DOUBLE_EQ(c.green, 138 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 215 / 255.0);
    // Slots count from 0 on the way back.
    for (qlong n = 1; n <= 16; n++) {
        // The lookup returns the number less 1, so 16 comes back as 15. The sixteen colours must
        // all differ, since equal colours could return only one slot between them.
        set_jrgba_from_boxcolor_index(n, &c);
        EXPECT_EQ(get_boxcolor_index_from_jrgba(&c), n - 1);
    }
    c = {0.5, 0.5, 0.5, 1};
    EXPECT_EQ(get_boxcolor_index_from_jrgba(&c), -1);
}

} // namespace
