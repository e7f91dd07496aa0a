/*
** runtime/transport/itm_timevalue.cpp
** Time values as users type them (4n, 1.2.240, 500 ms, 0:1:30, 2 hz):
** parsed by the shape of the atom list into ticks or milliseconds with a
** unit, formatted back into atoms, and the millisecond, tick and sample
** conversions on a transport.
*/
#include "runtime/transport/itm_record.h"

#include "qor/atom.h"
#include "qor/symbol.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using qor::itm_validunit;
using qor::itm_whole;
using qor::kFixedResolution;

// Turns lists of atoms into ticks or milliseconds with a unit, and turns such values back into
// atoms. itm_parse fills an ItmParse through parse_atoms, which chooses a parser by the number of
// atoms, the type of the first and whether the last names a unit; only a successful parse is
// copied out. The flags can force a tick result or a fixed-time result, and the parsers then
// convert at the tempo and sample rate of the transport's source. Note values go through a two-way
// table that itm_makenotevalues must have built.
struct Units {
    symbol *ms = gensym("ms");
    symbol *hms = gensym("hh:mm:ss");
    symbol *hz = gensym("hz");
    symbol *samples = gensym("samples");
    symbol *ticks = gensym("ticks");
    symbol *barsbeatsunits = gensym("bars.beats.units");
    symbol *bbu = gensym("bbu");
    symbol *notevalues = gensym("notevalues");
};

// The symbols are made on the first call rather than at load time, and are then kept, so units can
// be compared by pointer.
const Units &units() {
    static const Units u;
    return u;
}

bool is_bbu(symbol *u) { return u == units().barsbeatsunits || u == units().bbu; }

// Keeps the three fields as written and works out the ticks at once. Setting isbbu is what lets
// itm_parse copy the fields out to its caller.
void set_bbu(qor::ItmParse &p, qlong bars, qlong beats, qlong u) {
    p.bbu[0] = bars;
    p.bbu[1] = beats;
    p.bbu[2] = u;
    p.isbbu = 1;
    itm_barbeatunitstoticks(p.t, bars, beats, double(u), &p.ticks, p.flags & ITM_TIME_LOCATION);
}

/* Reads up to `count` whole numbers separated by the given characters,
   the way a scan with "%ld" fields would: stops at the first field that
   is missing, leaving the rest 0. */
void read_fields(const char *text, const char *separators, qlong *fields, int count) {
    for (int i = 0; i < count; ++i) {
        char *end = nullptr;
        errno = 0;
        long long v = std::strtoll(text, &end, 10);
        if (end == text)
            return;
        fields[i] = qor::itm_whole(double(v));
        // A field that ends at anything but its separator is the last one read. With "::.", the
        // text 0:1:30 fills 0, 1 and 30 and leaves the fourth field 0.
        if (i + 1 == count || *end != separators[i])
            return;
        text = end + 1;
    }
}

} // namespace

namespace qor {

bool itm_validunit(symbol *u) {
    const Units &k = units();
    return u == k.ms || u == k.hms || u == k.hz || u == k.samples || u == k.ticks ||
           is_bbu(u) || u == k.notevalues;
}

/* A symbol's own value: v, and the unit p it was written in. */
int itm_parse_symlist(ItmParse &p, const char *text, double &v, symbol *&found) {
    const Units &k = units();
    // An n anywhere makes the text a note value before the other shapes are tried. A name that is
    // not in the table still succeeds, with v left at the caller's 0.
    if (std::strchr(text, 'n')) {
        void *count = nullptr;
        quickmap *map = qor::itm_globals().notevalues;
        if (map && quickmap_lookup_key1(map, gensym(text), &count) == QERR_NONE)
            v = qor::itm_globals().resolution / kFixedResolution * double(intptr_t(count));
        found = k.notevalues;
        return 0;
    }
    // Must come before the test for a dot, because clock text may hold one too: 0:1:30.250 gives
    // 60000 + 30000 + 250 = 90250 ms.
    if (std::strchr(text, ':')) {
        qlong f[4] = {0, 0, 0, 0};
        read_fields(text, "::.", f, 4);
        v = double(f[0]) * 3600000.0 + double(f[1]) * 60000.0 + double(f[2]) * 1000.0 +
            double(f[3]);
        found = k.hms;
        return 0;
    }
    if (std::strchr(text, '.')) {
        qlong f[3] = {0, 0, 0};
        read_fields(text, "..", f, 3);
        set_bbu(p, f[0], f[1], f[2]);
        v = p.ticks;
        found = k.bbu;
        return 0;
    }
    return -1;
}

// The value comes back from itm_parse_symlist in milliseconds for clock text and in ticks for the
// other shapes. Each branch below converts only when the wanted kind of result differs from that.
int itm_parse_symbol(ItmParse &p, symbol *s, symbol *given) {
    const Units &k = units();
    double v = 0;
    symbol *found = nullptr;
    if (!s || itm_parse_symlist(p, s->name, v, found) != 0)
        return -1;
    bool clock = found == k.hms;
    if (p.fixedonly()) {
        p.ms = clock ? v : itm_tickstoms(p.t, v);
        p.unit = clock ? found : k.ms;
    } else if (p.ticksonly()) {
        p.ticks = clock ? itm_mstoticks(p.t, v) : v;
        p.unit = clock ? k.ticks : found;
    } else if (given && itm_isunitfixed(given)) {
        p.ms = clock ? v : itm_tickstoms(p.t, v);
        p.unit = given;
    } else {
        // With no constraint, clock text fills both results, while tempo-relative text fills ticks
        // alone.
        if (clock) {
            p.ms = v;
            p.ticks = itm_mstoticks(p.t, v);
        } else {
            p.ticks = v;
        }
        p.unit = given ? given : found;
    }
    return 0;
}

} // namespace qor

