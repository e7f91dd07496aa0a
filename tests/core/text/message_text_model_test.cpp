// The lexer against a plain model of its rules, written one character at
// a time with no look-up tables or runs, over many generated texts: every
// flag setting, scratches small enough that tokens are cut, and the
// characters that need decisions (blanks, separators, quotes, escapes,
// "$", signs, points, hexadecimal marks, zero bytes and high bytes) mixed
// densely so that every path of the scan meets every other.
#include "core/text/atom_parse.h"
#include "qor/atom.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool model_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool model_separator(char c, qlong flags) {
    return (c == ';' && !(flags & ATOMTEXT_SEMI_PLAIN)) ||
           (c == ',' && !(flags & ATOMTEXT_COMMA_PLAIN));
}

struct ModelAtom {
    bool read = false;
    atom value{};
    size_t pos = 0;
};

// A number by the rules: optional "-", digits and points (at most one),
// or "0x" and hexadecimal digits; the value as the C library reads it.
bool model_number(const std::string &t, atom &out) {
    size_t k = !t.empty() && t[0] == '-' ? 1 : 0;
    bool hex = false;
    int points = 0, hex_digits = 0;
    for (; k < t.size(); ++k) {
        char c = t[k];
        bool hex_letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == '.')
            ++points;
        else if (c == 'x' && k == 1 && t[0] == '0')
            hex = true;
        else if ((c >= '0' && c <= '9') || (hex && hex_letter))
            hex_digits += hex ? 1 : 0;
        else
            return false;
    }
    if (t.empty() || (hex && hex_digits == 0) || points > 1 || t == "-" || t == ".")
        return false;
    if (points == 1) {
        out.a_type = ATOM_FLOAT;
        out.a_w.w_float = std::strtod(t.c_str(), nullptr);
    } else if (hex) {
        out.a_type = ATOM_LONG;
        out.a_w.w_long = static_cast<qlong>(std::strtoull(t.c_str() + 2, nullptr, 16));
    } else {
        out.a_type = ATOM_LONG;
        out.a_w.w_long = std::strtoll(t.c_str(), nullptr, 10);
    }
    return true;
}

ModelAtom model_lex(const std::string &text, size_t pos, qlong flags, size_t size) {
    ModelAtom m;
    size_t i = pos;
    while (i < text.size() && model_blank(text[i]))
        ++i;
    if (i == text.size()) {
        m.pos = i;
        return m;
    }
    if (model_separator(text[i], flags)) {
        m.read = true;
        m.value.a_type = text[i] == ';' ? ATOM_SEMI : ATOM_COMMA;
        m.pos = i + 1;
        return m;
    }
    const bool dollar = text[i] == '$';
    std::string token;
    bool quoted = false, in_quotes = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (++i == text.size())
                break;
            if (token.size() < size - 1)
                token += text[i];
        } else if (c == '"') {
            in_quotes = !in_quotes;
            quoted = quoted || !in_quotes;
        } else if (in_quotes) {
            if (token.size() < size - 1)
                token += c;
        } else if (model_blank(c) || model_separator(c, flags) || token.size() >= size - 1) {
            break;
        } else {
            token += c;
        }
    }
    m.pos = i;
    if (token.empty() && !quoted)
        return m;
    m.read = true;
    const std::string c_text = token.c_str(); // as C text: cut at a zero byte
    if (quoted || c_text.empty()) {
        m.value.a_type = ATOM_SYM;
        m.value.a_w.w_sym = gensym(c_text.c_str());
        return m;
    }
    if (dollar && c_text.size() >= 2 && c_text[1] >= '0' && c_text[1] <= '9') {
        if (c_text.size() == 2) {
            m.value.a_type = ATOM_DOLLAR;
            m.value.a_w.w_long = c_text[1] - '0';
            return m;
        }
        if (!(c_text[2] >= '1' && c_text[2] <= '9')) {
            m.value.a_type = ATOM_DOLLSYM;
            m.value.a_w.w_sym = gensym(c_text.c_str() + 1);
            return m;
        }
    }
    if (!model_number(c_text, m.value)) {
        m.value.a_type = ATOM_SYM;
        m.value.a_w.w_sym = gensym(c_text.c_str());
    }
    return m;
}

