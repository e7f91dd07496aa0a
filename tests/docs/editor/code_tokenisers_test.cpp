// The four code tokenisers: token streams (type and text of every token)
// for the reading rules and their edge cases, which identifiers colour
// as keywords, constants and added functions in which order, and the
// colour schemes read from a theme that lacks names.
#include "docs/editor/expr_code_tokeniser.h"
#include "docs/editor/js_code_tokeniser.h"
#include "docs/editor/qor_c_plus_plus_code_tokeniser.h"
#include "docs/editor/qor_lua_code_tokeniser.h"
#include "support/test_theme.h"

#include "qor/symbol.h"
#include "qor/texteditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A token is the number that readNextToken returned and the exact slice of source it consumed.
// Comparing both means a stream fails when a rule picks the right type but stops one character
// early or late.
struct Token {
    int type;
    std::string text;
    bool operator==(const Token &o) const { return type == o.type && text == o.text; }
};

// GoogleTest finds this by the namespace of Token and uses it to print a failed comparison, so a
// keyword shows as 2:"var" and not as raw bytes.
std::ostream &operator<<(std::ostream &os, const Token &t) {
    return os << t.type << ":\"" << t.text << "\"";
}

// Every token of the text, white space before a token left out of it.
std::vector<Token> tokens(juce::CodeTokeniser &tokeniser, const std::string &text) {
    // The loop ends only because readNextToken moves the iterator, so a tokeniser that consumed
    // nothing in the middle of a text would hang here.
    juce::CodeDocument doc;
    doc.replaceAllContent(juce::String::fromUTF8(text.c_str()));
    juce::CodeDocument::Iterator it(doc);
    std::vector<Token> out;
    while (!it.isEOF()) {
        // The probe is a copy, so skipping blanks with it finds where the token starts while the
        // real iterator still stands before them. The tokeniser therefore has to skip the white
        // space itself.
        juce::CodeDocument::Iterator probe = it;
        probe.skipWhitespace();
        // Only blanks were left. Without this stop a text such as "a " would end with an extra
        // Error token of empty text.
        if (probe.isEOF())
            break;
        const int start = probe.getPosition();
        const int type = tokeniser.readNextToken(it);
        // The slice runs from the first non-blank character to where the tokeniser stopped.
        out.push_back({type, doc.getTextBetween(juce::CodeDocument::Position(doc, start),
                                                juce::CodeDocument::Position(doc, it.getPosition()))
                                 .toStdString()});
    }
    return out;
}

// The values 0 to 12 are the numbers the JavaScript and expression tokenisers return, and also the
// positions in their colour schemes, so the order here must follow both. The enum is unscoped so
// that its names convert to the int in Token.
enum { Err, Com, Key, Id, Int, Flt, Str, Op, Br, Pun, Fn10, Fn11, Const12 };

// One text with its expected stream in both languages. An empty expr list stands for "same as js",
// so a row can't say that the expression tokeniser finds nothing.
struct StreamCase {
    const char *text;
    std::vector<Token> js;   // the JavaScript reading
    std::vector<Token> expr; // empty: the same as JavaScript's
};

