/*
** parameters/mapping/mapping_source_midi.cpp
** The "midi" source: incoming channel messages as source events, their
** names ("7.ctrl.0.chan.midi", "60.note.9.chan.2.port.midi",
** "bend.0.chan.midi"), the readable names the mappings window shows
** ("CC#7/1", "NOTE#60/10/b", "BEND/1") and reads back, the comparison a
** learnt 14-bit controller keeps against its 7-bit half, and which value
** mapping each kind of control uses.
**
** A controller below 32 followed by the same controller plus 32 from the
** same port makes one 14-bit controller ("ctrl14") named after the first.
*/
#include "parameters/mapping/mapping_names.h"
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/parameter_map_record.h"

#include "qor/atom.h"
#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace qor::mapping {

namespace {

// A kind of control under its two spellings. The table holding these is the only list of kinds, so
// reading, showing and typing a name all cover the same four.
struct Kind {
    const char *display; // as the window shows it
    const char *word;    // in the source name
};
constexpr Kind k_kinds[] = {{"CC", "ctrl"}, {"CC14", "ctrl14"}, {"NOTE", "note"}, {"BEND", "bend"}};

// The last control change below controller 32, which the next may pair
// with. One for every port: MIDI arrives on one polling thread.
struct Pairing {
    // Guards the two fields below it; `last` means something only while `held` is true.
    std::mutex lock;
    bool held = false;
    midi_eventnotification last{};
};
Pairing &pairing() {
    static Pairing p;
    return p;
}

// A MIDI source name read back: the word, number, channel and port.
struct MidiName {
    // Stays null until a whole name has been read, whereas the numbers may already be written by
    // an attempt that failed, so use them only after read_midi_name returned true.
    const char *word = nullptr; // one of k_kinds' words
    // Channels count from 0 here and from 1 in readable names; ports count from 1.
    long long number = 0, channel = 0, port = 0;
    bool has_port = false;
};

// "N.word.C.chan[.P.port].midi", or "bend.C.chan[.P.port].midi".
bool read_midi_name(const char *s, MidiName &n) {
    for (const Kind &k : k_kinds) {
        // A NameReader that failed once keeps failing, so each kind starts over from the beginning
        // of the name.
        NameReader r(s);
        const bool bend = std::strcmp(k.word, "bend") == 0;
        if (bend) {
            if (!r.literal("bend."))
                continue;
        } else {
            char word[8];
            if (!r.number(n.number) || !r.literal(".") || !r.word(word, sizeof word) ||
                std::strcmp(word, k.word) != 0 || !r.literal("."))
                continue;
        }
        if (!r.number(n.channel) || !r.literal(".chan."))
            continue;
        // The ending without a port is tried on a copy: a failed literal would otherwise spoil
        // `r`, which must still read "P.port.midi" from the same place.
        NameReader plain(r.rest());
        if (plain.literal("midi") && plain.at_end()) {
            n.word = k.word;
            n.has_port = false;
            return true;
        }
        if (r.number(n.port) && r.literal(".port.midi") && r.at_end()) {
            n.word = k.word;
            n.has_port = true;
            return true;
        }
    }
    return false;
}

const char *display_of(const char *word) {
    for (const Kind &k : k_kinds)
        if (std::strcmp(k.word, word) == 0)
            return k.display;
    return "";
}

// Turns "60.note.9.chan.2.port.midi" into "NOTE#60/10/b": the channel goes up by one and port 2
// becomes the second letter. A name that does not read as MIDI comes back unchanged.
symbol *midi_getreadablename(object *, symbol *srcname) {
    MidiName n;
    if (!srcname || !read_midi_name(srcname->name, n))
        return srcname;
    // The port is shown as one letter, so only 1 to 26 have a readable form.
    if (n.has_port && (n.port < 1 || n.port > 26))
        return srcname;
    char text[96];
    NameWriter w(text, sizeof text);
    w.text(display_of(n.word));
    if (std::strcmp(n.word, "bend") != 0)
        w.character('#').number(n.number);
    w.character('/').number(n.channel + 1);
    if (n.has_port)
        w.character('/').character(char('a' + n.port - 1));
    return gensym(text);
}

// Builds the form read_midi_name reads, from a channel counted from 0; port 0 means that the name
// has no port part.
symbol *typed_name(const char *word, long long number, long long channel, long long port) {
    char text[96];
    NameWriter w(text, sizeof text);
    if (std::strcmp(word, "bend") != 0)
        w.number(number).character('.');
    w.text(word).character('.').number(channel).text(".chan.");
    if (port > 0)
        w.number(port).text(".port.");
    w.text("midi");
    return gensym(text);
}

// The reverse of midi_getreadablename, giving null for text it cannot read. The channel and port
// may be left off: "CC#7" and "CC#7/1" both give "7.ctrl.0.chan.midi".
symbol *midi_setreadablename(object *, symbol *text) {
    if (!text || !text->name[0])
        return nullptr;
    const char *s = text->name;
    for (const Kind &k : k_kinds) {
        char format[32];
        long n = 0, c = 0;
        char p = 0;
        if (std::strcmp(k.word, "bend") == 0) {
            std::snprintf(format, sizeof format, "%s/%%ld/%%c", k.display);
            const int got = std::sscanf(s, format, &c, &p);
            // The count of fields read tells which parts were typed: 1 is the channel alone, 2
            // adds the port letter, so "BEND/3/b" gives "bend.2.chan.2.port.midi".
            if (got >= 1) {
                if (c < 1 || c > 320 || (got == 2 && (p < 'a' || p > 'z')))
                    return nullptr;
                return typed_name(k.word, 0, c - 1, got == 2 ? p - 'a' + 1 : 0);
            }
            if (std::strncmp(s, "bend", 4) == 0)
                return typed_name(k.word, 0, 0, 0);
            continue;
        }
        std::snprintf(format, sizeof format, "%s#%%ld/%%ld/%%c", k.display);
        const int got = std::sscanf(s, format, &n, &c, &p);
        // The display word and '#' are matched literally, so "CC14#7" fails against "CC#" at the
        // '1' and goes on to its own kind.
        if (got < 1)
            continue;
        if (n < 0 || n >= 128 || (got >= 2 && (c < 1 || c - 1 >= 320)) ||
            (got == 3 && (p < 'a' || p > 'z')))
            return nullptr;
        return typed_name(k.word, n, got >= 2 ? c - 1 : 0, got == 3 ? p - 'a' + 1 : 0);
    }
    return nullptr;
}

// "N.ctrl14.C." against "N.ctrl.C.": one controller on one channel.
bool number_and_channel(const char *s, const char *word, long long &n, long long &c) {
    NameReader r(s);
    return r.number(n) && r.literal(word) && r.number(c) && r.literal(".");
}

// Not symmetric: only a stored "ctrl14" accepts a plain "ctrl". The first half of a 14-bit
// controller arrives under its 7-bit name, so a stored "7.ctrl14.0.chan.midi" must also match
// "7.ctrl.0.chan.midi". Reading stops after the channel, so this case does not compare ports.
qlong midi_isequal(object *, symbol *stored, symbol *incoming) {
    if (!stored || !incoming)
        return stored == incoming;
    if (std::strstr(stored->name, ".ctrl14.") && std::strstr(incoming->name, ".ctrl.")) {
        long long n1 = 0, c1 = 0, n2 = 0, c2 = 0;
        if (number_and_channel(stored->name, ".ctrl14.", n1, c1) &&
            number_and_channel(incoming->name, ".ctrl.", n2, c2))
            return n1 == n2 && c1 == c2;
    }
    // Other names are compared as symbols, which relies on gensym giving one symbol for one text.
    return stored == incoming;
}

// "bend." is looked for at the start because no number comes before it. The dots on both sides
// keep ".ctrl." from matching inside ".ctrl14.".
bool continuous_name(const char *s) {
    return std::strstr(s, ".ctrl.") || std::strstr(s, ".ctrl14.") || std::strncmp(s, "bend.", 5) == 0;
}

// Controllers and bends follow the input through the default mapping; notes, and a mapping with no
// source name, act as triggers.
qlong midi_custommap(object *, parameter_mapinfo *x, double *out, double input) {
    if (!x || !out)
        return 1;
    if (x->srcname && continuous_name(x->srcname->name)) {
        *out = parameter_map_default_mapping(x, input);
        return 0;
    }
    return parameter_map_default_trigger(x, out, input);
}

} // namespace

