/*
** midiaudio/sequencing/jmidifile.cpp
** The MIDI file object: events kept in a toolkit sequence, time stamps in
** milliseconds, so that the times handed out are the times put in.
**
** Standard MIDI file, as read and written here:
**   "MThd" <length 6> <format 0..2> <track count> <division>
**   then per track "MTrk" <length> and events: <variable-length delta
**   ticks> <status or running-status data> ... ; meta events FF type
**   <variable length> data; system exclusive F0 <variable length> data.
** Reading hands the bytes to the toolkit's reader, which checks every
** length against what is left, and converts ticks to seconds by the
** file's tempo map. Writing is format 1 at 960 ticks per quarter note,
** with ticks from our own walk of the tempo map (the toolkit has none
** that goes from seconds to ticks); the file is made in memory and put in
** place whole, so a failed write leaves the old file.
*/
#include "midiaudio/sequencing/jmidifile.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_atomic.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct _jmidifile {
    object ob;
    juce::MidiMessageSequence *events; // ms, in time order
    juce::MidiFile *kept;              // the last file read, when it had two or more tracks (seconds)
    // What "addbyte" added, in time order; null while the events are
    // nothing else (nothing read, no time edited since the last "clear"),
    // so that a recorded event is stored once until the two differ.
    std::deque<juce::MidiMessage> *additions;
    unsigned char *buffer;
    qlong count;
    qlong capacity;
    qlong status;
    qlong due; // the length of a channel message of this status, else 0
    char insysex;
    double lasttime;
};

namespace qor::midi::file {
namespace {

using juce::MidiFile;
using juce::MidiMessage;
using juce::MidiMessageSequence;

constexpr int kTicksPerQuarter = 960;
constexpr double kDefaultMsPerTick = 500.0 / kTicksPerQuarter; // 120 beats per minute
constexpr size_t kWritePiece = 16384;
constexpr uint32_t kMidiType = 0x4D696469; // "Midi"

qorclass *g_class = nullptr;

// The additions become a copy of their own before the events change
// otherwise than by "addbyte".
void part_additions(t_jmidifile *x) {
    if (x->additions)
        return;
    auto own = std::make_unique<std::deque<MidiMessage>>();
    if (x->events)
        for (const auto *holder : *x->events)
            own->push_back(holder->message);
    x->additions = own.release();
}

// ---- reading ----

bool read_bytes(const char *name, int16_t path, std::vector<char> &bytes) {
    filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh)
        return false;
    qlong size = 0;
    bool ok = sysfile_geteof(fh, &size) == 0 && size >= 0;
    if (ok) {
        bytes.resize(size_t(size));
        qlong count = size;
        ok = size == 0 || (sysfile_read(fh, &count, bytes.data()) == 0 && count == size);
    }
    sysfile_close(fh);
    return ok;
}

// The tracks merged into one sequence in ms, meta events left out, equal
// times in track order, notes paired.
MidiMessageSequence *merge_tracks(const MidiFile &file) {
    struct Item {
        double time;
        const MidiMessage *message;
    };
    std::vector<Item> items;
    for (int t = 0; t < file.getNumTracks(); t++)
        for (const auto *holder : *file.getTrack(t))
            if (!holder->message.isMetaEvent())
                items.push_back({holder->message.getTimeStamp() * 1000.0, &holder->message});
    std::stable_sort(items.begin(), items.end(),
                     [](const Item &a, const Item &b) { return a.time < b.time; });
    auto merged = std::make_unique<MidiMessageSequence>();
    for (const Item &item : items)
        merged->addEvent(MidiMessage(*item.message, item.time));
    merged->updateMatchedPairs();
    return merged.release();
}

// ---- writing ----

// Tempo changes in ms with the tick reached at each: a time's tick is the
// tick of the last change at or before it plus the ms since then over that
// tempo's ms per tick, so that every track's ticks follow the changes,
// whichever track holds them.
class TempoMap {
public:
    void add_tempos(const MidiMessageSequence &seq, double ms_per_unit) {
        for (const auto *holder : seq) {
            const MidiMessage &m = holder->message;
            if (!m.isTempoMetaEvent())
                continue;
            const double spq = m.getTempoSecondsPerQuarterNote();
            const double at = m.getTimeStamp() * ms_per_unit;
            if (spq > 0 && std::isfinite(at))
                changes.push_back({at, spq * 1000.0 / kTicksPerQuarter, 0});
        }
    }
    void finish() {
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Point &a, const Point &b) { return a.ms < b.ms; });
        changes.insert(changes.begin(), {0.0, kDefaultMsPerTick, 0.0});
        for (size_t i = 1; i < changes.size(); i++) {
            const Point &before = changes[i - 1];
            changes[i].tick = before.tick + std::max(0.0, changes[i].ms - before.ms) / before.per_tick;
        }
    }
    double ticks(double ms) const {
        auto after = std::upper_bound(changes.begin() + 1, changes.end(), ms,
                                      [](double t, const Point &p) { return t < p.ms; });
        const Point &p = *(after - 1);
        const double tick = p.tick + (ms - p.ms) / p.per_tick;
        // The writer rounds to an int: keep it inside one.
        return std::isnan(tick) ? 0.0 : std::clamp(tick, 0.0, 2147483647.0);
    }

