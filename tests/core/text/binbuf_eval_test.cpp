// Evaluating message text: receivers named by symbols, "$" arguments in
// receivers and message bodies, the differences between message-box
// contents (aeval) and message buffers (eval), and the errors that skip a
// message while the rest goes on.
#include "core/text/binbuf_internal.h"
#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "tests/core/binbuf_fixtures.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "windows/dialogs/alert_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::L;
using qor::test::S;

using qor::test::PostCapture;

// An object that writes down every message it gets, as "selector args".
struct Recorder {
    // Comes first so that a Recorder and its object header share one address; the tests compare
    // returned objects with the Recorder pointer.
    object ob;
    // A pointer, because object_alloc hands out memory by size and runs no C++ constructor for a
    // vector.
    std::vector<std::string> *log;
    binbuf *edits; // a buffer the "clear" and "grow" messages edit
};

// The trailing "f" keeps a float apart from an integer of the same value, so 0 and 0f differ in a
// log.
std::string atom_text(const atom &a) {
    char t[64];
    switch (a.a_type) {
    case ATOM_LONG:
        return std::to_string(a.a_w.w_long);
    case ATOM_FLOAT:
        snprintf(t, sizeof t, "%g", a.a_w.w_float);
        return std::string(t) + "f";
    case ATOM_SYM:
        return a.a_w.w_sym->name;
    case ATOM_OBJ:
        return "<obj>";
    default:
        return "?" + std::to_string(a.a_type);
    }
}

// Bound to "anything", so it gets selectors the class does not name, with their arguments as an
// array. The line is logged before any edit, so a "clear" is recorded even though it empties the
// buffer it came from.
void *recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + atom_text(argv[i]);
    x->log->push_back(line);
    if (x->edits && s == gensym("clear"))
        binbuf_clear(x->edits);
    if (x->edits && s == gensym("grow")) {
        std::vector<atom> more(600);
        for (auto &a : more)
            atom_setlong(&a, 9);
        binbuf_insq(x->edits, qlong(more.size()), more.data(), 1, 0);
    }
    return x;
}