symbol *midi_event_name(const midi_eventnotification &e, char *out, size_t size, double &value,
                        qlong &value_byte, bool &is_note) {
    const char *word = nullptr;
    long long number = e.data1;
    // A note-off reports 0 whatever its release velocity, so it gives the same value as a note-on
    // with velocity 0.
    value_byte = e.kind == 0 ? 0 : e.data2;
    is_note = false;
    switch (e.kind) {
    case 0:
    case 1:
        word = "note";
        is_note = true;
        value = value_byte ? 1.0 : 0.0;
        break;
    case 6:
        word = "bend";
        // data2 holds the upper seven bits: 64 and 0 make 8192, and 8192 / 16383 is just over 0.5.
        value = double((e.data2 & 127) * 128 + (e.data1 & 127)) / 16383.0;
        break;
    case 3: {
        word = "ctrl";
        value = double(value_byte) / 127.0;
        Pairing &p = pairing();
        std::lock_guard<std::mutex> hold(p.lock);
        if (e.data1 >= 32 && e.data1 < 64 && p.held && p.last.kind == 3 &&
            e.data1 == p.last.data1 + 32 && e.portname == p.last.portname &&
            e.portnumber == p.last.portnumber) {
            word = "ctrl14";
            number = p.last.data1;
            // The held message gives the upper seven bits. Controller 7 at 100 followed by 39 at
            // 50 gives 100 * 128 + 50 = 12850, about 0.784, under number 7.
            value = double((p.last.data2 & 127) * 128 + (value_byte & 127)) / 16383.0;
        }
        // After a pair, `number` is the first controller's, so the second half (39, say) is stored
        // as `last`. It cannot pair again: that would take controller 71, which the test for below
        // 64 excludes. Each first half therefore serves one pair.
        if (number < 32) {
            p.last = e;
            p.held = true;
        } else {
            p.held = false;
        }
        break;
    }
    default:
        return nullptr;
    }
    // A note or bend in between ends the wait for a second half.
    if (is_note || e.kind == 6) {
        Pairing &p = pairing();
        std::lock_guard<std::mutex> hold(p.lock);
        p.held = false;
    }
    NameWriter w(out, size);
    if (e.kind != 6)
        w.number(number).character('.');
    w.text(word).character('.').number(e.channel).text(".chan.");
    if (e.portnumber)
        w.number(e.portnumber).text(".port.");
    w.text("midi");
    return gensym(out);
}