TEST(CodeTokenisers, ReadTheRulesInOrderWithTheirEdgeCases) {
    // A minus touching a digit belongs to the number, even after a name: "a-1" is a and -1.
    // Operators are taken in pairs from the left, so "===" gives "==" and "=", while "<<=" is one
    // token. An integer that runs into letters is refused a digit at a time, so "12abc" gives two
    // Errors and a name, yet "1.5abc" keeps its float. An unclosed string or comment runs to the
    // end of the text.
    const StreamCase cases[] = {
        {"a-1", {{Id, "a"}, {Int, "-1"}}, {}},
        {"a - b", {{Id, "a"}, {Op, "-"}, {Id, "b"}}, {}},
        {"x-->0", {{Id, "x"}, {Op, "--"}, {Op, ">"}, {Int, "0"}}, {}},
        {"++=", {{Op, "++"}, {Op, "="}}, {}},
        {"===", {{Op, "=="}, {Op, "="}}, {}},
        {"<<= >> && ^= | ?~", {{Op, "<<="}, {Op, ">>"}, {Op, "&&"}, {Op, "^="}, {Op, "|"}, {Op, "?"}, {Op, "~"}}, {}},
        {"-= /= / %", {{Op, "-="}, {Op, "/="}, {Op, "/"}, {Op, "%"}}, {}},
        {"0x", {{Err, "0"}, {Id, "x"}}, {}},
        {"09", {{Int, "09"}}, {}},
        {"017 0x1F 5L", {{Int, "017"}, {Int, "0x1F"}, {Int, "5L"}}, {}},
        {"1e", {{Err, "1"}, {Id, "e"}}, {{Err, "1"}, {Const12, "e"}}},
        {"1f 1. .5 2e+3", {{Flt, "1f"}, {Flt, "1."}, {Flt, ".5"}, {Flt, "2e+3"}}, {}},
        {"1.5abc", {{Flt, "1.5"}, {Id, "abc"}}, {}},
        {"12abc", {{Err, "1"}, {Err, "2"}, {Id, "abc"}}, {}},
        {"5UL", {{Err, "5"}, {Id, "UL"}}, {}},
        {"...", {{Pun, "."}, {Pun, "."}, {Pun, "."}}, {}},
        {".5.5", {{Flt, ".5"}, {Flt, ".5"}}, {}},
        {"$foo", {{Err, "$"}, {Id, "foo"}}, {}},
        {"@at_1 # \\ `", {{Id, "@at_1"}, {Err, "#"}, {Err, "\\"}, {Err, "`"}}, {}},
        {"/*/", {{Com, "/*/"}}, {}},
        {"/* a */b", {{Com, "/* a */"}, {Id, "b"}}, {}},
        {"// c\nd", {{Com, "// c\n"}, {Id, "d"}}, {}},
        {"\"a\\\"b\" 'c", {{Str, "\"a\\\"b\""}, {Str, "'c"}}, {}},
        {"\"one\\\ntwo\"", {{Str, "\"one\\\ntwo\""}}, {}},
        {"f(a[1]){};,:", {{Id, "f"}, {Br, "("}, {Id, "a"}, {Br, "["}, {Int, "1"}, {Br, "]"}, {Br, ")"},
                          {Br, "{"}, {Br, "}"}, {Pun, ";"}, {Pun, ","}, {Pun, ":"}}, {}},
        {"function var in1 out20 out",
         {{Key, "function"}, {Key, "var"}, {Id, "in1"}, {Id, "out20"}, {Id, "out"}},
         {{Id, "function"}, {Id, "var"}, {Key, "in1"}, {Id, "out20"}, {Key, "out"}}},
        {"in19 out19 in20 pi PI sqrt1_2", {{Id, "in19"}, {Id, "out19"}, {Id, "in20"}, {Id, "pi"}, {Id, "PI"}, {Id, "sqrt1_2"}},
         {{Key, "in19"}, {Key, "out19"}, {Id, "in20"}, {Const12, "pi"}, {Const12, "PI"}, {Const12, "sqrt1_2"}}},
        {"instanceof continue", {{Key, "instanceof"}, {Key, "continue"}}, {{Id, "instanceof"}, {Key, "continue"}}},
    };
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    // The same two tokenisers read every row one after another, so a result must depend on the
    // text alone and not on what was read before.
    for (const StreamCase &c : cases) {
        EXPECT_EQ(tokens(js, c.text), c.js) << "JavaScript: " << c.text;
        EXPECT_EQ(tokens(expr, c.text), c.expr.empty() ? c.js : c.expr) << "expression: " << c.text;
    }
}

// The end of the text reads as an Error that consumes nothing.
TEST(CodeTokenisers, TheEndReadsAsAnErrorWithoutMoving) {
    // The first read takes "a" and the second skips the blank and meets the end. The third starts
    // at the end already and must leave the position at 2, the length of the text.
    juce::CodeDocument doc;
    doc.replaceAllContent("a ");
    JSCodeTokeniser js;
    juce::CodeDocument::Iterator it(doc);
    EXPECT_EQ(js.readNextToken(it), Id);
    EXPECT_EQ(js.readNextToken(it), Err);
    EXPECT_EQ(js.readNextToken(it), Err);
    EXPECT_TRUE(it.isEOF());
    EXPECT_EQ(it.getPosition(), 2);
}

