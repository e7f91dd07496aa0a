/*
** tests/objects/operators/operator_test.cpp
** The seventeen operator objects as box text makes them: every operator
** in both forms over the operands where arithmetic goes wrong (0, ±1, the
** 64-bit limits, NaN, the infinities) against results worked out here in
** wider arithmetic; the cases a patch meets (a float argument, a divisor
** of 0, "set", shifts past 63); "int only" for a float argument where
** there is no float form; the names, documentation files and assistance.
*/
#include "boxes/objectbox/placeholder_object.h"
#include "objects/objects_entries.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Operators are made from box text and sent operands, and what leaves their outlet is compared
// with results computed separately here. make() builds the box and hangs a Recorder on its first
// outlet; compute() or send() delivers messages; the Recorder turns each output into text in the
// fixture's sent list. The expected side takes the same route: int_result() and float_result()
// give a Sent, which describe() turns into text. All recorders share that one list, so it has to
// be cleared between computations.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- what an operator sent ----

struct Sent {
    // Selects which of the two values counts; the other is left at 0.
    bool is_float;
    int64_t i;
    double f;
};

// Results are compared as text because NaN never equals itself; every NaN becomes "float nan",
// whatever its sign. Seventeen significant digits keep different doubles apart, and "-0" stays
// distinct from "0".
std::string describe(const Sent &s) {
    if (!s.is_float)
        return "int " + std::to_string(s.i);
    if (std::isnan(s.f))
        return "float nan";
    char text[64];
    std::snprintf(text, sizeof text, "float %.17g", s.f);
    return text;
}

struct Recorder {
    // First in the struct, so that a pointer to the Recorder also serves as a pointer to its
    // object.
    object ob;
    // Borrowed from the fixture, not owned.
    std::vector<std::string> *sent;
};

void recorder_int(Recorder *x, qlong v) { x->sent->push_back(describe({false, v, 0})); }
void recorder_float(Recorder *x, double v) { x->sent->push_back(describe({true, 0, v})); }
// Takes any message other than int and float, so an unexpected one shows up in the comparison
// instead of passing unnoticed.
void recorder_anything(Recorder *x, symbol *s, qlong, atom *) {
    x->sent->push_back(std::string("other ") + s->name);
}

// Built at the first call and kept for the rest of the run, so every recorder shares one class.
qorclass *recorder_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("operator_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, M(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(recorder_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, M(recorder_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// ---- results worked out here ----

using Wide = __int128;

// Keeps the low 64 bits, as two's complement arithmetic does: kMax + 1 is 2^63 in wide form and
// comes back as kMin.
int64_t wrapped(Wide v) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<unsigned __int128>(v)));
}

// A double as an integer form takes it: truncated, NaN as 0, saturated.
int64_t truncated(double v) {
    if (std::isnan(v))
        return 0;
    // The limits are not symmetrical: 2^63 is one more than kMax and must saturate, while -2^63 is
    // exactly kMin and can be cast. Casting a value outside the range would be undefined.
    if (v >= 0x1p63)
        return kMax;
    if (v < -0x1p63)
        return kMin;
    return static_cast<int64_t>(std::trunc(v));
}

// The remainder takes the sign of r, so 64 is added and the remainder taken again to land in 0 to
// 63: -1 gives 63, 64 gives 0, 65 gives 1.
int shift_count(int64_t r) { return static_cast<int>(((r % 64) + 64) % 64); }

