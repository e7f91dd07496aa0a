// The JSON reader: values, special string forms, the automaton's errors and
// their texts, end of text, the prescan, ownership on failure, and the
// dictionary and atom-array entries that read through it.
#include "core/dictionaries/dictionary_internal.h"
#include "core/memory/alloc_failure.h"
#include "files/files_entries.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Declared ahead because render and render_dictionary call each other for nested values.
std::string render(const atom &a);

// Lists the entries in the order dictionary_funall visits them, so the expected texts check the
// order of the keys too.
std::string render_dictionary(dictionary *d) {
    std::string out = "{";
    dictionary_funall(
        d,
        [](dictionary_entry *e, void *data) -> qlong {
            auto &s = *static_cast<std::string *>(data);
            // More than the opening brace means an entry came before, so a comma is due.
            if (s.size() > 1)
                s += ",";
            s += std::string(e->e_key->name) + ":" + render(e->e_value);
            return 0;
        },
        &out);
    return out + "}";
}

// A compact, unambiguous picture of a value: s:name symbols, "text"
// strings, f1.5 floats, plain longs, ; , $1 $name for the special atoms.
std::string render(const atom &a) {
    char num[64];
    // The "f" before a float and the quotes around a string keep apart values that would print
    // alike: 1 and 1.0, or the symbol x and the string "x".
    switch (a.a_type) {
    case ATOM_NONE: return "none";
    case ATOM_LONG: return std::to_string(a.a_w.w_long);
    case ATOM_FLOAT: std::snprintf(num, sizeof num, "f%g", a.a_w.w_float); return num;
    case ATOM_SYM: return std::string("s:") + a.a_w.w_sym->name;
    case ATOM_SEMI: return ";";
    case ATOM_COMMA: return ",";
    case ATOM_DOLLAR: return "$" + std::to_string(a.a_w.w_long);
    case ATOM_DOLLSYM: return std::string("$s:") + a.a_w.w_sym->name;
    case ATOM_OBJ: break;
    default: return "type" + std::to_string(a.a_type);
    }
    object *o = a.a_w.w_obj;
    // The class is checked before each cast, since an object atom may hold an instance of any
    // class.
    if (object_classname_compare(o, gensym("dictionary")))
        return render_dictionary(reinterpret_cast<dictionary *>(o));
    if (object_classname_compare(o, gensym("string")))
        return "\"" + std::string(string_getptr(reinterpret_cast<stringobj *>(o))) + "\"";
    // An array whose flags are not exactly ATOMARRAY_OWNS_OBJECTS gets "(unowned)" added. Each
    // plain "[...]" in an expected text therefore also checks that the reader made the array own
    // its objects.
    if (object_classname_compare(o, gensym("atomarray"))) {
        auto *x = reinterpret_cast<atomarray *>(o);
        std::string out = "[";
        for (qlong i = 0; i < x->a_count; i++)
            out += (i ? " " : "") + render(x->a_atoms[i]);
        return out + "]" + (x->a_flags == ATOMARRAY_OWNS_OBJECTS ? "" : "(unowned)");
    }
    return "object";
}

// What one parse left behind, already turned into text, so the reader and the value can be freed
// before a test compares anything.
struct Parsed {
    qerr result;
    std::string value; // "untouched" when the atom was not written
    std::string error;
};

// Every call uses a reader of its own, so no state passes from one case to the next. The error
// text is fetched before that reader is freed.
Parsed parse_len(const std::string &text, qlong length) {
    object *r = jsonreader_new();
    EXPECT_NE(r, nullptr);
    atom value;
    // A marker set beforehand shows whether a failed parse wrote to the atom: the symbol must
    // still be there afterwards.
    atom_setsym(&value, gensym("untouched"));
    Parsed p;
    p.result = jsonreader_parse_len(r, text.c_str(), length, &value);
    p.value = value.a_type == ATOM_SYM ? value.a_w.w_sym->name : render(value);
    // A parsed value belongs to the caller, and freeing it also frees what it contains.
    if (value.a_type == ATOM_OBJ)
        object_free(value.a_w.w_obj);
    char err[JSONREADER_ERRORSTRING_MAX] = "";
    jsonreader_errorstring(r, text.c_str(), err);
    p.error = err;
    object_free(r);
    return p;
}

// Passes the string's real size, so a zero byte inside the text reaches the reader too.
Parsed parse(const std::string &text) {
    return parse_len(text, static_cast<qlong>(text.size()));
}

// The error text up to its position part.
std::string what(const Parsed &p) { return p.error.substr(0, p.error.find(": line=")); }

// Counts the living dictionaries before and after each test. A test has to free every value it
// parsed, and a dictionary that a failed parse leaves behind is caught here even if the test never
// looks for it.
class JsonReader : public ::testing::Test {
protected:
    void SetUp() override { live = qor::dictionary_instances(); }
    void TearDown() override { EXPECT_EQ(qor::dictionary_instances(), live) << "a dictionary leaked"; }
    qlong live = 0;
};

