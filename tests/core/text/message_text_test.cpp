/*
 * Pins down how message text becomes atoms and back, using tables of small inputs with expected
 * results written out by hand. Lexer rows run through lex_all, which calls the public reader until
 * it returns 0 and joins what describe makes of each atom, so one string comparison checks types,
 * values and token borders together. Further tests cover writing, comparing and converting atoms,
 * argument replacement, and the result arrays handed to getters. The old lexer mode outlives the
 * call that sets it, so a test that turns it on has to put the earlier value back. Arrays and
 * objects received from the library are released by the test itself.
 */
#include "support/atom_builders.h"
#include "core/text/atom_parse.h"
#include "core/text/atom_text.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One atom as a short tagged text: "L:31", "F:0.5", "S:a b", "D:1",
// "DS:1-foo", ";" and ",".
std::string describe(const atom &a) {
    // "%g" keeps six significant digits, so floats that differ only beyond them describe alike; 64
    // bytes is ample for that form.
    char number[64];
    switch (a.a_type) {
    case ATOM_LONG:
        return "L:" + std::to_string(a.a_w.w_long);
    case ATOM_FLOAT:
        std::snprintf(number, sizeof number, "F:%g", a.a_w.w_float);
        return number;
    case ATOM_SYM:
        return std::string("S:") + a.a_w.w_sym->name;
    case ATOM_DOLLAR:
        return "D:" + std::to_string(a.a_w.w_long);
    case ATOM_DOLLSYM:
        return std::string("DS:") + a.a_w.w_sym->name;
    case ATOM_SEMI:
        return ";";
    case ATOM_COMMA:
        return ",";
    // Other types show only their number and leave the value unread, so an object atom with a
    // made-up pointer can still appear in a failure message.
    default:
        return "?" + std::to_string(a.a_type);
    }
}

// Every atom of the text through the public entry point, joined by "|".
std::string lex_all(const std::string &text, qlong flags = 0) {
    // The reader is given no scratch size, so the buffer must have the full ATOMTEXT_TOKEN_SIZE
    // bytes.
    std::vector<char> token(ATOMTEXT_TOKEN_SIZE);
    char *start = const_cast<char *>(text.data());
    // The position carries the progress from call to call; start stays at the beginning of the
    // text.
    qlong pos = 0;
    atom a{};
    std::string out;
    // The length is passed explicitly, so zero bytes inside the text do not end the loop.
    while (readatom_flags(token.data(), &start, &pos, static_cast<qlong>(text.size()), &a, flags)) {
        if (!out.empty())
            out += "|";
        out += describe(a);
    }
    // The last call, which finds no atom, must still leave the position at the end. A lexer that
    // gave up halfway fails here even if the atoms it did return look right.
    EXPECT_EQ(pos, static_cast<qlong>(text.size())) << text;
    return out;
}

// One row: the text, the separator flags it is read with, and the joined describe output expected.
// The text is a C string, so a row cannot hold a zero byte.
struct LexCase {
    const char *text;
    qlong flags;
    const char *atoms;
};

using qor::test::F;
using qor::test::L;
using qor::test::TS;
using qor::test::W;

// Turns the old lexer mode on for a scope. The destructor restores the earlier value even when a
// failed assertion leaves the test early, so later tests do not inherit the mode.
class LegacyLexer {
public:
    // The setter returns the value it replaces, so one call both switches the mode and saves what
    // the destructor needs.
    LegacyLexer() : previous(cmdlex_setoldreadatom(1)) {}
    ~LegacyLexer() { cmdlex_setoldreadatom(previous); }

private:
    qlong previous;
};

} // namespace

