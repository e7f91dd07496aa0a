// The regular-expression object: the global match loop and its results as
// atoms, substitution with its template rules, the errors it posts, and
// outside patterns that cannot hang it.
#include "files/files_entries.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/qorpcre.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>
#include <pcre.h>

#include <cstdio>
#include <string>

namespace {

// s:foo symbols, L7 longs, F2.5 floats, [..] group arrays.
std::string render(atomarray *a) {
    std::string out;
    for (qlong i = 0; i < a->a_count; i++) {
        const atom &x = a->a_atoms[i];
        if (!out.empty())
            out += " ";
        char num[64];
        switch (x.a_type) {
        case ATOM_SYM: out += "s:" + std::string(x.a_w.w_sym->name); break;
        case ATOM_LONG: out += "L" + std::to_string(x.a_w.w_long); break;
        case ATOM_FLOAT: std::snprintf(num, sizeof num, "F%g", x.a_w.w_float); out += num; break;
        case ATOM_OBJ: out += "[" + render(reinterpret_cast<atomarray *>(x.a_w.w_obj)) + "]"; break;
        default: out += "?"; break;
        }
    }
    return out;
}

struct Outcome {
    qerr result = 0;
    std::string matches;
    std::string replaced;
    bool has_replaced = false;
};

Outcome execute(object *x, const char *subject) {
    Outcome run;
    atomarray *results = nullptr;
    stringobj *out = nullptr;
    run.result = qorpcre_execute(x, subject, &results, &out);
    if (results) {
        run.matches = render(results);
        object_free(results);
    }
    if (out) {
        run.has_replaced = true;
        run.replaced = string_getptr(out);
        object_free(out);
    }
    return run;
}

struct Case {
    const char *pattern;
    const char *subject;
    const char *templ; // null: no substitution
    qerr result;
    const char *matches;
    const char *replaced;
    const char *posted; // a fragment of an error it posts, or null
};

const Case kCases[] = {
    // Groups: an array only when a group took part in the match.
    {"a(b)?", "ab a", nullptr, 0, "s:ab [s:b] s:a", nullptr, nullptr},
    {"(x)?(y)", "y", nullptr, 0, "s:y [s: s:y]", nullptr, nullptr},
    // Empty matches step on; none is recorded at the very end.
    {"", "xy", nullptr, 0, "s: s:", nullptr, nullptr},
    {"x*", "axxb", nullptr, 0, "s: s:xx s:", nullptr, nullptr},
    // Over whole UTF-8 characters and CR LF pairs.
    {"", "\xc3\xa9z", nullptr, 0, "s: s:", nullptr, nullptr},
    {"(*ANY)(?m)$", "a\r\nb", nullptr, 0, "s:", nullptr, nullptr},
    // Matched text reads as one atom when it is one; else a symbol of it all.
    {"\\S+", "42 2.5 foo 007", nullptr, 0, "L42 F2.5 s:foo L7", nullptr, nullptr},
    {"a b|c;", "a b c;", nullptr, 0, "s:a b s:c;", nullptr, nullptr},
    {"q", "abc", nullptr, -1, "", nullptr, nullptr},
    // Substitution.
    {"(\\d+)", "a1b22", "<%1>", 0, "L1 [L1] L22 [L22]", "a<1>b<22>", nullptr},
    {"(\\d+)", "x007y", "<%1>", 0, "L7 [L7]", "x<7>y", nullptr},
    {"(\\d)", "5", "%2", 0, "L5 [L5]", "2", "only 1 backreferences in result"},
    {"\\d", "5", "%1", 0, "L5", "1", "only 0 backreferences in result"},
    {"b", "abc", "100%%", 0, "s:b", "a100%c", nullptr},
    {"b", "abc", "[%0]", 0, "s:b", "a[]c", nullptr},
    {"b", "abc", "%x%", 0, "s:b", "a%x%c", nullptr},
    {"(b)(c)", "abcd", "%0x2-%1", 0, "s:bc [s:b s:c]", "ac-bd", nullptr},
    {"(b)", "abc", "%1.5", 0, "s:b [s:b]", "ab.5c", nullptr},
};

TEST(QorpcreTest, PartCasesAsOneTable) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " on " + c.subject);
        qor::test::PostCapture posts;
        object *x = qorpcre_new(c.pattern, c.templ);
        ASSERT_NE(x, nullptr);
        Outcome run = execute(x, c.subject);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.matches, c.matches);
        EXPECT_EQ(run.has_replaced, c.replaced != nullptr);
        if (c.replaced) {
            EXPECT_EQ(run.replaced, c.replaced);
        }
        if (c.posted)
            EXPECT_TRUE(posts.contains(c.posted));
        else
            EXPECT_TRUE(posts.lines().empty());
        object_free(x);
    }
}