TEST_F(JsonReader, ValuesBecomeTheSystemsAtoms) {
    // A fraction or an exponent makes a number a float, so 1e2 is f100 while -0 is the long 0 and
    // -0.0 keeps its sign. Longs out of range stop at the nearest limit, and floats run to
    // infinity or zero. A string of "$" and one digit from 1 to 9 becomes a special atom; "$1x"
    // and "$10" become symbol atoms, while "$12" and "$0" stay strings.
    const struct {
        const char *json;
        const char *value;
    } cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {"[ ]", "[]"},
        {" \t\r\n{ \"a\" : 1 } \n", "{a:1}"},
        {"[1, 1.0, 1e2, -0, -12, 0.5, 1E-1, 1e+1]", "[1 f1 f100 0 -12 f0.5 f0.1 f10]"},
        {"[1., 1.e2, -0.0]", "[f1 f100 f-0]"},
        {"[true, false, null]", "[1 0 none]"},
        {"{\"k\":\"v\",\"n\":{\"x\":[]}}", "{k:\"v\",n:{x:[]}}"},
        {"[[1,[2]],{\"a\":[3]}]", "[[1 [2]] {a:[3]}]"},
        {"{\"a;\":1, \";\":2}", "{a;:1,;:2}"}, // keys are symbols, never special atoms
        // Message-buffer atoms travelling as strings.
        {"[\";\", \",\", \"$1\", \"$9\", \"$1x\", \"$10\", \"$12\", \"$a\", \"$\", \"$0\"]",
         "[; , $1 $9 $s:1x $s:10 \"$12\" \"$a\" \"$\" \"$0\"]"},
        // An escape anywhere keeps a string a string.
        {"[\"\\u003b\", \"\\u002c\", \"\\u00241\", \"$\\u0031x\"]", "[\";\" \",\" \"$1\" \"$1x\"]"},
        {"[\"\\\"\\\\\\/\"]", "[\"\"\\/\"]"},
        {"[9223372036854775807, 9223372036854775808, -9223372036854775809]",
         "[9223372036854775807 9223372036854775807 -9223372036854775808]"},
        {"[1e400, -1e400, 1e-400]", "[finf f-inf f0]"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.json);
        EXPECT_EQ(p.result, 0) << c.json << " -> " << p.error;
        EXPECT_EQ(p.value, c.value) << c.json;
        // After a success the reader reports no error, so the error text alone also tells the two
        // outcomes apart.
        EXPECT_EQ(p.error, "error: none") << c.json;
    }
}

TEST_F(JsonReader, StringBytesEscapesAndControlBytes) {
    const struct {
        std::string json;
        std::string text; // the string's bytes
    } cases[] = {
        {"[\"a\\u00e9\"]", "a\xC3\xA9"},
        {"[\"\\u20AC\\u07FF\\u0080\"]", "\xE2\x82\xAC\xDF\xBF\xC2\x80"},
        {"[\"\\b\\f\\n\\r\\t\"]", "\b\f\n\r\t"},
        {"[\"\\u000c\\u0001\\u001F\"]", "\x0C\x01\x1F"}, // escaped control bytes are kept
        // A pair of surrogate escapes is one character; a half alone is U+FFFD.
        {"[\"\\uD83D\\uDE00\"]", "\xF0\x9F\x98\x80"},
        {"[\"\\ud800\\udc00|\\uDBFF\\uDFFF\"]", "\xF0\x90\x80\x80|\xF4\x8F\xBF\xBF"},
        {"[\"\\uD83Dx\"]", "\xEF\xBF\xBDx"},
        {"[\"\\uD83D\"]", "\xEF\xBF\xBD"},
        {"[\"\\uDE00\\uD83D\"]", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"[\"\\uD83D\\uD83D\\uDE00\"]", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"[\"\\uD83D\\n\\uDE00\"]", "\xEF\xBF\xBD\n\xEF\xBF\xBD"},
        // The zero character does not cut the string short.
        {"[\"a\\u0000b\"]", "a\xEF\xBF\xBD" "b"},
        // Raw control bytes are dropped wherever they stand.
        {std::string("[\"a\x01\x02\x0B\x0C\x1F" "b\"]"), "ab"},
        {std::string("\x01[\x02\"x\"\x0E]\x1F"), "x"},
        {std::string("[\"\\u00\x01" "41\"]"), "A"},
        // 0xA0 continuing a UTF-8 sequence is text.
        {"[\"\xC2\xA0\"]", "\xC2\xA0"},
        {"[\"\xE0\xA0\x80\"]", "\xE0\xA0\x80"},
        {"[\"\xE2\x80\xA0\"]", "\xE2\x80\xA0"},
        {"[\"\xF0\xA0\x80\x80\"]", "\xF0\xA0\x80\x80"},
        {"[\"\xF0\x90\x80\xA0\"]", "\xF0\x90\x80\xA0"},
        // A lone 0xA0 between tokens is white space.
        {"\xA0[\xA0\"y\"\xA0]\xA0", "y"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.json);
        EXPECT_EQ(p.result, 0) << c.json << " -> " << p.error;
        // Each case is an array holding one string, because a text must start with a brace or a
        // bracket.
        EXPECT_EQ(p.value, "[\"" + c.text + "\"]") << c.json;
    }
}

TEST_F(JsonReader, ADuplicateKeyKeepsItsPlaceAndTakesTheLastValue) {
    // "a" is given three times and ends as {}, still in first place, and "b" goes from a
    // dictionary to an array. The replaced {"x":1} has to be freed at once, or the fixture counts
    // it as leaked.
    Parsed p = parse("{\"a\":1,\"b\":{\"x\":1},\"a\":\"two\",\"b\":[1],\"c\":3,\"a\":{}}");
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.value, "{a:{},b:[1],c:3}");
}

TEST_F(JsonReader, DictionariesArriveReadOnlyAtEveryLevel) {
    object *r = jsonreader_new();
    atom v{};
    // Three dictionaries lie one inside the other, the last within an array, so each way of
    // nesting is covered.
    ASSERT_EQ(jsonreader_parse(r, "{\"a\":{\"b\":[{\"c\":1}]}}", &v), 0);
    auto *top = reinterpret_cast<dictionary *>(v.a_w.w_obj);
    EXPECT_TRUE(qor::dictionary_isreadonly(top));
    // The inner pointers are borrowed from the top dictionary and are no longer valid once it is
    // freed.
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(top, gensym("a"), &inner), 0);
    EXPECT_TRUE(qor::dictionary_isreadonly(reinterpret_cast<dictionary *>(inner)));
    object *array = nullptr;
    ASSERT_EQ(dictionary_getatomarray(reinterpret_cast<dictionary *>(inner), gensym("b"), &array), 0);
    auto *deepest = reinterpret_cast<dictionary *>(reinterpret_cast<atomarray *>(array)->a_atoms[0].a_w.w_obj);
    EXPECT_TRUE(qor::dictionary_isreadonly(deepest));
    // The table is in the mode as well, and leaving it gives the order list
    // and every bucket their locks back.
    EXPECT_EQ(top->d_table->t_readonly, 1);
    // Only the top dictionary leaves the mode here. It must then take changes again, which the
    // append below tries.
    dictionary_readonly(top, 0);
    EXPECT_FALSE(qor::dictionary_isreadonly(top));
    EXPECT_NE(top->d_order->l_lock, nullptr);
    linklist *bucket = qor::ht_bucket(top->d_table, gensym("a"));
    // The bucket exists because the key "a" is stored in it, so its lock can be looked at.
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->l_readonly, 0);
    EXPECT_NE(bucket->l_lock, nullptr);
    EXPECT_EQ(dictionary_appendlong(top, gensym("z"), 5), 0);
    EXPECT_EQ(dictionary_getentrycount(top), 2);
    // Frees the nested dictionaries along with the top one, although they are still read-only.
    object_free(v.a_w.w_obj);
    object_free(r);
}