// A closed pair of quotes anywhere makes the token a symbol, so "12" in quotes is S:12, while an
// escape does not: \12 is still the number 12. An escaped dollar no longer starts an argument.
// After "$" and a digit, a following 1 to 9 gives a plain symbol ($12), but a 0 gives a
// dollar-symbol ($10). Decimal overflow stops at the 64-bit limits, whereas hexadecimal overflow
// yields all bits set, which is -1.
TEST(MessageText, LexerCases) {
    const LexCase cases[] = {
        // separators and their flags
        {"a;b", 0, "S:a|;|S:b"},
        {"a;b", ATOMTEXT_SEMI_PLAIN, "S:a;b"},
        {"a,b", 0, "S:a|,|S:b"},
        {"a,b", ATOMTEXT_COMMA_PLAIN, "S:a,b"},
        {"1;2,3", 0, "L:1|;|L:2|,|L:3"},
        {"  a\t\n b \r", 0, "S:a|S:b"},
        {"", 0, ""},
        {"   ", 0, ""},
        // quoting
        {"\"1 2\"", 0, "S:1 2"},
        {"\"12\"", 0, "S:12"},
        {"\"\"", 0, "S:"},
        {"\"a;b\"", 0, "S:a;b"},
        {"a\"b c\"d", 0, "S:ab cd"},
        {"\"unclosed tail", 0, "S:unclosed tail"},
        {"$\"1\"", 0, "S:$1"},
        // numbers
        {"0x1F", 0, "L:31"},
        {"0xff", 0, "L:255"},
        {"-0x1F", 0, "S:-0x1F"},
        {"0X1F", 0, "S:0X1F"},
        {"0x", 0, "S:0x"},
        {"0xg", 0, "S:0xg"},
        {"1e3", 0, "S:1e3"},
        {"+5", 0, "S:+5"},
        {"1.2.3", 0, "S:1.2.3"},
        {"12abc", 0, "S:12abc"},
        {"-5", 0, "L:-5"},
        {"-0", 0, "L:0"},
        {".5", 0, "F:0.5"},
        {"5.", 0, "F:5"},
        {"-2.25", 0, "F:-2.25"},
        {".", 0, "S:."},
        {"-", 0, "S:-"},
        {"--5", 0, "S:--5"},
        {"-.", 0, "F:0"},
        {"99999999999999999999", 0, "L:9223372036854775807"},
        {"-99999999999999999999", 0, "L:-9223372036854775808"},
        {"0xFFFFFFFFFFFFFFFFFF", 0, "L:-1"},
        // arguments
        {"$1", 0, "D:1"},
        {"$0", 0, "D:0"},
        {"$1-foo", 0, "DS:1-foo"},
        {"$10", 0, "DS:10"},
        {"$12", 0, "S:$12"},
        {"$a", 0, "S:$a"},
        {"$", 0, "S:$"},
        {"$1;", 0, "D:1|;"},
        // escapes
        {"a\\ b", 0, "S:a b"},
        {"a\\;", 0, "S:a;"},
        {"\\$1", 0, "S:$1"},
        {"\\12", 0, "L:12"},
        {"\\\"q\\\"", 0, "S:\"q\""},
        {"a\\\\b", 0, "S:a\\b"},
        {"\\", 0, ""},
        {"x \\", 0, "S:x"},
        // bytes above 0x7F are never blanks
        {"\xc3\xa9t\xc3\xa9 \xa0x", 0, "S:\xc3\xa9t\xc3\xa9|S:\xa0x"},
    };
    // Rows convert to std::string up to their first zero byte; the text with embedded zero bytes
    // below the loop therefore gives its length, 15, explicitly.
    for (const LexCase &c : cases)
        EXPECT_EQ(lex_all(c.text, c.flags), c.atoms) << "text: " << c.text;

    // A zero byte ends a token's text as C reads it; the token's type
    // follows that text, and the rest of the message is still read.
    EXPECT_EQ(lex_all(std::string("$0\0x 12\0ab \0z y", 15)), "D:0|L:12|S:|S:y");
}

