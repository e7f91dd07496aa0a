// Time values: parsing every list shape and unit into ticks or
// milliseconds, formatting back into atoms, and the conversions between
// ticks and bars, beats and units, by time signature and from a
// transport's origin.
#include "tests/runtime/transport/transport_fixture.h"
#include "support/atom_builders.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;
using qor::test::TransportTest;

using TimeValueTest = TransportTest;

// Checks the parsing, formatting and conversion functions mostly by tables, each row holding an
// input and the results expected from it. The expected numbers rest on the fixture's transport:
// 120 bpm, 4/4 and 480 ticks to a quarter note, so a millisecond is 0.96 ticks and a bar 1920.
// Parsing fills a tick and a millisecond result, and the flags decide which one a value lands in.
// Formatting goes the other way, picking the number that belongs to the unit. Tests that change
// tempo or time signature do so on the transport they are given.
struct ParseCase {
    const char *what;
    std::vector<atom> atoms;
    qlong flags;
    // A row names both results because the unused one must come back as 0. Clock text without
    // flags is the exception that fills both, as 1500 ms and 1440 ticks.
    double ticks;
    double ms;
    // The unit reported, which need not be the one written: 500 "ms" with ITM_TIME_TICKSONLY
    // becomes 480 and reports "ticks".
    const char *unit;
};

TEST_F(TimeValueTest, ParsesEveryShapeIntoTicksOrMillisecondsWithItsUnit) {
    const double ms1500 = 1440; // 1500 ms at 120 bpm
    // Some rows need working out. 128nd is 15 * 1.5 = 22.5 ticks, cut to 22. The symbol 1.1.0 is
    // 1920 + 480 = 2400 as a duration, but 0 as a location, where counting starts at 1. The text
    // 1:30 is read as hours and minutes, 5400000 ms, while the list 1 30 with a fixed unit is read
    // as minutes and seconds, 90000 ms. The list 1 2 3 is 1920 + 960 + 3 = 2883 ticks, or 1 h 2
    // min 3 s when fixed units are asked for.
    const ParseCase cases[] = {
        {"note value", {S("4n")}, 0, 480, 0, "notevalues"},
        {"dotted", {S("4nd")}, 0, 720, 0, "notevalues"},
        {"triplet", {S("4nt")}, 0, 320, 0, "notevalues"},
        {"whole ticks only", {S("128nd")}, 0, 22, 0, "notevalues"},
        {"unknown note name is 0", {S("3n")}, 0, 0, 0, "notevalues"},
        {"clock text", {S("0:0:1.500")}, 0, ms1500, 1500, "hh:mm:ss"},
        {"hours first", {S("1:30")}, 0, 5400000.0 * 0.96, 5400000, "hh:mm:ss"},
        {"bbu symbol as duration", {S("1.1.0")}, 0, 2400, 0, "bbu"},
        {"bbu symbol as location", {S("1.1.0")}, ITM_TIME_LOCATION, 0, 0, "bbu"},
        {"a number is ms", {F(500)}, 0, 0, 500, "ms"},
        {"a number in ticks", {L(500)}, ITM_TIME_TICKSONLY, 500, 0, "ticks"},
        {"hz is a period", {L(2), S("hz")}, 0, 0, 500, "hz"},
        {"0 hz", {L(0), S("hz")}, 0, 0, 0, "hz"},
        {"ms wanted in ticks", {L(500), S("ms")}, ITM_TIME_TICKSONLY, 480, 0, "ticks"},
        {"ticks wanted fixed", {L(48), S("ticks")}, ITM_TIME_FIXEDONLY, 0, 50, "ms"},
        {"samples", {L(44100), S("samples")}, 0, 0, 1000, "samples"},
        {"bbu unit with a number", {L(7), S("bbu")}, 0, 0, 0, "bbu"},
        {"bbu unit, ticks only", {L(7), S("bbu")}, ITM_TIME_TICKSONLY, 7, 0, "bbu"},
        {"clock unit, fixed only", {L(7), S("hh:mm:ss")}, ITM_TIME_FIXEDONLY, 0, 0, "ms"},
        {"symbol with a fixed unit", {S("4n"), S("ms")}, 0, 0, 500, "ms"},
        {"symbol fixed only", {S("4n")}, ITM_TIME_FIXEDONLY, 0, 500, "ms"},
        {"clock text in ticks", {S("0:0:1")}, ITM_TIME_TICKSONLY, 960, 0, "ticks"},
        {"number list as bbu", {L(1), L(2), L(3)}, 0, 2883, 0, "bars.beats.units"},
        {"two numbers are beats, units", {L(2), L(3)}, 0, 963, 0, "bars.beats.units"},
        {"number list fixed only", {L(1), L(2), L(3)}, ITM_TIME_FIXEDONLY, 0, 3723000, "hh:mm:ss"},
        {"number list with a fixed unit", {L(1), L(30), S("ms")}, 0, 0, 90000, "ms"},
        {"four numbers with ms", {L(0), L(0), L(1), L(5), S("hh:mm:ss")}, 0, 0, 1005, "hh:mm:ss"},
        {"negative clipped", {F(-5)}, ITM_TIME_CLIPNEGATIVE, 0, 0, "ms"},
        {"negative kept", {F(-5)}, 0, 0, -5, "ms"},
    };
    for (const ParseCase &c : cases) {
        // Starting at -1 shows a result the parser left unwritten, since the side a row does not
        // use is expected to be 0.
        double ticks = -1, ms = -1;
        symbol *unit = nullptr;
        qlong bbu[3] = {};
        char isbbu = 0;
        // Copied because the table is const and itm_parse takes a writable array.
        std::vector<atom> atoms = c.atoms;
        ASSERT_EQ(itm_parse(t, qlong(atoms.size()), atoms.data(), c.flags, &ticks, &ms, &unit,
                            bbu, &isbbu),
                  0)
            << c.what;
        EXPECT_NEAR(ticks, c.ticks, 1e-6) << c.what;
        EXPECT_NEAR(ms, c.ms, 1e-6) << c.what;
        ASSERT_NE(unit, nullptr) << c.what;
        EXPECT_STREQ(unit->name, c.unit) << c.what;
    }
}