private:
    struct Point {
        double ms;
        double per_tick;
        double tick;
    };
    std::vector<Point> changes;
};

// A copy of the events in ticks, without its end-of-track event (the
// writer ends every track).
MidiMessageSequence to_ticks(const MidiMessageSequence &seq, double ms_per_unit, const TempoMap &map) {
    MidiMessageSequence out;
    for (const auto *holder : seq) {
        const MidiMessage &m = holder->message;
        if (m.isEndOfTrackMetaEvent())
            continue;
        out.addEvent(MidiMessage(m, map.ticks(m.getTimeStamp() * ms_per_unit)));
    }
    return out;
}

bool has_channel(const MidiMessageSequence &seq, int channel) {
    for (const auto *holder : seq)
        if (holder->message.getChannel() == channel)
            return true;
    return false;
}

// The additions spread over the kept tracks: meta events, and system
// messages that belong to no channel, into the first track; each
// channel's messages into the first track already using that channel,
// else into a new track at the end.
void add_additions(std::vector<MidiMessageSequence> &tracks, const MidiMessageSequence &additions) {
    MidiMessageSequence common;
    for (const auto *holder : additions)
        if (holder->message.getChannel() == 0)
            common.addEvent(holder->message);
    if (common.getNumEvents() > 0) {
        if (tracks.empty())
            tracks.emplace_back();
        tracks.front().addSequence(common, 0.0);
    }
    const size_t kept = tracks.size();
    for (int channel = 1; channel <= 16; channel++) {
        MidiMessageSequence mine;
        for (const auto *holder : additions)
            if (holder->message.getChannel() == channel)
                mine.addEvent(holder->message);
        if (mine.getNumEvents() == 0)
            continue;
        size_t into = kept;
        for (size_t t = 0; t < kept && into == kept; t++)
            if (has_channel(tracks[t], channel))
                into = t;
        if (into == kept) {
            tracks.emplace_back();
            into = tracks.size() - 1;
        }
        tracks[into].addSequence(mine, 0.0);
    }
}

bool write_file(t_jmidifile *x, const char *name, int16_t path, bool keeptracks) {
    // Source tracks and the unit of their time stamps (ms per unit).
    std::vector<std::pair<const MidiMessageSequence *, double>> sources;
    if (!keeptracks)
        sources.push_back({x->events, 1.0});
    else if (x->kept)
        for (int t = 0; t < x->kept->getNumTracks(); t++)
            sources.push_back({x->kept->getTrack(t), 1000.0});
    TempoMap map;
    for (const auto &[seq, unit] : sources)
        map.add_tempos(*seq, unit);
    MidiMessageSequence additions;
    if (keeptracks) {
        if (x->additions)
            for (const MidiMessage &m : *x->additions)
                additions.addEvent(m);
        else
            additions.addSequence(*x->events, 0.0);
        map.add_tempos(additions, 1.0);
    }
    map.finish();

    MidiFile file;
    file.setTicksPerQuarterNote(kTicksPerQuarter);
    if (!keeptracks) {
        MidiMessageSequence one;
        for (const auto &[seq, unit] : sources)
            one.addSequence(to_ticks(*seq, unit, map), 0.0);
        file.addTrack(one);
    } else {
        std::vector<MidiMessageSequence> tracks;
        for (const auto &[seq, unit] : sources)
            tracks.push_back(to_ticks(*seq, unit, map));
        add_additions(tracks, to_ticks(additions, 1.0, map));
        for (const MidiMessageSequence &t : tracks)
            file.addTrack(t);
    }
    juce::MemoryOutputStream out;
    if (!file.writeTo(out, 1))
        return false;
    // The temporary file goes beside the target: a full name is split
    // into its folder and its name first.
    char leaf[PATH_FILENAME_MAX];
    int16_t folder = path;
    if (std::strchr(name, '/')) {
        if (path_frompotentialpathname(name, &folder, leaf) != 0 || !leaf[0])
            return false;
        name = leaf;
    }
    return qor::sysfile_writebytes_atomic(name, folder, kMidiType, out.getData(),
                                          out.getDataSize(), kWritePiece) == 0;
}

