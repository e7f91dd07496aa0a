/*
 * Checks how atoms turn into text: the short form shown to a user, the written form of floats, and
 * the escaping and quoting that let a symbol go into message text. Most tests run a table of
 * inputs and expected strings, first for single steps such as correctfloat or requote, or for the
 * finished result that combines them. Small helpers build the atoms field by field, and FakeObject
 * supplies an object without allocating one. The float correction is a process-wide switch, so a
 * test that turns it off must turn it on again for later float checks.
 */
#include "core/text/atom_text.h"
#include "core/classes/class_record.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

atom typed(int16_t type, qlong word) {
    atom a{};
    a.a_type = type;
    a.a_w.w_long = word;
    return a;
}
atom with_float(double v) {
    atom a{};
    atom_setfloat(&a, v);
    return a;
}
// The type can differ from ATOM_SYM so that the same pointer field also serves dollar-symbols and,
// with a cast, an object atom that points at something other than a live object.
atom with_sym(symbol *s, int16_t type = ATOM_SYM) {
    atom a{};
    a.a_type = type;
    a.a_w.w_sym = s;
    return a;
}

// An object laid out as the object system lays them out: its first word
// points at entry 1 of a message list whose entry 0 holds the class.
struct FakeObject {
    qorclass cls{};
    messlist list[2]{};
    object ob{};
    explicit FakeObject(const char *name) {
        cls.c_sym = gensym(name);
        list[0].m_sym = reinterpret_cast<symbol *>(&cls);
        int64_t mark = CLASS_MESSLIST_MAGIC;
        std::memcpy(list[0].m_type, &mark, sizeof mark);
        // Points into this same FakeObject, as list[0] does at cls, so a copy would still refer to
        // the original. Build it in place and keep it alive as long as its atoms.
        ob.o_messlist = &list[1];
        ob.o_magic = OBJECT_MAGIC;
    }
    atom as_atom() {
        atom a{};
        atom_setobj(&a, &ob);
        return a;
    }
};

} // namespace