TEST_F(JsonReader, SyntaxErrorsAreNamedByWhatWasBeingRead) {
    // The message depends on what was already read. "[+1]" fails while the array is still empty
    // and says "parsing array", but "[1,+1]" fails after a comma and says that a value was
    // expected. A number, string or literal alone is refused, since only a dictionary or an array
    // may stand at the top.
    const struct {
        const char *json;
        const char *what;
    } cases[] = {
        {"1", "parsing object, possible missing initial '{' character"},
        {"\"s\"", "parsing object, possible missing initial '{' character"},
        {"true", "parsing object, possible missing initial '{' character"},
        {"{1}", "parsing object"},
        {"[}", "parsing array"},
        {"{\"a\tb\":1}", "parsing key, possible missing quote"},
        {"[\"a\tb\"]", "parsing string, possible missing quote"},
        {"[\"\xA0\"]", "parsing string, possible missing quote"},
        {"[\"\\x\"]", "parsing string, possible missing quote"},
        {"[\"\\u12g4\"]", "parsing unicode escape"},
        {"[1 2]", "',' or ']' character expected in array"},
        {"{\"a\":1 \"b\":2}", "',' or '}' character expected after value for key 'a'"},
        {"[true}", "',' or ']' character expected in array"},
        {"{}{}", "',' or ']' or '}' character expected"},
        {"[tru]", "parsing boolean"},
        {"[fals ]", "parsing boolean"},
        {"[nul]", "parsing null"},
        // A number ended by a byte it cannot take is a syntax error.
        {"[-]", "syntax error in array"},
        {"[1.5e]", "syntax error in array"},
        {"[1e+]", "syntax error in array"},
        {"[0e1]", "syntax error in array"},
        {"[01]", "syntax error in array"},
        {"{\"k\":1x}", "syntax error in value for key 'k'"},
        {"[+1]", "parsing array"},
        {"[.5]", "parsing array"},
        {"[1,+1]", "value expected in array, possible extra comma or missing ']'"},
        {"{\"a\" 1}", "':' character expected after key"},
        {"{\"a\":}", "value expected for key 'a'"},
        {"[1,]", "value expected in array, possible extra comma or missing ']'"},
        {"{\"a\":1,}", "key expected, possible extra comma or missing '}'"},
        {"[1}", "'}' character unexpected"},
        {"{\"a\":1]", "']' character unexpected"},
        {"{\"a\":[1,2}}", "'}' character unexpected"},
        {"[\"a\":2]", "',' or ']' character expected in array"},
        {"{\"a\":{\"b\":1}]", "',' or '}' character expected after value for key 'b'"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.json);
        EXPECT_EQ(p.result, -1) << c.json;
        EXPECT_EQ(p.value, "untouched") << c.json;
        // Only the part before the position is compared; lines, characters and context have a test
        // of their own.
        EXPECT_EQ(what(p), c.what) << c.json << " -> " << p.error;
    }
}

// A text that stops inside a value, or holds nothing, is a failure whose
// text names the state it stopped in.
TEST_F(JsonReader, ATextEndingInsideAValueFails) {
    // A number at the very end of the text is still being read, as another digit could follow, so
    // "[1" says "parsing number". With a blank after it the number is finished, and the message
    // asks for a comma or a bracket instead.
    const struct {
        const char *json;
        const char *what;
    } cases[] = {
        {"", "parsing object, possible missing initial '{' character"},
        {"   \n", "parsing object, possible missing initial '{' character"},
        {"{", "parsing object"},
        {"[", "parsing array"},
        {"[1", "parsing number"},
        {"[1 ", "',' or ']' character expected in array"},
        {"{\"a\":1.5", "parsing number"},
        {"{\"a\":1", "parsing number"},
        {"{\"a\":1 ", "',' or '}' character expected after value for key 'a'"},
        {"{\"a\"", "':' character expected after key"},
        {"{\"a\":", "value expected for key 'a'"},
        {"{\"a", "parsing key, possible missing quote"},
        {"[\"abc", "parsing string, possible missing quote"},
        {"[\"\\u12", "parsing unicode escape"},
        {"[tr", "parsing boolean"},
        {"[1,", "value expected in array, possible extra comma or missing ']'"},
        {"{\"a\":[{\"b\":[1,{}", "',' or ']' character expected in array"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.json);
        EXPECT_EQ(p.result, -1) << c.json;
        EXPECT_EQ(p.value, "untouched") << c.json;
        EXPECT_EQ(what(p), c.what) << '"' << c.json << "\" -> " << p.error;
    }
}