bool same_atom(const atom &a, const atom &b) {
    if (a.a_type != b.a_type)
        return false;
    switch (a.a_type) {
    case ATOM_FLOAT:
        return std::memcmp(&a.a_w.w_float, &b.a_w.w_float, sizeof(double)) == 0;
    case ATOM_SYM:
    case ATOM_DOLLSYM:
        return a.a_w.w_sym == b.a_w.w_sym;
    case ATOM_SEMI:
    case ATOM_COMMA:
        return true;
    default:
        return a.a_w.w_long == b.a_w.w_long;
    }
}

// Texts dense in the characters that need decisions, with ordinary runs
// long enough to meet a small scratch's limit.
std::string generated_text(std::mt19937 &rng) {
    static const char *const pieces[] = {
        " ",   "\t",  "\n", ";",   ",",    "\"",   "\\",    "$",   "$1",  "$0-a", "$12",
        "-",   ".",   "0x", "0x1F", "-0x1", "0X1",  "1e5",   "12",  "-5",  "3.25", ".5",
        "1.2.3", "abc", "x y", "\xC3\xA9", "\x80", "" /* a zero byte */, "zzzzzzzzz",
        "-.",  "99999999999999999999", "0xFFFFFFFFFFFFFFFFFF", "\\;", "\\\"", "\"\""};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 24);
    std::string text;
    for (int n = count(rng); n > 0; --n) {
        size_t p = pick(rng);
        if (p == 27)
            text += '\0'; // a zero byte inside the text
        else
            text += pieces[p];
    }
    return text;
}

TEST(MessageTextModel, LexerAgreesWithTheRulesOnGeneratedTexts) {
    struct Setting {
        qlong flags;
        size_t size;
    };
    const Setting settings[] = {{0, ATOMTEXT_TOKEN_SIZE}, {ATOMTEXT_COMMA_PLAIN, 64},
                                {ATOMTEXT_SEMI_PLAIN, 5}, {3, 2},
                                {0, 4},                   {0, 9}};
    std::mt19937 rng(7);
    std::vector<char> scratch(ATOMTEXT_TOKEN_SIZE);
    for (int round = 0; round < 4000; ++round) {
        const std::string text = generated_text(rng);
        for (const Setting &s : settings) {
            size_t pos = 0;
            for (int guard = 0; guard <= static_cast<int>(text.size()); ++guard) {
                const ModelAtom want = model_lex(text, pos, s.flags, s.size);
                atom got{};
                const bool read = qor::lex_atom(text.data(), text.size(), pos, got, s.flags,
                                                scratch.data(), s.size);
                ASSERT_EQ(read, want.read) << "text '" << text << "' flags " << s.flags
                                           << " size " << s.size;
                ASSERT_EQ(pos, want.pos) << "text '" << text << "' flags " << s.flags
                                         << " size " << s.size;
                if (!read)
                    break;
                ASSERT_TRUE(same_atom(got, want.value))
                    << "text '" << text << "' flags " << s.flags << " size " << s.size
                    << " at " << pos << ": type " << got.a_type << " wanted "
                    << want.value.a_type;
            }
        }
    }
}

// Decimal numbers with a point, of every length around where exact
// reading gives way to the full reader: each must be the very double the
// C library reads, sign of zero included.
TEST(MessageTextModel, DecimalsWithAPointReadAsTheCLibraryReadsThem) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> digit(0, 9), length(1, 21), coin(0, 1);
    std::vector<char> scratch(ATOMTEXT_TOKEN_SIZE);
    for (int round = 0; round < 20000; ++round) {
        std::string text = coin(rng) ? "-" : "";
        const int digits = length(rng);
        std::uniform_int_distribution<int> where(0, digits);
        const int point = where(rng);
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                text += '.';
            // Runs of nines and zeros meet the rounding edges more often.
            const int r = digit(rng);
            text += static_cast<char>('0' + (r < 3 ? 9 : r < 5 ? 0 : digit(rng)));
        }
        if (point == digits)
            text += '.';
        size_t pos = 0;
        atom got{};
        ASSERT_TRUE(qor::lex_atom(text.data(), text.size(), pos, got, 0, scratch.data(),
                                  scratch.size()));
        ASSERT_EQ(got.a_type, ATOM_FLOAT) << text;
        const double want = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&got.a_w.w_float, &want, sizeof want), 0)
            << text << " read as " << got.a_w.w_float << ", the C library reads " << want;
    }
}