// Keywords first, then constants, then core, then object or user
// functions; the names hold for every tokeniser of the language.
TEST(CodeTokenisers, AddedNamesColourAfterKeywordsAndConstants) {
    // The last argument picks the group: 0 files a name with the core functions (type 10), 1 with
    // the object or user functions (type 11). Nothing here takes the names out again, so they stay
    // for tests that run later in the same process. "in" is already a keyword and must stay one.
    syntax_addtoken(gensym(".js"), "in", 0);
    syntax_addtoken(gensym(".js"), "post", 0);
    syntax_addtoken(gensym(".js"), "outlet", 1);
    syntax_addtoken(gensym(".js"), "post", 1); // core as well: core wins
    syntax_addtoken(gensym(".js"), "x", 0);    // one letter never colours
    // Too long to colour: it is filed like the others but reads as a plain identifier.
    syntax_addtoken(gensym(".js"), "abcdefghijklmnopq", 0); // 17 characters
    // "pi" is already a named constant of the expression language, so filing it as a core function
    // must not change its type.
    syntax_addtoken(gensym(".expr"), "pi", 0);
    syntax_addtoken(gensym(".expr"), "cycle", 0);
    syntax_addtoken(gensym(".expr"), "cycle", 1);
    syntax_addtoken(gensym(".expr"), "mine", 1);
    // Names of other languages must not leak: "luafunc" and "other" stay identifiers in both
    // streams below.
    syntax_addtoken(gensym(".lua"), "luafunc", 0);
    syntax_addtoken(gensym(".txt"), "other", 0);
    // A null language or a null name must be ignored without a crash.
    syntax_addtoken(nullptr, "none", 0);
    syntax_addtoken(gensym(".js"), nullptr, 0);

    // Every usable name from above stands in one text read by both tokenisers, so a name that
    // colours in the wrong language shows up at once.
    const std::string text = "in post outlet x abcdefghijklmnopq pi cycle mine luafunc other";
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    const std::vector<Token> want_js = {{Key, "in"}, {Fn10, "post"}, {Fn11, "outlet"}, {Id, "x"},
                                        {Id, "abcdefghijklmnopq"}, {Id, "pi"}, {Id, "cycle"},
                                        {Id, "mine"}, {Id, "luafunc"}, {Id, "other"}};
    // The JavaScript names "post" and "outlet" are plain identifiers here, while "cycle", filed in
    // both groups, takes the core type.
    const std::vector<Token> want_expr = {{Key, "in"}, {Id, "post"}, {Id, "outlet"}, {Id, "x"},
                                          {Id, "abcdefghijklmnopq"}, {Const12, "pi"}, {Fn10, "cycle"},
                                          {Fn11, "mine"}, {Id, "luafunc"}, {Id, "other"}};
    EXPECT_EQ(tokens(js, text), want_js);
    EXPECT_EQ(tokens(expr, text), want_expr);

    // "post" was filed once as core and once as an object function. A count of one shows that the
    // second call did not add it to the core list again.
    int posts = 0;
    for (const juce::String &name : JSTokeniser::coreFunctions())
        posts += name == "post";
    EXPECT_EQ(posts, 1);
    EXPECT_GE(JSTokeniser::qorObjectFunctions().indexOf("post"), 0); // listed, yet core wins
    EXPECT_GE(QorLuaTokeniser::coreFunctions().indexOf("luafunc"), 0);
}

// Every entry has its own red value with green and blue at zero, so one colour is enough to tell
// which theme name a scheme looked up.
const qor::test::ThemeColour scheme_theme[] = {
    {"vov_js_error", 1, 0, 0},         {"vov_js_comment", 2, 0, 0},
    {"vov_js_identifier", 4, 0, 0},    {"vov_js_qorfunction", 12, 0, 0},
    {"vov_expr_error", 21, 0, 0},      {"vov_expr_keyword", 23, 0, 0},
    {"vov_expr_operator", 24, 0, 0},   {"vov_expr_namedconstant", 33, 0, 0},
    {"vov_cpp_preprocessor", 40, 0, 0},
};