TEST_F(JsonReader, TheErrorTextGivesLineCharacterAndAtMost65BytesOfContext) {
    EXPECT_EQ(parse("[1,\n 2,\r\n  3 x]").error,
              "',' or ']' character expected in array: line=3, char=5, text='...[1, 2, 3 x'");
    EXPECT_EQ(parse("{\r\r\"k\"}").error,
              "':' character expected after key: line=3, char=4, text='...{ \"k\"}'");
    // The dropped control bytes still count as characters, so the "x" is the fourth.
    EXPECT_EQ(parse("[\x01\x01x]").error, "parsing array: line=1, char=4, text='...[\x01\x01x'");

    // The 64 bytes are counted before blanks are collapsed. Between the ones and the failing
    // bracket stand 15 bytes: a comma, ten blanks of several kinds, then " 2, ". That leaves room
    // for 49 of the hundred ones.
    std::string longtext = "[" + std::string(100, '1') + ",       \t\n\n 2, ]";
    Parsed p = parse(longtext);
    // Nine is the length of the text='... that stands before the context.
    std::string shown = p.error.substr(p.error.find("text='...") + 9);
    shown.pop_back(); // the closing quote
    // 64 bytes before the failing "]" and the "]" itself, blanks collapsed.
    std::string expected = std::string(49, '1') + ", 2, ]";
    EXPECT_EQ(shown, expected);
    EXPECT_NE(p.error.find("line=3, char=5,"), std::string::npos) << p.error;

    // A long key is cut; the text always fits the documented buffer.
    std::string key(5000, 'k');
    p = parse("{\"" + key + "\":1 2}");
    EXPECT_LT(p.error.size(), static_cast<size_t>(JSONREADER_ERRORSTRING_MAX));
    EXPECT_EQ(p.error.find("',' or '}' character expected after value for key 'kkk"), 0u);

    // The text comes again: a shorter one is not read past its end.
    object *r = jsonreader_new();
    atom v{};
    EXPECT_EQ(jsonreader_parse(r, "[1,2,3,4,5,6 x]", &v), -1);
    char err[JSONREADER_ERRORSTRING_MAX];
    // The position was kept from the parse, so it still says character 14, while the context comes
    // from the text given now and ends where that text ends.
    EXPECT_EQ(jsonreader_errorstring(r, "[1", err), 0);
    EXPECT_STREQ(err, "',' or ']' character expected in array: line=1, char=14, text='...[1'");
    // A null text is accepted, but without a reader or a buffer the call fails.
    EXPECT_EQ(jsonreader_errorstring(r, nullptr, err), 0);
    EXPECT_EQ(jsonreader_errorstring(r, "x", nullptr), -1);
    EXPECT_EQ(jsonreader_errorstring(nullptr, "x", err), -1);
    object_free(r);
}

TEST_F(JsonReader, LengthsZeroBytesAndBadArguments) {
    std::string text = "[1][2]";
    // Only the first three bytes are seen. Read whole, the second array would be an error.
    EXPECT_EQ(parse_len(text, 3).value, "[1]");
    EXPECT_EQ(parse_len(text, 2).result, -1);
    // The zero byte ends the text before the length does, so what follows it is not read.
    std::string zeroed("[7]\0garbage", 11);
    EXPECT_EQ(parse_len(zeroed, 11).value, "[7]");
    std::string trailing("[8]\0", 4);
    EXPECT_EQ(parse_len(trailing, 4).value, "[8]");
    // A length of 0 is taken as an empty text, not as a request to measure the string.
    EXPECT_EQ(parse_len("[1]", 0).result, -1);

    object *r = jsonreader_new();
    atom v;
    // The value must still be 5 after the refused calls, which shows that none of them wrote to
    // the atom.
    atom_setlong(&v, 5);
    EXPECT_EQ(jsonreader_parse(r, nullptr, &v), -1);
    EXPECT_EQ(jsonreader_parse(r, "[]", nullptr), -1);
    EXPECT_EQ(jsonreader_parse(nullptr, "[]", &v), -1);
    EXPECT_EQ(jsonreader_parse_len(r, "[]", -1, &v), -1);
    EXPECT_EQ(v.a_w.w_long, 5);
    // An object of another class is refused by its class, before it is used as a reader.
    object *notreader = reinterpret_cast<object *>(dictionary_new());
    EXPECT_EQ(jsonreader_parse_len(notreader, "[]", 2, &v), -1);
    object_free(notreader);
    // One reader serves parse after parse, whatever the last one left.
    EXPECT_EQ(jsonreader_parse(r, "{\"a\":[1,{\"b\"", &v), -1);
    ASSERT_EQ(jsonreader_parse(r, "{\"c\":2}", &v), 0);
    EXPECT_EQ(render(v), "{c:2}");
    object_free(v.a_w.w_obj);
    object_free(r);
}

TEST_F(JsonReader, IsMadeAndDrivenByClassNameToo) {
    jsonreader_initclass(); // the start-up step that registers the classes
    object *r = static_cast<object *>(object_new(gensym("nobox"), gensym("jsonreader")));
    ASSERT_NE(r, nullptr);
    atom v{};
    // A method called by name answers through a pointer-sized value, so it is cast to an integer
    // before it is compared with 0 or -1.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(r, gensym("parse"), "[\"$2\"]", &v)), 0);
    EXPECT_EQ(render(v), "[$2]");
    object_free(v.a_w.w_obj);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(r, gensym("parse"), "[", &v)), -1);
    char err[JSONREADER_ERRORSTRING_MAX] = "";
    object_method(r, gensym("errorstring"), "[", err);
    EXPECT_STREQ(err, "parsing array: line=1, char=1, text='...['");
    object_free(r);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("jsonreader_stack_entry")), nullptr);
}

// Whatever was built before the failure goes with it, however deep.
TEST_F(JsonReader, AFailureFreesEverythingItHadBuilt) {
    // The texts fail at different stages: on a stray letter after nested values, at an end with
    // everything still open, and twice on a closing character too many, when a complete value
    // already stands and has to be freed as well.
    const char *texts[] = {
        "{\"a\":{\"b\":[1,\"s\",{\"c\":\"t\"},[[\"u\"]]],\"d\":{}},\"e\":\"v\" x",
        "[{\"a\":[{\"b\":{\"c\":[\"s\",\"t\"", "{\"a\":\"s\",\"b\":[\"t\"],\"c\":{\"d\":\"u\"}}}",
        "[[[[{\"x\":\"y\"}]]]]]",
    };
    for (const char *text : texts) {
        Parsed p = parse(text);
        EXPECT_EQ(p.result, -1) << text;
        // Checked after every text as well as at the end, so a leak is reported with the text that
        // caused it.
        EXPECT_EQ(qor::dictionary_instances(), live) << text;
    }
}