// C++ division drops the fraction toward zero, but a right shift that keeps the sign rounds down.
// -3 / 2 is -1 with a remainder, and the signs differ, so the result is -2.
Wide floor_div(Wide a, Wide b) {
    Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// No step overflows in 128 bits: the largest product, kMin * kMin, is 2^126. Only value() cuts the
// result to 64 bits, so kMin / -1 is 2^63 first and then wraps to kMin.
Sent int_result(const std::string &op, int64_t l, int64_t r) {
    const Wide L = l, R = r;
    // With a right operand of 0, "/" therefore gives the left operand and "%" gives 0.
    const Wide divisor = r == 0 ? 1 : R;
    auto yes = [](bool b) { return Sent{false, b ? 1 : 0, 0}; };
    auto value = [](Wide v) { return Sent{false, wrapped(v), 0}; };
    if (op == "+") return value(L + R);
    if (op == "-") return value(L - R);
    if (op == "*") return value(L * R);
    if (op == "/") return value(L / divisor);
    if (op == "%") return value(L % divisor);
    if (op == ">") return yes(l > r);
    if (op == ">=") return yes(l >= r);
    if (op == "<") return yes(l < r);
    if (op == "<=") return yes(l <= r);
    if (op == "==") return yes(l == r);
    if (op == "!=") return yes(l != r);
    if (op == "&&") return yes(l != 0 && r != 0);
    if (op == "||") return yes(l != 0 || r != 0);
    if (op == "&") return value(L & R);
    if (op == "|") return value(L | R);
    // Multiplying by a power of two stands in for the shift, which also works for a negative left
    // operand. 5 << 65 has a count of 1 and gives 10.
    if (op == "<<") return value(L * (Wide(1) << shift_count(r)));
    if (op == ">>") return value(floor_div(L, Wide(1) << shift_count(r)));
    ADD_FAILURE() << "no such operator " << op;
    return {};
}

// Unlike the integer form, a right operand of 0 is used as it is: 2 / 0 is infinity and 0 / 0 is
// NaN. Comparisons yield ints, and with a NaN operand only "!=" is true.
Sent float_result(const std::string &op, double l, double r) {
    auto yes = [](bool b) { return Sent{false, b ? 1 : 0, 0}; };
    auto value = [](double v) { return Sent{true, 0, v}; };
    if (op == "+") return value(l + r);
    if (op == "-") return value(l - r);
    if (op == "*") return value(l * r);
    // Not the same as l / r: with both at 1e-310 the reciprocal overflows to infinity, so the
    // result is infinity and not 1.
    if (op == "/") return value(l * (1.0 / r)); // by the reciprocal kept when r came
    // The result takes the sign of the left operand, so -7.5 % 2.5 is -0; a right operand of 0
    // gives NaN.
    if (op == "%") return value(std::fmod(l, r));
    if (op == ">") return yes(l > r);
    if (op == ">=") return yes(l >= r);
    if (op == "<") return yes(l < r);
    if (op == "<=") return yes(l <= r);
    if (op == "==") return yes(l == r);
    if (op == "!=") return yes(l != r);
    ADD_FAILURE() << "no float form of " << op;
    return {};
}

struct OperatorInfo {
    const char *text;
    const char *file;
    // False means that a float argument makes only a placeholder; the float matrix skips these
    // operators.
    bool has_float;
};

// Drives the matrix and naming tests. An entry added here also needs a branch in int_result(), and
// one in float_result() if it has a float form, or the matrix reports an unknown operator.
const OperatorInfo kOperators[] = {
    {"+", "plus", true},          {"-", "minus", true},          {"*", "times", true},
    {"/", "div", true},           {">", "greaterthan", true},    {">=", "greaterthaneq", true},
    {"<", "lessthan", true},      {"<=", "lessthaneq", true},    {"==", "equals", true},
    {"!=", "notequals", true},    {"&&", "logand", false},       {"&", "bitand", false},
    {"||", "logor", false},       {"|", "bitor", false},         {"%", "modulo", true},
    {">>", "shiftright", false},  {"<<", "shiftleft", false},
};

// ---- the fixture ----

class Operators : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        obj2_init();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    // The patchers go first: their boxes' outlets still lead to the recorders.
    void TearDown() override {
        PatcherTest::TearDown();
        for (object *x : loose)
            object_free(x);
    }

    // The object of a box of that text, its outlet recorded into `sent`.
    object *make(const char *text) {
        // Null covers both a box that was not made and one holding a placeholder, so a caller's
        // single null check catches an operator that failed to appear. The recorder goes into
        // loose to be freed after the patchers; the operator itself stays with its box.
        object *box = make_object_box(p, text);
        object *x = box ? jbox_get_object(box) : nullptr;
        if (!x || jbogus_is(x))
            return nullptr;
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        r->sent = &sent;
        loose.push_back(&r->ob);
        outlet_add(outlet_nth(x, 0), r);
        return x;
    }

    // "int 3", "float 2.5", "bang", "set 10"; "right ..." goes to the
    // right inlet.
    static void send(object *x, const std::string &message) {
        std::string text = message;
        object *to = x;
        // rfind with position 0 matches only at the start, and the six characters removed are
        // "right " with its space.
        if (text.rfind("right ", 0) == 0) {
            to = static_cast<object *>(inlet_nth(x, 1));
            text = text.substr(6);
        }
        // A failure here returns from send() only, not from the test that called it.
        ASSERT_NE(to, nullptr);
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, text.c_str()), QERR_NONE);
        // Words the message text reads as symbols: "nan", "-inf", "1e300".
        for (qlong i = 1; i < argc; ++i)
            if (atom_gettype(argv + i) == ATOM_SYM) {
                // The whole word has to be read as a number: "nan" becomes a float atom, while
                // "foo" stays a symbol.
                const char *word = atom_getsym(argv + i)->name;
                char *end = nullptr;
                const double v = std::strtod(word, &end);
                if (end != word && *end == '\0')
                    atom_setfloat(argv + i, v);
            }
        // The first atom is the message name and the rest its arguments, so "bang" goes out with a
        // count of 0.
        object_method_typed(to, atom_getsym(argv), argc - 1, argv + 1, nullptr);
        sysmem_freeptr(argv);
    }
    // The atom is filled directly, without passing through text, so NaN and the 64-bit limits
    // arrive exactly as given. The message name always agrees with the atom's type.
    static void send_number(object *to, bool as_float, double f, int64_t i) {
        atom a;
        if (as_float)
            atom_setfloat(&a, f);
        else
            atom_setlong(&a, i);
        object_method_typed(to, gensym(as_float ? "float" : "int"), 1, &a, nullptr);
    }
    // One computation: the right operand through the right inlet, then the
    // left one; exactly one message comes out.
    std::string compute(object *x, bool floats, double lf, int64_t li, double rf, int64_t ri) {
        // The right operand goes first because the left inlet triggers the calculation. The list
        // is cleared in between, so only what the left operand causes is counted. floats selects
        // which pair of operands is sent; the other pair is ignored.
        send_number(static_cast<object *>(inlet_nth(x, 1)), floats, rf, ri);
        sent.clear();
        send_number(x, floats, lf, li);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? "nothing" : sent.back();
    }

    object *p = nullptr;
    std::vector<std::string> sent;
    // Objects that belong to no patcher, freed one by one in TearDown.
    std::vector<object *> loose;
};