// In the old mode quotes stay in the symbol unless the token holds a blank: "abc" keeps them, "a
// b" loses them. A semicolon splits the text even inside quotes or with ATOMTEXT_SEMI_PLAIN set.
// An opening quote cut off by a semicolon reads as a symbol of one blank, while a lone quote at
// the end of the text stays a quote.
TEST(MessageText, LegacyLexerCases) {
    LegacyLexer legacy;
    const LexCase cases[] = {
        {"\"abc\"", 0, "S:\"abc\""},
        {"\"a b\"", 0, "S:a b"},
        {"\"12\"", 0, "S:\"12\""},
        {"\"\"", 0, "S:\"\""},
        {"x\"a b\"y", 0, "S:xa by"},
        {"a;b", ATOMTEXT_SEMI_PLAIN, "S:a|;|S:b"},
        {"\"a;b\"", 0, "S:\"a|;|S:b\""},
        {"\";\"", 0, "S: |;|S:\""},
        {"12 $1 $1-x 0x10", 0, "L:12|D:1|DS:1-x|L:16"},
        {"a\\ b", 0, "S:a b"},
    };
    for (const LexCase &c : cases)
        EXPECT_EQ(lex_all(c.text, c.flags), c.atoms) << "text: " << c.text;
    // Setting the mode again returns the current value, which shows that lexing did not change it.
    // The guard still restores the value from before the test.
    EXPECT_EQ(cmdlex_setoldreadatom(1), 1);
}

TEST(MessageText, ReadatomStopsAtTheGivenLengthAndRefusesBadArguments) {
    std::vector<char> token(ATOMTEXT_TOKEN_SIZE);
    char text[] = "abc def";
    char *start = text;
    qlong pos = 0;
    atom a{};
    // The length 3 ends the text after "abc" although the buffer goes on, so the limit, not the
    // terminating zero, decides where reading stops.
    EXPECT_EQ(readatom(token.data(), &start, &pos, 3, &a), 1);
    EXPECT_EQ(describe(a), "S:abc");
    EXPECT_EQ(pos, 3);
    // With nothing left before the limit the call returns 0 and the position stays where it was.
    EXPECT_EQ(readatom(token.data(), &start, &pos, 3, &a), 0);
    EXPECT_EQ(pos, 3);

    pos = 3;
    // A larger limit resumes from the same position: the blank at index 3 is skipped and "def"
    // ends at 7.
    EXPECT_EQ(readatom(token.data(), &start, &pos, 7, &a), 1);
    EXPECT_EQ(describe(a), "S:def");
    EXPECT_EQ(pos, 7);

    pos = 0;
    // Each pointer is left out in turn; a null one gives 0, the same result as the end of the
    // text.
    EXPECT_EQ(readatom(nullptr, &start, &pos, 7, &a), 0);
    EXPECT_EQ(readatom(token.data(), nullptr, &pos, 7, &a), 0);
    EXPECT_EQ(readatom(token.data(), &start, nullptr, 7, &a), 0);
    EXPECT_EQ(readatom(token.data(), &start, &pos, 7, nullptr), 0);
    // A position outside the text yields no atom: a negative one is refused, and one past the end
    // comes back pulled to the length, 7.
    pos = -4;
    EXPECT_EQ(readatom(token.data(), &start, &pos, 7, &a), 0);
    pos = 99;
    EXPECT_EQ(readatom(token.data(), &start, &pos, 7, &a), 0);
    EXPECT_EQ(pos, 7);
}