TEST_F(JsonReader, RunningOutOfMemoryAnywhereFailsCleanly) {
    std::string text = "{\"a\":[1,2.5,\"s\",{\"b\":\"" + std::string(9000, 'x') +
                       "\"}],\"c\":{\"d\":[[],[\"$1\",\";\"]],\"e\":null},\"f\":\"g\"}";
    // Made by an undisturbed parse, before any allocation is told to fail.
    std::string expected = parse(text).value;
    object *r = jsonreader_new();
    bool completed = false;
    // Each round lets one more allocation pass before refusing one. The first round in which
    // nothing was refused ends the loop, and 2,000 only stops a run that never gets there.
    for (qlong after = 0; after < 2000 && !completed; after++) {
        atom v;
        atom_setsym(&v, gensym("untouched"));
        qor::alloc_fail_next(1, after);
        qerr result = jsonreader_parse(r, text.c_str(), &v);
        // Has to be asked before the failures are switched off, and they have to be off before
        // anything is rendered, because rendering allocates too.
        completed = qor::alloc_failures_left() > 0; // no allocation was refused
        qor::alloc_fail_next(0);
        // Two outcomes are allowed: the complete value, or an error with the atom untouched. A
        // partial value would fail the comparison.
        if (result == 0) {
            EXPECT_TRUE(render(v) == expected) << "failing allocation " << after;
            object_free(v.a_w.w_obj);
        } else {
            EXPECT_EQ(render(v), "s:untouched") << "failing allocation " << after;
        }
        EXPECT_EQ(qor::dictionary_instances(), live) << "failing allocation " << after;
    }
    // Without this, a loop that reached its limit would pass although some allocations had never
    // been refused.
    EXPECT_TRUE(completed);
    object_free(r);
}

// Builds a dictionary text of exactly size bytes with keys + 1 entries, the last being the
// padding. It needs at least one key, since "pad" follows a comma, and a size larger than the keys
// themselves take.
std::string dictionary_with_keys(qlong keys, qlong size) {
    std::string text = "{";
    for (qlong i = 0; i < keys; i++)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    text += ",\"pad\":\"";
    // Stops two bytes short to leave room for the closing quote and brace.
    while (static_cast<qlong>(text.size()) < size - 2)
        text += 'p';
    return text + "\"}";
}

// Keys are counted by level of nesting, braces and colons inside strings
// count as well (the count is only a hint), and a brace that closes early
// hands the rest of its keys to the dictionary around it: every
// dictionary of one large text, nested or not, gets the size this gives.
TEST_F(JsonReader, NestedDictionariesOfALargeTextAreSizedByTheirOwnKeys) {
    // Every key starts with a comma, so the list can only follow an entry that is already there.
    auto keys = [](qlong n, const std::string &prefix) {
        std::string t;
        for (qlong i = 0; i < n; i++)
            t += ",\"" + prefix + std::to_string(i) + "\":1";
        return t;
    };
    // The "}" in the string after "q" closes "outer" early for the count. That leaves "outer" with
    // one key, while the 600 "o" keys and "inner" go to the top level: with "outer" itself 602,
    // enough for 113 slots. "inner" still counts its own 10,001.
    std::string text = "{\"outer\":{\"q\":\"}\"" + keys(600, "o") + ",\"inner\":{\"i\":0" +
                       keys(10000, "i") + "}},\"list\":[{\"x\":1},{\"y\":0" + keys(700, "y") +
                       "}],\"tail\":{\"t\":0" + keys(600, "t") + ",\"pad\":\"";
    // The padding takes the text well beyond the length from which keys are counted at all; a
    // shorter text would give every dictionary the default table.
    text += std::string(300000 - text.size(), 'p') + "\"}}";
    object *r = jsonreader_new();
    atom v{};
    ASSERT_EQ(jsonreader_parse(r, text.c_str(), &v), 0);
    auto *top = reinterpret_cast<dictionary *>(v.a_w.w_obj);
    // The value under the key must be a dictionary, as it is cast without a check.
    auto slots = [](dictionary *d, const char *key) {
        atom a{};
        dictionary_getatom(d, gensym(key), &a);
        return reinterpret_cast<dictionary *>(a.a_w.w_obj)->d_table->t_slotcount;
    };
    EXPECT_EQ(top->d_table->t_slotcount, 113); // "outer" and the 600 keys after the "}"
    atom a{};
    dictionary_getatom(top, gensym("outer"), &a);
    auto *outer = reinterpret_cast<dictionary *>(a.a_w.w_obj);
    EXPECT_EQ(outer->d_table->t_slotcount, HASHTAB_DEFAULT_SLOTS); // only "q" before it
    EXPECT_EQ(slots(outer, "inner"), 557);
    dictionary_getatom(top, gensym("list"), &a);
    auto *list = reinterpret_cast<atomarray *>(a.a_w.w_obj);
    ASSERT_EQ(list->a_count, 2);
    EXPECT_EQ(reinterpret_cast<dictionary *>(list->a_atoms[0].a_w.w_obj)->d_table->t_slotcount,
              HASHTAB_DEFAULT_SLOTS);
    EXPECT_EQ(reinterpret_cast<dictionary *>(list->a_atoms[1].a_w.w_obj)->d_table->t_slotcount,
              113);
    EXPECT_EQ(slots(top, "tail"), 113);
    object_free(top);

    // The same reader, on a second text, counts that text afresh.
    std::string small = "{\"a\":{\"b\":1" + keys(550, "b") + ",\"pad\":\"";
    small += std::string(260000 - small.size(), 'p') + "\"}}";
    ASSERT_EQ(jsonreader_parse(r, small.c_str(), &v), 0);
    top = reinterpret_cast<dictionary *>(v.a_w.w_obj);
    EXPECT_EQ(top->d_table->t_slotcount, HASHTAB_DEFAULT_SLOTS);
    EXPECT_EQ(slots(top, "a"), 113);
    object_free(top);
    object_free(r);
}

