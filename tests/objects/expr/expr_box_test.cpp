/*
** tests/objects/expr/expr_box_test.cpp
** "expr" and "if" boxes in a patcher, fed as patch lines feed them and
** heard through recorders on their outlets and a "receive" for the
** messages "if" sends by name: the inlets each text makes and what they
** store, the argument rules with their messages, lists spread over the
** inlets, "set", and what is sent.
*/
#include "tests/objects/storage/storage_fixture.h"
#include "objects/expr/expr_record.h"
#include "support/post_capture.h"
#include "expr_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace qor::test::storage;
using qor::expr::Expr;
using qor::test::PostCapture;

class ExprBoxes : public StorageCases {
protected:
    // The base fixture is set up first, then the classes, before a test makes boxes of them;
    // "send" and "receive" are needed because "if" can send to a name.
    void SetUp() override {
        StorageCases::SetUp();
        expr_initclass();
        if_initclass();
        receive_initclass();
        send_initclass();
    }
    static std::vector<std::string> posted(const PostCapture &posts) { return qor::test::expr::texts(posts); }
};

// The highest argument number gives the count, so "$i9" alone makes nine inlets and "$f2" two; a
// text without arguments still has one. A signal argument makes no inlet: with arguments 1, 3 and
// 4 and the third a signal, three inlets remain.
TEST_F(ExprBoxes, ExprInletsFollowTheArguments) {
    struct Case {
        const char *box;
        qlong inlets;
        std::vector<std::string> posts = {};
    };
    const std::vector<Case> cases = {
        {"expr $i1 + $f3", 3},
        {"expr $i1 * 2", 1},
        {"expr 1 + 2", 1},
        {"expr $f2", 2},
        {"expr $s4[0] + $i2", 4},
        {"expr $i9", 9},
        {"expr $i1 + $~3", 1},
        {"expr $i1 + $~3 + $f4", 3, {"bad type (14) inlet = 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        PostCapture posts;
        object *box = make_object_box(p, c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(object_classname(jbox_get_object(box)), gensym("expr"));
        EXPECT_EQ(jbox_numinlets(box), c.inlets);
        EXPECT_EQ(jbox_numoutlets(box), 1);
        EXPECT_EQ(posted(posts), c.posts);
    }
}

// Inlets and slots count from 0 and arguments from 1, so inlet 2 feeds slots[2], which is argument
// 3. Argument 2 is not in the text, yet its inlet exists and takes a message without a post.
TEST_F(ExprBoxes, EachInletStoresItsArgumentByTheRules) {
    auto *x = reinterpret_cast<Expr *>(make("expr $i1 + $f3 + $s4[0]"));
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    send(&x->ob, "5.7", 1);    // unused argument 2: an int inlet, ignored
    send(&x->ob, "4", 2);      // float argument 3 takes the int converted
    EXPECT_EQ(x->slots[2].value.v_float, 4.0);
    send(&x->ob, "2.5", 2);
    EXPECT_EQ(x->slots[2].value.v_float, 2.5);
    send(&x->ob, "symbol tab", 3);
    EXPECT_EQ(x->slots[3].value.v_sym, gensym("tab"));
    EXPECT_TRUE(posts.lines().empty());
    EXPECT_TRUE(take().empty()) << "only the left inlet evaluates";
}

TEST_F(ExprBoxes, ExprSendsOnTheLeftInletAndBang) {
    // Each row is a box text, the messages with their inlets (the left one when none is given) and
    // what must be sent. An int argument truncates, so 2.7 becomes 2 and gives 4. "set" stores
    // without sending, so the bang after "set 4 5" gives 4 - 5 = -1, and the values after the
    // second do not change that. Stored values last: 7 in the second inlet is used by the 1 and
    // again by the bang.
    check({
        {"expr $f1 * 2", {{"3"}}, {"0: float 6"}},
        {"expr $i1 * 2", {{"2.7"}}, {"0: int 4"}},
        {"expr $i1 + $i2 + $i3", {{"1 2 3"}}, {"0: int 6"}},
        {"expr $i1 - $i2", {{"set 4 5"}, {"bang"}}, {"0: int -1"}},
        {"expr $i1 - $i2", {{"set 4 5 6 7 8 9 10 11 12 13"}, {"bang"}}, {"0: int -1"}},
        {"expr $i1 + $f2", {{"7", 1}, {"1"}, {"bang"}}, {"0: float 8", "0: float 8"}},
        {"expr 2 + 3", {{"bang"}, {"9"}}, {"0: int 5", "0: int 5"}},
        {"expr $s1[0]", {{"bang"}}, {}},
        {"expr \"$s1\" == \"$s1\"", {{"symbol foo"}}, {}},
    });
}

// Most rows show that the numbers in the messages have two bases: "in1", "ft1" and "sm1" mean the
// second argument and are reported as inlet 2, while the evaluator's "no string for inlet 0"
// counts from 0. A refused value does not stop the evaluation: after "symbol 3" is turned down,
// the box still evaluates and posts that it has no string.
TEST_F(ExprBoxes, ExprArgumentMessages) {
    struct Case {
        const char *box;
        std::vector<Step> steps;
        std::vector<std::string> posts;
    };
    // The long "set" shows the order of storing: the list is spread from its last value to its
    // first, so positions 12, 11 and 10 complain in that order, and the kind of each value picks
    // the wording. Positions 2 to 9 have slots that the text leaves unused, and they take their
    // values silently.
    const std::vector<Case> cases = {
        {"expr $s1[0] + $s2[0]", {{"in1 5"}}, {"expr_integer: bad type for inlet 2"}},
        {"expr $s1[0] + $s2[0]", {{"ft1 5.5"}}, {"expr_flt: bad type for inlet 2"}},
        {"expr $s1[0]", {{"5"}, {"5.5"}}, {"no string for inlet 0", "no string for inlet 0"}},
        {"expr $i1 + $i2", {{"symbol foo", 0}}, {"set: bad type for inlet 1"}},
        {"expr $i1 + $i2", {{"set 1 foo"}}, {"list: bad type for inlet 2"}},
        {"expr $i1 + $s2[0]", {{"set 1 2"}}, {"expr_integer: bad type for inlet 2"}},
        {"expr $f1 + $s2[0]", {{"set 1.5 2.5"}}, {"expr_flt: bad type for inlet 2"}},
        {"expr $i1", {{"set 1 2 3 4 5 6 7 8 9 10 11.5 x"}},
         {"list: inlet out of range 12", "expr_flt: inlet out of range 11",
          "expr_integer: inlet out of range 10"}},
        {"expr $i1", {{"in9 3"}, {"ft9 3.5"}, {"sm9 x"}},
         {"expr_integer: inlet out of range 10", "expr_flt: inlet out of range 10", "list: inlet out of range 10"}},
        {"expr $s1[0] + $i2",
         {{"sm1 x"}, {"symbol 3", 0}},
         {"list: bad type for inlet 2", "list: inlet 1 expects a symbol", "no string for inlet 0"}},
        {"expr $s2[0]", {{"sm1 3"}}, {"list: inlet 2 expects a symbol"}},
        {"expr $s1[0] + 1", {{"symbol expr_box_missing"}}, {"no such table \"expr_box_missing\""}},
        {"expr expr_box_missing[-1]", {{"bang"}}, {"no such table \"expr_box_missing\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        object *x = make(c.box);
        ASSERT_NE(x, nullptr);
        // The capture starts after the box is made, so the lines compared come from the steps
        // alone.
        PostCapture posts;
        for (const Step &s : c.steps)
            send(x, s.message, s.inlet);
        EXPECT_EQ(posted(posts), c.posts);
        // Each line must name the box as its owner, whichever step or part of the evaluation
        // posted it.
        for (const auto &l : posts.lines())
            EXPECT_EQ(l.owner, x);
    }
}

// A text that fails still leaves a box in the patcher, but the object in it is not of the class
// the text asked for. That is why the box must not be null while its class name must differ.
TEST_F(ExprBoxes, BoxesThatCannotBeMade) {
    struct Case {
        const char *box;
        std::vector<std::string> posts;
    };
    // Here the posts are looked up one by one, not compared as a whole, so other lines may stand
    // between them. The blank at the end of "bad expression $i1 > " belongs to the expected line.
    const std::vector<Case> cases = {
        {"expr", {"missing an expression"}},
        {"expr $i1 +", {"missing operand", "+", ""}},
        {"if $i1 > 3", {"if: missing then"}},
        {"if $i1 > then 1", {"missing operand", ">", "", "bad expression $i1 > "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        PostCapture posts;
        object *box = make_object_box(p, c.box);
        ASSERT_NE(box, nullptr);
        // The first four characters of the text tell which class name the object must not have.
        EXPECT_NE(object_classname(jbox_get_object(box)), gensym(std::string(c.box).substr(0, 4) == "expr" ? "expr" : "if"));
        for (const std::string &line : c.posts)
            EXPECT_TRUE(posts.contains(line)) << line << " in " << ::testing::PrintToString(posted(posts));
    }
}

// The first inlet of "expr" has a longer text than the others, while the inlets of "if" share one
// form. The second outlet text of "if" is there because this box uses "out2".
TEST_F(ExprBoxes, Assistance) {
    object *x = make("expr $i1 + $i2");
    expect_assistance(x, {" Evaluate Expression, int $i1, float $f1, table $s1", "int $i2, float $f2, table $s2"},
                      {" Expression Result"});
    object *y = make("if $i1 then out2 a $i2 else b");
    expect_assistance(y, {"int = $i1, float = $f1", "int = $i2, float = $f2"},
                      {" Message Following \"then\" or \"else\"", " Message if \"out2\" Follows then or else"});
}

// ---- "if" ----

TEST_F(ExprBoxes, IfShapes) {
    struct Case {
        const char *box;
        qlong inlets;
        qlong outlets;
    };
    // Arguments after "then" count for the inlets too: "$s3" there makes three. A branch that
    // sends to a name needs no outlet, so the box has none when each of its branches does that;
    // one plain branch brings back the left outlet. An "out2" in either branch makes two outlets.
    // Signal arguments are left out of the inlets as in "expr".
    const std::vector<Case> cases = {
        {"if $i1 > 3 then big else small", 1, 1},
        {"if $i1 then send foo $i1", 1, 0},
        {"if $i1 then send foo else send bar", 1, 0},
        {"if $i1 then send foo else bar", 1, 1},
        {"if $i1 then out2 a", 1, 2},
        {"if $i1 then a else out2 b", 1, 2},
        {"if $f1 > 0 then $f1 $i2", 2, 1},
        {"if $i1 then $s3", 3, 1},
        {"if $i1 + $~2 then x", 1, 1},
        {"if $i1 + $~2 + $f3 then x", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        object *box = make_object_box(p, c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(object_classname(jbox_get_object(box)), gensym("if"));
        EXPECT_EQ(jbox_numinlets(box), c.inlets);
        EXPECT_EQ(jbox_numoutlets(box), c.outlets);
    }
}

TEST_F(ExprBoxes, IfChoosesAndSends) {
    // The kind of the argument decides what counts as true: 0.25 is true for "$f1", but 0.9 stored
    // in "$i1" becomes 0 and chooses "else". Minus zero is false. In the "$i1 > $i2" row the list
    // "3 8" leaves 8 in the second argument, so 3 > 8 fails and sends 8, and the later 9 > 8 holds
    // and sends 9. A missing or empty branch sends nothing.
    check({
        {"if $i1 > 3 then big else small", {{"5"}, {"2"}}, {"0: big", "0: small"}},
        {"if $i1 > 3 then big", {{"5"}, {"2"}}, {"0: big"}},
        {"if $i1 then out2 yes $i1 else no", {{"7"}, {"0"}}, {"1: yes 7", "0: no"}},
        {"if $f1 > 0 then $f1 $i2", {{"4", 1}, {"2.5"}}, {"0: list 2.5 4"}},
        {"if $f1 then yes else no", {{"0.25"}, {"-0."}, {"0"}}, {"0: yes", "0: no", "0: no"}},
        {"if $i1 then yes else no", {{"0.9"}, {"1.9"}}, {"0: no", "0: yes"}},
        {"if $i1 > $i2 then $i1 else $i2", {{"3 8"}, {"9"}}, {"0: int 8", "0: int 9"}},
        {"if $i1 then $f2", {{"1.5 2", 0}}, {"0: float 2"}},
        {"if 1 then $s2x", {{"sm1 hello"}, {"bang"}}, {"0: hello"}},
        {"if $i1 then", {{"1"}}, {}},
        {"if $i1 == 2 then a else", {{"1"}, {"2"}}, {"0: a"}},
        {"if $i1 then a", {{"in9 3"}, {"ft9 2.5"}, {"sm9 x"}, {"bang"}}, {}}, // the tenth argument: nothing
    });
}

TEST_F(ExprBoxes, IfSendsByNameToReceivers) {
    object *r = make("receive expr_if_channel");
    ASSERT_NE(r, nullptr);
    // The recorder listens to the "receive" because the "if" box has no outlet of its own: both of
    // its branches send by name.
    listen(r);
    object *x = make("if $i1 >= 10 then send expr_if_channel big $i1 else send expr_if_channel small $i1");
    ASSERT_NE(x, nullptr);
    send(x, "12");
    send(x, "3");
    EXPECT_EQ(take(), (Log{"0: big 12", "0: small 3"}));
}

// One wrong value in a list does not spoil the rest: the 2 meant for the symbol argument is
// refused with a post, while the 1 and the 3 are stored. After the symbol arrives in the second
// inlet, the bang is the one message that sends, so the log holds a single entry.
TEST_F(ExprBoxes, IfArgumentConflicts) {
    object *x = make("if $i1 then $s2 $f3");
    ASSERT_NE(x, nullptr);
    listen(x);
    PostCapture posts;
    send(x, "set 1 2 3");
    send(x, "symbol hello", 1);
    send(x, "bang");
    EXPECT_EQ(posted(posts), (std::vector<std::string>{"type conflict, 1, if 3, in 1"}));
    EXPECT_EQ(take(), (Log{"0: hello 3"}));
}

} // namespace