// A token longer than the run the scan copies at once, cut at the scratch
// and continued, on either side of an escape at the cut.
TEST(MessageTextModel, LongTokensAreCutAtTheScratchLikeTheRules) {
    std::vector<char> scratch(ATOMTEXT_TOKEN_SIZE);
    const std::string tails[] = {"", "\\x", "\"q r\"", " next", ";"};
    for (const std::string &tail : tails) {
        const std::string text = std::string(ATOMTEXT_TOKEN_SIZE - 1, 'a') + tail + "b";
        size_t pos = 0, model_pos = 0;
        for (int k = 0; k < 8; ++k) {
            const ModelAtom want = model_lex(text, model_pos, 0, ATOMTEXT_TOKEN_SIZE);
            atom got{};
            const bool read = qor::lex_atom(text.data(), text.size(), pos, got, 0,
                                            scratch.data(), ATOMTEXT_TOKEN_SIZE);
            ASSERT_EQ(read, want.read) << "tail '" << tail << "'";
            ASSERT_EQ(pos, want.pos) << "tail '" << tail << "'";
            model_pos = want.pos;
            if (!read)
                break;
            ASSERT_TRUE(same_atom(got, want.value)) << "tail '" << tail << "' atom " << k;
        }
    }
}

} // namespace

// Numbers of every length, read where the lexer can take them straight
// from the text (a long text after them) and where it reads its scratch
// (the number ends the text), at every offset of the first 16 bytes:
// digits read a word at a time must give what the rules give at each
// length, on both sides of a point, with and without a sign, and past
// the lengths a word holds.
TEST(MessageTextModel, NumbersOfEveryLengthReadAsTheRulesSayWhereverTheyStand) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> digit(0, 9), hex_digit(0, 21);
    auto digits = [&](int n) {
        std::string d;
        for (int k = 0; k < n; ++k) {
            const int r = digit(rng);
            d += static_cast<char>('0' + (r < 2 ? 9 : r < 4 ? 0 : digit(rng)));
        }
        return d;
    };
    std::vector<std::string> numbers;
    for (int round = 0; round < 10; ++round) {
        for (int n = 1; n <= 20; ++n) {
            numbers.push_back(digits(n));
            numbers.push_back("-" + digits(n));
            std::string hex = "0x";
            for (int k = 0; k < n; ++k)
                hex += "0123456789abcdefABCDEF"[hex_digit(rng)];
            numbers.push_back(hex);
            for (int point = 0; point <= n; ++point) {
                const std::string d = digits(n);
                const std::string decimal = d.substr(0, point) + "." + d.substr(point);
                numbers.push_back(decimal);
                numbers.push_back("-" + decimal);
            }
        }
    }
    std::vector<char> scratch(ATOMTEXT_TOKEN_SIZE);
    const std::string after = " and a long tail of text after it";
    for (const std::string &number : numbers) {
        atom want{};
        ASSERT_TRUE(model_number(number, want)) << number;
        for (size_t offset = 0; offset < 16; ++offset) {
            for (const std::string &tail : {after, std::string()}) {
                const std::string text = std::string(offset, ' ') + number + tail;
                size_t pos = 0;
                atom got{};
                ASSERT_TRUE(qor::lex_atom(text.data(), text.size(), pos, got, 0, scratch.data(),
                                          scratch.size()))
                    << number;
                ASSERT_TRUE(same_atom(got, want))
                    << "'" << number << "' at offset " << offset
                    << (tail.empty() ? " ending the text" : "") << ": type " << got.a_type
                    << " wanted " << want.a_type;
                ASSERT_EQ(pos, offset + number.size()) << number;
            }
        }
    }
}