// Random large texts, their dictionaries nested in dictionaries and arrays,
// braces and colons inside their strings: each dictionary gets the table
// that counting its own keys from its own brace gives, in the rule's words
// (and none past the first nest of more than ten levels).
class RandomDocument {
public:
    // The whole document is built here. The top call to dictionary goes on adding entries until
    // the text is long enough, and starts has one offset for each brace that opens a real
    // dictionary.
    explicit RandomDocument(unsigned seed, bool deep_nests) : rng(seed), deep(deep_nests) {
        dictionary(0);
    }
    std::string text;
    std::vector<size_t> starts; // each dictionary's brace, in document order

private:
    std::mt19937 rng;
    bool deep;
    // Numbering the keys through the whole document keeps them unique. A repeated key would
    // replace an earlier value, and the dictionaries found would no longer match starts.
    int keys_made = 0;
    // Gives 0 to n - 1. The generator's sequence is fixed by the C++ standard, so a seed builds
    // the same document everywhere.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Picks by chance: 0 to 2 a string, 3 and 4 a number, 5 and 6 an array, above that a
    // dictionary. A 9 gives a string in the plain texts and, once in 40 times, a nest of eleven in
    // the deep ones. Past depth 7 no dictionaries come, and past 14 only strings, so the recursion
    // ends.
    void value(int depth) {
        // Dictionaries nest at most eight deep, but for the nests of eleven.
        int kind = depth > 14 ? 0 : depth > 7 ? pick(7) : pick(10);
        if (kind < 3 || (kind == 9 && !deep)) {
            // A lone "{" in a string opens a level for good, so only the
            // deep texts have them.
            const char *strings[] = {"\"}\"", "\"a:b\"", "\"plain\"", "\"{:}\"", "\"{\""};
            text += strings[pick(deep ? 5 : 4)];
        } else if (kind < 5) {
            text += std::to_string(pick(1000));
        } else if (kind < 7) {
            text += "[";
            for (int i = 0, n = pick(4); i < n; i++) {
                text += i ? "," : "";
                value(depth + 1);
            }
            text += "]";
        } else if (kind == 9 && deep && pick(40) == 0) {
            for (int i = 0; i < 11; i++) {
                // Each of the eleven dictionaries is recorded as its brace is written, outermost
                // first.
                starts.push_back(text.size());
                text += "{\"n\":";
            }
            text += "1" + std::string(11, '}');
        } else {
            dictionary(depth + 1);
        }
    }
    void dictionary(int depth) {
        if (depth == 0)
            starts.clear();
        // The text's size before the brace is added is the offset the brace will have.
        starts.push_back(text.size());
        text += "{";
        // One dictionary in eight gets 500 to 539 keys, enough for a larger table; the others get
        // at most four from this draw.
        int n = pick(8) == 0 ? 500 + pick(40) : pick(5);
        if (depth == 0 && !deep) { // ten levels with the top: one short of too deep
            text += "\"ten\":";
            for (int i = 0; i < 9; i++) {
                starts.push_back(text.size());
                text += "{\"n\":";
            }
            text += "1" + std::string(9, '}') + (n ? "," : "");
        }
        for (int i = 0; i < n; i++) {
            text += (i ? ",\"k" : "\"k") + std::to_string(keys_made++) + "\":";
            // The many-keyed dictionaries hold plain numbers only, which keeps them from
            // multiplying into further nests.
            if (n >= 500)
                text += "1";
            else
                value(depth);
        }
        if (depth == 0) {
            // The top level keeps growing past the length from which the reader counts keys.
            while (text.size() < 300000) {
                text += (n++ ? ",\"d" : "\"d") + std::to_string(keys_made++) + "\":";
                value(1);
            }
        }
        text += "}";
    }
};

// Counts anew for one dictionary, straight from its brace, as a slow second opinion on the reader.
// The deep flag carries over between calls, so they must come in document order: once a nest is
// too deep, every later dictionary gets the default.
qlong rule_slots(const std::string &t, size_t brace, bool &deep) {
    if (deep)
        return HASHTAB_DEFAULT_SLOTS;
    // The dictionary's own brace is level 1, and only colons on that level are its keys. Quotes
    // are ignored on purpose, so braces and colons in strings count as they do in the reader.
    qlong depth = 1, keys = 0;
    for (size_t pos = brace + 1; pos < t.size() && depth > 0; pos++) {
        if (t[pos] == '{' && ++depth > 10)
            deep = true;
        else if (t[pos] == '}')
            depth--;
        else if (t[pos] == ':' && depth == 1)
            keys++;
    }
    // The largest limit is tested first. The dictionary whose own scan sets the flag is still
    // sized by the keys it counted.
    return keys >= 50000 ? 1997 : keys >= 10000 ? 557 : keys >= 500 ? 113 : HASHTAB_DEFAULT_SLOTS;
}

// Walks the value depth first and adds each dictionary before its contents. With entries followed
// in their stored order, this gives the order in which the braces stand in the text.
void collect_dictionaries(const atom &a, std::vector<dictionary *> &out) {
    if (a.a_type != ATOM_OBJ || !a.a_w.w_obj)
        return;
    object *x = a.a_w.w_obj;
    if (object_classname_compare(x, gensym("atomarray"))) {
        auto *array = reinterpret_cast<atomarray *>(x);
        for (qlong i = 0; i < array->a_count; i++)
            collect_dictionaries(array->a_atoms[i], out);
    } else if (object_classname_compare(x, gensym("dictionary"))) {
        auto *d = reinterpret_cast<dictionary *>(x);
        out.push_back(d);
        for (linklist_element *e = d->d_order->l_head; e; e = e->next)
            collect_dictionaries(static_cast<dictionary_entry *>(e->item)->e_value, out);
    }
}

TEST_F(JsonReader, EveryDictionaryOfARandomLargeTextIsSizedByTheRule) {
    for (unsigned seed : {1u, 2u, 3u}) {
        for (bool deep : {false, true}) {
            RandomDocument doc(seed, deep);
            object *r = jsonreader_new();
            atom v{};
            ASSERT_EQ(jsonreader_parse(r, doc.text.c_str(), &v), 0) << seed;
            std::vector<dictionary *> found;
            collect_dictionaries(v, found);
            // Has to hold before the loop pairs the two lists by index.
            ASSERT_EQ(found.size(), doc.starts.size()) << seed;
            // Shared by all calls in the loop below, so that one nest too deep affects every
            // dictionary after it.
            bool too_deep = false;
            size_t large = 0;
            for (size_t i = 0; i < found.size(); i++) {
                EXPECT_EQ(found[i]->d_table->t_slotcount,
                          rule_slots(doc.text, doc.starts[i], too_deep))
                    << "seed " << seed << ", dictionary at " << doc.starts[i];
                large += found[i]->d_table->t_slotcount == 113;
            }
            // The texts hold what they are meant to.
            EXPECT_EQ(too_deep, deep) << seed;
            // Not asked of the deep texts, since an early nest may leave every later dictionary
            // with the default table.
            if (!deep) {
                EXPECT_GT(large, 0u) << seed;
            }
            object_free(v.a_w.w_obj);
            object_free(r);
        }
    }
}