// A token longer than the scratch is cut, never written past it: the
// scratch is a heap block of exactly ATOMTEXT_TOKEN_SIZE bytes, so the
// address sanitizer sees any overflow.
TEST(MessageText, LongTokensAreCutToTheScratch) {
    // One byte of the scratch is kept for the terminating zero. The 40000 characters below must
    // exceed this limit but not twice the limit, because the first row expects exactly two tokens.
    const size_t limit = ATOMTEXT_TOKEN_SIZE - 1;
    const std::string as(40000, 'a');
    std::string escaped;
    for (int i = 0; i < 40000; i++)
        escaped += "\\;";
    struct Case {
        std::string text;
        bool legacy;
        std::vector<std::string> atoms;
    } cases[] = {
        // an unquoted token goes on as the next token
        {as, false, {std::string(limit, 'a'), std::string(40000 - limit, 'a')}},
        // quoted and escaped runs are cut; the text after them reads as usual
        {"\"" + as + "\" next", false, {std::string(limit, 'a'), "next"}},
        {"\"" + as + " b\" next", false, {std::string(limit, 'a'), "next"}},
        {escaped + " next", false, {std::string(limit, ';'), "next"}},
        {std::string(limit, 'x') + "\"quoted\" next", false, {std::string(limit, 'x'), "next"}},
        // legacy tokens count their quotes and end at the limit even inside
        // them; the opened quote then belongs to the cut token
        {"\"" + as + " b\" next",
         true,
         {"\"" + std::string(limit - 1, 'a'), std::string(40000 - (limit - 1), 'a'), "b next"}},
        {escaped + " next", true, {std::string(limit, ';'), "next"}},
    };
    // The mode is switched for each row because old and new rows share the table.
    for (const Case &c : cases) {
        qlong previous = cmdlex_setoldreadatom(c.legacy);
        char *block = static_cast<char *>(sysmem_newptr(ATOMTEXT_TOKEN_SIZE));
        char *start = const_cast<char *>(c.text.data());
        qlong pos = 0, len = static_cast<qlong>(c.text.size());
        atom a{};
        std::vector<std::string> got;
        // Symbols are collected by bare name, without the "S:" tag, so the expected lists can be
        // built directly from repeated characters. The block is reused for each token, and the
        // symbol's name is read instead of the block.
        while (readatom(block, &start, &pos, len, &a))
            got.push_back(a.a_type == ATOM_SYM ? a.a_w.w_sym->name : describe(a));
        // The block and the mode are given back before the assertion below, since a failed ASSERT
        // returns from the test at once.
        sysmem_freeptr(block);
        cmdlex_setoldreadatom(previous);
        ASSERT_EQ(got.size(), c.atoms.size()) << c.text.substr(0, 20);
        // The sizes were asserted equal above, so the index is valid in both lists.
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i], c.atoms[i]) << c.text.substr(0, 20) << " atom " << i;
    }

    // The internal form honours any scratch size.
    char tiny[4];
    size_t pos = 0;
    atom a{};
    // With 4 bytes a token holds 3 characters. Quoted and escaped characters beyond that are
    // consumed and dropped: "abcdef" gives abc, and the escaped w vanishes. Plain characters are
    // left for the next call, so 123456 becomes 123 and then 456.
    const char text[] = "\"abcdef\" \\x\\y\\z\\w 123456";
    // Subtracting 1 from sizeof keeps the literal's terminating zero out of the text.
    ASSERT_TRUE(qor::lex_atom(text, sizeof text - 1, pos, a, 0, tiny, sizeof tiny));
    EXPECT_EQ(describe(a), "S:abc");
    ASSERT_TRUE(qor::lex_atom(text, sizeof text - 1, pos, a, 0, tiny, sizeof tiny));
    EXPECT_EQ(describe(a), "S:xyz");
    ASSERT_TRUE(qor::lex_atom(text, sizeof text - 1, pos, a, 0, tiny, sizeof tiny));
    EXPECT_EQ(describe(a), "L:123");
    ASSERT_TRUE(qor::lex_atom(text, sizeof text - 1, pos, a, 0, tiny, sizeof tiny));
    EXPECT_EQ(describe(a), "L:456");
}