TEST_F(TimeValueTest, BarsBeatsUnitsAreRecordedOnlyWhenWrittenSo) {
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    qlong bbu[3] = {};
    char isbbu = 0;
    atom list[] = {L(1), L(2), L(3)};
    ASSERT_EQ(itm_parse(t, 3, list, 0, &ticks, &ms, &unit, bbu, &isbbu), 0);
    EXPECT_EQ(isbbu, 1);
    EXPECT_EQ(bbu[0], 1);
    EXPECT_EQ(bbu[1], 2);
    EXPECT_EQ(bbu[2], 3);
    atom note = S("8n");
    // Reuses the variables of the first call on purpose: isbbu is 1 on entry, so the parser has to
    // clear it and not merely leave it alone.
    ASSERT_EQ(itm_parse(t, 1, &note, 0, &ticks, &ms, &unit, bbu, &isbbu), 0);
    EXPECT_EQ(isbbu, 0);
}

TEST_F(TimeValueTest, RefusesWhatIsNoTimeValueAndZeroesTheResults) {
    const std::vector<std::vector<atom>> bad = {
        {},
        {S("abc")},
        {S("abc"), S("ms")},           // a bad symbol fails even with a unit
        {L(1), L(2), S("bogus")},      // a list that is not all numbers
        {L(1), S("x"), L(3), S("ms")}, // the same, before a unit
        {L(1), S("furlongs")},
    };
    for (const auto &atoms : bad) {
        // Nonzero starting values prove that a refusal writes zeros. The unit and bars arrays are
        // passed as null, which the parser must accept as results nobody wants.
        double ticks = 7, ms = 7;
        char isbbu = 1;
        std::vector<atom> a = atoms;
        EXPECT_EQ(itm_parse(t, qlong(a.size()), a.data(), 0, &ticks, &ms, nullptr, nullptr,
                            &isbbu),
                  -1)
            << a.size() << " atoms";
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(ms, 0);
        EXPECT_EQ(isbbu, 0);
    }
}