// The tokeniser is borrowed from a local of the test, and the language serves only to label
// failures.
struct SchemeCase {
    const char *language;
    juce::CodeTokeniser *tokeniser;
    std::vector<const char *> names;
};

// Every entry in token order under its own name; a colour the theme lacks
// is fully transparent black.
TEST(CodeTokenisers, SchemesListTheTypesInOrderWithTheThemeColours) {
    // The theme goes in before any tokeniser is made, so it is in place whenever a scheme reads
    // its colours.
    qor::test::install_theme(scheme_theme);
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    QorLuaCodeTokeniser lua;
    QorCPlusPlusCodeTokeniser cpp;
    // Lua and C++ put Operator at 3, ahead of Identifier, where JavaScript and expressions have it
    // at 7. The same type number therefore means different things in the two pairs.
    const std::vector<const char *> shared = {"Error", "Comment", "Keyword", "Operator", "Identifier",
                                              "Integer", "Float", "String", "Bracket", "Punctuation"};
    std::vector<const char *> cpp_names = shared;
    cpp_names.push_back("Preprocessor");
    const SchemeCase cases[] = {
        {"js", &js, {"Error", "Comment", "Keyword", "Identifier", "Integer", "Float", "String", "Operator",
                     "Bracket", "Punctuation", "JS Core Function", "Qor JS Object Function"}},
        {"expr", &expr, {"Error", "Comment", "Keyword", "Identifier", "Integer", "Float", "String", "Operator",
                         "Bracket", "Punctuation", "Expr Core Function", "Expr User Function",
                         "Expr Named Constant"}},
        {"lua", &lua, shared},
        {"cpp", &cpp, cpp_names},
    };
    for (const SchemeCase &c : cases) {
        const auto scheme = c.tokeniser->getDefaultColourScheme();
        // This has to be an ASSERT, because the loop below indexes the scheme by the expected
        // count and would run past a shorter one.
        ASSERT_EQ(scheme.types.size(), int(c.names.size())) << c.language;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(scheme.types[int(i)].name, juce::String(c.names[i])) << c.language << " " << i;
    }
    const auto js_scheme = js.getDefaultColourScheme();
    EXPECT_EQ(js_scheme.types[0].colour, juce::Colour(1, 0, 0));
    EXPECT_EQ(js_scheme.types[2].colour, juce::Colour(0x00000000u)); // no "vov_js_keyword"
    EXPECT_EQ(js_scheme.types[3].colour, juce::Colour(4, 0, 0));
    // Position 11 is the last JavaScript entry, and its colour comes from "vov_js_qorfunction".
    EXPECT_EQ(js_scheme.types[11].colour, juce::Colour(12, 0, 0));
    const auto expr_scheme = expr.getDefaultColourScheme();
    EXPECT_EQ(expr_scheme.types[12].colour, juce::Colour(33, 0, 0));
    const auto lua_scheme = lua.getDefaultColourScheme();
    // Lua has no theme names of its own here: its keyword takes the red 23 of "vov_expr_keyword".
    // The theme lacks an expression identifier, so entry 4 below is transparent.
    EXPECT_EQ(lua_scheme.types[2].colour, juce::Colour(23, 0, 0));
    EXPECT_EQ(lua_scheme.types[3].colour, juce::Colour(24, 0, 0)); // Operator before Identifier
    EXPECT_EQ(lua_scheme.types[4].colour, juce::Colour(0x00000000u));
    // Preprocessor follows the ten shared entries, which puts it at position 10.
    EXPECT_EQ(cpp.getDefaultColourScheme().types[10].colour, juce::Colour(40, 0, 0));
    // Drops the colours installed at the top, so that later tests don't read them.
    qor::jcolor_clear();
}

} // namespace