// ---- the matrix ----

TEST_F(Operators, EveryIntegerFormOverTheHardOperands) {
    // Chosen for the awkward pairs: division by 0, kMin / -1, sums and products past 64 bits,
    // shift counts of 64 and above or below 0. One object serves all 121 pairs, so a right operand
    // left over from the pair before would show as a wrong result.
    const int64_t operands[] = {0, 1, -1, 7, -3, 64, 65, kMin, kMax, kMin + 1, kMax - 1};
    for (const OperatorInfo &op : kOperators) {
        // Without an argument the operator takes its integer form.
        object *x = make(op.text);
        ASSERT_NE(x, nullptr) << op.text;
        for (int64_t l : operands)
            for (int64_t r : operands)
                EXPECT_EQ(compute(x, false, 0, l, 0, r), describe(int_result(op.text, l, r)))
                    << l << " " << op.text << " " << r;
    }
}

// Floats reach an integer form at either inlet: truncated toward zero, NaN
// as 0, beyond the 64-bit range as its limits.
TEST_F(Operators, EveryIntegerFormTakesAnyFloatAsASaturatedInteger) {
    // 0.5 truncates to 0 and so also exercises the replaced divisor; the two powers of two lie
    // just outside and just inside the 64-bit range.
    const double operands[] = {kNaN, kInf, -kInf, 1e300, -1e300, 0x1p63, -0x1p63, 3.9, -3.9, 0.5};
    for (const OperatorInfo &op : kOperators) {
        object *x = make(op.text);
        ASSERT_NE(x, nullptr) << op.text;
        for (double l : operands)
            for (double r : operands)
                EXPECT_EQ(compute(x, true, l, 0, r, 0),
                          describe(int_result(op.text, truncated(l), truncated(r))))
                    << l << " " << op.text << " " << r;
    }
}