std::string render(qlong argc, const atom *argv) {
    std::string out;
    for (qlong i = 0; i < argc; ++i) {
        if (i)
            out += ' ';
        switch (atom_gettype(&argv[i])) {
        case ATOM_LONG:
            out += std::to_string(argv[i].a_w.w_long);
            break;
        case ATOM_FLOAT: {
            char buf[32];
            // One decimal keeps floats apart from longs in the expected text: 960 as a float
            // prints "960.0", while the units of a bars value print as a bare long.
            std::snprintf(buf, sizeof buf, "%.1f", argv[i].a_w.w_float);
            out += buf;
            break;
        }
        case ATOM_SYM:
            out += argv[i].a_w.w_sym->name;
            break;
        default:
            out += '?';
        }
    }
    return out;
}

TEST_F(TimeValueTest, TheParseStepsWorkOnTheirOwn) {
    // Each value starts from a new ItmParse holding just the transport and the flags, so no result
    // is carried over from another parse.
    qor::ItmParse beats{t, 0};
    ASSERT_EQ(qor::itm_parse_symbol(beats, gensym("2.1.0"), nullptr), 0);
    EXPECT_EQ(beats.isbbu, 1);
    EXPECT_EQ(beats.unit, gensym("bbu"));
    EXPECT_NEAR(beats.ticks, 2 * 1920 + 480, 1e-6);

    qor::ItmParse given{t, 0};
    ASSERT_EQ(qor::itm_parse_symbol(given, gensym("4n"), gensym("samples")), 0);
    EXPECT_NEAR(given.ms, 500, 1e-6) << "a fixed unit after the symbol wants milliseconds";
    EXPECT_EQ(given.unit, gensym("samples"));
    qor::ItmParse refused{t, 0};
    EXPECT_EQ(qor::itm_parse_symbol(refused, gensym("abc"), gensym("ms")), -1);
    EXPECT_EQ(qor::itm_parse_symbol(refused, nullptr, nullptr), -1);

    // Read as hours, minutes, seconds and milliseconds: 3600000 + 120000 + 3000 + 4 = 3723004.
    atom clock[] = {L(1), L(2), L(3), L(4), L(99)};
    qor::ItmParse hms{t, ITM_TIME_FIXEDONLY};
    ASSERT_EQ(qor::itm_parse_list(hms, 5, clock, nullptr), 0);
    EXPECT_NEAR(hms.ms, 3723004, 1e-6) << "a fifth number is ignored";
    EXPECT_EQ(hms.unit, gensym("hh:mm:ss"));
    atom mixed[] = {L(1), S("x")};
    qor::ItmParse bad{t, 0};
    EXPECT_EQ(qor::itm_parse_list(bad, 2, mixed, nullptr), -1);

    EXPECT_TRUE(qor::itm_validunit(gensym("notevalues")));
    EXPECT_FALSE(qor::itm_validunit(gensym("beats")));
}