namespace {

void parse_number_unit(qor::ItmParse &p, double n, symbol *u) {
    const Units &k = units();
    if (u == k.ms || u == k.hz || u == k.samples) {
        // All three units are brought to milliseconds first. A frequency becomes its period, so 2
        // hz is 500 ms, and 0 hz gives 0 instead of a division by zero.
        double ms = u == k.ms ? n : u == k.hz ? (n == 0 ? 0 : 1000.0 / n) : itm_sampstoms(p.t, n);
        if (p.ticksonly()) {
            p.ticks = itm_mstoticks(p.t, ms);
            p.unit = k.ticks;
        } else {
            p.ms = ms;
            p.unit = u;
        }
    } else if (u == k.ticks) {
        // The tick flag is tested first, so it wins if both constraints are set.
        if (p.ticksonly() || !p.fixedonly()) {
            p.ticks = n;
            p.unit = k.ticks;
        } else {
            p.ms = itm_tickstoms(p.t, n);
            p.unit = k.ms;
        }
    } else if (p.ticksonly()) { // hh:mm:ss and the tempo-relative units
        p.ticks = n;
        p.unit = u;
    } else if (p.fixedonly()) {
        p.ms = 0;
        p.unit = k.ms;
    } else {
        p.unit = u;
    }
}

} // namespace

namespace qor {

int itm_parse_list(ItmParse &p, qlong argc, const atom *argv, symbol *given) {
    qlong a[4] = {0, 0, 0, 0};
    // Only the first four atoms are checked and read; later ones are ignored. A symbol among the
    // first four makes the whole list fail.
    for (qlong i = 0; i < argc && i < 4; ++i) {
        qlong type = atom_gettype(&argv[i]);
        if (type != ATOM_LONG && type != ATOM_FLOAT)
            return -1;
        a[i] = itm_whole(type == ATOM_LONG ? double(argv[i].a_w.w_long) : argv[i].a_w.w_float);
    }
    // Fixed times fill from the seconds upwards: one number is seconds, two are minutes and
    // seconds, three add hours, and a fourth is milliseconds. The list 1 30 gives 60000 + 30000 =
    // 90000 ms.
    if (p.fixedonly() || (given && itm_isunitfixed(given))) {
        double ms = 0;
        if (argc == 1)
            ms = double(a[0]) * 1000.0;
        else if (argc == 2)
            ms = double(a[0]) * 60000.0 + double(a[1]) * 1000.0;
        else
            ms = double(a[0]) * 3600000.0 + double(a[1]) * 60000.0 + double(a[2]) * 1000.0 +
                 (argc >= 4 ? double(a[3]) : 0.0);
        p.ms = ms;
        p.unit = given && itm_isunitfixed(given) ? given : units().hms;
        return 0;
    }
    // Shorter lists are aligned to the right: one number is units, and 2 240 means bar field 0,
    // beat field 2 and 240 units.
    if (argc == 1)
        set_bbu(p, 0, 0, a[0]);
    else if (argc == 2)
        set_bbu(p, 0, a[0], a[1]);
    else
        set_bbu(p, a[0], a[1], a[2]);
    p.unit = given ? given : units().barsbeatsunits;
    return 0;
}

} // namespace qor