TEST_F(Operators, EveryFloatFormOverTheHardOperands) {
    // double(kMax) rounds up to 2^63. -0.0 is listed beside 0.0 because dividing by it gives the
    // opposite infinity.
    const double operands[] = {0.0,  -0.0, 1.0, -1.0, 2.5, -0.5, double(kMin), double(kMax),
                               kNaN, kInf, -kInf, 1e-310};
    for (const OperatorInfo &op : kOperators) {
        if (!op.has_float)
            continue;
        // The argument only selects the float form; compute() replaces its value before every
        // calculation.
        object *x = make((std::string(op.text) + " 0.5").c_str());
        ASSERT_NE(x, nullptr) << op.text;
        for (double l : operands)
            for (double r : operands)
                EXPECT_EQ(compute(x, true, l, 0, r, 0), describe(float_result(op.text, l, r)))
                    << l << " " << op.text << " " << r;
    }
}

// ---- what a patch meets ----

struct PatchCase {
    const char *box;
    std::vector<std::string> messages;
    // Everything the messages together send, in order; an empty list means that nothing may come
    // out.
    std::vector<std::string> sent;
};

TEST_F(Operators, TheCasesAPatchMeets) {
    // Some rows combine two rules. In "% 5" with 0.9 at the right inlet, 0.9 truncates to 0, the 0
    // becomes 1, and 7 % 1 is 0. In "<< -1" the count is 63, and 1 shifted by 63 is kMin.
    const PatchCase cases[] = {
        // The argument's type decides the form, the input is truncated first.
        {"+ 1.5", {"int 3"}, {"float 4.5"}},
        {"+ 1", {"float 3.5"}, {"int 4"}},
        {"+ 1", {"float -3.5"}, {"int -2"}},
        {"+", {"int 3"}, {"int 3"}},
        {"+ foo", {"int 3"}, {"int 3"}}, // a symbol argument is 0
        {"+ 2 9", {"int 3"}, {"int 5"}}, // only the first argument counts
        // A divisor of 0 becomes 1, from the box text or the right inlet.
        {"/ 0", {"int 7"}, {"int 7"}},
        {"% 0", {"int 7"}, {"int 0"}},
        {"/ 5", {"right int 0", "int 7"}, {"int 7"}},
        {"% 5", {"right float 0.9", "int 7"}, {"int 0"}},
        {"/ 2", {"int -7"}, {"int -3"}},
        {"% 2", {"int -7"}, {"int -1"}},
        {"% -2", {"int 7"}, {"int 1"}},
        // The float "/" multiplies by the reciprocal kept when r is set.
        {"/ 4.", {"int 2"}, {"float 0.5"}},
        {"/ 0.", {"int 2"}, {"float inf"}},
        {"/ 0.", {"int -2"}, {"float -inf"}},
        {"/ 0.", {"int 0"}, {"float nan"}},
        {"/ 1.5", {"right float 4", "int 2"}, {"float 0.5"}},
        {"/ 1.5", {"right int 0", "float 1"}, {"float inf"}},
        // The float "%" sends floats through its int outlet.
        {"% 2.5", {"int 7"}, {"float 2"}},
        {"% 2.5", {"float -7.5"}, {"float -0"}},
        // "set" stores, "bang" computes again with what is stored.
        {"- 3", {"set 10", "bang"}, {"int 7"}},
        {"- 3", {"set 10"}, {}},
        {"- 3.5", {"set 10", "bang"}, {"float 6.5"}},
        {"- 3.5", {"set 10.25", "bang", "bang"}, {"float 6.75", "float 6.75"}},
        {"* 2", {"int 5", "right int 3", "bang"}, {"int 10", "int 15"}},
        {"+", {"bang"}, {"int 0"}},
        {"+ 0.5", {"bang"}, {"float 0.5"}},
        // Shifts take the low six bits of the right operand; ">>" keeps the sign.
        {">> 1", {"int -3"}, {"int -2"}},
        {"<< 64", {"int 5"}, {"int 5"}},
        {"<< 65", {"int 5"}, {"int 10"}},
        {"<< -1", {"int 1"}, {"int " + std::to_string(kMin)}},
        {">> 63", {"int -1"}, {"int -1"}},
        // Float comparisons send ints.
        {"> 2.5", {"int 3"}, {"int 1"}},
        {"== 0.5", {"float 0.5"}, {"int 1"}},
        {"!= 0.5", {"float 0.5"}, {"int 0"}},
        // Wrapping instead of trapping or undefined results.
        {"+ 1", {"int " + std::to_string(kMax)}, {"int " + std::to_string(kMin)}},
        {"- 1", {"int " + std::to_string(kMin)}, {"int " + std::to_string(kMax)}},
        {"* -1", {"int " + std::to_string(kMin)}, {"int " + std::to_string(kMin)}},
        {"/ -1", {"int " + std::to_string(kMin)}, {"int " + std::to_string(kMin)}},
        {"% -1", {"int " + std::to_string(kMin)}, {"int 0"}},
        {"+ 0", {"float nan"}, {"int 0"}},
        {"+ 0", {"float 1e300"}, {"int " + std::to_string(kMax)}},
        {"+ 1", {"right float -inf", "int 0"}, {"int " + std::to_string(kMin)}},
        {"&& 3", {"int 2", "int 0"}, {"int 1", "int 0"}},
        {"|| 0", {"int 0", "int -5"}, {"int 0", "int 1"}},
        {"& 12", {"int 10"}, {"int 8"}},
        {"| 12", {"int 10"}, {"int 14"}},
    };
    for (const PatchCase &c : cases) {
        SCOPED_TRACE(c.box);
        // Operators from earlier rows write to the same list, so each row starts from an empty
        // one.
        sent.clear();
        object *x = make(c.box);
        ASSERT_NE(x, nullptr);
        for (const std::string &m : c.messages)
            send(x, m);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(Operators, AFloatArgumentWithoutAFloatFormMakesNothingAndSaysIntOnly) {
    // The same six operators whose has_float is false in the table.
    for (const char *op : {"&&", "&", "||", "|", ">>", "<<"}) {
        SCOPED_TRACE(op);
        // A new capture for each operator, so the count of "int only" covers that operator alone.
        PostCapture capture;
        object *box = make_object_box(p, (std::string(op) + " 1.5").c_str());
        ASSERT_NE(box, nullptr);
        // The box itself is still made; only its object is a placeholder.
        EXPECT_TRUE(jbogus_is(jbox_get_object(box)));
        size_t said = 0;
        for (const PostCapture::Line &line : capture.lines())
            if (line.text == "int only") {
                EXPECT_EQ(line.kind, POST_KIND_ERROR);
                // The error has to name the box as its owner, which is why the lines are walked
                // here instead of merely counted.
                EXPECT_EQ(line.owner, box);
                ++said;
            }
        EXPECT_EQ(said, 1u);
    }
}

// ---- names, files and texts ----

TEST_F(Operators, EachIsMadeByItsTextAndKnowsItsDocumentationFile) {
    for (const OperatorInfo &op : kOperators) {
        SCOPED_TRACE(op.text);
        object *fix = make(op.text);
        ASSERT_NE(fix, nullptr);
        EXPECT_EQ(object_classname(fix), gensym(op.text));
        // Looking up the name finds the integer form's class.
        EXPECT_EQ(class_findbyname(gensym("box"), gensym(op.text)), object_class(fix));
        if (op.has_float) {
            object *flt = make((std::string(op.text) + " 2.5").c_str());
            ASSERT_NE(flt, nullptr);
            EXPECT_EQ(object_classname(flt), gensym(op.text));
            // The float form shares the name but is a class of its own, so telling the two apart
            // takes the class pointer, not the name.
            EXPECT_NE(object_class(flt), object_class(fix));
        }
        char file[PATH_FILENAME_MAX] = {};
        EXPECT_EQ(nametab_filename(file, gensym(op.text)), 1);
        EXPECT_STREQ(file, op.file);
        EXPECT_EQ(nametab_objectcount(op.file), 2) << "one name, recorded once";
    }
}

TEST_F(Operators, AssistanceNamesTheOperatorAsTyped) {
    struct Case {
        const char *box;
        const char *outlet;
    };
    // One box with an int argument, one in the float form and one with no argument at all.
    for (const Case &c : {Case{"+ 1", "Result = Left + Right"},
                          Case{">= 2.5", "Result = Left >= Right"},
                          Case{"<<", "Result = Left << Right"}}) {
        SCOPED_TRACE(c.box);
        object *x = make(c.box);
        ASSERT_NE(x, nullptr);
        char text[512] = {};
        // The first number is 1 for an inlet and 2 for an outlet, the second is its index, and the
        // text is written to the buffer.
        object_method(x, gensym("assist"), nullptr, qlong(1), qlong(0), text);
        EXPECT_STREQ(text, "Set Left Operand, Trigger the Calculation");
        object_method(x, gensym("assist"), nullptr, qlong(1), qlong(1), text);
        EXPECT_STREQ(text, "Set Right Operand");
        object_method(x, gensym("assist"), nullptr, qlong(2), qlong(0), text);
        EXPECT_STREQ(text, c.outlet);
        char cold = 0;
        object_method(x, gensym("inletinfo"), nullptr, qlong(0), &cold);
        EXPECT_EQ(cold, 0);
        object_method(x, gensym("inletinfo"), nullptr, qlong(1), &cold);
        // Only the right inlet is cold: it stores its operand without starting a calculation.
        EXPECT_EQ(cold, 1);
    }
    // Outside a box there is no text to name it by.
    auto *loose_op = static_cast<object *>(object_new_typed(gensym("box"), gensym("+"), 0, nullptr));
    ASSERT_NE(loose_op, nullptr);
    // It sits in no box, so no patcher would free it.
    loose.push_back(loose_op);
    char name[256] = "unchanged";
    // The -1 says that there is no name, and the buffer must keep what it held; the outlet's
    // assistance then falls back to plain "Result".
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(loose_op, gensym("opname"), name)), -1);
    EXPECT_STREQ(name, "unchanged");
    char text[512] = {};
    object_method(loose_op, gensym("assist"), nullptr, qlong(2), qlong(0), text);
    EXPECT_STREQ(text, "Result");
}

// Boxes joined by patch lines compute along the chain, and the float form
// passes floats down it.
TEST_F(Operators, BoxesJoinedByLinesComputeAlongTheChain) {
    // make() is not used here, since only the last box's output is to be recorded; the first two
    // send to the next box.
    object *a = make_object_box(p, "+ 1");
    object *b = make_object_box(p, "* 2.5");
    object *c = make_object_box(p, "> 10");
    ASSERT_TRUE(a && b && c);
    // Outlet 0 of one box leads to inlet 0 of the next, so every arriving number triggers a
    // calculation there.
    ASSERT_EQ(jpatcher_connectobj(p, a, 0, b, 0, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, b, 0, c, 0, 0, 0, 0), 0);
    object *last = jbox_get_object(c);
    auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
    r->sent = &sent;
    loose.push_back(&r->ob);
    outlet_add(outlet_nth(last, 0), r);
    send(jbox_get_object(a), "int 3");  // (3 + 1) * 2.5 = 10, not above 10
    send(jbox_get_object(a), "int 4");  // 12.5
    send(jbox_get_object(a), "float 3.9"); // truncated: 10 again
    EXPECT_EQ(sent, (std::vector<std::string>{"int 0", "int 1", "int 0"}));
}

} // namespace