TEST_F(JsonReader, LargeTextsGiveManyKeyedDictionariesALargeTable) {
    // The padding key counts too, so 499 keys reach the limit of 500, 9,999 reach 10,000 and
    // 49,999 reach 50,000. The last case has keys enough but is one byte short of the 250,000 from
    // which counting begins.
    const struct {
        qlong keys;
        qlong size;
        qlong slots;
    } cases[] = {
        {498, 250000, HASHTAB_DEFAULT_SLOTS}, // 499 with the padding key
        {499, 250000, 113},
        {9999, 250000, 557},
        {20000, 400000, 557},
        {49999, 1000000, 1997},
        {600, 249999, HASHTAB_DEFAULT_SLOTS}, // too short to count
    };
    for (const auto &c : cases) {
        std::string text = dictionary_with_keys(c.keys, c.size);
        // The limits are exact to the byte, so the builder's length is checked before it is relied
        // on.
        ASSERT_EQ(static_cast<qlong>(text.size()), c.size);
        object *r = jsonreader_new();
        atom v{};
        ASSERT_EQ(jsonreader_parse(r, text.c_str(), &v), 0);
        auto *d = reinterpret_cast<dictionary *>(v.a_w.w_obj);
        EXPECT_EQ(d->d_table->t_slotcount, c.slots) << c.keys << " keys in " << text.size();
        EXPECT_EQ(dictionary_getentrycount(d), c.keys + 1);
        object_free(d);
        object_free(r);
    }

    // Past ten levels of nesting nothing more is counted for the rest of
    // the text: the dictionary after the nest keeps the default table,
    // where without the nest it gets a large one.
    std::string nest;
    // Ten levels here, and the large dictionary placed inside them makes the eleventh, one more
    // than is counted.
    for (int i = 0; i < 10; i++)
        nest += "{\"x\":";
    const struct {
        std::string text;
        qlong slots;
    } texts[] = {
        {"[" + dictionary_with_keys(600, 300000) + ", " + dictionary_with_keys(600, 1000) + "]",
         113},
        {"[" + nest + dictionary_with_keys(600, 300000) + std::string(10, '}') + ", " +
             dictionary_with_keys(600, 1000) + "]",
         HASHTAB_DEFAULT_SLOTS},
    };
    for (const auto &t : texts) {
        object *r = jsonreader_new();
        atom v{};
        ASSERT_EQ(jsonreader_parse(r, t.text.c_str(), &v), 0);
        auto *a = reinterpret_cast<atomarray *>(v.a_w.w_obj);
        // Only the second element matters. Its text is the same in both cases, so a different
        // table can only come from what stood before it.
        auto *after = reinterpret_cast<dictionary *>(a->a_atoms[1].a_w.w_obj);
        EXPECT_EQ(after->d_table->t_slotcount, t.slots);
        object_free(a);
        object_free(r);
    }
}

TEST(JsonSkipSection, SkipsToTheMatchingCloseOutsideQuotes) {
    // Quotes hide the characters between them, and the first character must be the opening one, so
    // a leading blank gives null. In the case with a backslash the quote after it ends the string,
    // so the brace at offset 5 closes the section and six bytes are skipped.
    const struct {
        const char *text;
        char open, close;
        int skipped; // bytes skipped, -1 for null
    } cases[] = {
        {"{}", '{', '}', 2},
        {"{\"a\":{\"b\":{}}} rest", '{', '}', 14},
        {"{\"}\":\"{\"}x", '{', '}', 9},
        {"[1,[2],\"]\"]{", '[', ']', 11},
        {"{\"a\\\"}\"}", '{', '}', 6}, // a backslash does not escape the quote
        {" {}", '{', '}', -1},
        {"{", '{', '}', -1},
        {"{\"}", '{', '}', -1},
        {"{{}", '{', '}', -1},
        {"", '{', '}', -1},
        {"\"a\"", '"', '"', -1},
    };
    for (const auto &c : cases) {
        const char *end = json_skipsection(c.text, c.open, c.close);
        // Null becomes -1 first, because the distance is only defined for a pointer into the text.
        EXPECT_EQ(end ? static_cast<int>(end - c.text) : -1, c.skipped) << c.text;
    }
    EXPECT_EQ(json_skipsection(nullptr, '{', '}'), nullptr);
    const char *text = "{\"x\":[{}]}{}";
    EXPECT_EQ(json_skipobject(text), text + 10);
    EXPECT_EQ(json_skipobject("[]"), nullptr);
}

// A host's state chunk: bytes and a count, no terminator. Exactly the
// counted bytes are read; anything short of a whole dictionary is refused.
TEST_F(JsonReader, ABlobIsReadToItsSizeAndNoFurther) {
    // All cases work on this one dictionary in turn, so each starts with whatever the last
    // accepted chunk left in it.
    dictionary *d = dictionary_fromjson("{\"kept\":1}");
    ASSERT_NE(d, nullptr);
    // A chunk cut out of a larger buffer: what follows it is not its own.
    const char chunk[] = {'{', '"', 'a', '"', ':', '7', '}', '{', '"', 'b', '"', ':', '8', '}'};
    // The array's size includes the closing zero, which has to be accepted as the end of the text.
    const char terminated[] = "{\"c\":9}";
    struct Case {
        const char *what;
        const char *bytes;
        qlong size;
        const char *after; // null: refused
    } cases[] = {
        {"a chunk without a terminator", chunk, 7, "{a:7}"},
        {"the same chunk cut short", chunk, 6, nullptr},
        {"two dictionaries back to back", chunk, qlong(sizeof chunk), nullptr},
        {"a terminator counted in", terminated, qlong(sizeof terminated), "{c:9}"},
        {"no bytes", chunk, 0, nullptr},
        {"a negative size", chunk, -1, nullptr},
        {"valid JSON that is no dictionary", "[1,2]", 5, nullptr},
    };
    for (const Case &c : cases) {
        // Taken before each call, so a refused chunk can be shown to have left the contents alone.
        const std::string was = render_dictionary(d);
        const qerr r = dictionary_deserializeblob(d, c.size, c.bytes);
        EXPECT_EQ(r == 0, c.after != nullptr) << c.what;
        EXPECT_EQ(render_dictionary(d), c.after ? c.after : was) << c.what;
    }
    object_free(d);
}