// A bad pattern keeps the old one in force and says why, against the object.
TEST(QorpcreTest, CompileErrorKeepsThePreviousPattern) {
    qor::test::PostCapture posts;
    object *x = qorpcre_new("b", nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(qorpcre_set_regex(x, "a(b"), -1);
    ASSERT_EQ(posts.count("PCRE compile error"), 1u);
    EXPECT_EQ(posts.lines().front().owner, x);
    EXPECT_EQ(execute(x, "abc").matches, "s:b");
    // A pattern that is not UTF-8 is refused the same way.
    EXPECT_EQ(qorpcre_set_regex(x, "\xff"), -1);
    EXPECT_EQ(posts.count("PCRE compile error"), 2u);
    EXPECT_EQ(qorpcre_set_regex(x, "c"), 0);
    EXPECT_EQ(execute(x, "abc").matches, "s:c");
    object_free(x);

    // A subject that is not UTF-8 is refused and said so.
    object *utf = qorpcre_new("a", nullptr);
    EXPECT_EQ(execute(utf, "a\xff").result, PCRE_ERROR_BADUTF8);
    EXPECT_TRUE(posts.contains("the text is not valid UTF-8"));
    object_free(utf);

    // Without any pattern there is nothing to match.
    object *empty = qorpcre_new("(", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(execute(empty, "abc").result, -1);
    object_free(empty);
}

// The fault mended: text between and after matches is copied whole, however long.
TEST(QorpcreTest, SubstitutionKeepsLongTextWhole) {
    const std::string gap(40000, 'g');
    const std::string subject = gap + "X" + gap + "X" + gap;
    object *x = qorpcre_new("X", "-");
    ASSERT_NE(x, nullptr);
    Outcome run = execute(x, subject.c_str());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.replaced, gap + "-" + gap + "-" + gap);
    // A match longer than an atom's limit is cut to it.
    ASSERT_EQ(qorpcre_set_regex(x, "g+"), 0);
    atomarray *results = nullptr;
    ASSERT_EQ(qorpcre_execute(x, gap.c_str(), &results, nullptr), 0);
    ASSERT_EQ(results->a_count, 1);
    EXPECT_EQ(std::string(results->a_atoms[0].a_w.w_sym->name).size(),
              static_cast<size_t>(QORPCRE_ATOM_TEXT_MAX));
    object_free(results);
    object_free(x);
}

// Catastrophic backtracking and deep recursion stop at the limits with an
// error instead of hanging or overflowing the stack.
TEST(QorpcreTest, CostlyPatternsStopAtTheLimits) {
    qor::test::PostCapture posts;
    object *x = qorpcre_new("(a|aa)+$", nullptr);
    ASSERT_NE(x, nullptr);
    const std::string as = std::string(40, 'a') + "!";
    EXPECT_EQ(execute(x, as.c_str()).result, PCRE_ERROR_MATCHLIMIT);
    EXPECT_TRUE(posts.contains("PCRE match stopped"));
    ASSERT_EQ(qorpcre_set_regex(x, "(a|b)*c"), 0);
    const std::string long_run(200000, 'a');
    const qerr deep = execute(x, long_run.c_str()).result;
    EXPECT_TRUE(deep == PCRE_ERROR_RECURSIONLIMIT || deep == PCRE_ERROR_MATCHLIMIT) << deep;
    object_free(x);
}

// Made by class name and driven by message, as the console's filter does.
TEST(QorpcreTest, ReachableByClassNameAndMessages) {
    qorpcre_init();
    auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym("qorpcre"), "o", "0"));
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("set"), "(o+)");
    object_method(x, gensym("set_substitution_string"), "<%1>");
    atomarray *results = nullptr;
    stringobj *out = nullptr;
    object_method(x, gensym("execute"), "foo bo", &results, &out);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(render(results), "s:oo [s:oo] s:o [s:o]");
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(string_getptr(out), "f<oo> b<o>");
    object_free(results);
    object_free(out);
    object_free(x);
}

} // namespace