namespace {

int parse_atoms(qor::ItmParse &p, qlong argc, const atom *argv) {
    if (argc < 1 || !argv)
        return -1;
    if (argc == 1) {
        qlong type = atom_gettype(argv);
        if (type == ATOM_SYM)
            return itm_parse_symbol(p, atom_getsym(argv), nullptr);
        if (type != ATOM_LONG && type != ATOM_FLOAT)
            return -1;
        // A bare number is milliseconds unless the caller accepts ticks only.
        double n = atom_getfloat(argv);
        if (p.ticksonly()) {
            p.ticks = n;
            p.unit = units().ticks;
        } else {
            p.ms = n;
            p.unit = units().ms;
        }
        return 0;
    }
    const atom *last = &argv[argc - 1];
    symbol *u = atom_gettype(last) == ATOM_SYM ? atom_getsym(last) : nullptr;
    // Without a valid unit at the end, every atom counts as part of the value, so an unknown word
    // in second to fourth place is refused by itm_parse_list.
    if (!u || !itm_validunit(u))
        return itm_parse_list(p, argc, argv, nullptr);
    if (atom_gettype(argv) == ATOM_SYM)
        return itm_parse_symbol(p, atom_getsym(argv), u);
    if (argc == 2) {
        qlong type = atom_gettype(argv);
        if (type != ATOM_LONG && type != ATOM_FLOAT)
            return -1;
        parse_number_unit(p, atom_getfloat(argv), u);
        return 0;
    }
    // The unit atom is left out of the count so that it isn't read as a number.
    return itm_parse_list(p, argc - 1, argv, u);
}

// The conversions accept a null transport and then assume 120 beats per minute and 44100 samples
// per second.
double tempo_of(itm *t) { return t ? qor::itm_source_tempo(t) : 120.0; }
double sr_of(itm *t) { return t ? qor::itm_source_sr(t) : 44100.0; }

// Writes the value atoms only. The caller must have made room for four with hh:mm:ss, three with
// bars, beats and units, and one with any other unit.
void format_values(itm *t, qlong flags, symbol *unit, atom *out, double ms, double ticks) {
    const Units &k = units();
    if (unit == k.hms) {
        // Each remainder is split by the next smaller unit: 90250 ms becomes 0, 1, 30 and 250.
        qlong whole = itm_whole(ms);
        atom_setlong(&out[0], whole / 3600000);
        atom_setlong(&out[1], whole % 3600000 / 60000);
        atom_setlong(&out[2], whole % 60000 / 1000);
        atom_setlong(&out[3], whole % 1000);
    } else if (is_bbu(unit)) {
        qlong bars = 0, beats = 0;
        double u = 0;
        itm_tickstobarbeatunits(t, ticks, &bars, &beats, &u, flags & ITM_TIME_LOCATION);
        atom_setlong(&out[0], bars);
        atom_setlong(&out[1], beats);
        atom_setlong(&out[2], itm_whole(u));
    } else if (unit == k.ms) {
        atom_setfloat(out, ms);
    } else if (unit == k.ticks) {
        atom_setfloat(out, ticks);
    } else if (unit == k.hz) {
        atom_setfloat(out, ms != 0 ? 1000.0 / ms : 0.0);
    } else if (unit == k.samples) {
        atom_setfloat(out, itm_mstosamps(t, ms));
    } else { // notevalues
        void *name = nullptr;
        quickmap *map = qor::itm_globals().notevalues;
        intptr_t count = intptr_t(itm_whole(ticks));
        // Looks the count up from the other side of the table and needs an exact match: 480 gives
        // 4n, while 481 has no name and is written as 0.0.
        if (map && count && quickmap_lookup_key2(map, reinterpret_cast<void *>(count), &name) ==
                                QERR_NONE && name)
            atom_setsym(out, static_cast<symbol *>(name));
        else
            atom_setfloat(out, 0.0);
    }
}

} // namespace