// Makes the next controller from 32 to 63 stand for itself. `last` may keep its old content, since
// it is not read while `held` is false.
void midi_pairing_reset() {
    Pairing &p = pairing();
    std::lock_guard<std::mutex> hold(p.lock);
    p.held = false;
}

qorclass *midi_source_class() {
    // The class is made and registered on the first call, and later calls return the same one. Its
    // objects hold nothing beyond the plain object header, as the methods work from their
    // arguments alone.
    static qorclass *c = [] {
        qorclass *k = class_new("parameter_map_source_midi", nullptr, nullptr, sizeof(object),
                                nullptr, 0);
        class_addmethod(k, qor::as_method(midi_getreadablename), "getreadablename",
                        ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(midi_setreadablename), "setreadablename",
                        ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(midi_custommap), "custommap", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(midi_isequal), "isequal", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace qor::mapping

// Returns -1 without raising an event for null or for a kind other than notes, control changes and
// bends.
extern "C" qlong parameter_map_source_midi_newevent(midi_eventnotification *e) {
    if (!e || (e->kind != 0 && e->kind != 1 && e->kind != 3 && e->kind != 6))
        return -1;
    char name[512];
    double value = 0;
    qlong byte = 0;
    bool note = false;
    symbol *srcname = qor::mapping::midi_event_name(*e, name, sizeof name, value, byte, note);
    if (!srcname)
        return -1;
    atom a;
    // The atom carries the raw byte, the last argument the value scaled to 0 to 1. For a bend or a
    // 14-bit controller the byte is just one half, so the full resolution is in the scaled value.
    atom_setlong(&a, byte);
    return parameter_map_global_sourceevent_flags(qor::mapping::syms().midi, srcname, e, &a,
                                                  note ? 3 : -1, value);
}