TEST_F(TimeValueTest, FormatsEveryUnitWithItsAtomCount) {
    struct Case {
        const char *unit;
        qlong flags;
        double ms, ticks;
        const char *expected;
    } cases[] = {
        {"hh:mm:ss", 0, 3723004, 0, "1 2 3 4 hh:mm:ss"},
        {"hh:mm:ss", ITM_TIME_NOUNITS, 3723004, 0, "1 2 3 4"},
        {"bars.beats.units", 0, 0, 2883, "1 2 3 bars.beats.units"},
        {"bbu", ITM_TIME_LOCATION, 0, 0, "1 1 0 bbu"},
        {"bbu", ITM_TIME_LOCATION | ITM_TIME_NOUNITS, 0, 2883.7, "2 3 3"},
        {"ms", 0, 12.5, 0, "12.5 ms"},
        {"ticks", ITM_TIME_NOUNITS, 0, 960, "960.0"},
        {"hz", 0, 500, 0, "2.0 hz"},
        {"samples", 0, 1000, 0, "44100.0 samples"},
        {"notevalues", 0, 0, 2880, "1nd notevalues"},
        {"notevalues", 0, 0, 100, "0.0 notevalues"},
    };
    for (const Case &c : cases) {
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(itm_format(t, c.flags, gensym(c.unit), &argc, &argv, c.ms, c.ticks), QERR_NONE)
            << c.unit;
        EXPECT_EQ(render(argc, argv), c.expected) << c.unit;
        sysmem_freeptr(argv);
    }
}

TEST_F(TimeValueTest, FormattingAnUnknownUnitFailsAndLeavesNoAtomUnset) {
    atom mine[4];
    for (atom &a : mine)
        atom_setsym(&a, gensym("stale"));
    // Announces room for four atoms, which lets itm_format write into the caller's array instead
    // of allocating. The "stale" symbols put there beforehand would show in any atom it failed to
    // set.
    qlong argc = 4;
    atom *argv = mine;
    EXPECT_NE(itm_format(t, 0, gensym("furlongs"), &argc, &argv, 10, 10), QERR_NONE);
    ASSERT_EQ(argv, mine) << "a caller's array of sufficient size is reused";
    for (qlong i = 0; i < argc; ++i)
        EXPECT_EQ(render(1, &argv[i]), "0");
}

TEST_F(TimeValueTest, FormatThenParseGivesTheValueBack) {
    const char *units[] = {"hh:mm:ss", "bbu", "ms", "ticks", "hz", "samples", "notevalues"};
    for (const char *u : units) {
        bool fixed = itm_isunitfixed(gensym(u));
        // The two numbers are the same moment at 120 bpm and come out even in these units, for
        // example 0.5 hz, 88200 samples, or a whole note of 1920 ticks, so rounding does not blur
        // the round trip.
        double ms = 2000, ticks = 1920;
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(itm_format(t, ITM_TIME_LOCATION, gensym(u), &argc, &argv, ms, ticks), QERR_NONE);
        double pt = 0, pm = 0;
        symbol *unit = nullptr;
        // Both directions must use ITM_TIME_LOCATION. Tick 1920 is written as 2 1 0, and reading
        // that back as a duration would give 4320. Fixed units also ask for milliseconds, the side
        // compared below.
        ASSERT_EQ(itm_parse(t, argc, argv, ITM_TIME_LOCATION | (fixed ? ITM_TIME_FIXEDONLY : 0),
                            &pt, &pm, &unit, nullptr, nullptr),
                  0)
            << u;
        if (fixed)
            EXPECT_NEAR(pm, ms, 1e-6) << u;
        else
            EXPECT_NEAR(pt, ticks, 1e-6) << u;
        sysmem_freeptr(argv);
    }
}