// The dictionary and atom-array entries that read JSON, through the reader.
TEST_F(JsonReader, DictionaryAndAtomArrayEntriesReadThroughIt) {
    dictionary *d = dictionary_fromjson("{\"b\":[1,\"x\"],\"a\":{\"c\":\";\"}}");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(render_dictionary(d), "{b:[1 \"x\"],a:{c:;}}");
    // An array is valid JSON but no dictionary, so the answer is null and the array that was read
    // must not be left over.
    EXPECT_EQ(dictionary_fromjson("[1]"), nullptr);
    EXPECT_EQ(dictionary_fromjson("{\"a\":"), nullptr);
    EXPECT_EQ(dictionary_fromjson(""), nullptr);

    dictionary *before = d;
    // The new contents replace the old ones instead of joining them: "a" and "b" are gone
    // afterwards.
    EXPECT_EQ(dictionary_deserializeblob(d, 9, "{\"z\":2.5}"), 0);
    EXPECT_EQ(d, before);
    EXPECT_EQ(render_dictionary(d), "{z:f2.5}");
    EXPECT_NE(dictionary_deserializeblob(d, 5, "{\"z\":"), 0);
    EXPECT_NE(dictionary_deserializeblob(d, 8, "{\"y\":1,}"), 0);
    EXPECT_EQ(render_dictionary(d), "{z:f2.5}") << "a failed read changes nothing";
    object_free(d);

    atomarray *x = atomarray_new(0, nullptr);
    const char array_text[] = "[1,\"two\",{\"k\":3},\"$1\"]";
    EXPECT_EQ(atomarray_deserializeblob(x, qlong(sizeof array_text), array_text), 0);
    ASSERT_EQ(x->a_count, 4);
    // Strings arrive here as symbols, while the reader itself gives string objects inside an
    // array.
    EXPECT_EQ(render(x->a_atoms[1]), "s:two");
    EXPECT_EQ(render(x->a_atoms[2]), "{k:3}");
    EXPECT_EQ(render(x->a_atoms[3]), "$1");
    EXPECT_NE(atomarray_deserializeblob(x, 3, "[1,"), 0);
    EXPECT_EQ(x->a_count, 4);
    // From here on the array owns its objects, so the dictionary from {"k":3} goes when the atoms
    // are replaced below. The fixture would otherwise find it still alive.
    atomarray_flags(x, ATOMARRAY_OWNS_OBJECTS);
    // Like a dictionary's, an array's blob is read to its size and no further.
    const char chunk[] = {'[', '5', ']', '[', '6'};
    EXPECT_NE(atomarray_deserializeblob(x, qlong(sizeof chunk), chunk), 0);
    EXPECT_NE(atomarray_deserializeblob(x, 0, chunk), 0);
    EXPECT_EQ(x->a_count, 4) << "a refused blob changes nothing";
    EXPECT_EQ(atomarray_deserializeblob(x, 3, chunk), 0);
    ASSERT_EQ(x->a_count, 1);
    EXPECT_EQ(render(x->a_atoms[0]), "5");
    object_free(x);
}

} // namespace

namespace {

// What the writer writes, the reader reads back: control bytes in strings
// and keys, the message-buffer atoms, and the symbols written as escapes.
TEST_F(JsonReader, ReadsBackWhatTheWriterWrote) {
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("text"), "a\x01\f\x1F\n\t\"\\/z \xC3\xA9\xF0\x9F\x98\x80");
    // The reader drops raw control bytes, so the byte 2 in this key and the byte 1 in the text
    // above survive only if the writer escapes them.
    dictionary_appendstring(d, gensym("key\x02\b"), "v");
    atom atoms[6];
    atoms[0].a_type = ATOM_SEMI, atoms[0].a_w.w_long = 0;
    atoms[1].a_type = ATOM_COMMA, atoms[1].a_w.w_long = 0;
    atoms[2].a_type = ATOM_DOLLAR, atoms[2].a_w.w_long = 3;
    atoms[3].a_type = ATOM_DOLLSYM, atoms[3].a_w.w_sym = gensym("1x");
    // These two are symbols that look like message syntax, unlike the special atoms before them.
    // Unescaped, the ";" would come back as ATOM_SEMI.
    atom_setsym(atoms + 4, gensym(";"));
    atom_setsym(atoms + 5, gensym("$"));
    dictionary_appendatoms(d, gensym("atoms"), 6, atoms);
    object *writer = jsonwriter_new();
    ASSERT_NE(writer, nullptr);
    jsonwriter_writedictionary(writer, d);
    handle out = nullptr;
    ASSERT_EQ(jsonwriter_getoutput(writer, &out), 0);
    // Copied up to its closing zero, and before the writer that produced it is freed.
    std::string text = *out;
    object_free(writer);
    object_free(d);

    Parsed p = parse(text);
    ASSERT_EQ(p.result, 0) << text << p.error;
    // Symbols come back as strings of the same text; the rest as they were.
    EXPECT_EQ(p.value, "{text:\"a\x01\f\x1F\n\t\"\\/z \xC3\xA9\xF0\x9F\x98\x80\",key\x02\b:\"v\","
                       "atoms:[; , $3 $s:1x \";\" \"$\"]}")
        << text;
}

} // namespace