TEST(MessageText, TextToAtomsFillsAtMostTheCallersArray) {
    std::vector<atom> atoms(2);
    // The count goes in as the capacity of the array and comes out as the number of atoms written.
    // Four atoms in the text with room for two is not an error: the rest are left out.
    int16_t count = 2;
    EXPECT_EQ(text_toatoms("a 1 2.5 ;", &count, atoms.data()), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(describe(atoms[0]) + describe(atoms[1]), "S:aL:1");

    atoms.resize(8);
    count = 8;
    EXPECT_EQ(textToAtoms("a 1 2.5 ;", &count, atoms.data()), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(describe(atoms[3]), ";");

    // A null text is an error that also clears the count, so a caller that ignores the result sees
    // no atoms.
    count = 8;
    EXPECT_EQ(text_toatoms(nullptr, &count, atoms.data()), QERR_BADARG);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text_toatoms("a", nullptr, atoms.data()), QERR_BADARG);
    // A capacity of zero is valid and succeeds without writing an atom.
    count = 0;
    EXPECT_EQ(text_toatoms("a", &count, atoms.data()), 0);
    EXPECT_EQ(count, 0);
}

// Whatever a symbol holds, its written form reads back as the same symbol.
TEST(MessageText, WrittenSymbolsReadBackUnchanged) {
    // Most of these would read as something else if written bare: "12" as a number, "$1" as an
    // argument, "x y" as two atoms and the empty text as none.
    const char *texts[] = {"plain", "a;b",   "a,b",    "12",      "-3",   ".5",   "5.",
                           "x y",   "$1",    "$1-foo", "$0",      "a\"b", "a\\b", "",
                           "-",     "1.2.3", "0x1F",   "tab\tin", "\"",   "\\",   "a;b c\"d"};
    // Writer and reader must be given the same flags, because these decide whether a comma or
    // semicolon needs protecting.
    for (qlong flags : {qlong(0), qlong(ATOMTEXT_COMMA_PLAIN | ATOMTEXT_SEMI_PLAIN)}) {
        for (const char *text : texts) {
            char written[256];
            qor::symbol_written(text, flags, written, sizeof written);
            // A symbol that came back split would show a "|" here, and one read as a number or
            // argument would carry another tag.
            std::string lexed = lex_all(written, flags);
            EXPECT_EQ(lexed, std::string("S:") + text)
                << "text: " << text << " written: " << written;
        }
        // Dollar-symbols are never quoted: their blanks are escaped instead.
        for (const char *text : {"1-foo", "1 x", "0;y,z", "2\"q\\", "3\tz"}) {
            // Quotes would make the whole token a plain symbol, as $"1" shows in the lexer cases,
            // and the dollar-symbol type would be lost.
            char written[64];
            qor::dollsym_written(text, flags, written, sizeof written);
            EXPECT_EQ(lex_all(written, flags), std::string("DS:") + text) << "written: " << written;
        }
    }
}

TEST(MessageText, UnslashDropsEscapingBackslashes) {
    struct Case {
        const char *text;
        const char *after;
    } cases[] = {
        {"a\\;b", "a;b"}, {"a\\\\b", "a\\b"}, {"\\$1", "$1"}, {"ab\\", "ab"}, {"plain", "plain"},
    };
    for (const Case &c : cases) {
        // The address of the pointer is passed so that the call can make it refer to another
        // symbol. In a\\b the first backslash goes and the second stays as the character it
        // escaped; a backslash at the very end is dropped.
        symbol *s = gensym(c.text);
        unslash(&s);
        EXPECT_STREQ(s->name, c.after) << c.text;
    }
    // A name without backslashes must give back the identical symbol, not merely one with an equal
    // name.
    symbol *plain = gensym("plain");
    symbol *same = plain;
    unslash(&same);
    EXPECT_EQ(same, plain);
    // Nothing is compared afterwards: the call only has to return.
    unslash(nullptr);
}

// Separator atoms are left out along with their spacing, so no double blanks appear where the
// semicolon stood. Floats are written with six decimals, and dollar atoms get their "$" back.
TEST(MessageText, AtomsToTextWritesOneBoundedLine) {
    atom atoms[] = {L(1),
                    F(2.5),
                    TS("a b"),
                    W(ATOM_SEMI, 0),
                    W(ATOM_DOLLAR, 2),
                    TS("1-x", ATOM_DOLLSYM),
                    W(ATOM_COMMA, 0)};
    char out[64];
    const char *want = "1 2.500000 a b $2 $1-x";
    // When the whole line fits, the result counts the terminating zero: 22 characters give 23.
    EXPECT_EQ(atoms_totext(out, sizeof out, 7, atoms), static_cast<qlong>(std::strlen(want) + 1));
    EXPECT_STREQ(out, want);

    // Starting at index 3 passes just the semicolon. As it writes nothing, the result is 0 rather
    // than 1 for a lone terminator, and the buffer is still a valid empty string.
    EXPECT_EQ(atoms_totext(out, sizeof out, 1, atoms + 3), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(atoms_totext(out, sizeof out, 0, atoms), 0);

    char small[6];
    // Six bytes hold five characters and the zero. For a cut line the result is 5, the characters
    // written, without the terminator.
    EXPECT_EQ(atoms_totext(small, sizeof small, 7, atoms), 5);
    EXPECT_STREQ(small, "1 2.5");
    // A buffer size of zero must give 0, as there is no room even for the terminator.
    EXPECT_EQ(atoms_totext(small, 0, 7, atoms), 0);
}

// An integer equals a float that lies slightly beyond it, away from zero: 1.0005 matches 1 and
// -2.0009 matches -2, but -1.9999 does not. Floats too large for an integer compare unequal, and a
// NaN differs even from itself. Dollar-symbols and objects do not match even their own copies; the
// object value 8 is no real pointer, so the comparison has to answer without following it.
TEST(MessageText, AtomEqualityAndNumbers) {
    symbol *a = gensym("a");
    struct Case {
        atom x, y;
        qlong equal;
    } cases[] = {
        {L(1), F(1.0005), 1},
        {L(1), F(1.01), 0},
        {F(1.0005), L(1), 1},
        {L(-2), F(-2.0), 1},
        {L(-2), F(-2.0009), 1},
        {L(-2), F(-1.9999), 0},
        {L(3), L(3), 1},
        {L(3), L(4), 0},
        {F(0.1), F(0.1), 1},
        {F(NAN), F(NAN), 0},
        {L(0), F(NAN), 0},
        {L(INT64_MAX), F(1e300), 0},
        {L(INT64_MIN), F(-9223372036854775808.0), 1},
        {TS("a"), TS("a"), 1},
        {TS("a"), TS("b"), 0},
        {TS("1"), L(1), 0},
        {TS("1-x", ATOM_DOLLSYM), TS("1-x", ATOM_DOLLSYM), 0},
        {W(ATOM_OBJ, 8), W(ATOM_OBJ, 8), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_equal(&c.x, &c.y), c.equal) << describe(c.x) << " vs " << describe(c.y);
    atom s = TS("a");
    // The builder and gensym yield the same pointer for the same name.
    EXPECT_EQ(s.a_w.w_sym, a);
    EXPECT_EQ(atom_equal(&s, nullptr), 0);

    // Conversion to an integer cuts toward zero, so -2.9 gives -2, and 1e30 stops at the largest
    // integer instead of wrapping. Symbols convert to zero either way.
    atom f = F(-2.9), l = L(7), huge = F(1e30);
    EXPECT_EQ(atom_toint(&f), -2);
    EXPECT_EQ(atom_toint(&l), 7);
    EXPECT_EQ(atom_toint(&s), 0);
    EXPECT_EQ(atom_toint(&huge), INT64_MAX);
    EXPECT_EQ(atom_tofloat(&l), 7.0);
    EXPECT_EQ(atom_tofloat(&f), -2.9);
    EXPECT_EQ(atom_tofloat(&s), 0.0);
    EXPECT_EQ(atom_tofloat(nullptr), 0.0);
}

// The digit after a leading marker indexes args from 0, so "#1" becomes foo, and any tail is
// joined on: "#2-x" gives 2.50-x, with two decimals. For an index outside the list, keep 0 puts in
// a zero, while keep 1 leaves the reference standing. That still counts as replaced, and a kept
// dollar atom turns into a "#" symbol. Dollar atoms are touched only when the marker is "$".
TEST(MessageText, ArgumentReplacement) {
    atom args[] = {TS("counter"), TS("foo"), F(2.5)};
    struct Case {
        atom in;
        char marker;
        qlong keep;
        qlong replaced;
        std::string out;
    } cases[] = {
        {TS("#1"), '#', 0, 1, "S:foo"},
        {TS("#0"), '#', 0, 1, "S:counter"},
        {TS("#1-x"), '#', 0, 1, "S:foo-x"},
        {TS("#2-x"), '#', 0, 1, "S:2.50-x"},
        {TS("#5"), '#', 0, 1, "L:0"},
        {TS("#5"), '#', 1, 1, "S:#5"},
        {TS("#5-x"), '#', 0, 1, "S:0-x"},
        {TS("#5-x"), '#', 1, 1, "S:#5-x"},
        {TS("x#1"), '#', 0, 0, "S:x#1"},
        {TS("#x"), '#', 0, 0, "S:#x"},
        {TS("$1"), '#', 0, 0, "S:$1"},
        {TS("$1"), '$', 0, 1, "S:foo"},
        {W(ATOM_DOLLAR, 1), '$', 0, 1, "S:foo"},
        {W(ATOM_DOLLAR, 1), '#', 0, 0, "D:1"},
        {W(ATOM_DOLLAR, 9), '$', 0, 1, "L:0"},
        {W(ATOM_DOLLAR, 9), '$', 1, 1, "S:#9"},
        {W(ATOM_DOLLAR, -1), '$', 0, 1, "L:0"},
        {TS("1-x", ATOM_DOLLSYM), '$', 0, 1, "S:foo-x"},
        {TS("7-x", ATOM_DOLLSYM), '$', 1, 1, "S:#7-x"},
        {TS("a", ATOM_DOLLSYM), '$', 0, 0, "DS:a"},
        {L(4), '$', 0, 0, "L:4"},
    };
    for (const Case &c : cases) {
        // The replacement works in place, so it gets a copy and the row's input stays intact for
        // the failure message.
        atom a = c.in;
        EXPECT_EQ(atom_replacearg(&a, 3, args, c.marker, c.keep, 0), c.replaced) << describe(c.in);
        EXPECT_EQ(describe(a), c.out) << describe(c.in);
    }

    // An argument list may be the very array being replaced in.
    atom self[] = {TS("#1"), TS("bar")};
    // Index 1 names the neighbour "bar", which replaces element 0 of the same array.
    EXPECT_EQ(atom_replacearg(&self[0], 2, self, '#', 0, 0), 1);
    EXPECT_EQ(describe(self[0]), "S:bar");

    // With a count of zero even index 0 is out of range, so the null list must not be read.
    atom none = TS("#0");
    EXPECT_EQ(atom_replacearg(&none, 0, nullptr, '#', 0, 0), 1);
    EXPECT_EQ(describe(none), "L:0");
    EXPECT_EQ(atom_replacearg(nullptr, 3, args, '#', 0, 0), 0);

    // Only a symbol of "#" and exactly one digit qualifies; "#12" does not.
    struct Pound {
        atom a;
        qlong is;
    } pounds[] = {{TS("#1"), 1}, {TS("#0"), 1}, {TS("#12"), 0}, {TS("#"), 0},
                  {TS("#a"), 0}, {TS("$1"), 0}, {L(1), 0}};
    for (const Pound &p : pounds)
        EXPECT_EQ(ispound(&p.a), p.is) << describe(p.a);
}

TEST(MessageText, ArgumentReplacementInStringObjects) {
    atom args[] = {TS("counter"), TS("foo")};

    atom a{};
    // A reference with a tail leaves the atom an object: its string now reads foo-x instead of
    // turning into a symbol.
    atom_setobj(&a, string_new("#1-x"));
    EXPECT_EQ(atom_replacearg(&a, 2, args, '#', 0, 0), 1);
    ASSERT_EQ(a.a_type, ATOM_OBJ);
    EXPECT_STREQ(string_getptr(reinterpret_cast<stringobj *>(a.a_w.w_obj)), "foo-x");

    // A bare reference replaces the atom's whole value, so the atom no longer points at its
    // string. The last argument, 1, asks for that string to be left alive, and this pointer is
    // then the only way to free it.
    stringobj *kept = string_new("#1");
    atom b{};
    atom_setobj(&b, kept);
    EXPECT_EQ(atom_replacearg(&b, 2, args, '#', 0, 1), 1);
    EXPECT_EQ(describe(b), "S:foo");
    EXPECT_STREQ(string_getptr(kept), "#1"); // kept, not freed

    object_free(kept);
    // The object is taken from the atom after the replacement, because no other pointer to it was
    // saved.
    object_free(a.a_w.w_obj);
}

namespace {

// The object header must come first, since library calls and the casts below treat the same
// address as both an object and a Clonable.
struct Clonable {
    object ob;
    qlong value;
};

// Declared ahead because the class needs the method's address and the method needs the class to
// allocate its copy.
void *clonable_clone(Clonable *x);

// The static is set up on first use, so the class is created and registered once however often the
// function is called.
qorclass *clonable_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("msgtext_clonable", nullptr, nullptr, sizeof(Clonable), nullptr, 0);
        // The "object_clone" method is what sets this class apart from plain_class and what makes
        // cloneatoms copy its instances. The cast goes through void (*)() because compilers accept
        // that as a generic function type without a mismatch warning.
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(clonable_clone)),
                        "object_clone", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Allocates a fresh instance and copies just the payload, so the copy keeps its own object header.
// The caller has to free it.
void *clonable_clone(Clonable *x) {
    auto copy = static_cast<Clonable *>(object_alloc(clonable_class()));
    copy->value = x->value;
    return copy;
}

// Has the same layout as the clonable class but no "object_clone" method, so cloneatoms has
// nothing to call and shares the object.
qorclass *plain_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("msgtext_plain", nullptr, nullptr, sizeof(Clonable), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST(MessageText, ResultArraysForGetters) {
    atom mine[3];
    atom *atoms = mine;
    qlong count = 3;
    // Starts at 7, a value the call does not produce, so the 0 checked below must have been
    // written by it.
    char allocated = 7;
    EXPECT_EQ(atom_alloc(&count, &atoms, &allocated), 0);
    EXPECT_EQ(atoms, mine);
    EXPECT_EQ(allocated, 0);

    // A null array with a count of 0 asks the library to allocate. The count then becomes 1 and
    // the flag tells the caller that freeing is now its job.
    atoms = nullptr;
    count = 0;
    EXPECT_EQ(atom_alloc(&count, &atoms, &allocated), 0);
    EXPECT_NE(atoms, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(allocated, 1);
    sysmem_freeptr(atoms);
    EXPECT_EQ(atom_alloc(nullptr, &atoms, nullptr), QERR_BADARG);

    atoms = mine;
    count = 3;
    EXPECT_EQ(atom_alloc_array(3, &count, &atoms, &allocated), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(allocated, 0);
    // Four atoms do not fit the caller's three: the call fails and leaves the pointer alone
    // instead of switching to a new block.
    EXPECT_EQ(atom_alloc_array(4, &count, &atoms, &allocated), QERR_GENERIC);
    EXPECT_EQ(atoms, mine);

    atoms = nullptr;
    count = 0;
    EXPECT_EQ(atom_alloc_array(5, &count, &atoms, &allocated), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(allocated, 1);
    EXPECT_GE(sysmem_ptrsize(atoms), static_cast<qlong>(5 * sizeof(atom)));
    sysmem_freeptr(atoms);

    atom src[] = {L(1), L(2), L(3), L(4)};
    atoms = mine;
    count = 3;
    // Unlike atom_alloc_array, a short caller's array is no error here: the copy stops at 3 of the
    // 4 atoms and the count reports it.
    EXPECT_EQ(copyatoms(4, src, &count, &atoms), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(describe(mine[2]), "L:3");

    atoms = nullptr;
    count = 0;
    // Without an array the copy allocates room for all four atoms, and the caller frees the block.
    EXPECT_EQ(copyatoms(4, src, &count, &atoms), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(describe(atoms[3]), "L:4");
    sysmem_freeptr(atoms);
    EXPECT_EQ(copyatoms(4, src, nullptr, &atoms), QERR_GENERIC);
}

TEST(MessageText, CloneatomsClonesWhatItCanAndSharesTheRest) {
    auto clonable = static_cast<Clonable *>(object_alloc(clonable_class()));
    clonable->value = 42;
    auto plain = static_cast<Clonable *>(object_alloc(plain_class()));
    // The remaining two elements start zeroed and are filled with the objects below.
    atom src[3] = {L(1)};
    atom_setobj(&src[1], clonable);
    atom_setobj(&src[2], plain);

    atom *atoms = nullptr;
    qlong count = 0;
    ASSERT_EQ(cloneatoms(3, src, &count, &atoms), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(describe(atoms[0]), "L:1");
    auto copy = static_cast<Clonable *>(atom_getobj(&atoms[1]));
    // A different pointer with the same value, 42, proves that the clone method ran; the plain
    // object below comes back as the same pointer.
    EXPECT_NE(copy, clonable);
    EXPECT_EQ(copy->value, 42);
    EXPECT_EQ(atom_getobj(&atoms[2]), plain);

    // The clone is a separate object and needs its own free, while the shared plain object is
    // freed once although both arrays refer to it. The array's memory is released separately.
    object_free(copy);
    object_free(clonable);
    object_free(plain);
    sysmem_freeptr(atoms);
}
