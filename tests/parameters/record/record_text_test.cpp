/*
** tests/parameters/record/record_text_test.cpp
** A parameter's scales and its value as text: the exponent, clipping and
** steps; display and edit texts by unit style at every threshold; typed
** texts back to values; note names; custom units; and the two ranges no
** formula can divide by.
*/
#include "parameters/record/record_fixture.h"

#include "core/classes/class_record.h"

#include "qor/atomarray.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/qorpcre.h"
#include "support/post_capture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qor::test::record {
namespace {

// The helpers set a record up through its attributes, given as text, and bring back what the text
// functions write as a std::string, so the tests can compare against plain tables.
class RecordText : public RecordTest {
protected:
    param_object *numeric(const char *type, const char *style, const char *range) {
        param_object *x = make_record();
        set(x, "parameter_type", type);
        set(x, "parameter_unitstyle", style);
        set(x, "parameter_range", range);
        return x;
    }
    static std::string shown(param_object *x, double v) {
        // The buffer starts with a marker, so a call that writes nothing gives back "(untouched)";
        // the tests for unknown styles and native atoms depend on it.
        char text[256] = "(untouched)";
        param_object_parameter_valuetostring(x, text, sizeof text, v);
        return text;
    }
    static std::string edited(param_object *x, double v) {
        char text[256] = "(untouched)";
        param_object_parameter_valuetoeditstring(x, text, sizeof text, v);
        return text;
    }
};

struct TextCase {
    const char *type; // "0" Float, "1" Int
    int style;
    double value;
    const char *display;
    const char *edit;
};

// The number of decimals follows the value before it is rounded, which is why 9.999 shows as
// "10.00 ms" and not "10.0 ms". Style 2 compares the signed value, so -5000 keeps two decimals and
// its "ms", while style 5 goes by the magnitude and gives -55.55 one decimal. An edit text stays
// in the base unit: 1500 is shown as "1.50 s" but edited as "1500". At -70 in style 4 the display
// turns to "-inf dB" and the edit text to "-140".
TEST_F(RecordText, DisplayAndEditTextsByStyleAtEveryThreshold) {
    const TextCase cases[] = {
        {"0", 0, 2.5, "3", "3"},
        {"0", 0, -2.5, "-3", "-3"},
        {"0", 1, 3.14159, "3.14", "3.14"},
        {"0", 2, 5, "5.00 ms", "5.00"},
        {"0", 2, 9.999, "10.00 ms", "10.00"},
        {"0", 2, 50, "50.0 ms", "50.0"},
        {"0", 2, 500, "500 ms", "500"},
        {"0", 2, 1500, "1.50 s", "1500"},
        {"0", 2, 15000, "15.0 s", "15000"},
        {"0", 2, -5000, "-5000.00 ms", "-5000.00"},
        {"0", 3, 440, "440 Hz", "440"},
        {"0", 3, 2500, "2.50 kHz", "2500"},
        {"0", 3, 12000, "12.0 kHz", "12000"},
        {"0", 3, 5, "5.00 Hz", "5.00"},
        {"0", 3, 99, "99.0 Hz", "99.0"},
        {"0", 4, -3.5, "-3.5 dB", "-3.5"},
        {"0", 4, 3.5, "3.5 dB", "3.5"},
        {"0", 4, -12.4, "-12 dB", "-12"},
        {"0", 4, 12.4, "12 dB", "12"},
        {"0", 4, -69.9, "-70 dB", "-70"},
        {"0", 4, -70, "-inf dB", "-140"},
        {"0", 5, 5, "5.00 %", "5.00"},
        {"0", 5, -5, "-5.00 %", "-5.00"},
        {"0", 5, 55.55, "55.5 %", "55.5"},
        {"0", 5, -55.55, "-55.5 %", "-55.5"},
        {"0", 5, 150, "150 %", "150"},
        {"0", 6, -0.3, "C", "0"},
        {"0", 6, -0.6, "1L", "-1"},
        {"0", 6, 10, "10R", "10"},
        {"0", 6, 0.4, "C", "0"},
        {"0", 7, 0.2, "+0 st", "0"},
        {"0", 7, 0, "0 st", "0"},
        {"0", 7, -1.4, "-1 st", "-1"},
        {"0", 7, 2.6, "+3 st", "3"},
        {"0", 8, 60, "C3", "60"},
        {"0", 8, 0, "C-2", "0"},
        {"0", 8, 127, "G8", "127"},
        {"0", 8, 128, "+", "128"},
        {"0", 8, -1, "-", "-1"},
        {"1", 10, 4.5, "5", "5"},
        {"0", 10, 4.5, "4.50", "4.50"},
        {"1", 9, -4.5, "-5", "-5"},
    };
    for (const TextCase &c : cases) {
        const bool is_int = c.type[0] == '1';
        // The ranges are wide enough that no value of the table is clipped before it becomes text;
        // 15000 and -5000 need the Float's range.
        param_object *x = numeric(c.type, std::to_string(c.style).c_str(),
                                  is_int ? "-127 128" : "-100000 100000");
        // The table holds real values while the texts are asked for with linear ones, so each
        // value is converted first.
        const double linear = param_object_real2linear(x, c.value);
        EXPECT_EQ(shown(x, linear), c.display) << "style " << c.style << " value " << c.value;
        EXPECT_EQ(edited(x, linear), c.edit) << "style " << c.style << " value " << c.value;
    }
}

TEST_F(RecordText, IntPercentTruncatesAndEnumShowsItsItems) {
    param_object *x = numeric("1", "5", "0 100");
    // The Int's value is whole by the time it shows; truncation matters
    // only for a value that reaches the text as it was given.
    EXPECT_EQ(shown(x, 55.9), "55 %");
    EXPECT_EQ(edited(x, 55.9), "55");

    // An Enum's value picks an item by number: 1 is "on" and 0.4 falls to item 0, "off". The edit
    // text is the item's number, not its name.
    param_object *e = make_record();
    set(e, "parameter_type", "2");
    set(e, "parameter_enum", "off on");
    EXPECT_EQ(shown(e, 1), "on");
    EXPECT_EQ(shown(e, 0.4), "off");
    EXPECT_EQ(edited(e, 1), "1");
}

TEST_F(RecordText, UnknownStyleAndNativeAtomsWriteNothing) {
    param_object *x = numeric("0", "10", "0 10");
    // The field is written directly, past the attribute, so that the text functions meet a style
    // beyond the 0 to 10 that the table above covers.
    x->unitstyle = 11;
    // The error code needs a call of its own, since shown() and edited() drop the result.
    EXPECT_EQ(param_object_parameter_valuetostring(x, x->text, 256, 1), QERR_GENERIC);
    EXPECT_EQ(shown(x, 1), "(untouched)");
    EXPECT_EQ(edited(x, 1), "(untouched)");
    // The capture starts here so that its count covers the two calls on the native record alone:
    // one post from the display text and one from the edit text.
    PostCapture posts;
    param_object *b = make_record();
    set(b, "parameter_type", "3");
    EXPECT_EQ(shown(b, 1), "(untouched)");
    EXPECT_EQ(edited(b, 1), "(untouched)");
    EXPECT_EQ(posts.count("error in native unit style resolution"), 2u);
}

struct ParseCase {
    const char *type;
    int style;
    const char *text;
    double value; // what the parse gives from a start of 0
};

TEST_F(RecordText, TypedTextsReadByStyle) {
    const double inf = std::numeric_limits<double>::infinity();
    // The range set below is -1000 to 1000, yet 2000, 1500 and minus infinity come back whole:
    // this parse does not clip. Style 0 and the Int cut the fraction towards zero, so 7.9 gives 7
    // and -7.9 gives -7. A note is 24 plus its semitone plus 12 for each octave: "c#-1" is 24 + 1
    // - 12 = 13. An octave written with a plus adds nothing, so "C +2" stays at 24.
    const ParseCase cases[] = {
        {"0", 2, "2 s", 2000},          {"0", 2, "2 ms", 2},          {"0", 2, "2", 2},
        {"0", 3, "1.5 khz", 1500},      {"0", 3, "1.5 Hz", 1.5},      {"0", 3, "-INF", -inf},
        {"0", 4, "-inf dB", -inf},      {"0", 4, "-6 db", -6},        {"0", 6, "10L", -10},
        {"0", 6, "10.4L", -10},         {"0", 6, "10.4R", 10.4},      {"0", 6, "-3R", 3},
        {"0", 6, "C", 0},               {"0", 0, "7.9", 7},           {"0", 0, "-7.9", -7},
        {"1", 10, "7.9 st", 7},         {"0", 10, "7.9", 7.9},        {"0", 1, ".5", 0.5},
        {"0", 1, "+2.", 2},             {"0", 1, "abc", 0},           {"0", 1, "", 0},
        {"0", 8, "C3", 60},             {"0", 8, "c#-1", 13},         {"0", 8, "60", 60},
        {"0", 8, "C", 24},              {"0", 8, "H", -1},            {"0", 8, "G8", 127},
        {"0", 8, "C +2", 24},
    };
    for (const ParseCase &c : cases) {
        param_object *x = numeric(c.type, std::to_string(c.style).c_str(), "-1000 1000");
        EXPECT_EQ(param_object_parameter_value_get(x, c.text), c.value)
            << "style " << c.style << " text '" << c.text << "'";
    }
    param_object *x = numeric("0", "1", "0 10");
    double kept = 5;
    // QERR_NONE does not tell the caller that a number was found, so the variable must hold a
    // sensible value before the call.
    EXPECT_EQ(param_object_parameter_stringtovalue(x, &kept, "nothing here"), QERR_NONE);
    EXPECT_EQ(kept, 5) << "no number leaves the value as it was";
}

TEST_F(RecordText, EnumTextsMatchItemsExactly) {
    param_object *e = make_record();
    set(e, "parameter_type", "2");
    set(e, "parameter_enum", "off on");
    EXPECT_EQ(param_object_parameter_value_get(e, "on"), 1);
    // Case counts, and a text that matches no item answers -1, which is not an item's number.
    EXPECT_EQ(param_object_parameter_value_get(e, "ON"), -1);
    EXPECT_EQ(param_object_parameter_value_get(e, "off"), 0);
}

TEST_F(RecordText, EditTextIsExactlyOneNumber) {
    param_object *i = numeric("1", "10", "0 100");
    double out = -7;
    // Blanks around the number are allowed, and an Int rounds here: 41.6 becomes 42, where the
    // typed texts above cut 7.9 to 7.
    EXPECT_EQ(param_object_parameter_editstringtovalue(i, &out, " 41.6 "), QERR_NONE);
    EXPECT_EQ(out, 42);
    // An empty text, two numbers, letters on either side and a unit are each refused. The output
    // must then stay as it was, so it is set back to -7 before each call.
    for (const char *bad : {"", "4 5", "4x", "x4", "1.5 s"}) {
        out = -7;
        EXPECT_EQ(param_object_parameter_editstringtovalue(i, &out, bad), QERR_GENERIC) << bad;
        EXPECT_EQ(out, -7) << bad;
    }
    // A number outside the range is no error: the call succeeds and the value is brought to the
    // nearer end.
    EXPECT_EQ(param_object_parameter_editstringtovalue(i, &out, "1000"), QERR_NONE);
    EXPECT_EQ(out, 100) << "clipped to the range";
    EXPECT_EQ(param_object_parameter_value_get_editstring(i, "nan"), 0) << "NaN clips to the minimum";
}

TEST_F(RecordText, EveryNoteNameReadsBackAsItsNumber) {
    // The names run from "C-2" for 0 to "G8" for 127, with "C0" at 24. Both directions must agree
    // on that base, or the names would read back whole octaves off.
    for (qlong n = 0; n < 128; n++) {
        char text[16];
        param_object_parameter_num2note(n, text, sizeof text);
        EXPECT_EQ(param_object_parameter_note2num(text), n) << text;
    }
    char text[16];
    param_object_parameter_cnote2str(60, text, sizeof text, 1);
    EXPECT_STREQ(text, "C4") << "shifted an octave";
    param_object_parameter_num2note(12, text, sizeof text);
    EXPECT_STREQ(text, "C-1");
    param_object_parameter_num2note(24, text, sizeof text);
    EXPECT_STREQ(text, "C0");
    // There is room for two characters and the terminator, so "C#3" loses its octave digit.
    char small[3];
    param_object_parameter_num2note(61, small, sizeof small);
    EXPECT_STREQ(small, "C#") << "cut to the size given";
}

// The hand-written scanners against the patterns they stand for, run by
// the regular-expression object: the first match's groups.
TEST_F(RecordText, ScannersAnswerAsThePatternsDo) {
    // An ASSERT leaves the test by returning, so the pattern objects are freed by a destructor and
    // not by a call at the end.
    struct Freed {
        object *o;
        ~Freed() {
            if (o)
                object_free(o);
        }
    };
    // The units are spelled in capitals here, so the texts below are in capitals too;
    // TypedTextsReadByStyle covers lower case. "ST" stands before "S", since the first alternative
    // that fits wins and "2 ST" would otherwise read as seconds.
    object *number = qorpcre_new("([-+]?[0-9]*\\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)", nullptr);
    // Within the brackets the comma and the bar are plain characters, which is why "a," and "d |5"
    // are among the texts.
    object *note = qorpcre_new("([0-9]*[A-G,a-g]?#?) *([\\+|-]?\\d|)", nullptr);
    // This stands before the ASSERT so that, if one pattern cannot be built, the other is still
    // freed.
    const Freed held[] = {{number}, {note}};
    ASSERT_TRUE(number && note);
    auto first_groups = [](object *re, const std::string &text) {
        std::vector<atom> groups;
        atomarray *found = nullptr;
        if (qorpcre_execute(re, text.c_str(), &found, nullptr) == 0 && found) {
            atom g;
            if (atomarray_getindex(found, 1, &g) == QERR_NONE && g.a_type == ATOM_OBJ) {
                qlong n = 0;
                atom *a = nullptr;
                atomarray_getatoms(reinterpret_cast<atomarray *>(g.a_w.w_obj), &n, &a);
                // The atoms belong to the nested array, so they are copied out before the result
                // is freed below.
                groups.assign(a, a + n);
            }
            object_free(found);
        }
        return groups;
    };
    // The pattern is tried from the first character and may match nothing: for "  3" its number
    // group is empty and the blanks go to the " *", so the scanner too must find no number there.
    // For "1." it takes "1" and leaves the point.
    const char *texts[] = {"1.5 KHZ", "12", "1.", ".5", "1.2.3", "+", "-INF", "-5 MS", "2 ST",
                           "2S",      "  3", "-", "7 %", "10L", "10.4R", "5 DB", "9 X", "",
                           "+.25HZ",  "-0"};
    for (const char *t : texts) {
        const std::vector<atom> g = first_groups(number, t);
        double v = -123;
        // The longest unit, "KHZ", just fits with its terminator.
        char unit[4] = "?";
        const qlong found = param_object_get_value_and_unit(t, &v, unit);
        if (g.empty()) { // the pattern matched nothing at all
            EXPECT_EQ(found, 0) << t;
            continue;
        }
        ASSERT_EQ(g.size(), 2u) << t;
        // A group that matched nothing arrives as the empty symbol, not as a number of zero.
        const bool has_number = !(g[0].a_type == ATOM_SYM && g[0].a_w.w_sym->name[0] == '\0');
        EXPECT_EQ(found != 0, has_number) << t;
        if (has_number) {
            // A number group can arrive as a symbol, as "-INF" would; strtod reads that as minus
            // infinity, so both kinds compare as doubles.
            const double want = g[0].a_type == ATOM_SYM ? std::strtod(g[0].a_w.w_sym->name, nullptr)
                                                        : atom_getfloat(&g[0]);
            EXPECT_EQ(v, want) << t;
            EXPECT_STREQ(unit, g[1].a_type == ATOM_SYM ? g[1].a_w.w_sym->name : "") << t;
        }
    }
    // "6C" and "E#" match the pattern but name no note in the table below, so they answer -1. "B9"
    // gives 24 + 11 + 108 = 143: a note above 127 is not clipped.
    const char *notes[] = {"C3", "c#-1", "60", "C", "H", "C#+2", "d |5", "6C", "E#", "007", "a,",
                           "G  -1", "B9", ""};
    for (const char *t : notes) {
        const std::vector<atom> g = first_groups(note, t);
        if (g.empty()) {
            EXPECT_EQ(param_object_parameter_note2num(t), -1) << t;
            continue;
        }
        ASSERT_EQ(g.size(), 2u) << t;
        qlong want = -1;
        if (g[0].a_type == ATOM_LONG)
            want = g[0].a_w.w_long;
        else if (g[0].a_type == ATOM_SYM) {
            std::string key = std::string(g[0].a_w.w_sym->name).substr(0, 2);
            for (char &c : key)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const char *names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
            for (qlong k = 0; k < 12; k++)
                if (key == names[k])
                    want = 24 + k;
        }
        // An octave counts only when its group became a whole number; for "G  -1" that makes 24 +
        // 7 - 12 = 19.
        if (g[1].a_type == ATOM_LONG)
            want += 12 * g[1].a_w.w_long;
        EXPECT_EQ(param_object_parameter_note2num(t), want) << t;
    }
}

TEST_F(RecordText, ExponentRoundTripsAndSteps) {
    param_object *x = numeric("0", "1", "-20 80");
    for (double e : {0.25, 0.5, 1.0, 2.0, 3.7}) {
        x->exponent = e;
        for (double l : {-20.0, -3.3, 0.0, 17.25, 55.5, 80.0}) {
            const double r = param_object_linear2real(x, l);
            // The two scales must undo each other for exponents below and above 1, and at both
            // ends of the range as well as inside it.
            EXPECT_NEAR(param_object_real2linear(x, r), l, 1e-12) << "e " << e << " l " << l;
            EXPECT_NEAR(param_object_distance2real(x, param_object_real2distance(x, r)), r, 1e-12);
        }
    }
    x->exponent = 2;
    // 30 lies halfway along the range from -20 to 80; 0.5 squared is 0.25, which makes the real
    // value 5.
    EXPECT_DOUBLE_EQ(param_object_linear2real(x, 30), -20 + 100 * 0.25);
    EXPECT_EQ(param_object_linear2real(x, 500), 80) << "clipped first";

    param_object *s = numeric("0", "1", "0 100");
    set(s, "parameter_steps", "5");
    // Five steps include both ends, so they lie 25 apart: 0, 25, 50, 75 and 100. A value halfway
    // goes up, as 12.5 does to 25, and one outside the range goes to its end.
    const std::pair<double, double> snaps[] = {{30, 25}, {40, 50}, {37.5, 50}, {12.4, 0},
                                               {12.5, 25}, {-9, 0}, {130, 100}};
    for (const auto &[in, out] : snaps)
        EXPECT_EQ(param_object_clip_and_step(s, in), out) << in;
    set(s, "parameter_type", "2");
    set(s, "parameter_enum", "a b c");
    EXPECT_EQ(param_object_clip_and_step(s, 1.4), 1.4) << "an Enum clips without rounding";
    // Three items make the highest value 2.
    EXPECT_EQ(param_object_clip_and_step(s, 7), 2);
    param_object *i = numeric("1", "0", "0 10");
    // 0.46 of the range is 4.6, which becomes 5.
    EXPECT_EQ(param_object_distance2real(i, 0.46), 5) << "Int rounds";
}

// A range whose ends meet, and values that are not numbers: no scale
// divides by zero, nothing answers NaN.
TEST_F(RecordText, FlatRangesAndNaNStayInsideTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    param_object *f = numeric("0", "1", "5 5");
    f->exponent = 2;
    // The values lie below, on and above the single point of the range, and NaN compares false
    // with either end, so a clip made of plain comparisons would let it through.
    for (double v : {0.0, 5.0, 9.0, nan}) {
        EXPECT_EQ(param_object_real2distance(f, v), 0) << v;
        EXPECT_EQ(param_object_linear2real(f, v), 5) << v;
        EXPECT_EQ(param_object_real2linear(f, v), 5) << v;
        EXPECT_EQ(param_object_distance2real(f, v), 5) << v;
    }
    set(f, "parameter_steps", "4");
    EXPECT_EQ(param_object_clip_and_step(f, 3), 5);
    param_object *x = numeric("0", "1", "-2 8");
    set(x, "parameter_steps", "3");
    EXPECT_EQ(param_object_clip_and_step(x, nan), -2);
    EXPECT_EQ(param_object_real2distance(x, nan), 0);
    EXPECT_EQ(param_object_distance2real(x, nan), -2);
    // At the low end the distance is 0, and 0 raised to -1 is infinite, so the result has to be
    // caught before it is scaled to the range.
    x->exponent = -1;
    EXPECT_FALSE(std::isnan(param_object_linear2real(x, -2))) << "a negative exponent";
    EXPECT_FALSE(std::isinf(param_object_linear2real(x, -2)));
}

// The outside formatting class, as a test class of that name: its format
// text has one argument of each kind the units name.
struct Formatter {
    object ob;
    symbol *format;
};
void *formatter_new(symbol *, qlong argc, atom *argv) {
    static qorclass *c = nullptr;
    (void)c;
    // The class is looked up by name for each object, so this constructor works only while the
    // test has it registered under "box".
    auto *x = static_cast<Formatter *>(object_alloc(class_findbyname(S("box"), S("sprintf"))));
    x->format = argc > 0 ? atom_getsym(argv) : S("");
    return x;
}
// The atoms tell the caller the kind and order of the arguments; their values are only fillers. A
// format without a percent sign gives a count of 0 and a null pointer.
void formatter_getargs(Formatter *x, qlong *argc, atom **argv) {
    // "%s" a symbol, "%f" a float, "%d" a long, in their order.
    std::vector<atom> args;
    for (const char *f = x->format->name; *f; f++)
        if (*f == '%' && f[1]) {
            atom a;
            if (f[1] == 's')
                atom_setsym(&a, S(""));
            else if (f[1] == 'f')
                atom_setfloat(&a, 0);
            else
                atom_setlong(&a, 0);
            args.push_back(a);
            f++;
        }
    *argc = static_cast<qlong>(args.size());
    *argv = args.empty() ? nullptr : static_cast<atom *>(sysmem_newptr(*argc * sizeof(atom)));
    for (size_t i = 0; i < args.size(); i++)
        (*argv)[i] = args[i];
}
// Each kind gets its own brackets, so the result shows the type in which a value arrived as well
// as the value.
void formatter_eval(Formatter *, char *out, qlong argc, atom *argv) {
    std::string text;
    for (qlong i = 0; i < argc; i++) {
        char word[64];
        if (argv[i].a_type == ATOM_SYM)
            std::snprintf(word, sizeof word, "[%s]", argv[i].a_w.w_sym->name);
        else if (argv[i].a_type == ATOM_FLOAT)
            std::snprintf(word, sizeof word, "(%.3f)", argv[i].a_w.w_float);
        else
            std::snprintf(word, sizeof word, "<%ld>", static_cast<long>(argv[i].a_w.w_long));
        text += word;
    }
    std::snprintf(out, 4096, "%s", text.c_str());
}

TEST_F(RecordText, CustomUnitsGoThroughTheFormatterOrFollowABlank) {
    param_object *x = numeric("0", "9", "0 100");
    set(x, "parameter_units", "widgets");
    EXPECT_EQ(shown(x, 2.5), "2.50 widgets") << "without the formatting class";
    qorclass *c = class_new("sprintf", reinterpret_cast<method>(formatter_new), nullptr,
                            sizeof(Formatter), nullptr, ATOM_GIMME, 0);
    // The units reach the class through "getargs" and "eval" by name, so both must be added before
    // the text is asked for.
    class_addmethod(c, reinterpret_cast<method>(formatter_getargs), "getargs", ATOM_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(formatter_eval), "eval", ATOM_CANT, 0);
    class_register(S("box"), c);
    set(x, "parameter_units", "%s %f %d");
    // One value fills the three arguments by kind: the text "2.50", the float 2.5 and the long 3,
    // rounded from 2.5.
    EXPECT_EQ(shown(x, 2.5), "[2.50](2.500)<3>");
    set(x, "parameter_units", "plain");
    EXPECT_EQ(shown(x, 2.5), "2.50 plain") << "a format without arguments";
    set(x, "parameter_units", "");
    // With empty units the blank goes too.
    EXPECT_EQ(shown(x, 2.5), "2.50");
    // The name leaves the namespace before the class is freed, or a later lookup would find a
    // freed class.
    hashtab_chuckkey(class_namespace_fromsym(S("box")), S("sprintf"));
    class_free(c);
}

TEST_F(RecordText, TextsInTheRecordsBufferOrACopy) {
    param_object *x = numeric("0", "2", "0 10000");
    // With a null pointer the text is written to the record's own buffer, so the next text asked
    // for this way replaces it.
    char *in_record = param_object_parameter_string_get(x, nullptr, 1500);
    EXPECT_EQ(in_record, x->text);
    EXPECT_STREQ(in_record, "1.50 s");
    char *copy = nullptr;
    // Given the address of a pointer, the call stores a new copy there, which the caller frees.
    // The macro holds copy by reference and so compares it after the call has filled it.
    EXPECT_EQ(param_object_parameter_editstring_get(x, &copy, 1500), copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "1500");
    sysmem_freeptr(copy);
    // With this set, the owner's own text takes the place of the one made by the unit style.
    owner->own_text = true;
    EXPECT_STREQ(param_object_parameter_string_get(x, nullptr, 2), "own 2.0");
}

} // namespace
} // namespace qor::test::record
