/*
** core/text/atom_parse.cpp
** The message-text lexer: cuts text into atoms (separators, quoted and
** escaped tokens, "$" arguments, decimal and hexadecimal numbers), in its
** current form and in the legacy form that old patcher text needs.
*/
#include "core/text/atom_parse.h"
#include "core/symbols/symbol_table.h"
#include "core/text/short_names.h"
#include "qor/symbol.h"

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qor {
namespace {

std::atomic<bool> g_legacy_lexer{false};

// The C library's white space; bytes of 0x80 and above never count.
constexpr bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Character classes for the scan: one look-up tells an ordinary token
// character from one that needs a decision, so that the common token (a
// run of ordinary characters) is found in one tight loop and copied whole.
enum : uint8_t {
    kClassBlank = 1,
    kClassSemi = 2,
    kClassComma = 4,
    kClassEscapeOrQuote = 8,
    kClassZero = 16,
    kClassDigit = 32,
    kClassPoint = 64,
    kClassOther = 128, /* neither a digit nor a point: no decimal number */
};

constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        classes[static_cast<size_t>(c)] = static_cast<uint8_t>(
            (is_blank(ch) ? kClassBlank : 0) | (ch == ';' ? kClassSemi : 0) |
            (ch == ',' ? kClassComma : 0) | (ch == '\\' || ch == '"' ? kClassEscapeOrQuote : 0) |
            (ch == 0 ? kClassZero : 0) | (ch >= '0' && ch <= '9' ? kClassDigit : 0) |
            (ch == '.' ? kClassPoint : 0) |
            (!(ch >= '0' && ch <= '9') && ch != '.' ? kClassOther : 0));
    }
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = make_classes();

inline uint8_t class_of(char c) { return kClasses[static_cast<unsigned char>(c)]; }

#if defined(__SSE2__)
// Sixteen characters classified at once: the stops of a run under the
// flags, and the digits, points and zero bytes, each as a bit mask.
struct Block {
    __m128i bytes;
    uint32_t stops, digits, points, zeros;
};

inline __m128i bytes_equal(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

// Bytes b with first <= b < first + count, as unsigned bytes.
inline __m128i bytes_within(__m128i v, char first, char count) {
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(count - 1))), x);
}

inline Block block_of(const char *p, qlong flags) {
    Block b;
    b.bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i v = b.bytes;
    __m128i stop = _mm_or_si128(bytes_equal(v, ' '), bytes_within(v, '\t', 5));
    stop = _mm_or_si128(stop, _mm_or_si128(bytes_equal(v, '\\'), bytes_equal(v, '"')));
    if (!(flags & ATOMTEXT_SEMI_PLAIN))
        stop = _mm_or_si128(stop, bytes_equal(v, ';'));
    if (!(flags & ATOMTEXT_COMMA_PLAIN))
        stop = _mm_or_si128(stop, bytes_equal(v, ','));
    b.stops = static_cast<uint32_t>(_mm_movemask_epi8(stop));
    b.digits = static_cast<uint32_t>(_mm_movemask_epi8(bytes_within(v, '0', 10)));
    b.points = static_cast<uint32_t>(_mm_movemask_epi8(bytes_equal(v, '.')));
    b.zeros = static_cast<uint32_t>(_mm_movemask_epi8(bytes_equal(v, 0)));
    return b;
}

// The classes of the first `run` characters of the block.
inline uint8_t block_classes(const Block &b, size_t run) {
    const uint32_t in_run = run >= 16 ? 0xFFFFu : (1u << run) - 1;
    const uint32_t digits = b.digits & in_run, points = b.points & in_run;
    return static_cast<uint8_t>((digits ? kClassDigit : 0) | (points ? kClassPoint : 0) |
                                (b.zeros & in_run ? kClassZero : 0) |
                                ((digits | points) != in_run ? kClassOther : 0));
}
#endif

