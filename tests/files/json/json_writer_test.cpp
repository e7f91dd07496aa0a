/*
 * Drives the JSON writer with hand-built atoms, arrays and dictionaries and compares its text byte
 * for byte. Most checks go through write_with, which makes a writer, lets a callback fill it,
 * copies the text out and frees the writer, so no text carries over between checks. Expected text
 * comes from literals, from golden files or, for floats, from printf and strtod. Nested values are
 * mostly handed to their parent, so a test frees just the outermost one. The last part feeds the
 * text to the reader and writes the result again, which must give the same text.
 */
#include "core/memory/alloc_failure.h"
#include "support/test_paths.h"
#include "files/files_entries.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>

// It takes a plain object, not a dictionary, which is what lets a later test hand it an atom array
// and expect silence.
extern "C" void postdictionary(object *d);

namespace {

using qor::test::PostCapture;

symbol *S(const char *s) { return gensym(s); }

// The text a fresh writer holds after `fill`, and what `fill` answered.
struct Written {
    // Kept apart from the text because the two are independent: a semicolon atom answers -1 and
    // still has its text written.
    qerr result;
    std::string text;
};
// The writer must be freed after the text is copied, since the output handle goes with it unless
// it was detached. A writer that cannot be made gives QERR_GENERIC and empty text, so the caller's
// comparison fails instead of crashing.
Written write_with(const std::function<qerr(object *)> &fill) {
    object *w = jsonwriter_new();
    EXPECT_NE(w, nullptr);
    if (!w)
        return {QERR_GENERIC, ""};
    qerr r = fill(w);
    handle out = nullptr;
    EXPECT_EQ(jsonwriter_getoutput(w, &out), QERR_NONE);
    // A null handle and a handle to null both count as empty text.
    std::string text = out && *out ? *out : "";
    object_free(w);
    return {r, text};
}
// Drops the writer's answer. Tests that need the answer for a dictionary call write_with
// themselves.
std::string json(dictionary *d) {
    return write_with([d](object *w) { return jsonwriter_writedictionary(w, d); }).text;
}
Written json(const atom &a) {
    return write_with([&a](object *w) { return jsonwriter_writeatom(w, &a); });
}

// Opened as binary so that line ends are compared as stored on every platform. A missing file
// fails the expectation by name and then yields an empty string.
std::string golden(const char *name) {
    std::ifstream in(std::string(QOR_TESTS_FILES_DIR) + "/json/golden/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller owns the result until it is appended to a parent; after that, freeing the parent is
// enough.
dictionary *dict_with(std::initializer_list<std::pair<const char *, qlong>> entries) {
    dictionary *d = dictionary_new();
    for (const auto &[k, v] : entries)
        dictionary_appendlong(d, S(k), v);
    return d;
}

// Builds the array atom by atom with the float type set, so a whole number such as 100.0 stays a
// float and must be written with its point.
atomarray *floats(std::initializer_list<double> values) {
    atomarray *a = atomarray_new(0, nullptr);
    for (double v : values) {
        atom x;
        atom_setfloat(&x, v);
        atomarray_appendatom(a, &x);
    }
    return a;
}

// With the owning flag set, freeing the array frees the objects too, so a caller must not free
// them or put them in a second owner.
atomarray *array_of_objects(std::initializer_list<object *> objects) {
    atomarray *a = atomarray_new(0, nullptr);
    for (object *o : objects) {
        atom x;
        atom_setobj(&x, o);
        atomarray_appendatom(a, &x);
    }
    atomarray_flags(a, ATOMARRAY_OWNS_OBJECTS);
    return a;
}

// "%0.15f" cut the documented way: zeros go while another digit follows
// the point.
std::string printf_text(double v) {
    // The longest finite double needs a sign, 309 digits, the point and 15 decimals, 326
    // characters in all, so 512 never cuts the text.
    char text[512];
    std::snprintf(text, sizeof text, "%0.15f", v);
    std::string s = text;
    // 0.500000000000000 shrinks to "0.5", while 1.000000000000000 stops at "1.0" because the
    // character before the last zero is then the point.
    while (s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

// Compares bits because == would take -0.0 and 0.0 for equal and hide a lost sign.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/* Layout */

TEST(JsonWriterLayout, ThePatcherSampleMatchesItsGoldenFileByteForByte) {
    dictionary *patcher = dict_with({{"fileversion", 1}});
    dictionary_appendatomarray(patcher, S("rect"),
                               &floats({100.0, 100.0, 640.0, 480.0})->a_ob);
    // Each box is a dictionary whose one entry is another dictionary, so the sample covers
    // dictionaries inside an array inside a dictionary.
    dictionary *box1 = dictionary_new();
    dictionary_appenddictionary(box1, S("box"), &dict_with({{"numinlets", 2}})->d_ob);
    dictionary *box2 = dictionary_new();
    dictionary_appenddictionary(box2, S("box"), &dict_with({{"numinlets", 1}})->d_ob);
    dictionary_appendatomarray(patcher, S("boxes"), &array_of_objects({&box1->d_ob, &box2->d_ob})->a_ob);
    // An empty array and, below, an empty dictionary as values sit among full ones to pin their
    // layout in context.
    dictionary_appendatomarray(patcher, S("lines"), &atomarray_new(0, nullptr)->a_ob);
    dictionary *top = dictionary_new();
    dictionary_appenddictionary(top, S("patcher"), &patcher->d_ob);
    dictionary_appenddictionary(top, S("extra"), &dictionary_new()->d_ob);

    EXPECT_EQ(json(top), golden("patcher_sample.json"));
    object_free(top);
}

// Message atoms, strings that need escapes, arrays inside arrays, and a
// dictionary as the last value of another (the empty line before "}").
TEST(JsonWriterLayout, MessageAtomsEscapesAndNestingMatchTheirGoldenFile) {
    dictionary *d = dictionary_new();
    atom a;
    atom_setsym(&a, S(";"));
    dictionary_appendatom(d, S("symbols"), &a);
    atom message[5];
    atom_setsym(message, S("set"));
    // A dollar atom keeps its number in the word, and a dollar-symbol keeps its name without the
    // dollar: 1 is written as "$1" and the symbol 1x as "$1x".
    message[1].a_type = ATOM_DOLLAR;
    message[1].a_w.w_long = 1;
    message[2].a_type = ATOM_DOLLSYM;
    message[2].a_w.w_sym = S("1x");
    // Comma and semicolon atoms are told by their type alone, so no word is set for them.
    message[3].a_type = ATOM_COMMA;
    message[4].a_type = ATOM_SEMI;
    dictionary_appendatomarray(d, S("message"), &atomarray_new(5, message)->a_ob);
    // Quote, tab, backslash, form feed and 0x01 need escapes here; the slash and the two UTF-8
    // bytes must pass through unchanged.
    dictionary_appendstring(d, S("text"), "say \"hi\"\tthen\\go/\xc3\xa9\x0c\x01");
    dictionary_appendsym(d, S("key \"quoted\""), S(","));
    // Two floats and then a long in one array: -7 has to come out without a point, or it would be
    // read back as a float.
    atomarray *inner = floats({0.5, -2.25});
    atom n;
    atom_setlong(&n, -7);
    atomarray_appendatom(inner, &n);
    dictionary_appendatomarray(d, S("nested"),
                               &array_of_objects({&inner->a_ob, &atomarray_new(0, nullptr)->a_ob,
                                                  &dictionary_new()->d_ob})->a_ob);
    dictionary *last = dictionary_new();
    dictionary_appendlong(last, S("$"), 3);
    dictionary_appenddictionary(d, S("last"), &last->d_ob);

    EXPECT_EQ(json(d), golden("message_atoms.json"));
    object_free(d);
}

TEST(JsonWriterLayout, EmptyValuesAndConcatenatedValues) {
    dictionary *empty = dictionary_new();
    EXPECT_EQ(json(empty), "{\n\n}\n");
    atomarray *none = atomarray_new(0, nullptr);
    EXPECT_EQ(write_with([none](object *w) { return jsonwriter_writeatomarray(w, none); }).text,
              "[  ]");
    // Two values put into one writer simply follow each other. The array ends without a line end
    // and the dictionary with one, so nothing separates "]" from "{".
    Written two = write_with([&](object *w) {
        jsonwriter_writeatomarray(w, none);
        return jsonwriter_writedictionary(w, empty);
    });
    EXPECT_EQ(two.result, QERR_NONE);
    EXPECT_EQ(two.text, "[  ]{\n\n}\n");
    object_free(none);
    object_free(empty);
}

// A chain of dictionaries, each the only value of the one above.
dictionary *chain(int depth) {
    dictionary *top = dictionary_new();
    dictionary *d = top;
    // Counts from 1 because the top dictionary is already the first level: a depth of 3 adds two
    // more, and the innermost stays empty.
    for (int i = 1; i < depth; i++) {
        dictionary *next = dictionary_new();
        dictionary_appenddictionary(d, S("k"), &next->d_ob);
        d = next;
    }
    return top;
}

// Any other character resets the run, so two tabs, a letter and one more tab give 2. On written
// text the result is the deepest indentation.
size_t longest_tab_run(const std::string &text) {
    size_t best = 0, run = 0;
    for (char c : text) {
        run = c == '\t' ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST(JsonWriterLayout, IndentationStopsAt511TabsNestingAt1024LevelsAndCyclesAtOnce) {
    PostCapture cap;
    // 600 lies between the two limits: deep enough to pass 511 tabs, yet below 1024 levels, so the
    // indentation stops growing while no value is cut.
    dictionary *deep = chain(600);
    std::string text = json(deep);
    EXPECT_EQ(longest_tab_run(text), 511u);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_TRUE(cap.lines().empty());
    object_free(deep);

    // Past the limit the innermost value becomes null, once, with an error
    // naming the writer; everything around it is still written.
    dictionary *too_deep = chain(1030);
    Written w = write_with([too_deep](object *x) { return jsonwriter_writedictionary(x, too_deep); });
    EXPECT_EQ(w.result, QERR_NONE);
    EXPECT_EQ(cap.count("nested deeper than 1024 levels", POST_KIND_ERROR), 1u);
    // The null is the only value of its dictionary, so a line end follows it and no comma.
    EXPECT_NE(w.text.find("\"k\" : null\n"), std::string::npos);
    // The closing brace of the outermost dictionary shows that writing went on after the cut.
    EXPECT_EQ(w.text.substr(w.text.size() - 3), "\n}\n");
    object_free(too_deep);

    // Values that hold themselves are cut where they come round again,
    // however many ways they do (twice per level would never end).
    cap.clear();
    dictionary *loop = dictionary_new();
    // Stored by reference, because a dictionary that owned itself would be freed again from inside
    // its own release.
    dictionary_appendobject_flags(loop, S("a"), &loop->d_ob, DICTIONARY_ENTRY_REFERENCE);
    atom self;
    atom_setobj(&self, loop);
    // The array does not get the owning flag, so freeing it leaves the dictionary it holds twice
    // alone.
    atomarray *twice = atomarray_new(1, &self);
    atomarray_appendatom(twice, &self);
    dictionary_appendobject_flags(loop, S("b"), &twice->a_ob, DICTIONARY_ENTRY_REFERENCE);
    EXPECT_EQ(json(loop), "{\n\t\"a\" : null,\n\t\"b\" : [ null, null ]\n}\n");
    // One error for each null in the text: one under "a" and two inside the array under "b".
    EXPECT_EQ(cap.count("a value that holds itself is written as null", POST_KIND_ERROR), 3u);
    // Neither container owns the other, so each is freed once by hand.
    object_free(twice);
    object_free(loop);
}

/* Atoms */

struct AtomCase {
    // Shown on failure, to tell which row of the table broke.
    const char *what;
    atom value;
    const char *text;
    qerr result;
};

// Fills type and word directly, which also allows types that have no setter, such as the unknown
// 99. The word is the value for a long, the number for a dollar, and 0 where the type says it all.
atom typed(int16_t type, qlong word) {
    atom a{};
    a.a_type = type;
    a.a_w.w_long = word;
    return a;
}
atom of_float(double f) {
    atom a;
    atom_setfloat(&a, f);
    return a;
}
// Set by hand so that a null symbol reaches the writer as it is.
atom of_sym(symbol *s) {
    atom a{};
    a.a_type = ATOM_SYM;
    a.a_w.w_sym = s;
    return a;
}
atom of_dollsym(symbol *s) {
    atom a{};
    a.a_type = ATOM_DOLLSYM;
    a.a_w.w_sym = s;
    return a;
}

TEST(JsonWriterAtoms, EachKindHasItsTextAndResult) {
    const AtomCase cases[] = {
        {"none", typed(ATOM_NONE, 0), "null", 0},
        {"long", typed(ATOM_LONG, -42), "-42", 0},
        {"largest long", typed(ATOM_LONG, INT64_MAX), "9223372036854775807", 0},
        {"smallest long", typed(ATOM_LONG, INT64_MIN), "-9223372036854775808", 0},
        {"float one", of_float(1), "1.0", 0},
        {"float half", of_float(0.5), "0.5", 0},
        {"float 2.25", of_float(2.25), "2.25", 0},
        {"float 1e20", of_float(1e20), "100000000000000000000.0", 0},
        {"float 0.1", of_float(0.1), "0.1", 0},
        {"float 123.456", of_float(123.456), "123.456000000000003", 0},
        {"float 1e-7", of_float(0.0000001), "0.0000001", 0},
        {"float zero", of_float(0.0), "0.0", 0},
        {"float minus zero", of_float(-0.0), "-0.0", 0},
        {"float -3.5", of_float(-3.5), "-3.5", 0},
        // Fifteen decimals would read back as zero or as a neighbour.
        {"float 1e-20", of_float(1e-20), "1e-20", 0},
        {"float -4e-16", of_float(-4e-16), "-4e-16", 0},
        {"float many digits", of_float(0.12345678901234568), "1.2345678901234568e-01", 0},
        {"symbol", of_sym(S("bang")), "\"bang\"", 0},
        {"symbol ;", of_sym(S(";")), "\"\\u003b\"", 0},
        {"symbol ,", of_sym(S(",")), "\"\\u002c\"", 0},
        {"symbol $", of_sym(S("$")), "\"\\u0024\"", 0},
        {"symbol ;;", of_sym(S(";;")), "\";;\"", 0},
        {"symbol $1", of_sym(S("$1")), "\"$1\"", 0},
        {"null symbol", of_sym(nullptr), "\"\"", 0},
        {"semicolon", typed(ATOM_SEMI, 0), "\";\"", -1},
        {"comma", typed(ATOM_COMMA, 0), "\",\"", -1},
        {"dollar", typed(ATOM_DOLLAR, 3), "\"$3\"", -1},
        {"dollar-symbol", of_dollsym(S("foo")), "\"$foo\"", -1},
        {"dollar-symbol quoting", of_dollsym(S("a\"b")), "\"$a\\\"b\"", -1},
        {"null dollar-symbol", of_dollsym(nullptr), "\"\"", -1},
        {"null object", typed(ATOM_OBJ, 0), "null", -1},
        {"argument type", typed(ATOM_GIMME, 0), "null", -1},
    };
    for (const auto &c : cases) {
        Written w = json(c.value);
        EXPECT_EQ(w.text, c.text) << c.what;
        // The result is compared as well as the text, since a row answering -1 must still have its
        // complete text.
        EXPECT_EQ(w.result, c.result) << c.what;
    }
}

TEST(JsonWriterAtoms, ObjectsAreWrittenByTheirClass) {
    stringobj *s = string_new("line\nbreak");
    atom a;
    // The atom only points at the string object, so changing the object's text below changes what
    // the same atom is written as.
    atom_setobj(&a, s);
    EXPECT_EQ(json(a).text, "\"line\\nbreak\"");
    EXPECT_EQ(json(a).result, QERR_NONE);
    // A string object without text is written as an empty string, just like a null symbol.
    string_setptr(s, nullptr);
    EXPECT_EQ(json(a).text, "\"\"");
    object_free(s);

    // Text the reader would take for a message atom keeps one escape, so
    // that it comes back as text.
    const struct {
        // In these cases the dollar is escaped when exactly one digit follows it: "$1" and "$1x"
        // with its quote are, while "$", "$12" and "$a" are left plain. The separators are escaped
        // only when they are the whole text.
        const char *in, *out;
    } texts[] = {{";", "\"\\u003b\""}, {",", "\"\\u002c\""}, {"$1", "\"\\u00241\""},
                 {"$1x\"", "\"\\u00241x\\\"\""}, {"$", "\"$\""}, {"$12", "\"$12\""},
                 {";;", "\";;\""}, {"$a", "\"$a\""}};
    for (const auto &t : texts) {
        stringobj *x = string_new(t.in);
        atom_setobj(&a, x);
        EXPECT_EQ(json(a).text, t.out) << t.in;
        object_free(x);
    }

    // Anything else is its class name: text the reader cannot make back
    // into the object, so the writer says so.
    object *other = jsonwriter_new();
    atom_setobj(&a, other);
    Written w = json(a);
    EXPECT_EQ(w.text, "\"jsonwriter\"");
    EXPECT_EQ(w.result, QERR_GENERIC);
    object_free(other);

    // Raw memory stored under an object type is not looked into.
    dictionary *d = dictionary_new();
    atom raw;
    // Four bytes cannot hold a 64-bit pointer, so looking for a class in this block would read
    // past its end. The flag on the entry is what marks it as no object.
    atom_setobj(&raw, static_cast<object *>(sysmem_newptrclear(4)));
    dictionary_appendatom_flags(d, S("raw"), &raw, DICTIONARY_ENTRY_RAWMEMORY);
    EXPECT_EQ(json(d), "{\n\t\"raw\" : null\n}\n");
    object_free(d);
}

TEST(JsonWriterAtoms, OutOfRangeFloatsAndUnknownTypesAreReportedAndWrittenOn) {
    PostCapture cap;
    const double bad[] = {std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double f : bad) {
        Written w = json(of_float(f));
        // The replacement is "0." with no digit after the point, unlike the "0.0" of a real zero.
        // The result stays QERR_NONE, so only the warning tells the caller.
        EXPECT_EQ(w.text, "0.");
        EXPECT_EQ(w.result, QERR_NONE);
    }
    EXPECT_EQ(cap.count("detected out-of-range float value (inf or nan) when writing JSON file, "
                        "replacing with 0",
                        POST_KIND_WARNING),
              3u);
    // An unknown type still gives a value, so the text around it keeps its shape.
    EXPECT_EQ(json(typed(99, 0)).text, "null");
    EXPECT_TRUE(cap.contains("jsonwriter_writeatom: unsupported atom type: 99", POST_KIND_ERROR));
    for (const auto &line : cap.lines())
        EXPECT_NE(line.owner, nullptr) << line.text; // attributed to the writer
}

/* Floats */

// Doubles of every magnitude and digit count: whole, short fractions,
// long fractions, tiny and huge.
std::vector<double> float_samples() {
    // The fixed seed gives the same samples on each run with a given standard library, so a
    // failing value can be found again.
    std::mt19937_64 rng(20261213);
    std::vector<double> v;
    std::uniform_real_distribution<double> unit(-1, 1);
    // Powers from -30 to 60 with 40 values each make 3640 samples. The low powers fall under the
    // fifteenth decimal, where fixed text loses the value.
    for (int e = -30; e <= 60; e++)
        for (int i = 0; i < 40; i++)
            v.push_back(unit(rng) * std::pow(10.0, e));
    for (int i = 0; i < 2000; i++) {
        v.push_back(std::round(unit(rng) * 100000) / 100); // two decimals
        v.push_back(std::round(unit(rng) * 1e6));          // whole
    }
    for (int k = 1; k < 60; k++) {
        // 2^-16 is 0.0000152587890625, sixteen decimals ending in 5, so cutting to fifteen is an
        // exact tie and goes down to the even ...062. Three times that, 0.0000457763671875, ties
        // as well but goes up to ...188.
        v.push_back(std::ldexp(1.0, -k));     // exact binary fractions, ties at 15
        v.push_back(3 * std::ldexp(1.0, -k)); // decimals round to even or not
    }
    v.push_back(std::numeric_limits<double>::max());
    v.push_back(-std::numeric_limits<double>::max());
    v.push_back(std::numeric_limits<double>::min());
    v.push_back(std::numeric_limits<double>::denorm_min());
    // 2^53 + 1 has no double of its own, so the literal becomes 9007199254740992, the edge where
    // whole numbers stop being exact.
    v.push_back(9007199254740993.0);
    v.push_back(-9007199254740992.0);
    // These two sit at and just under half a unit of the fifteenth decimal. Fixed text could only
    // say 0 or 1e-15, so both need the exponent form.
    v.push_back(5e-16);
    v.push_back(4.9e-16);
    return v;
}

TEST(JsonWriterFloats, FixedDecimalsAsPrintfWhereverTheyReadBackElseTheExponentForm) {
    size_t fixed = 0, exponent = 0;
    for (double v : float_samples()) {
        std::string text = json(of_float(v)).text;
        std::string expected = printf_text(v);
        // Picks the expected form by the writer's own rule: fixed decimals count only if strtod
        // gives back the identical bits.
        if (same_bits(std::strtod(expected.c_str(), nullptr), v)) {
            EXPECT_EQ(text, expected) << v;
            fixed++;
        } else {
            // Only the presence of an exponent is checked here; the read-back check below judges
            // the digits.
            EXPECT_NE(text.find('e'), std::string::npos) << text;
            exponent++;
        }
        EXPECT_TRUE(same_bits(std::strtod(text.c_str(), nullptr), v)) << text;
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text; // never a long
    }
    // Both counts must be large, or one branch could go nearly untested without any failure.
    EXPECT_GT(fixed, 1000u);
    EXPECT_GT(exponent, 1000u);
}

TEST(JsonWriterFloats, AnyBitPatternThatIsFiniteReadsBackExactly) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; i++) {
        uint64_t bits = rng();
        double v;
        // Copying the bytes is the defined way to read an integer's bits as a double.
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaNs are replaced on writing and cannot read back. They need all eleven
        // exponent bits set, so about 10 of the 20000 patterns are skipped.
        if (!std::isfinite(v))
            continue;
        std::string text = json(of_float(v)).text;
        // Stops at the first mismatch, which keeps a broken format from printing thousands of
        // lines.
        ASSERT_TRUE(same_bits(std::strtod(text.c_str(), nullptr), v)) << text;
    }
}

/* Strings */

TEST(JsonWriterStrings, OnlyQuotesBackslashesAndControlBytesAreEscaped) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\t\n\r", "\"\\b\\t\\n\\r\""},
        {"/ and \xc3\xa9 and \xa0 and \x7f", "\"/ and \xc3\xa9 and \xa0 and \x7f\""},
        // The reader drops raw control bytes: they travel escaped.
        {"feed\x0c", "\"feed\\f\""},
        {"\x01\x0b\x1f", "\"\\u0001\\u000b\\u001f\""},
        {"", "\"\""},
    };
    for (const auto &c : cases) {
        Written w = write_with([&c](object *x) { return jsonwriter_writestring(x, c.in); });
        EXPECT_EQ(w.text, c.out) << c.in;
    }

    // Every control byte, as value and as key: none reaches the text raw.
    dictionary *d = dictionary_new();
    // Starts at 1 because a zero byte would end the C string.
    for (int c = 1; c < 0x20; c++) {
        char text[] = {'k', static_cast<char>(c), 0};
        dictionary_appendstring(d, S(text), text);
    }
    std::string text = json(d);
    // Line ends and tabs are allowed because the layout itself uses them.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_NE(text.find("\"k\\u001e\" : \"k\\u001e\""), std::string::npos);
    object_free(d);
}

/* The writer object */

TEST(JsonWriterObject, OutputIsShrunkKeptOrHandedOver) {
    object *w = jsonwriter_new();
    ASSERT_NE(w, nullptr);
    handle out = nullptr;
    ASSERT_EQ(jsonwriter_getoutput(w, &out), QERR_NONE);
    // A writer that has written nothing still hands out a handle to an empty string, not a null
    // one.
    EXPECT_STREQ(*out, "");
    // writeline adds the line end and write does not, which gives the three characters "{", line
    // end and "x".
    EXPECT_EQ(jsonwriter_writeline(w, "{"), QERR_NONE);
    EXPECT_EQ(jsonwriter_write(w, "x"), QERR_NONE);
    EXPECT_EQ(jsonwriter_writeindent(w), QERR_NONE); // level 0: nothing
    ASSERT_EQ(jsonwriter_getoutput(w, &out), QERR_NONE);
    EXPECT_STREQ(*out, "{\nx");
    // Three characters and the closing zero make 4: the handle is cut to the text and keeps no
    // spare room.
    EXPECT_EQ(sysmem_handlesize(out), 4);

    // Detached, the handle outlives the writer and is the caller's.
    EXPECT_EQ(jsonwriter_detachoutput(w, 1), QERR_NONE);
    object_free(w);
    EXPECT_STREQ(*out, "{\nx");
    // After detaching, nobody else frees this handle.
    sysmem_freehandle(out);

    // Detached and taken back, it goes with the writer again (a leak
    // sanitizer run sees the difference).
    w = jsonwriter_new();
    jsonwriter_detachoutput(w, 1);
    jsonwriter_detachoutput(w, 0);
    object_free(w);
}

TEST(JsonWriterObject, GrowthFailuresNeverHandOutAPartialText) {
    dictionary *d = chain(8);
    // The 200 entries make the output long enough that it has to grow during the write, giving the
    // failures something to hit.
    for (int i = 0; i < 200; i++)
        dictionary_appendstring(d, S(("key" + std::to_string(i)).c_str()), "some text to grow the output");
    // Written with no failure armed, as the reference for rounds that succeed.
    const std::string whole = json(d);
    int failed = 0;
    for (qlong k = 0; k < 40; k++) {
        object *w = jsonwriter_new();
        ASSERT_NE(w, nullptr);
        // Armed only once the writer exists, so the failure falls in the write and not in making
        // the writer. Each k places it at another point of the same work.
        qor::alloc_fail_next(1, k);
        qerr r = jsonwriter_writedictionary(w, d);
        // Disarmed before the output is asked for, so an out-of-memory answer there must have been
        // remembered from the write.
        qor::alloc_fail_next(0);
        // Starts as a non-null dummy, so finding null afterwards proves that getoutput cleared it.
        // It must never be followed.
        handle out = reinterpret_cast<handle>(1);
        qerr got = jsonwriter_getoutput(w, &out);
        if (r == QERR_NONE) {
            ASSERT_EQ(got, QERR_NONE);
            EXPECT_EQ(std::string(*out), whole);
        } else {
            failed++;
            EXPECT_EQ(r, QERR_OUTOFMEM);
            EXPECT_EQ(got, QERR_OUTOFMEM);
            EXPECT_EQ(out, nullptr);
        }
        object_free(w);
    }
    // Without at least one failed round the loop would prove nothing about failures.
    EXPECT_GT(failed, 0);
    object_free(d);
}

TEST(JsonWriterObject, MadeByNameDrivenByMessageAndCheckingWhatItIsGiven) {
    // The class has to be registered before object_new can find it by name.
    jsonwriter_initclass();
    auto *w = static_cast<object *>(object_new(S("nobox"), S("jsonwriter")));
    ASSERT_NE(w, nullptr);
    dictionary *d = dict_with({{"a", 1}});
    // A message answers with a pointer-sized value, so QERR_NONE arrives as null and an error has
    // to be read through an integer cast.
    EXPECT_EQ(object_method(w, S("writedictionary"), d), nullptr);
    atom a;
    atom_setsym(&a, S(";"));
    EXPECT_EQ(object_method(w, S("writeatom"), &a), nullptr);
    atomarray *array = floats({1.5});
    // Not a dictionary: refused, nothing written.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(w, S("writedictionary"), array)), -1);
    EXPECT_EQ(jsonwriter_writedictionary(w, nullptr), QERR_GENERIC);
    EXPECT_EQ(jsonwriter_writeatom(w, nullptr), QERR_GENERIC);
    handle out = nullptr;
    EXPECT_EQ(object_method(w, S("getoutput"), &out), nullptr);
    ASSERT_NE(out, nullptr);
    // Only the two accepted calls left text, one directly after the other; the refused array and
    // the null arguments added nothing.
    EXPECT_STREQ(*out, "{\n\t\"a\" : 1\n}\n\"\\u003b\"");

    // The building blocks need a writer.
    EXPECT_EQ(jsonwriter_write(&d->d_ob, "x"), QERR_GENERIC);
    EXPECT_EQ(jsonwriter_writestring(nullptr, "x"), QERR_GENERIC);
    EXPECT_EQ(jsonwriter_writeline(w, nullptr), QERR_GENERIC);
    EXPECT_EQ(jsonwriter_writeentry(nullptr, w), QERR_GENERIC);
    EXPECT_EQ(jsonwriter_getoutput(nullptr, &out), QERR_GENERIC);
    EXPECT_EQ(jsonwriter_detachoutput(nullptr, 1), QERR_GENERIC);
    object_free(array);
    object_free(d);
    object_free(w);
}

// A list object that is no atom array but answers "getsize" and
// "getindex".
struct Squares {
    // Must stay the first member, so that a pointer to the struct is also a pointer to its object.
    object ob;
};
void *squares_new() {
    // The static makes and registers the class once per process, however many objects are made.
    static qorclass *c = [] {
        using qor::test::M;
        qorclass *k = class_new("jsonwriter_test_squares", nullptr, nullptr, sizeof(Squares), nullptr, 0);
        // The plus turns the lambda into a plain function pointer, as a method needs. The size
        // travels as the pointer value 3, and getindex fills the caller's atom, giving 0, 1 and 4.
        class_addmethod(k, M(+[](Squares *) -> void * { return reinterpret_cast<void *>(3); }),
                        "getsize", ATOM_CANT, 0);
        class_addmethod(k, M(+[](Squares *, qlong i, atom *out) -> void * {
                            atom_setlong(out, i * i);
                            return nullptr;
                        }),
                        "getindex", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

TEST(JsonWriterObject, AnyObjectWithSizeAndIndexIsWrittenAsAnArray) {
    auto *sq = static_cast<object *>(squares_new());
    // The cast only satisfies the signature. The object has no atom array layout, so the writer
    // must reach the elements through the two messages.
    Written w = write_with(
        [sq](object *x) { return jsonwriter_writeatomarray(x, reinterpret_cast<atomarray *>(sq)); });
    EXPECT_EQ(w.text, "[ 0, 1, 4 ]");
    EXPECT_EQ(w.result, QERR_NONE);
    object_free(sq);
}

/* What the rest of the system reaches through it */

TEST(JsonWriterUses, PostingAndSerialisingWriteTheDocumentText) {
    dictionary *d = dict_with({{"a", 1}});
    dictionary_appendatomarray(d, S("b"), &floats({0.25})->a_ob);
    // Serialising and posting are both held to this one text, posting without its last line end.
    const char *text = "{\n\t\"a\" : 1,\n\t\"b\" : [ 0.25 ]\n}\n";

    handle h = nullptr;
    ASSERT_EQ(dictionary_serializeblob(d, &h), QERR_NONE);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(*h, text);
    // The serialised handle belongs to the caller, so each one is freed before the variable is
    // used again.
    sysmem_freehandle(h);

    atom parts[2];
    atom_setlong(parts, 1);
    atom_setsym(parts + 1, S("x"));
    atomarray *a = atomarray_new(2, parts);
    ASSERT_EQ(atomarray_serializeblob(a, &h), QERR_NONE);
    EXPECT_STREQ(*h, "[ 1, \"x\" ]");
    sysmem_freehandle(h);
    object_free(a);

    PostCapture cap;
    postdictionary(&d->d_ob);
    // A posted line never keeps its line end.
    EXPECT_TRUE(cap.contains(std::string(text, std::strlen(text) - 1)));

    // Given something that is no dictionary, nothing is posted.
    cap.clear();
    atomarray *not_a_dictionary = atomarray_new(0, nullptr);
    postdictionary(&not_a_dictionary->a_ob);
    EXPECT_TRUE(cap.lines().empty());
    object_free(not_a_dictionary);
    object_free(d);
}


/* Back through the reader */

// Parses the text into a value the caller frees.
atom parsed(const std::string &text) {
    // The reader is freed before the value is returned, so the value must stand without it.
    object *reader = jsonreader_new();
    EXPECT_NE(reader, nullptr);
    // Cleared first, so that a failed parse still returns a defined atom.
    atom value{};
    EXPECT_EQ(jsonreader_parse(reader, text.c_str(), &value), QERR_NONE) << text;
    object_free(reader);
    return value;
}

TEST(JsonWriterRoundTrip, ControlBytesTinyFloatsAndMessageAtomsComeBackAsWritten) {
    dictionary *d = dictionary_new();
    // The literal is split after \x1f because a hex escape takes every hex digit that follows, and
    // the "c" would become part of it.
    const char *control = "a\x01b\x0c\x1f" "c\x0b";
    dictionary_appendstring(d, S("control"), control);
    // A key with a control byte checks that keys are unescaped on reading too: the lookup below
    // uses the same symbol.
    dictionary_appendstring(d, S(";\x02"), "k");
    const double floats_back[] = {1e-20, -4e-16, 0.12345678901234568, 123.456, 1e300, -0.0};
    // Filled in a loop because floats takes a braced list and not an array.
    atomarray *values = floats({});
    for (double f : floats_back) {
        atom x = of_float(f);
        atomarray_appendatom(values, &x);
    }
    dictionary_appendatomarray(d, S("floats"), &values->a_ob);
    // A symbol ";" stands next to a real semicolon atom, so mixing up the two spellings would show
    // in the types read back.
    atom message[4] = {of_sym(S(";")), typed(ATOM_SEMI, 0), typed(ATOM_DOLLAR, 2),
                       of_sym(S(","))};
    dictionary_appendatomarray(d, S("message"), &atomarray_new(4, message)->a_ob);
    const std::string first = json(d);

    atom back = parsed(first);
    ASSERT_EQ(back.a_type, ATOM_OBJ);
    auto *again = reinterpret_cast<dictionary *>(back.a_w.w_obj);
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(again, S("control"), &text), QERR_NONE);
    EXPECT_STREQ(text, control) << "no control byte lost";
    EXPECT_EQ(dictionary_getstring(again, S(";\x02"), &text), QERR_NONE);
    qlong count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(dictionary_getatoms(again, S("floats"), &count, &atoms), QERR_NONE);
    ASSERT_EQ(count, static_cast<qlong>(std::size(floats_back)));
    for (qlong i = 0; i < count; i++) {
        // The type matters as much as the bits: -0.0 or 1e300 written without point or exponent
        // would come back as something other than a float.
        EXPECT_EQ(atoms[i].a_type, ATOM_FLOAT) << i;
        EXPECT_TRUE(same_bits(atoms[i].a_w.w_float, floats_back[i])) << floats_back[i];
    }
    ASSERT_EQ(dictionary_getatoms(again, S("message"), &count, &atoms), QERR_NONE);
    ASSERT_EQ(count, 4);
    ASSERT_EQ(atoms[0].a_type, ATOM_SYM); // the escaped ";" is text, not a separator
    EXPECT_STREQ(atoms[0].a_w.w_sym->name, ";");
    EXPECT_EQ(atoms[1].a_type, ATOM_SEMI);
    EXPECT_EQ(atoms[2].a_type, ATOM_DOLLAR);
    EXPECT_EQ(atoms[2].a_w.w_long, 2);

    // And what was read is written the same way again.
    EXPECT_EQ(json(again), first);
    object_free(again);
    object_free(d);
}

} // namespace