namespace qor {

void itm_makenotevalues() {
    ItmGlobals &g = itm_globals();
    if (g.notevalues)
        return;
    // Counts are based on 480 ticks for 4n. Dotted values are half as long again (720 for 4nd) and
    // triplets two thirds (320 for 4nt); 128nd would be 22.5 and is stored as 22.
    static const struct {
        const char *name;
        intptr_t ticks;
    } table[] = {{"1nd", 2880}, {"1n", 1920},  {"2nd", 1440}, {"1nt", 1280}, {"2n", 960},
                 {"4nd", 720},  {"2nt", 640},  {"4n", 480},   {"8nd", 360},  {"4nt", 320},
                 {"8n", 240},   {"16nd", 180}, {"8nt", 160},  {"16n", 120},  {"32nd", 90},
                 {"16nt", 80},  {"32n", 60},   {"64nd", 45},  {"32nt", 40},  {"64n", 30},
                 {"128nd", 22}, {"128n", 15}};
    quickmap *map = quickmap_new();
    if (!map)
        return;
    for (const auto &e : table)
        quickmap_add(map, gensym(e.name), reinterpret_cast<void *>(e.ticks));
    quickmap_readonly(map, 1);
    // Set last, so a failed allocation leaves it null and the next itm_new tries again.
    g.notevalues = map;
}

double itm_tickstosamps(itm *t, double ticks) { return itm_mstosamps(t, itm_tickstoms(t, ticks)); }

} // namespace qor

extern "C" {

qlong itm_isunitfixed(symbol *u) {
    const Units &k = units();
    return u == k.ms || u == k.hms || u == k.hz || u == k.samples;
}

// Tempo divided by 60000 is beats per millisecond: at 120, 500 ms is one beat, hence
// kFixedResolution ticks.
double itm_mstoticks(itm *t, double ms) { return tempo_of(t) / 60000.0 * ms * kFixedResolution; }

double itm_tickstoms(itm *t, double ticks) {
    return 60000.0 / tempo_of(t) * ticks / kFixedResolution;
}

double itm_mstosamps(itm *t, double ms) { return sr_of(t) * ms * 0.001; }

double itm_sampstoms(itm *t, double samples) { return samples / (sr_of(t) * 0.001); }

// Any output pointer may be null. The numbers and isbbu are zeroed before anything can fail, but
// unit and bbu are left untouched on failure, and bbu also when the input was not in bars, beats
// and units.
qlong itm_parse(itm *t, qlong argc, atom *argv, qlong flags, double *ticks, double *ms,
                symbol **unit, qlong *bbu, char *isbbu) {
    if (ticks)
        *ticks = 0;
    if (ms)
        *ms = 0;
    if (isbbu)
        *isbbu = 0;
    if (!t)
        t = itm_getglobal();
    if (!t)
        return -1;
    qor::ItmParse p{t, flags};
    if (parse_atoms(p, argc, argv) != 0)
        return -1;
    // Clipping changes the ticks and milliseconds only; the bbu fields are still returned as they
    // were written.
    if (flags & ITM_TIME_CLIPNEGATIVE) {
        if (p.ticks < 0)
            p.ticks = 0;
        if (p.ms < 0)
            p.ms = 0;
    }
    if (ticks)
        *ticks = p.ticks;
    if (ms)
        *ms = p.ms;
    if (unit)
        *unit = p.unit;
    if (isbbu)
        *isbbu = p.isbbu;
    if (bbu && p.isbbu)
        std::memcpy(bbu, p.bbu, sizeof p.bbu);
    return 0;
}

qerr itm_format(itm *t, qlong flags, symbol *unit, qlong *argc, atom **argv, double ms,
                double ticks) {
    if (!argc || !argv)
        return QERR_BADARG;
    if (!t)
        t = itm_getglobal();
    const Units &k = units();
    // The count includes one atom for the unit, which is dropped again under ITM_TIME_NOUNITS.
    qlong count = unit == k.hms ? 5 : is_bbu(unit) ? 4 : 2;
    bool withunit = !(flags & ITM_TIME_NOUNITS);
    if (!withunit)
        --count;
    char alloc = 0;
    if (qerr err = atom_alloc_array(count, argc, argv, &alloc); err != QERR_NONE)
        return err; // out of memory, or the caller's array is too small
    *argc = count;
    // Even on this error the array has been set up and counted, so it is filled with zeros before
    // the return.
    if (!t || !unit || !itm_validunit(unit)) {
        for (qlong i = 0; i < count; ++i)
            atom_setlong(&(*argv)[i], 0);
        return QERR_BADARG;
    }
    format_values(t, flags, unit, *argv, ms, ticks);
    if (withunit)
        atom_setsym(&(*argv)[count - 1], unit);
    return QERR_NONE;
}

} // extern "C"