// ---- assembling bytes ----

// The length of a channel message of this status, 0 for any other byte.
inline qlong channel_length(qlong status) {
    if (status < 0x80 || status >= 0xF0)
        return 0;
    const qlong kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// The bytes a message of this status is due at: all pending bytes for
// system statuses.
qlong due_length(qlong status, qlong pending) {
    return status >= 0xF0 ? pending : channel_length(status);
}

// The status and the length its channel messages are due at change
// together, so that a data byte needs no look at the status.
inline void set_status(t_jmidifile *x, qlong status) {
    x->status = status;
    x->due = channel_length(status);
}

bool make_room(t_jmidifile *x) {
    if (x->count < x->capacity)
        return true;
    const qlong capacity = x->capacity ? x->capacity * 2 : 64;
    auto *grown = static_cast<unsigned char *>(x->buffer ? sysmem_resizeptr(x->buffer, capacity)
                                                         : sysmem_newptr(capacity));
    if (!grown)
        return false;
    x->buffer = grown;
    x->capacity = capacity;
    return true;
}

// Kept in time order as the events are; bytes mostly come in order.
void add_to_additions(std::deque<MidiMessage> &added, const MidiMessage &m) {
    if (added.empty() || added.back().getTimeStamp() <= m.getTimeStamp())
        added.push_back(m);
    else
        added.insert(std::upper_bound(added.begin(), added.end(), m.getTimeStamp(),
                                      [](double t, const MidiMessage &e) { return t < e.getTimeStamp(); }),
                     m);
}

inline void add_message(t_jmidifile *x, MidiMessage &&m) {
    if (!x->events)
        x->events = new MidiMessageSequence();
    if (x->additions)
        add_to_additions(*x->additions, m);
    x->events->addEvent(std::move(m));
}

// Any other pending bytes: running status, system messages and corrupt
// streams, through the toolkit's general reader.
qlong assemble_general(t_jmidifile *x) {
    const bool running = !(x->buffer[0] & 0x80);
    if (running && x->status >= 0xF0) {
        // System messages leave no running status: stray data bytes after
        // one would otherwise become a system exclusive without its end.
        cpost("jmidifile_addbytes: only used %d bytes from %d. MIDI stream probably corrupt.\n", 0,
              int(x->count));
        x->count = 0;
        return 0;
    }
    int used = 0;
    // A live stream's system exclusive carries no length after its 240.
    MidiMessage m(x->buffer, int(x->count), used, static_cast<juce::uint8>(x->status), x->lasttime,
                  false);
    const qlong needed = m.getRawDataSize() - (running ? 1 : 0);
    if (needed > x->count)
        return 0;
    if (used < x->count)
        cpost("jmidifile_addbytes: only used %d bytes from %d. MIDI stream probably corrupt.\n",
              used, int(x->count));
    x->count = 0;
    add_message(x, std::move(m));
    return used;
}

// The pending bytes, due: a whole channel message with its status first,
// the common case, is built without the general reader.
inline qlong assemble(t_jmidifile *x) {
    const unsigned char *b = x->buffer;
    const qlong length = channel_length(b[0]);
    if (length != x->count)
        return assemble_general(x);
    x->count = 0;
    add_message(x, length == 2 ? MidiMessage(b[0], b[1], x->lasttime)
                               : MidiMessage(b[0], b[1], b[2], x->lasttime));
    return length;
}

// The last data byte of a channel message came, not yet stored: the
// message is made from the pending bytes and this one, stamped with its
// time. Out of line, as the byte that needs another rule is, so that the
// bytes that only wait for more are taken without a frame of their own;
// they store no time, as only the last byte's stamps the message.
[[gnu::noinline]] qlong complete_message(t_jmidifile *x, unsigned char last, double time) {
    return qor::edge(qlong(0), [&] {
        const unsigned char *b = x->buffer;
        const qlong length = x->count + 1;
        if (channel_length(b[0]) != length) {
            x->buffer[x->count++] = last;
            x->lasttime = time;
            return assemble_general(x);
        }
        x->count = 0;
        add_message(x, length == 2 ? MidiMessage(b[0], last, time)
                                   : MidiMessage(b[0], b[1], last, time));
        return length;
    });
}

// A status byte, a byte of a system message, or a byte that needs the
// buffer to grow first.
[[gnu::noinline]] qlong add_other_byte(t_jmidifile *x, const t_midifile_byte *b) {
    if (!make_room(x))
        return 0;
    const qlong byte = b->byte;
    if (byte == 0xF0) {
        set_status(x, 0xF0);
        x->insysex = 1;
    } else if (byte == 0xF7) {
        if (!x->insysex)
            cpost("jmidifile_addbytes: end sysex without start\n");
        x->insysex = 0;
    } else if (byte >= 0x80 && !x->insysex) {
        set_status(x, byte);
        if (x->count > 0)
            cpost("jmidifile_addbytes: status byte should be first\n");
    }
    x->buffer[x->count++] = static_cast<unsigned char>(byte);
    x->lasttime = b->time;
    if (x->insysex)
        return 0;
    if (!(x->status & 0x80)) {
        cpost("unknown status byte %d\n", int(x->status));
        return 0;
    }
    if (x->count < due_length(x->status, x->count))
        return 0;
    return qor::edge(qlong(0), [&] { return assemble(x); });
}

// ---- the class ----

void *jmidifile_new() { return object_alloc(g_class); }

void jmidifile_free(t_jmidifile *x) {
    delete x->events;
    delete x->additions;
    delete x->kept;
    x->events = nullptr;
    x->additions = nullptr;
    x->kept = nullptr;
    if (x->buffer)
        sysmem_freeptr(x->buffer);
    x->buffer = nullptr;
}

qlong m_read(t_jmidifile *x, const char *name, qlong path) { return jmidifile_read(x, name, path); }
qlong m_write(t_jmidifile *x, const char *name, qlong path, qlong keep) {
    return jmidifile_write(x, name, path, keep);
}
qlong m_getnumevents(t_jmidifile *x) { return jmidifile_getnumevents(x); }
qlong m_getevent(t_jmidifile *x, qlong index, t_midifile_event *e) {
    return jmidifile_getevent(x, index, e);
}
qlong m_delayevents(t_jmidifile *x, double ms) { return jmidifile_delayevents(x, ms); }
qlong m_scaleevents(t_jmidifile *x, double f) { return jmidifile_scaleevents(x, f); }
qlong m_setinitialdelay(t_jmidifile *x, double ms) { return jmidifile_setinitialdelay(x, ms); }
void m_clear(t_jmidifile *x) { jmidifile_clear(x); }
qlong m_addbyte(t_jmidifile *x, const t_midifile_byte *b) { return jmidifile_addbyte(x, b); }

void make_class() {
    qorclass *c = class_new("jmidifile", as_method(jmidifile_new), as_method(jmidifile_free),
                            sizeof(t_jmidifile), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(m_read), "read", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_write), "write", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_getnumevents), "getnumevents", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_getevent), "getevent", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_delayevents), "delayevents", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_scaleevents), "scaleevents", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_clear), "clear", 0);
    class_addmethod(c, as_method(m_setinitialdelay), "setinitialdelay", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_addbyte), "addbyte", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace
} // namespace qor::midi::file