// -0.125 is exact in binary and lies halfway between two results, so rounding to two decimals goes
// to the even digit and gives -0.12. The bogus object has a zeroed header without OBJECT_MAGIC,
// and its text is empty instead of a class name.
TEST(AtomText, DisplayStringOfEveryType) {
    FakeObject metro("metro");
    object bogus{};
    struct Case {
        atom a;
        const char *want;
    } cases[] = {
        {typed(ATOM_NONE, 0), "(end)"},
        {typed(ATOM_LONG, -42), "-42"},
        {with_float(2.999999), "3.00"},
        {with_float(-0.125), "-0.12"},
        {with_sym(gensym("hello world")), "hello world"},
        {with_sym(nullptr), ""},
        {metro.as_atom(), "metro"},
        {typed(ATOM_OBJ, 0), "NULL"},
        {with_sym(reinterpret_cast<symbol *>(&bogus), ATOM_OBJ), ""},
        {typed(ATOM_SEMI, 0), ";"},
        {typed(ATOM_COMMA, 0), ","},
        {typed(ATOM_DOLLAR, 3), "$3"},
        {with_sym(gensym("1-name"), ATOM_DOLLSYM), "$1-name"},
        {typed(ATOM_GIMME, 0), "?"},
        {typed(99, 0), "?"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(atom_string(&c.a), c.want);
    EXPECT_STREQ(atom_string(nullptr), "(end)");
}

TEST(AtomText, StaticStringsAreReusedAndCallerBuffersCut) {
    atom one = typed(ATOM_LONG, 1), two = typed(ATOM_LONG, 22);
    const char *first = atom_string(&one);
    const char *second = atom_string(&two);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "22");

    char small[4];
    atom text = with_sym(gensym("abcdefgh"));
    EXPECT_STREQ(qor::atom_display(&text, small, sizeof small), "abc");
    // small still holds "abc" from the line above, so returning it untouched would fail; with size
    // 0 there is no room even for a terminator.
    EXPECT_STREQ(qor::atom_display(&text, small, 0), "");
}

TEST(AtomText, AttostrShowsFloatsAsUnknown) {
    atomword w{};
    w.w_long = 1234567890123LL;
    EXPECT_STREQ(attostr(ATOM_LONG, &w), "1234567890123");
    EXPECT_STREQ(attostr(ATOM_DOLLAR, &w), "$1234567890123");
    w.w_float = 1.5;
    EXPECT_STREQ(attostr(ATOM_FLOAT, &w), "?");
    w.w_sym = gensym("sym");
    EXPECT_STREQ(attostr(ATOM_SYM, &w), "sym");
    EXPECT_STREQ(attostr(ATOM_DOLLSYM, &w), "$sym");
    EXPECT_STREQ(attostr(ATOM_NONE, nullptr), "(end)");
    EXPECT_STREQ(attostr(ATOM_SEMI, nullptr), ";");
}

// Six decimals that nearly reach a shorter number are rounded to it: 7.129999 becomes 7.13, and
// 7.000012 becomes 7 with the point kept. An integer part of 0 or 1 does not take a carry, so
// 1.999999 stays while 2.999999 becomes 3.
TEST(AtomText, FloatFormatTidiesRoundingNoise) {
    struct Case {
        double value;
        const char *want;
    } cases[] = {
        {2.999999, "3."},
        {3.199999, "3.2"},
        {7.129999, "7.13"},
        {7.120001, "7.12"},
        {7.100201, "7.1"},
        {7.000012, "7."},
        {12.345679, "12.345679"},
        {0.999999, "0.999999"},
        {2.5, "2.5"},
        {5.0, "5."},
        {0.0, "0."},
        {-2.999999, "-3."},
        {1.999999, "1.999999"},
        {-1.999999, "-1.999999"},
        {9.999999, "10."},
        {-7.129999, "-7.13"},
        {1e20, "100000000000000000000."},
    };
    char out[400];
    for (const Case &c : cases)
        EXPECT_STREQ(qor::float_written(c.value, out, sizeof out), c.want) << c.value;
}

TEST(AtomText, FloatFormatPiecesAndTheCorrectionSwitch) {
    struct Tidy {
        const char *decimals;
        qlong carry;
        const char *after;
    } tidy[] = {
        {"999999", 1, "999999"}, {"199999", 0, "2"},  {"129999", 0, "13"}, {"129899", 0, "13"},
        {"120001", 0, "12"},     {"100201", 0, "1"},  {"000012", 0, ""},   {"000301", 0, ""},
        {"345679", 0, "345679"}, {"1299", 0, "1299"}, {"", 0, ""},
    };
    // correctfloat edits the decimals in place and returns what to add to the integer part:
    // "199999" shrinks to "2" with no carry, while "999999" is left as it is and returns 1. The
    // four digits of "1299" are not touched.
    for (const Tidy &t : tidy) {
        char d[16];
        std::strcpy(d, t.decimals);
        EXPECT_EQ(correctfloat(d), t.carry) << t.decimals;
        EXPECT_STREQ(d, t.after) << t.decimals;
    }

    struct Increment {
        const char *text;
        qlong delta;
        const char *after;
    } increments[] = {
        {"41.5", 1, "42."},
        {"-9.25", -1, "-10."},
        {"3000000000.999999", 1, "3000000001."}, // beyond 32 bits
        {"9223372036854775807.5", 1, "9223372036854775807.5"},
        {"abc", 1, "abc"},
    };
    // A successful step drops the decimals and keeps the point. Adding 1 to 9223372036854775807
    // would overflow 64 bits, so that text stays unchanged, as does text with no number.
    for (const Increment &i : increments) {
        char text[32];
        std::strcpy(text, i.text);
        incrementintegerpart(text, i.delta);
        EXPECT_STREQ(text, i.after) << i.text;
    }

    char text[32] = "3000000000.999999";
    eatzeros(text, 3000000000LL);
    EXPECT_STREQ(text, "3000000001.");

    // The setter returns the previous setting, so this line also relies on the correction being on
    // when the test starts.
    EXPECT_TRUE(qor::atomtext_setfloatcorrection(false));
    char raw[400];
    EXPECT_STREQ(qor::float_written(2.999999, raw, sizeof raw), "2.999999");
    EXPECT_FALSE(qor::atomtext_setfloatcorrection(true));
    EXPECT_STREQ(qor::float_written(2.999999, raw, sizeof raw), "3.");
}

// A result of 0 means that nothing needed escaping and that out is empty, so the caller must go on
// with the original text. A "$" counts when a digit follows: "$1" is escaped, "$x" is not.
TEST(AtomText, EscapingFollowsTheFlags) {
    struct Case {
        const char *text;
        qlong flags;
        qlong needed;
        const char *out;
    } cases[] = {
        {"a;b", 0, 1, "a\\;b"},
        {"a;b", ATOMTEXT_SEMI_PLAIN, 0, ""},
        {"a,b", 0, 1, "a\\,b"},
        {"a,b", ATOMTEXT_COMMA_PLAIN, 0, ""},
        {"plain", 0, 0, ""},
        {"say \"hi\"", 0, 1, "say \\\"hi\\\""},
        {"back\\slash", 0, 1, "back\\\\slash"},
        {"$1", 0, 1, "\\$1"},
        {"$1-name", 0, 1, "\\$1-name"},
        {"$0", 0, 1, "\\$0"},
        {"$x", 0, 0, ""},
        {"$1;x", 0, 1, "\\$1\\;x"}, // the rest is escaped too, or ";" would split it
    };
    for (const Case &c : cases) {
        char out[64] = "junk";
        EXPECT_EQ(slash_flags(out, c.text, c.flags), c.needed) << c.text;
        EXPECT_STREQ(out, c.out) << c.text;
    }
    char out[16] = "junk";
    EXPECT_EQ(slash(out, "x;y"), 1);
    EXPECT_STREQ(out, "x\\;y");
}

TEST(AtomText, EscapingStopsAtTheLimitWithoutSplittingAnEscape) {
    std::string text(40000, ';');
    std::string out(ATOMTEXT_WRITE_MAX + 1, 'x');
    EXPECT_EQ(slash_flags(out.data(), text.c_str(), 0), 1);
    size_t n = std::strlen(out.c_str());
    EXPECT_LE(n, static_cast<size_t>(ATOMTEXT_WRITE_MAX));
    // Each escape here is two characters, so an odd length would mean that a backslash had lost
    // its semicolon.
    EXPECT_EQ(n % 2, 0u);
    EXPECT_EQ(out[n - 1], ';');

    char tiny[6];
    EXPECT_TRUE(qor::slash_text(";;;;", 0, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "\\;\\;");
}

// requote works in place, so the array needs room for two more quotes. Text that reads as a number
// is quoted to stay a symbol. Inside quotes a backslash before ";" is dropped, but one before a
// quote or another backslash stays.
TEST(AtomText, QuotingNumbersAndWhiteSpace) {
    struct Case {
        const char *text;
        const char *after;
    } cases[] = {
        {"12", "\"12\""},
        {"-3", "\"-3\""},
        {".5", "\".5\""},
        {"5.", "\"5.\""},
        {"1.2.3", "1.2.3"},
        {"-", "-"},
        {"+5", "+5"},
        {"1e5", "1e5"},
        {"x y", "\"x y\""},
        {"tab\there", "\"tab\there\""},
        {"a\\;b c", "\"a;b c\""},
        {"a\\\"b c", "\"a\\\"b c\""},
        {"a\\\\b c", "\"a\\\\b c\""},
        {"0x1F", "\"0x1F\""},
        {"-.", "\"-.\""},
        {"", "\"\""},
    };
    for (const Case &c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        requote(text);
        EXPECT_STREQ(text, c.after) << c.text;
    }
}

TEST(AtomText, SymbolWrittenFormRoundsOutEscapingAndQuoting) {
    struct Case {
        const char *text;
        const char *written;
    } cases[] = {
        {"plain", "plain"}, {"a;b", "a\\;b"},           {"12", "\"12\""},       {"x y", "\"x y\""},
        {"$1", "\\$1"},     {"a\"b c", "\"a\\\"b c\""}, {"a;b c", "\"a;b c\""}, {"", "\"\""},
    };
    char out[64];
    for (const Case &c : cases)
        EXPECT_STREQ(qor::symbol_written(c.text, 0, out, sizeof out), c.written) << c.text;

    std::string spaced(40000, ' ');
    std::string big(ATOMTEXT_WRITE_MAX + 2, 'x');
    qor::symbol_written(spaced.c_str(), 0, big.data(), big.size());
    size_t n = std::strlen(big.c_str());
    EXPECT_EQ(n, static_cast<size_t>(ATOMTEXT_WRITE_MAX + 1));
    EXPECT_EQ(big[0], '"');
    EXPECT_EQ(big[n - 1], '"');
}