// The classes that end a run of ordinary characters under the flags.
inline uint8_t run_stops(qlong flags) {
    return static_cast<uint8_t>(kClassBlank | kClassEscapeOrQuote |
                                (flags & ATOMTEXT_SEMI_PLAIN ? 0 : kClassSemi) |
                                (flags & ATOMTEXT_COMMA_PLAIN ? 0 : kClassComma));
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_hex_letter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

inline bool is_separator(char c, qlong flags) {
    return (c == ';' && !(flags & ATOMTEXT_SEMI_PLAIN)) ||
           (c == ',' && !(flags & ATOMTEXT_COMMA_PLAIN));
}

static_assert(sizeof(atom) == 16 && offsetof(atom, a_w) == 8, "an atom is a type word and a value");

// The atom goes out in one store: its reader copies it whole at once, and
// a copy that spans two smaller stores still in flight waits for both to
// land, which costs more than lexing a short token.
inline void store_atom(atom &out, int16_t type, uint64_t bits) {
#if defined(__SSE2__)
    const __m128i whole =
        _mm_set_epi64x(static_cast<int64_t>(bits), static_cast<int64_t>(static_cast<uint16_t>(type)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&out), whole);
#else
    out.a_type = type;
    std::memcpy(&out.a_w, &bits, sizeof bits);
#endif
}

template <class T> inline uint64_t bits_of(T value) {
    static_assert(sizeof(T) == sizeof(uint64_t));
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void set_word(atom &out, int16_t type, qlong value) { store_atom(out, type, bits_of(value)); }

// `text` holds `length` characters and no zero byte: gensym's interning
// without its measuring.
void set_symbol(atom &out, int16_t type, const char *text, size_t length) {
    constexpr size_t kEnough = SYMBOL_TEXT_MAX + 1; // as gensym measures: one past the cut
    store_atom(out, type, bits_of(symbol_intern(text, length < kEnough ? length : kEnough)));
}

// A short token goes through the thread's cache of names, read from
// wherever sixteen bytes can be: the text itself, else the scratch of
// `size` bytes.
void set_token_symbol(atom &out, const char *token, const char *source, size_t length,
                      size_t size) {
    if (length == 0 || length > kShortNameMax || (!source && size < 16))
        return set_symbol(out, ATOM_SYM, token, length);
    store_atom(out, ATOM_SYM, bits_of(short_name_intern(source ? source : token, length)));
}

void set_float(atom &out, double value) {
    store_atom(out, ATOM_FLOAT, bits_of(value));
}

// What the scan of one token found; the token's text is in the scratch.
struct Scan {
    enum Kind { Nothing, Semicolon, Comma, Token } kind = Nothing;
    size_t stored = 0;   // characters stored
    size_t length = 0;   // of them, those before any zero byte
    bool quoted = false; // a closed quote makes the token a symbol
    bool dollar = false; // the token began with an unescaped "$"
    // For a token read as one run with no zero byte: the classes of its
    // characters after a leading "-", which settle most tokens' type
    // without a second look.
    bool classes_known = false;
    uint8_t classes = 0;
    // The same characters in the text itself, when the token was one run
    // and sixteen bytes of the text can be read there: reading them back
    // from the scratch just written would stall on the stores.
    const char *source = nullptr;
};

// A token is made into an atom as C text: a zero byte read from the text
// ends it, so that its type agrees with the symbol it would make.
size_t text_length(const char *token, size_t n) {
    const void *zero = std::memchr(token, 0, n);
    return zero ? static_cast<size_t>(static_cast<const char *>(zero) - token) : n;
}

// Blanks, then a separator or the start of a token; false at the end.
bool skip_blanks(const char *text, size_t len, size_t &i) {
    while (i < len && (class_of(text[i]) & kClassBlank))
        ++i;
    return i < len;
}

// Escaped and quoted characters are kept only while the scratch has room:
// the token is cut there but the scan goes on to the token's real end, so
// the text after it is read as it would have been.
[[gnu::always_inline]] inline Scan scan_current(const char *text, size_t len, size_t &pos,
                                                qlong flags, char *token, size_t size) {
    Scan scan;
    size_t i = pos;
    if (!skip_blanks(text, len, i)) {
        pos = len;
        return scan;
    }
    char first = text[i];
    if (is_separator(first, flags)) {
        pos = i + 1;
        scan.kind = first == ';' ? Scan::Semicolon : Scan::Comma;
        return scan;
    }
    scan.kind = Scan::Token;
    scan.dollar = first == '$';
    const size_t cap = size - 1;
    // The run of ordinary characters that starts most tokens, and usually
    // is the whole token, up to the scratch's limit.
    const uint8_t stops = run_stops(flags);
    const size_t limit = len - i > cap ? i + cap : len;
    size_t n = 0;
    if (first == '-') // the sign is not a stop, and limit > i
        token[n++] = first;
    uint8_t seen = 0;
    const size_t start = i;
    size_t j = i + n;
#if defined(__SSE2__)
    // Sixteen characters at a time while they lie inside the text.
    while (j + 16 <= len && j < limit) {
        const Block b = block_of(text + j, flags);
        size_t run = b.stops ? static_cast<size_t>(__builtin_ctz(b.stops)) : 16;
        if (run > limit - j)
            run = limit - j;
        seen |= block_classes(b, run);
        if (n + 16 <= cap)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(token + n), b.bytes);
        else
            std::memcpy(token + n, text + j, run);
        n += run;
        j += run;
        if (run < 16)
            break;
    }
    const bool tail = j + 16 > len;
#else
    const bool tail = true;
#endif
    for (; tail && j < limit; ++j) {
        const uint8_t k = class_of(text[j]);
        if (k & stops)
            break;
        seen |= k;
        token[n++] = text[j];
    }
    i += n;
    if (i == len || !(class_of(text[i]) & kClassEscapeOrQuote)) {
        token[n] = 0;
        scan.stored = n;
        scan.length = seen & kClassZero ? text_length(token, n) : n;
        scan.classes_known = !(seen & kClassZero);
        scan.classes = seen;
        if (len - start >= 16)
            scan.source = text + start;
        pos = i;
        return scan;
    }
    // An escape or a quote: the character-by-character scan takes over.
    bool in_quotes = false;
    for (; i < len; ++i) {
        char c = text[i];
        if (c == '\\') {
            if (++i == len)
                break;
            if (n < cap)
                token[n++] = text[i];
            continue;
        }
        if (c == '"') {
            in_quotes = !in_quotes;
            scan.quoted |= !in_quotes;
            continue;
        }
        if (in_quotes) {
            if (n < cap)
                token[n++] = c;
            continue;
        }
        if (is_blank(c) || is_separator(c, flags) || n >= cap)
            break;
        token[n++] = c;
    }
    token[n] = 0;
    scan.stored = n;
    scan.length = text_length(token, n);
    pos = i;
    return scan;
}

// Drops the opening quote at `at` from the token.
void drop_quote(char *token, size_t at, size_t &n) {
    std::memmove(token + at, token + at + 1, n - at - 1);
    --n;
}

// Legacy text: ";" and "," end a token even inside quotes, and a quoted
// part keeps its quotes unless it holds a blank.
Scan scan_legacy(const char *text, size_t len, size_t &pos, char *token, size_t size) {
    Scan scan;
    size_t i = pos;
    if (!skip_blanks(text, len, i)) {
        pos = len;
        return scan;
    }
    char first = text[i];
    if (first == ';' || first == ',') {
        pos = i + 1;
        scan.kind = first == ';' ? Scan::Semicolon : Scan::Comma;
        return scan;
    }
    scan.kind = Scan::Token;
    scan.dollar = first == '$';
    const size_t cap = size - 1;
    size_t n = 0, quote_at = 0;
    bool in_quotes = false, part_blank = false;
    for (; i < len; ++i) {
        char c = text[i];
        if (c == '\\') {
            if (++i == len)
                break;
            if (n < cap) {
                part_blank |= in_quotes && is_blank(text[i]);
                token[n++] = text[i];
            }
            continue;
        }
        if (c == ';' || c == ',') {
            if (in_quotes && n == quote_at + 1 && n < cap) {
                token[n++] = ' ';
                part_blank = true;
            }
            break;
        }
        if (c == '"' && in_quotes) {
            in_quotes = false;
            if (part_blank)
                drop_quote(token, quote_at, n);
            else if (n < cap)
                token[n++] = '"';
            continue;
        }
        if (!in_quotes && is_blank(c))
            break;
        if (n >= cap)
            break;
        if (c == '"') {
            in_quotes = true;
            quote_at = n;
            part_blank = false;
        } else {
            part_blank |= in_quotes && is_blank(c);
        }
        token[n++] = c;
    }
    if (in_quotes && part_blank)
        drop_quote(token, quote_at, n);
    token[n] = 0;
    scan.stored = n;
    scan.length = text_length(token, n);
    pos = i;
    return scan;
}

// "$n" is argument n; "$n" and more (not starting with another argument
// digit) is a symbol that holds an argument; "$12" stays a symbol.
bool classify_dollar(const char *token, size_t n, atom &out) {
    if (n < 2 || token[0] != '$' || !is_digit(token[1]))
        return false;
    if (n == 2) {
        set_word(out, ATOM_DOLLAR, token[1] - '0');
        return true;
    }
    if (token[2] >= '1' && token[2] <= '9')
        return false;
    set_symbol(out, ATOM_DOLLSYM, token + 1, n - 1);
    return true;
}

double read_float(const char *token, size_t n, bool hex) {
    const char *begin = hex ? token + 2 : token;
    double value = 0.0;
    auto r = std::from_chars(begin, token + n, value,
                             hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return std::strtod(token, nullptr); // infinity or the nearest denormal
    if (r.ec != std::errc() || r.ptr != token + n)
        return 0.0; // a sign and a point alone: no digit to read
    return value;
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactTens = [] {
    std::array<double, 23> tens{};
    double t = 1.0;
    for (double &x : tens) {
        x = t;
        t *= 10.0;
    }
    return tens;
}();

// An optional "-", digits and one point. The usual short number (at most
// 15 significant digits, at most 22 after the point) is one exact integer
// divided by one exact power of ten, which the division rounds correctly:
// the same double the full reader gives, without its general machinery.
double read_short_decimal(const char *token, size_t n) {
    const size_t k = token[0] == '-' ? 1 : 0;
    if (n - k > 16)
        return read_float(token, n, false);
    uint64_t digits = 0;
    size_t after_point = 0;
    bool point = false;
    for (size_t d = k; d < n; ++d) {
        if (token[d] == '.') {
            point = true;
            continue;
        }
        digits = digits * 10 + static_cast<uint64_t>(token[d] - '0');
        after_point += point;
    }
    const double value = static_cast<double>(digits) / kExactTens[after_point];
    return k ? -value : value;
}

qlong read_long(const char *token, size_t n, bool hex);

// Reading digits eight at a time in one 64-bit word, the first digit in
// its lowest byte: no loop whose end the processor must guess, which in
// text where numbers of every length follow one another it guesses
// wrong. Little-endian machines only; elsewhere the digit loops answer.
constexpr bool kSwarDigits = std::endian::native == std::endian::little;

uint64_t load8(const char *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The m digits (0 < m <= 8) in the high bytes of `word`, the bytes below
// them to be ignored: their value.
uint64_t top_digits(uint64_t word, size_t m) {
    const unsigned drop = static_cast<unsigned>(8 * (8 - m));
    const uint64_t keep = ~uint64_t{0} << drop;
    uint64_t v = (word & keep) - (0x3030303030303030ull & keep);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return v & 0xFFFFFFFFu;
}

// The m digits (m <= 8) at p; eight bytes at p must be readable.
uint64_t digits_at(const char *p, size_t m) {
    return m ? top_digits(load8(p) << (8 * (8 - m)), m) : 0;
}

// The m digits (m <= 8) that end at `end`; eight bytes before it must be
// readable.
uint64_t digits_ending(const char *end, size_t m) {
    return m ? top_digits(load8(end - 8), m) : 0;
}

// An optional "-" and 1 to 16 digits in n <= 16 characters at p, where
// sixteen bytes are readable.
qlong read_decimal16(const char *p, size_t n) {
    const size_t k = p[0] == '-' ? 1 : 0;
    const size_t m = n - k;
    uint64_t value = m <= 8 ? digits_at(p + k, m)
                            : digits_at(p + k, m - 8) * 100000000u + digits_ending(p + n, 8);
    return k ? -static_cast<qlong>(value) : static_cast<qlong>(value);
}

// Digits with an optional "-": up to 18 digits cannot overflow.
qlong read_decimal(const char *token, size_t n) {
    const size_t k = token[0] == '-' ? 1 : 0;
    if (n - k > 18)
        return read_long(token, n, false);
    uint64_t value = 0;
    for (size_t d = k; d < n; ++d)
        value = value * 10 + static_cast<uint64_t>(token[d] - '0');
    return k ? -static_cast<qlong>(value) : static_cast<qlong>(value);
}

qlong read_long(const char *token, size_t n, bool hex) {
    if (hex) {
        unsigned long long value = 0;
        auto r = std::from_chars(token + 2, token + n, value, 16);
        if (r.ec == std::errc::result_out_of_range)
            value = ULLONG_MAX;
        return static_cast<qlong>(value);
    }
    long long value = 0;
    auto r = std::from_chars(token, token + n, value, 10);
    if (r.ec == std::errc::result_out_of_range)
        value = token[0] == '-' ? LLONG_MIN : LLONG_MAX;
    return value;
}

// An optional "-", digits and the one point at `point`, in n <= 16
// characters at p (sixteen bytes readable) with at most eight digits on
// each side: read_short_decimal's answer, each side's digits read at once.
double read_decimal_point16(const char *p, size_t n, size_t point) {
    const size_t k = p[0] == '-' ? 1 : 0;
    const size_t after = n - point - 1;
    const uint64_t whole = digits_at(p + k, point - k);
    const uint64_t part = n >= 8 ? digits_ending(p + n, after) : digits_at(p + point + 1, after);
    const double value =
        static_cast<double>(whole * static_cast<uint64_t>(kExactTens[after]) + part) /
        kExactTens[after];
    return k ? -value : value;
}

// The points among the first n <= 16 characters at p, a bit each; sixteen
// bytes at p must be readable.
uint32_t point_mask(const char *p, size_t n) {
    const uint32_t in_token = n >= 16 ? 0xFFFFu : (1u << n) - 1;
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(bytes_equal(v, '.'))) & in_token;
#else
    uint32_t mask = 0;
    for (size_t d = 0; d < n; ++d)
        mask |= static_cast<uint32_t>(p[d] == '.') << d;
    return mask & in_token;
#endif
}

// "0x" and one to sixteen hexadecimal digits, which cannot overflow: the
// long classify_number would make, without its general shape test. False
// for anything else, which classify_number then judges.
bool read_short_hex(const char *token, size_t n, atom &out) {
    if (n < 3 || n > 18 || token[0] != '0' || token[1] != 'x')
        return false;
    uint64_t value = 0;
    for (size_t d = 2; d < n; ++d) {
        const unsigned c = static_cast<unsigned char>(token[d]);
        unsigned digit;
        if (c - '0' < 10)
            digit = c - '0';
        else if ((c | 0x20) - 'a' < 6)
            digit = (c | 0x20) - 'a' + 10;
        else
            return false;
        value = value << 4 | digit;
    }
    set_word(out, ATOM_LONG, static_cast<qlong>(value));
    return true;
}

// Numbers: an optional "-", digits and points; "0x" then hexadecimal
// digits (never with a sign). Anything else is a symbol.
struct NumberShape {
    bool number = false;
    bool hex = false;
    bool point = false;
};

NumberShape number_shape(const char *token, size_t n) {
    NumberShape shape;
    size_t k = n && token[0] == '-' ? 1 : 0;
    int points = 0;
    size_t hex_digits = 0;
    for (; k < n; ++k) {
        char c = token[k];
        if (c == '.')
            ++points;
        else if (c == 'x' && k == 1 && token[0] == '0')
            shape.hex = true;
        else if (is_digit(c) || (shape.hex && is_hex_letter(c)))
            hex_digits += shape.hex;
        else
            return shape;
    }
    if (n == 0 || (shape.hex && hex_digits == 0) || points > 1)
        return shape;
    if (n == 1 && (token[0] == '-' || token[0] == '.'))
        return shape;
    shape.number = true;
    shape.point = points == 1;
    return shape;
}

bool classify_number(const char *token, size_t n, atom &out) {
    NumberShape shape = number_shape(token, n);
    if (!shape.number)
        return false;
    if (shape.point)
        set_float(out, read_float(token, n, shape.hex));
    else
        set_word(out, ATOM_LONG, read_long(token, n, shape.hex));
    return true;
}

// What a token's character classes (after a leading "-") make of it, as
// one look-up and one jump in place of a chain of tests, each of which
// text with longs, words and floats in random order makes hard to guess.
// Digits alone: a long; digits and points: a float if there is one point;
// any other character: a word, unless the token starts "0x"; anything
// else is judged whole by classify_number.
enum Shape : uint8_t { kShapeOther, kShapeLong, kShapeFloat, kShapeWord, kShapeHex };

static_assert(kClassDigit == 32 && kClassPoint == 64 && kClassOther == 128,
              "the three classes index the table in order");
constexpr Shape kShapes[8] = {kShapeOther, kShapeLong, kShapeOther, kShapeFloat,
                              kShapeWord,  kShapeWord, kShapeWord,  kShapeWord};

inline Shape shape_of(uint8_t classes) { return kShapes[(classes >> 5) & 7]; }

[[gnu::always_inline]] inline bool make_atom(const Scan &scan, const char *token, size_t size,
                                             atom &out) {
    switch (scan.kind) {
    case Scan::Nothing:
        return false;
    case Scan::Semicolon:
        set_word(out, ATOM_SEMI, 0);
        return true;
    case Scan::Comma:
        set_word(out, ATOM_COMMA, 0);
        return true;
    case Scan::Token:
        break;
    }
    if (scan.stored == 0 && !scan.quoted)
        return false;
    if (scan.quoted || scan.length == 0) {
        set_token_symbol(out, token, nullptr, scan.length, size);
        return true;
    }
    if (scan.dollar && classify_dollar(token, scan.length, out))
        return true;
    if (scan.classes_known) {
        // Sixteen bytes of the token, read where they can be.
        const char *whole = scan.source ? scan.source : size >= 32 ? token : nullptr;
        const bool swar = kSwarDigits && whole && scan.length <= 16;
        Shape shape = shape_of(scan.classes);
        if (shape == kShapeWord && token[0] == '0' && token[1] == 'x')
            shape = scan.classes & kClassPoint ? kShapeOther : kShapeHex;
        switch (shape) {
        case kShapeLong:
            set_word(out, ATOM_LONG,
                     swar ? read_decimal16(whole, scan.length) : read_decimal(token, scan.length));
            return true;
        case kShapeWord:
            set_token_symbol(out, token, scan.source, scan.length, size);
            return true;
        case kShapeHex:
            if (read_short_hex(token, scan.length, out))
                return true;
            break;
        case kShapeFloat: {
            if (swar) {
                const uint32_t points = point_mask(whole, scan.length);
                const size_t point = static_cast<size_t>(__builtin_ctz(points));
                const size_t minus = whole[0] == '-' ? 1 : 0;
                if ((points & (points - 1)) == 0 && point - minus <= 8 &&
                    scan.length - point <= 9) {
                    set_float(out, read_decimal_point16(whole, scan.length, point));
                    return true;
                }
            }
            size_t points = 0;
            for (size_t d = 0; d < scan.length; ++d)
                points += token[d] == '.';
            if (points == 1) {
                set_float(out, read_short_decimal(token, scan.length));
                return true;
            }
            break;
        }
        case kShapeOther:
            break;
        }
    }
    if (!classify_number(token, scan.length, out))
        set_token_symbol(out, token, scan.source, scan.length, size);
    return true;
}

} // namespace

bool lex_atom(const char *text, size_t len, size_t &pos, atom &out, qlong flags, char *token,
              size_t size) {
    assert(token && size >= 2);
    Scan scan = scan_current(text, len, pos, flags, token, size);
    return make_atom(scan, token, size, out);
}

bool lex_atom_legacy(const char *text, size_t len, size_t &pos, atom &out, char *token,
                     size_t size) {
    assert(token && size >= 2);
    Scan scan = scan_legacy(text, len, pos, token, size);
    return make_atom(scan, token, size, out);
}

bool lexer_legacy_selected() { return g_legacy_lexer.load(std::memory_order_relaxed); }

bool reads_as_number(const char *text, size_t n) { return number_shape(text, n).number; }

bool lex_atom_selected(const char *text, size_t len, size_t &pos, atom &out, qlong flags,
                       char *token, size_t size) {
    if (lexer_legacy_selected())
        return lex_atom_legacy(text, len, pos, out, token, size);
    return lex_atom(text, len, pos, out, flags, token, size);
}

bool lex_skip(const char *text, size_t len, size_t &pos, qlong flags, char *token, size_t size) {
    assert(token && size >= 2);
    Scan scan = lexer_legacy_selected() ? scan_legacy(text, len, pos, token, size)
                                        : scan_current(text, len, pos, flags, token, size);
    return scan.kind != Scan::Nothing && (scan.kind != Scan::Token || scan.quoted || scan.stored);
}

} // namespace qor

extern "C" {

qlong readatom(char *buf, char *const *text, qlong *pos, qlong len, atom *a) {
    return readatom_flags(buf, text, pos, len, a, 0);
}

qlong readatom_flags(char *buf, char *const *text, qlong *pos, qlong len, atom *a, qlong flags) {
    if (!buf || !text || !*text || !pos || !a || len <= 0 || *pos < 0)
        return 0;
    if (*pos >= len) {
        *pos = len;
        return 0;
    }
    size_t at = static_cast<size_t>(*pos);
    bool read = qor::lex_atom_selected(*text, static_cast<size_t>(len), at, *a, flags, buf,
                                       ATOMTEXT_TOKEN_SIZE);
    *pos = static_cast<qlong>(at);
    return read ? 1 : 0;
}

qlong cmdlex_setoldreadatom(qlong on) { return qor::g_legacy_lexer.exchange(on != 0) ? 1 : 0; }

qerr text_toatoms(const char *text, int16_t *count, atom *atoms) {
    if (!count)
        return QERR_BADARG;
    int16_t capacity = *count;
    *count = 0;
    if (!text || !atoms)
        return QERR_BADARG;
    char token[ATOMTEXT_TOKEN_SIZE];
    size_t len = std::strlen(text), pos = 0;
    int16_t n = 0;
    while (n < capacity && qor::lex_atom_selected(text, len, pos, atoms[n], 0, token, sizeof token))
        ++n;
    *count = n;
    return QERR_NONE;
}

qerr textToAtoms(const char *text, int16_t *count, atom *atoms) {
    return text_toatoms(text, count, atoms);
}

} // extern "C"