using namespace qor::midi::file;

extern "C" {

void jmidifile_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
    // Again at every call: a format table made anew since keeps the suffix.
    fileformat_add(gensym(".mid"), gensym("Midi"), 0, gensym("MIDI File"), nullptr);
}

qlong jmidifile_read(t_jmidifile *x, const char *name, qlong path) {
    if (!x || !name || !name[0])
        return -1;
    return qor::edge(qlong(-1), [&]() -> qlong {
        std::vector<char> bytes;
        if (!read_bytes(name, int16_t(path), bytes))
            return -1;
        return jmidifile_readbytes(x, bytes.data(), bytes.size());
    });
}

qlong jmidifile_readbytes(t_jmidifile *x, const void *bytes, size_t size) {
    if (!x || (!bytes && size))
        return -1;
    return qor::edge(qlong(-1), [&]() -> qlong {
        auto file = std::make_unique<MidiFile>();
        juce::MemoryInputStream in(bytes, size, false);
        if (!file->readFrom(in, true))
            return -1;
        file->convertTimestampTicksToSeconds();
        std::unique_ptr<MidiMessageSequence> merged(merge_tracks(*file));
        part_additions(x);
        delete x->events;
        x->events = merged.release();
        delete x->kept;
        x->kept = file->getNumTracks() >= 2 ? file.release() : nullptr;
        return 0;
    });
}