TEST_F(TimeValueTest, ConvertsByTimeSignatureBothWaysNegativesIncluded) {
    struct Case {
        qlong num, den;
        double ticks;
        qlong onebased;
        qlong bars, beats;
        double units;
    } cases[] = {
        {4, 4, 0, 1, 1, 1, 0},     {4, 4, 2883, 0, 1, 2, 3},  {4, 4, 2883, 1, 2, 3, 3},
        {6, 8, 1500, 0, 1, 0, 60}, {3, 4, 1440, 1, 2, 1, 0},  {4, 4, -480, 0, 0, 3, 0},
        {4, 4, -480, 1, -1, 4, 0}, {4, 4, -100, 0, 0, 4, 380},
    };
    for (const Case &c : cases) {
        qlong bars = 99, beats = 99;
        double units = 99;
        // Works from the time signature alone, without a transport. In 6/8 a beat is 240 ticks and
        // a bar 1440, so 1500 is one bar and 60 units.
        itm_tickstobarbeatunits_timesig(c.num, c.den, c.ticks, &bars, &beats, &units, c.onebased);
        EXPECT_EQ(bars, c.bars) << c.ticks << " in " << c.num << "/" << c.den;
        EXPECT_EQ(beats, c.beats) << c.ticks << " in " << c.num << "/" << c.den;
        EXPECT_EQ(units, c.units) << c.ticks << " in " << c.num << "/" << c.den;
        // Counted from 0, a negative position has no unique way back: -480 gives bar 0, beat 3,
        // which is also what +1440 gives. Counted from 1 the bar before the first is -1, so those
        // rows can be reversed.
        if (c.ticks >= 0 || c.onebased) {
            double back = 0;
            itm_barbeatunitstoticks_timesig(c.num, c.den, bars, beats, units, &back, c.onebased);
            EXPECT_EQ(back, c.ticks) << c.ticks << " back from " << bars << "." << beats;
        }
    }
}

TEST_F(TimeValueTest, LocationsCountFromTheOriginAfterATimeSignatureChange) {
    itm_seek(t, 0, 1920);       // bar 2, beat 1
    itm_settimesignature(t, 3, 4); // the origin moves here
    qlong bars = 0, beats = 0;
    double units = 0;
    // The first bar keeps its 1920 ticks of 4/4 and 3/4 bars follow, so 3847.5 falls in bar 3,
    // beat 2. Counting 3/4 bars from tick 0 instead would give beat 3, which is how the test
    // notices a lost origin.
    itm_tickstobarbeatunits(t, 1920 + 1440 + 480 + 7.5, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(beats, 2);
    EXPECT_DOUBLE_EQ(units, 7.5);
    double ticks = 0;
    itm_barbeatunitstoticks(t, 3, 2, 7.5, &ticks, 1);
    EXPECT_DOUBLE_EQ(ticks, 1920 + 1440 + 480 + 7.5);
    itm_barbeatunitstoticks(t, 1, 1, 0, &ticks, 1);
    EXPECT_DOUBLE_EQ(ticks, 0) << "before the origin: counted from tick 0";
    // A position no bar count can hold stays at the largest one instead
    // of wrapping past it (undefined behaviour the sanitizer stops on).
    itm_tickstobarbeatunits(t, 1e30, &bars, &beats, &units, 1);
    EXPECT_EQ(bars, INT64_MAX);
}

TEST_F(TimeValueTest, ConversionsFollowTheSourceTempoAndSampleRate) {
    EXPECT_DOUBLE_EQ(itm_mstoticks(t, 500), 480);
    EXPECT_DOUBLE_EQ(itm_tickstoms(t, 480), 500);
    object_attr_setfloat(t, gensym("tempo"), 60);
    // At 60 bpm a quarter note lasts 1000 ms, so 500 ms is half of one. The tempo stays at 60 for
    // the rest of the test, which the last check depends on.
    EXPECT_DOUBLE_EQ(itm_mstoticks(t, 500), 240);
    itm_setresolution(960);
    EXPECT_DOUBLE_EQ(itm_mstoticks(t, 500), 240) << "the ms conversions keep 480";
    // itm_setresolution takes no transport, so the setting is shared; it is put back here for the
    // checks and tests that follow.
    itm_setresolution(480);
    EXPECT_DOUBLE_EQ(itm_mstosamps(t, 1000), 44100) << "no audio engine: 44100";
    EXPECT_DOUBLE_EQ(itm_sampstoms(t, 22050), 500);
    EXPECT_DOUBLE_EQ(qor::itm_tickstosamps(t, 480), 44100) << "a quarter note at 60";
}

} // namespace