qorclass *recorder_class() {
    // The static runs the lambda on the first call only, so the class is created and registered
    // once for the whole process.
    static qorclass *c = [] {
        qorclass *k =
            class_new("binbuf_eval_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, qor::as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A recorder bound to a symbol for the length of a test.
struct Bound {
    std::vector<std::string> log;
    Recorder *x;
    symbol *name;
    explicit Bound(const char *n) : x(static_cast<Recorder *>(object_alloc(recorder_class()))) {
        // x keeps a pointer to this log, so a Bound must stay where it was built and outlive the
        // messages sent to x.
        x->log = &log;
        name = gensym(n);
        name->thing = &x->ob;
    }
    ~Bound() {
        // The symbol is unbound before the object is freed, so a lookup by name cannot reach freed
        // memory.
        name->thing = nullptr;
        freeobject(x);
    }
    std::string all() const {
        std::string out;
        for (const auto &l : log)
            out += (out.empty() ? "" : " | ") + l;
        return out;
    }
};

using qor::test::BinbufPtr;

BinbufPtr from_text(const std::string &s) {
    BinbufPtr b(binbuf_new());
    handle h = sysmem_newhandle(qlong(s.size()));
    memcpy(*h, s.data(), s.size());
    EXPECT_EQ(binbuf_text(b.get(), h, qlong(s.size())), 0);
    sysmem_freehandle(h);
    return b;
}

// Starts from a null pointer that atombuf_text fills in; the caller must release the result with
// atombuf_free.
atombuf *parse(const std::string &s) {
    atombuf *ab = nullptr;
    handle h = sysmem_newhandle(qlong(s.size()));
    memcpy(*h, s.data(), s.size());
    atombuf_text(&ab, h, qlong(s.size()));
    sysmem_freehandle(h);
    return ab;
}

// Evaluates text both ways: as message-box contents and as a buffer.
void *eval_box(const std::string &text, std::vector<atom> args, void *receiver) {
    // args[0] stands for $0 here, so {0, 5, 6} gives $1 the value 5. The return value comes from a
    // receiver and is not part of ab, so ab can be freed before it is handed back.
    atombuf *ab = parse(text);
    void *r = aeval(ab->a_argc, ab->a_argv, qlong(args.size()), args.data(), receiver);
    atombuf_free(ab);
    return r;
}
void *eval_buffer(const std::string &text, std::vector<atom> args, void *receiver) {
    BinbufPtr b = from_text(text);
    return binbuf_make(b.get(), qlong(args.size()), args.data(), receiver);
}

// A message without a selector gets one from its contents: a lone 2 becomes "int 2", and "2.5 x"
// becomes a list. A comma keeps the receiver, while a semicolon makes the next symbol name a new
// one. So "set 3" goes to the target passed in and the messages after it go to foo.
TEST(BinbufEval, ASemicolonThenASymbolNamesTheReceiver) {
    for (auto run : {eval_box, eval_buffer}) {
        Bound foo("binbuf_eval_foo");
        Bound target("binbuf_eval_target");
        void *r = run("; binbuf_eval_foo bar 1, 2", {}, nullptr);
        EXPECT_EQ(foo.all(), "bar 1 | int 2");
        EXPECT_EQ(r, foo.x);

        run("set 3; binbuf_eval_foo 1; binbuf_eval_foo 2.5 x, 4 5", {}, target.x);
        EXPECT_EQ(target.all(), "set 3");
        EXPECT_EQ(foo.all(), "bar 1 | int 2 | int 1 | list 2.5f x | list 4 5");
    }
}

TEST(BinbufEval, DollarArgumentsInTheBody) {
    Bound target("binbuf_eval_target");
    eval_box("$1 $2", {L(0), L(5), L(6)}, target.x);
    eval_buffer("$1 $2, set $2 $1", {L(0), S("a"), L(6)}, target.x);
    EXPECT_EQ(target.all(), "list 5 6 | a 6 | set 6 a");

    // A dollar-symbol makes a new symbol from the argument's text.
    target.log.clear();
    eval_box("set $1-x $0-y", {L(1001), S("foo")}, target.x);
    EXPECT_EQ(target.all(), "set foo-x 1001-y");
}

TEST(BinbufEval, AnUnknownReceiverIsPostedAndTheRestStillRuns) {
    for (auto run : {eval_box, eval_buffer}) {
        PostCapture cap;
        Bound foo("binbuf_eval_foo");
        run("; binbuf_eval_nosuch 1, 2; binbuf_eval_foo 3", {}, nullptr);
        EXPECT_TRUE(cap.contains("binbuf_eval_nosuch: no such object", POST_KIND_ERROR));
        EXPECT_EQ(foo.all(), "int 3");

        cap.clear();
        // With no receiver passed, the first atom must name one even without a semicolon before
        // it, so the 1 is refused.
        run("1 2; binbuf_eval_foo 4", {}, nullptr);
        EXPECT_TRUE(cap.contains("1: not a symbol", POST_KIND_ERROR));
        EXPECT_EQ(foo.all(), "int 3 | int 4");
    }
}

TEST(BinbufEval, DollarReceivers) {
    PostCapture cap;
    Bound foo("binbuf_eval_foo");
    Bound foox("binbuf_eval_foo-x");
    eval_box("$1 bang; $1-x bang", {L(0), S("binbuf_eval_foo")}, nullptr);
    EXPECT_EQ(foo.all(), "bang");
    EXPECT_EQ(foox.all(), "bang");

    struct Case {
        const char *text;
        std::vector<atom> args;
        const char *posted;
    } cases[] = {
        {"$1 bang", {L(0), L(7)}, "7: not a symbol"},
        {"$3 bang", {L(0), L(7)}, "$3: argument out of range"},
        {"$5-x bang", {L(0), L(7)}, "$5-x: argument out of range"},
        {"$1 bang", {L(0), S("binbuf_eval_unbound")}, "binbuf_eval_unbound: no such object"},
        {"$1-y bang", {L(0), S("binbuf_eval_foo")}, "binbuf_eval_foo-y: no such object"},
    };
    // The extra message to foo shows that evaluation goes on after the error. With two arguments
    // only $0 and $1 exist, so $3 and $5 are out of range.
    for (const Case &c : cases) {
        for (auto run : {eval_box, eval_buffer}) {
            cap.clear();
            run(std::string(c.text) + "; binbuf_eval_foo after", c.args, nullptr);
            EXPECT_TRUE(cap.contains(c.posted, POST_KIND_ERROR)) << c.text;
            EXPECT_EQ(foo.log.back(), "after") << c.text;
        }
    }
}

// Three arguments make $0 to $2 valid. "$3" then arrives as the symbol "$3", while "$4-x" loses
// its "$" and arrives as "4-x".
TEST(BinbufEval, OutOfRangeArgumentsBecomeSymbols) {
    Bound target("binbuf_eval_target");
    PostCapture cap;
    eval_box("set $3 $4-x", {L(0), L(1), L(2)}, target.x);
    EXPECT_TRUE(cap.contains("\"$\" variable out of range (3)", POST_KIND_ERROR));
    EXPECT_TRUE(cap.contains("\"$\" symbol variable out of range", POST_KIND_ERROR));
    cap.clear();
    eval_buffer("set $3 $4-x", {L(0), L(1), L(2)}, target.x);
    EXPECT_EQ(cap.count("\"$\" variable out of range", POST_KIND_ERROR), 2u);
    EXPECT_EQ(target.all(), "set $3 4-x | set $3 4-x");
}

TEST(BinbufEval, PoundTypedZerosOnlyInMessageBoxContents) {
    Bound target("binbuf_eval_target");
    // Index 0 and the letter x are not taken as typed arguments, so #i0 and #x1 stay symbols.
    eval_box("set #i1 #f2 #i0 #x1", {}, target.x);
    eval_buffer("set #i1 #f2", {}, target.x);
    EXPECT_EQ(target.all(), "set 0 0f #i0 #x1 | set #i1 #f2");
}

TEST(BinbufEval, BadAtomsSkipTheirMessageOnly) {
    Bound target("binbuf_eval_target");
    PostCapture cap;
    atom msg[6];
    msg[0] = S("set");
    atom_setobj(&msg[1], target.x);
    msg[2].a_type = ATOM_COMMA;
    msg[3] = S("next");
    msg[4] = L(1);
    msg[5].a_type = ATOM_SEMI;
    aeval(6, msg, 0, nullptr, target.x);
    EXPECT_TRUE(cap.contains("bad argument (4)", POST_KIND_ERROR));

    BinbufPtr b(binbuf_new());
    binbuf_insq(b.get(), 6, msg, 1, 0);
    binbuf_make(b.get(), 0, nullptr, target.x);
    EXPECT_TRUE(cap.contains("binbuf_eval_recorder: bad argument", POST_KIND_ERROR));
    EXPECT_EQ(target.all(), "next 1 | next 1");

    // An argument that is an object cannot start a message.
    cap.clear();
    atom obj;
    atom_setobj(&obj, target.x);
    std::vector<atom> args = {L(0), obj};
    eval_box("$1 2, ok", args, target.x);
    EXPECT_TRUE(cap.contains("badly formed message", POST_KIND_ERROR));
    EXPECT_EQ(target.log.back(), "ok");
}

int g_alerts = 0;
int count_alert(void *, const qor::AlertRequest &r) {
    if (std::string(r.message) == "Message stack overflow")
        ++g_alerts;
    return 0;
}

TEST(BinbufEval, AMessageLargerThanTheScratchIsDropped) {
    Bound target("binbuf_eval_target");
    auto previous = qor::alert_setresponder(count_alert, nullptr);
    g_alerts = 0;
    BinbufPtr b = from_text("set 1 2 3 4; binbuf_eval_target a b");
    // With a limit of 3, "set 1 2 3 4" has five atoms and is dropped with an alert, while the
    // two-atom message "a b" still fits.
    binbuf_eval_dynamic(b.get(), 0, nullptr, target.x, 3);
    EXPECT_EQ(g_alerts, 1);
    EXPECT_EQ(target.all(), "a b");

    // Size 0 leaves room for every atom.
    target.log.clear();
    binbuf_eval_dynamic(b.get(), 0, nullptr, target.x, 0);
    EXPECT_EQ(target.all(), "set 1 2 3 4 | a b");
    std::vector<atom> big(5000, L(1));
    BinbufPtr huge(binbuf_new());
    binbuf_insq(huge.get(), qlong(big.size()), big.data(), 1, 0);
    target.log.clear();
    binbuf_eval_dynamic(huge.get(), 0, nullptr, target.x, 0);
    ASSERT_EQ(target.log.size(), 1u);
    EXPECT_EQ(target.log[0].size(), std::string("list").size() + 2 * 5000);
    g_alerts = 0;
    // The scratch that binbuf_eval uses is smaller than 5000 atoms, so the buffer that just worked
    // now raises the alert.
    binbuf_eval(huge.get(), 0, nullptr, target.x);
    EXPECT_EQ(g_alerts, 1);
    qor::alert_setresponder(previous.responder, previous.context);
}

// Here the caller's first argument is $1, unlike binbuf_make, where it is $0. $2 and $9 were not
// given and become 0. The number behind $0 is not known in advance, so the test checks the text
// before it and that two calls differ.
TEST(BinbufEval, BinbufEvalPadsItsArgumentsWithAUniqueNumber) {
    Bound target("binbuf_eval_target");
    BinbufPtr b = from_text("set $1 $2 $9 $0-u");
    atom given = S("g");
    binbuf_eval(b.get(), 1, &given, target.x);
    binbuf_eval(b.get(), 1, &given, target.x);
    ASSERT_EQ(target.log.size(), 2u);
    EXPECT_EQ(target.log[0].rfind("set g 0 0 ", 0), 0u);
    EXPECT_NE(target.log[0], target.log[1]); // "$0-u" differs from call to call
}

// "clear" empties the buffer, including the 1200 atoms that the two "grow" messages added, so
// "after 1 2 3" is not delivered. The evaluator must look at the buffer afresh after each message
// rather than keep a pointer into its storage.
TEST(BinbufEval, AReceiverMayEditTheBufferBeingEvaluated) {
    Bound target("binbuf_eval_target");
    BinbufPtr b = from_text("grow, grow, clear, after 1 2 3");
    target.x->edits = b.get();
    binbuf_make(b.get(), 0, nullptr, target.x);
    EXPECT_EQ(target.all(), "grow | grow | clear");
    EXPECT_EQ(binbuf_countatoms(b.get()), 0);
}

TEST(BinbufEval, LoadevalAnswersOnlyTheNewestObject) {
    Bound foo("binbuf_eval_foo");
    BinbufPtr b = from_text("; binbuf_eval_foo make");
    // The message is delivered even when the result is null, as the two "make" entries at the end
    // show; the answer depends on g_qor_newest matching what the receiver returned.
    EXPECT_EQ(binbuf_loadeval(b.get(), 0, nullptr, nullptr), nullptr);
    g_qor_newest = &foo.x->ob;
    EXPECT_EQ(binbuf_loadeval(b.get(), 0, nullptr, nullptr), foo.x);
    // Reset because foo is freed at the end of the test and the global would keep its address.
    g_qor_newest = nullptr;

    BinbufPtr table = from_text("table 1 2 3");
    EXPECT_EQ(binbuf_loadeval(table.get(), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(foo.all(), "make | make");
}

TEST(BinbufEval, ChkloadKnowsLegacyDocuments) {
    struct Case {
        const char *text;
        qlong loadable;
    } cases[] = {{"#N vpatcher", 1}, {"qor v2;", 1}, {"new", 1}, {"table 1", 1},
                 {"1 #N", 0},        {"other", 0},   {"", 0}};
    // The temporary buffer lives until the end of the full expression, so the pointer from get()
    // stays valid through the call.
    for (const Case &c : cases)
        EXPECT_EQ(binbuf_chkload(from_text(c.text).get()), c.loadable) << c.text;
}

TEST(BinbufEval, VinsertBuildsOneMessage) {
    BinbufPtr b(binbuf_new());
    binbuf_vinsert(b.get(), "lfsxo", 3, 0.1, gensym("#1"), b.get());
    qlong ti = 0, vo = 0;
    atom a[5];
    for (auto &x : a)
        ASSERT_EQ(binbuf_getatom(b.get(), &ti, &vo, &x), 0);
    EXPECT_EQ(a[0].a_w.w_long, 3);
    // The float passes through single precision, so 0.1 comes back as double(0.1f).
    EXPECT_EQ(a[1].a_w.w_float, double(0.1f));
    EXPECT_EQ(a[2].a_type, ATOM_DOLLAR); // "#1" re-typed by insert
    EXPECT_EQ(a[3].a_type, ATOM_OBJ);
    EXPECT_EQ(a[4].a_type, ATOM_SEMI);
    // Both calls close their message with a semicolon, so this one number adds two atoms to the
    // five already there.
    binbuf_vinsert(b.get(), "l", -5);
    EXPECT_EQ(binbuf_countatoms(b.get()), 7);
}

// args[0] is $1 here. 25 arguments bring a warning, but $1 and $9 still get 1 and 9. With two
// arguments $9 stays as written, and with none both do.
TEST(BinbufEval, AtombufEvalPassesAtMostNineteenArguments) {
    Bound target("binbuf_eval_target");
    PostCapture cap;
    atombuf *ab = parse("set $1 $9");
    std::vector<atom> args;
    for (int i = 1; i <= 25; ++i)
        args.push_back(L(i));
    atombuf_eval(ab, qlong(args.size()), args.data(), target.x);
    EXPECT_TRUE(cap.contains("atombuf_eval", POST_KIND_WARNING));
    atombuf_eval(ab, 2, args.data(), target.x);
    atombuf_eval(ab, 0, nullptr, target.x);
    EXPECT_EQ(target.all(), "set 1 9 | set 1 $9 | set $1 $9");
    atombuf_free(ab);
}

} // namespace