qlong jmidifile_write(t_jmidifile *x, const char *name, qlong path, qlong keeptracks) {
    if (!x || !name || !name[0] || !x->events)
        return -1;
    return qor::edge(false, [&] { return write_file(x, name, int16_t(path), keeptracks != 0); }) ? 0
                                                                                              : -1;
}

qlong jmidifile_getnumevents(t_jmidifile *x) {
    return x && x->events ? x->events->getNumEvents() : 0;
}

qlong jmidifile_getevent(t_jmidifile *x, qlong index, t_midifile_event *event) {
    if (!x || !event || !x->events || index < 0 || index >= x->events->getNumEvents())
        return -1;
    MidiMessage &m = x->events->getEventPointer(int(index))->message;
    event->time = m.getTimeStamp();
    event->count = m.getRawDataSize();
    event->bytes = const_cast<unsigned char *>(m.getRawData());
    return 0;
}

qlong jmidifile_delayevents(t_jmidifile *x, double ms) {
    if (!x || ms == 0 || !std::isfinite(ms) || !x->events)
        return -1;
    MidiMessageSequence &seq = *x->events;
    if (seq.getNumEvents() > 0 && seq.getEventTime(0) + ms < 0)
        return -1;
    if (!qor::edge([&] { part_additions(x); }))
        return -1;
    for (auto *holder : seq)
        holder->message.addToTimeStamp(ms);
    return 0;
}

qlong jmidifile_scaleevents(t_jmidifile *x, double factor) {
    if (!x || !std::isfinite(factor) || !x->events)
        return -1;
    if (!qor::edge([&] { part_additions(x); }))
        return -1;
    for (auto *holder : *x->events)
        holder->message.setTimeStamp(holder->message.getTimeStamp() * factor);
    return 0;
}

void jmidifile_clear(t_jmidifile *x) {
    if (!x)
        return;
    if (x->events)
        x->events->clear();
    // Both empty: the additions are the events again.
    delete x->additions;
    x->additions = nullptr;
    delete x->kept;
    x->kept = nullptr;
}

qlong jmidifile_setinitialdelay(t_jmidifile *x, double ms) {
    if (!x || ms < 0 || !std::isfinite(ms) || !x->events || x->events->getNumEvents() == 0)
        return -1;
    if (!qor::edge([&] { part_additions(x); }))
        return -1;
    x->events->getEventPointer(0)->message.setTimeStamp(ms);
    return 0;
}

qlong jmidifile_addbyte(t_jmidifile *x, const t_midifile_byte *b) {
    if (!x || !b)
        return 0;
    // Most bytes are a channel message's status with nothing pending, or
    // its data bytes: they take no other rule. A status is due at a length
    // only once the buffer is there, 64 bytes or more, so a data byte that
    // completes no more than that length has room. (Inside a system
    // exclusive the status is 240, due at no length.)
    const qlong byte = b->byte;
    const qlong count = x->count;
    if (byte >= 0x80) {
        if (byte >= 0xF0 || count > 0 || x->insysex || !x->capacity)
            return add_other_byte(x, b);
        set_status(x, byte);
        x->buffer[0] = static_cast<unsigned char>(byte);
        x->count = 1;
        return 0;
    }
    const qlong length = x->due;
    assert(!length || x->capacity > length);
    if (count + 1 < length) {
        x->buffer[count] = static_cast<unsigned char>(byte);
        x->count = count + 1;
        return 0;
    }
    if (count + 1 == length)
        return complete_message(x, static_cast<unsigned char>(byte), b->time);
    return add_other_byte(x, b);
}

} // extern "C"
