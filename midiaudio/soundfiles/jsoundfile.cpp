/*
** midiaudio/soundfiles/jsoundfile.cpp
** The sound-file object's life, opening and queries, and its class with
** every message ("cant": the engine calls them with native arguments).
** Queries of the open file answer 0 while none is open.
*/
#include "midiaudio/soundfiles/jsoundfile.h"

#include "core/classes/class_record.h"
#include "midiaudio/soundfiles/q52_raw_audio_format.h"
#include "midiaudio/soundfiles/q52_raw_audio_format_reader.h"
#include "midiaudio/soundfiles/sndfile_readers.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

namespace qor::sndfile {
namespace {

// Opens a sound file from disk or memory, keeps its JUCE reader, and plays it or answers queries
// about it through messages. Both ways of opening first close what was open, then get a reader
// from reader_for and end in finish_open, which builds the playback chain (reader source,
// transport, resampler) only when playback frames were asked for. AIFF files are walked a second
// time for their loops and markers. jsoundfile_close takes the chain down in reverse and serves
// opening and freeing alike. jsoundfile_initclass has to set this class pointer before an object
// is made.
qorclass *g_class = nullptr;

// The formats every open tries, the raw one last: it takes any bytes.
// Freed at exit, before the toolkit counts what is left.
juce::AudioFormatManager &formats() {
    struct Formats {
        Formats() {
            manager.registerBasicFormats();
            manager.registerFormat(new Q52RawAudioFormat, false);
        }
        juce::AudioFormatManager manager;
    };
    static Formats formats;
    return formats.manager;
}

// The toolkit's AIFF reader reads at most 5,760 bytes at a time and
// never ends a read of frames larger than that: such a header (tens of
// thousands of channels) is left to the raw format, as if no format read
// it.
// A reader may also report a channel count no header can hold (a WAVE
// header read as 4,294,967,041 channels): the toolkit's reads take it as a
// negative int and index below their channel arrays.
bool usable(const juce::AudioFormatReader *reader) {
    // The count is unsigned here, so a huge value is caught before any code sees it as a negative
    // int.
    if (reader->numChannels == 0 || reader->numChannels > 65535)
        return false;
    if (reader->getFormatName() != "AIFF file")
        return true;
    // Bits are rounded up to whole bytes and the product is 64-bit: at 24 bits, 1920 channels make
    // 5760 bytes and pass, while 1921 make 5763 and fail.
    const juce::int64 frame = juce::int64(reader->numChannels) * ((reader->bitsPerSample + 7) / 8);
    return frame > 0 && frame <= 480 * 3 * 4;
}

// A reader of the stream by the first format that takes it, the raw
// format for one the others read but cannot serve.
juce::AudioFormatReader *reader_for(const std::function<std::unique_ptr<juce::InputStream>()> &open) {
    // The stream comes from a function because it may be needed twice: the format manager takes
    // ownership of the first one, so the raw fallback has to open another.
    std::unique_ptr<juce::InputStream> in = open();
    if (!in)
        return nullptr;
    juce::AudioFormatReader *reader = formats().createReaderFor(std::move(in));
    if (!reader || usable(reader))
        return reader;
    // Deleting the rejected reader also deletes its stream, before the same bytes are opened
    // again.
    delete reader;
    in = open();
    return in ? Q52RawAudioFormat().createReaderFor(in.release(), true) : nullptr;
}

// Reads a number already in host order; the copy avoids any demand on the pointer's alignment.
int16_t word16(const unsigned char *at) {
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

void clear_instrument(jsoundfile *x) {
    x->sustainmode = x->sustainstart = x->sustainend = 0;
    x->releasemode = x->releasestart = x->releaseend = 0;
    x->basepitch = x->detune = x->lowpitch = x->highpitch = 0;
    x->lowvelocity = x->highvelocity = x->gain = 0;
}

// The instrument and markers of an AIFF file, read by the header reader
// over the same bytes.
void take_aiff_chunks(jsoundfile *x, filehandle fh) {
    // Zeroed first, so that both chunk pointers are null unless the header reader sets them.
    t_sndfileinfo info = {};
    readheader(fh, FOURCC('A', 'I', 'F', 'F'), &info);
    // The block starts with the chunk's 8-byte header, so the first instrument byte is at 8.
    // copy_chunk fills a short chunk up with zeros, and fields the file lacks then read as 0.
    if (auto *inst = static_cast<unsigned char *>(info.inst)) {
        // Host order: size, gain and the sustain loop; the release loop
        // as stored.
        x->basepitch = inst[8];
        x->detune = inst[9];
        x->lowpitch = inst[10];
        x->highpitch = inst[11];
        x->lowvelocity = inst[12];
        x->highvelocity = inst[13];
        x->gain = word16(inst + 14);
        x->sustainmode = word16(inst + 16);
        x->sustainstart = word16(inst + 18);
        x->sustainend = word16(inst + 20);
        // take_inst leaves these three words in file order, so they are swapped here and the
        // sustain words above are not.
        x->releasemode = int16_t(big16(inst + 22));
        x->releasestart = int16_t(big16(inst + 24));
        x->releaseend = int16_t(big16(inst + 26));
        sysmem_freeptr(inst);
    }
    // This block is handed over rather than copied: the object keeps it for m_searchmarkers and
    // jsoundfile_close frees it. The instrument block was only needed for the fields above.
    x->markers = static_cast<unsigned char *>(info.mark);
}

// Takes ownership of the reader and fills in the object from it. A null reader is the only failure
// and is found before anything is changed. The chunks handle stays the caller's to close.
qerr finish_open(jsoundfile *x, juce::AudioFormatReader *reader, int buffer_channels,
                 int playback_frames, juce::int64 bytes, filehandle chunks) {
    if (!reader)
        return QERR_GENERIC;
    x->reader.reset(reader);
    if (playback_frames > 0) {
        // False means that the source does not own the reader, which x->reader already holds; the
        // resampler is likewise told not to delete the transport.
        x->readersource = std::make_unique<juce::AudioFormatReaderSource>(reader, false);
        x->transport = std::make_unique<juce::AudioTransportSource>();
        // No read-ahead thread, and a rate of 0 so that the transport does no rate correction of
        // its own; changes of speed are left to the resampler.
        x->transport->setSource(x->readersource.get(), 0, nullptr, 0, 2);
        x->resampler = std::make_unique<juce::ResamplingAudioSource>(x->transport.get(), false, 2);
        // A negative count means as many channels as the file has; the buffer gets at least one.
        // For a stereo file, -1 gives 2 and 0 gives 1.
        const int channels = buffer_channels < 0 ? int(reader->numChannels) : buffer_channels;
        x->playbuffer = std::make_unique<juce::AudioBuffer<float>>(std::max(channels, 1),
                                                                   playback_frames);
        x->playbuffer->clear();
        x->channelinfo = juce::AudioSourceChannelInfo(x->playbuffer.get(), 0, playback_frames);
        x->transport->setPosition(0);
        // A block size kept from an earlier "preparetoplay" survives closing, so a newly opened
        // file is prepared at once. Otherwise m_preparetoplay does it later.
        if (x->blocksize)
            x->resampler->prepareToPlay(int(x->blocksize), x->samplerate);
    }
    const juce::String name = reader->getFormatName();
    if (name == "FLAC file") {
        x->format = FOURCC('F', 'L', 'A', 'C');
    } else if (name == "WAV file") {
        x->format = FOURCC('W', 'A', 'V', 'E');
    } else if (name == "AIFF file") {
        x->format = FOURCC('A', 'I', 'F', 'F');
        if (chunks)
            take_aiff_chunks(x, chunks);
    } else if (name == kRawFormatName) {
        x->format = FOURCC('D', 'A', 'T', 'A');
        // The raw length is counted in 4-byte units whatever the channel count: 4000 bytes give
        // 1000.
        reader->lengthInSamples = bytes / 4;
    } else {
        x->format = FOURCC('?', '?', '?', '?');
    }
    x->isopen = 1;
    return QERR_NONE;
}

} // namespace

// Returns the object to its closed state, and may be called when nothing is open. The file, write
// path, write name, format, block size and sample rate are kept.
void jsoundfile_close(jsoundfile *x) {
    x->isopen = 0;
    // From here on the order matters: each stage holds a plain pointer to the next, resampler to
    // transport to reader source to reader, so the outermost goes first.
    x->resampler.reset();
    if (x->transport)
        x->transport->setSource(nullptr);
    x->transport.reset();
    x->readersource.reset();
    x->playbuffer.reset();
    x->channelinfo = juce::AudioSourceChannelInfo();
    x->reader.reset();
    x->memorystream.reset();
    // Only after the reader is gone, since its memory stream reads this block without a copy.
    sysmem_freeptr(x->memory);
    x->memory = nullptr;
    sysmem_freeptr(x->markers);
    x->markers = nullptr;
    x->started = 0;
    // The instrument queries do not look at isopen, so the fields themselves have to be zeroed.
    clear_instrument(x);
}

// A negative path streams from the file on disk; any other path is read whole into memory and
// passed to jsoundfile_openmemory.
qerr jsoundfile_open(jsoundfile *x, int16_t path, const char *name, int buffer_channels,
                     int playback_frames) {
    x->isopen = 0;
    if (x->transport)
        x->transport->stop();
    jsoundfile_close(x);
    if (!name)
        return QERR_GENERIC;
    if (path < 0) {
        // A folder of the file system: the file is kept for "writefloats"
        // even when no format opens it.
        char native[PATH_CHARS_MAX];
        if (path_toabsolutesystempath(path, name, native) != 0)
            return QERR_GENERIC;
        x->file = std::make_unique<juce::File>(juce::String::fromUTF8(native));
        x->writepath = path;
        x->writename = name;
        const juce::int64 bytes = x->file->getSize();
        const juce::File file = *x->file;
        // The lambda refers to the local file, which is fine as it runs only inside reader_for. It
        // may run twice, each time giving a fresh stream.
        juce::AudioFormatReader *reader = reader_for([&file]() -> std::unique_ptr<juce::InputStream> {
            std::unique_ptr<juce::FileInputStream> in = file.createInputStream();
            if (!in || in->failedToOpen())
                return nullptr;
            return in;
        });
        // The header reader needs a file handle of its own, opened only for AIFF; without one the
        // file still opens, with no instrument or markers.
        filehandle chunks = nullptr;
        if (reader && reader->getFormatName() == "AIFF file")
            path_opensysfile(name, path, &chunks, PATH_READ_PERM);
        // On failure nothing has to be undone here: finish_open then changed nothing, and the
        // object was closed above.
        const qerr err = finish_open(x, reader, buffer_channels, playback_frames, bytes, chunks);
        if (chunks)
            sysfile_close(chunks);
        return err;
    }
    filehandle fh = nullptr;
    if (qerr err = path_opensysfile(name, path, &fh, PATH_READ_PERM))
        return err;
    char *block = nullptr;
    const qerr read = sysfile_readtoptr(fh, &block);
    sysfile_close(fh);
    if (read || !block) {
        sysmem_freeptr(block);
        return read ? read : qerr(QERR_GENERIC);
    }
    const qerr err = jsoundfile_openmemory(x, block, size_t(sysmem_ptrsize(block)),
                                           buffer_channels, playback_frames);
    // jsoundfile_openmemory made its own copy, so the block is freed whether or not it succeeded.
    sysmem_freeptr(block);
    return err;
}

qerr jsoundfile_openmemory(jsoundfile *x, const void *bytes, size_t size, int buffer_channels,
                           int playback_frames) {
    if (x->transport)
        x->transport->stop();
    // This frees the object's old block, so the bytes passed in must not lie inside it.
    jsoundfile_close(x);
    // An empty input still gets one byte, so that a null result can be taken to mean lack of
    // memory.
    x->memory = static_cast<char *>(sysmem_newptr(qlong(size ? size : 1)));
    if (!x->memory)
        return QERR_OUTOFMEM;
    if (size)
        std::memcpy(x->memory, bytes, size);
    // The reader owns the stream it reads; the object keeps none apart.
    const char *memory = x->memory;
    juce::AudioFormatReader *reader = reader_for([memory, size] {
        // False makes the stream read x->memory in place, so the block has to outlive the reader.
        return std::unique_ptr<juce::InputStream>(new juce::MemoryInputStream(memory, size, false));
    });
    filehandle chunks = nullptr;
    if (reader && reader->getFormatName() == "AIFF file")
        sysfile_openptrsize(x->memory, qlong(size), 0, &chunks);
    const qerr err = finish_open(x, reader, buffer_channels, playback_frames, juce::int64(size),
                                 chunks);
    if (chunks)
        sysfile_close(chunks);
    // Unlike the disk path, a failure here leaves a copied block behind, which closing releases.
    if (err)
        jsoundfile_close(x);
    return err;
}

} // namespace qor::sndfile

using namespace qor::sndfile;

namespace {

void *jsoundfile_new() {
    auto *x = static_cast<jsoundfile *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The C++ members after the object header are made in place.
    object header = x->ob;
    // Value initialization clears the whole struct, including the header that object_alloc filled
    // in, so the header is saved before and put back after.
    new (x) jsoundfile{};
    x->ob = header;
    x->format = FOURCC('F', 'L', 'A', 'C');
    x->samplerate = 44100;
    return x;
}

void jsoundfile_free(jsoundfile *x) {
    jsoundfile_close(x);
    // The counterpart of the placement new: it destroys the C++ members, while the memory itself
    // is not released here.
    x->~jsoundfile();
}

// The error code travels back in the pointer-sized return value, and the native long arguments are
// narrowed to the types jsoundfile_open takes.
void *m_open(jsoundfile *x, long path, const char *name, long channels, long frames) {
    return reinterpret_cast<void *>(
        jsoundfile_open(x, int16_t(path), name, int(channels), int(frames)));
}
void m_close(jsoundfile *x) { jsoundfile_close(x); }
void m_readfloats(jsoundfile *x, float *dest, long start, long count, long channels) {
    jsoundfile_readfloats(x, dest, uint32_t(start), uint32_t(count), int(channels));
}
void *m_writefloats(jsoundfile *x, const float *frames, long count, long channels, long bits,
                    long isfloat) {
    return reinterpret_cast<void *>(jsoundfile_writefloats(x, frames, uint32_t(count), int(channels),
                                                           int(bits), (unsigned char)isfloat));
}
// Called through its method pointer with the rate itself: a double is no
// word that object_method could pass.
void m_sr(jsoundfile *x, double rate) {
    // The upper bound is 2 to the 31st, the first value an int32_t cannot hold. A rate outside the
    // range, or not a number, leaves the old one; 44100.9 is kept as 44100.
    if (rate >= 0 && rate < 2147483648.0)
        x->samplerate = int32_t(rate);
}
void *answer(qlong v) { return reinterpret_cast<void *>(v); }
// The fraction of the rate is dropped. The reader may be touched only while isopen is set, as it
// is null otherwise.
void *m_getsr(jsoundfile *x) { return answer(x->isopen ? qlong(x->reader->sampleRate) : 0); }
void m_format(jsoundfile *x, long code) { x->format = uint32_t(code); }
// Answers even with no file open: the code last set by "format", by an open, or at creation.
void *m_getformat(jsoundfile *x) { return answer(x->format); }
void *m_getchannelcount(jsoundfile *x) { return answer(x->isopen ? x->reader->numChannels : 0); }
void *m_getlength(jsoundfile *x) { return answer(x->isopen ? x->reader->lengthInSamples : 0); }
void *m_getbitspersample(jsoundfile *x) {
    return answer(x->isopen ? x->reader->bitsPerSample : 0);
}
void *m_getisfloatdata(jsoundfile *x) {
    return answer(x->isopen && x->reader->usesFloatingPointData ? 1 : 0);
}

// Each query hands out its field directly; after a close they answer 0 because clear_instrument
// zeroed them.
#define QOR_INSTRUMENT_QUERY(field)                                                                \
    void *m_get##field(jsoundfile *x) { return answer(x->field); }
QOR_INSTRUMENT_QUERY(sustainmode)
QOR_INSTRUMENT_QUERY(sustainstart)
QOR_INSTRUMENT_QUERY(sustainend)
QOR_INSTRUMENT_QUERY(releasemode)
QOR_INSTRUMENT_QUERY(releasestart)
QOR_INSTRUMENT_QUERY(releaseend)
QOR_INSTRUMENT_QUERY(basepitch)
QOR_INSTRUMENT_QUERY(detune)
QOR_INSTRUMENT_QUERY(lowpitch)
QOR_INSTRUMENT_QUERY(highpitch)
QOR_INSTRUMENT_QUERY(lowvelocity)
QOR_INSTRUMENT_QUERY(highvelocity)
QOR_INSTRUMENT_QUERY(gain)
#undef QOR_INSTRUMENT_QUERY

// Markers: count (16), then id (16), position (32) and a Pascal name
// padded to even length each, all numbers in host order.
void *m_searchmarkers(jsoundfile *x, long id) {
    const unsigned char *m = x->markers;
    if (!m)
        return answer(0);
    const qlong end = sysmem_ptrsize(const_cast<unsigned char *>(m));
    uint16_t count;
    std::memcpy(&count, m + 8, 2);
    qlong at = 10;
    // An entry needs at least 7 bytes: id 2, position 4 and the name's length byte. The count
    // comes from the file, so the block's end also stops the walk.
    for (uint16_t i = 0; i < count && at + 7 <= end; ++i) {
        int16_t mid;
        uint32_t position;
        std::memcpy(&mid, m + at, 2);
        std::memcpy(&position, m + at + 2, 4);
        // The id is compared as a signed 16-bit number, so a stored FFFF matches -1 and not 65535.
        if (mid == id)
            return answer(position);
        const qlong name = 1 + m[at + 6];
        // The length byte counts towards the padding: a name of 3 takes 4 bytes and one of 2 takes
        // 3 plus a pad byte, so both entries are 10 bytes long.
        at += 6 + name + (name & 1);
    }
    return answer(0);
}

// Plays from the beginning; m_resume goes on from where the transport stands. Without a playback
// chain these messages do nothing.
void m_start(jsoundfile *x) {
    if (!x->transport)
        return;
    x->transport->setPosition(0);
    x->transport->start();
    x->started = 1;
}
void m_stop(jsoundfile *x) {
    if (x->transport)
        x->transport->stop();
}
void m_resume(jsoundfile *x) {
    if (x->transport)
        x->transport->start();
}
void m_loop(jsoundfile *x, long on) {
    if (!x->transport)
        return;
    x->transport->setLooping(on != 0);
    // The transport and the reader source are made and dropped together, so checking the transport
    // covers both.
    x->readersource->setLooping(on != 0);
}
// The ratio is source samples per output sample, so 2.0 plays twice as fast. Null, negative or
// not-a-number input leaves the current speed.
void m_speed(jsoundfile *x, double *ratio) {
    if (x->resampler && ratio && *ratio >= 0)
        x->resampler->setResamplingRatio(*ratio);
}
void m_getposition(jsoundfile *x, double *fraction) {
    if (!fraction)
        return;
    *fraction = 0;
    // Gives the position as a share of the length: 2.5 seconds into 10 is 0.25. The check on the
    // length avoids dividing by zero for an empty file.
    if (x->transport && x->transport->getLengthInSeconds() > 0)
        *fraction = x->transport->getCurrentPosition() / x->transport->getLengthInSeconds();
}
void m_preparetoplay(jsoundfile *x, long blocksize, double *rate) {
    // Both values are stored even with no file open, so that finish_open can prepare the next one.
    // A size of 0 or less is stored as 0, meaning not prepared.
    x->blocksize = blocksize > 0 ? uint32_t(blocksize) : 0;
    if (rate && *rate >= 0 && *rate < 2147483648.0)
        x->samplerate = int32_t(*rate);
    if (x->resampler && x->blocksize)
        x->resampler->prepareToPlay(int(x->blocksize), rate ? *rate : x->samplerate);
}
void m_playsamples(jsoundfile *x, long channels, long frames, double **outputs) {
    jsoundfile_playsamples(x, uint32_t(channels), uint32_t(frames), outputs);
}
// Both pointers are only stored here. Closing or opening a file leaves them as they are, so the
// owner has to set them again when it goes away.
void m_setcallback(jsoundfile *x, object *owner, jsoundfile_endfn fn) {
    x->callbackowner = owner;
    x->callback = fn;
}

template <class F> void add(qorclass *c, F *fn, const char *name) {
    class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
}

void make_class() {
    qorclass *c = class_new("jsoundfile", qor::as_method(jsoundfile_new),
                            qor::as_method(jsoundfile_free), sizeof(jsoundfile), nullptr, 0);
    if (!c)
        return;
    add(c, m_open, "open");
    add(c, m_close, "close");
    add(c, m_readfloats, "readfloats");
    add(c, m_writefloats, "writefloats");
    add(c, m_sr, "sr");
    add(c, m_getsr, "getsr");
    add(c, m_format, "format");
    add(c, m_getformat, "getformat");
    add(c, m_getchannelcount, "getchannelcount");
    add(c, m_getlength, "getlength");
    add(c, m_getbitspersample, "getbitspersample");
    add(c, m_getisfloatdata, "getisfloatdata");
    add(c, m_getsustainmode, "getsustainloopmode");
    add(c, m_getsustainstart, "getsustainloopstart");
    add(c, m_getsustainend, "getsustainloopend");
    add(c, m_getreleasemode, "getreleaseloopmode");
    add(c, m_getreleasestart, "getreleaseloopstart");
    add(c, m_getreleaseend, "getreleaseloopend");
    add(c, m_getbasepitch, "getbasepitch");
    add(c, m_getdetune, "getdetune");
    add(c, m_getlowpitch, "getlowpitch");
    add(c, m_gethighpitch, "gethighpitch");
    add(c, m_getlowvelocity, "getlowvelocity");
    add(c, m_gethighvelocity, "gethighvelocity");
    add(c, m_getgain, "getgain");
    add(c, m_searchmarkers, "searchmarkers");
    add(c, m_start, "start");
    add(c, m_stop, "stop");
    // Pausing is the same as stopping: the position is not reset, and "resume" works after either.
    add(c, m_stop, "pause");
    add(c, m_resume, "resume");
    add(c, m_loop, "loop");
    add(c, m_speed, "speed");
    add(c, m_getposition, "getposition");
    add(c, m_preparetoplay, "preparetoplay");
    add(c, m_playsamples, "playsamples");
    add(c, m_setcallback, "setcallback");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // The attribute is reached by its byte offset in the struct. The C++ members make offsetof
    // draw a warning, which is silenced around this call alone.
    class_addattr(c, attr_offset_new(gensym("forcefloat"), gensym("char"), 0, nullptr, nullptr,
                                     qlong(offsetof(jsoundfile, forcefloat))));
#pragma GCC diagnostic pop
    class_register(gensym("nobox"), c);
    // Set last, after registration; it stays null when class_new fails.
    g_class = c;
}

} // namespace

extern "C" {

void jsoundfile_initclass(void) {
    // Repeated or concurrent calls build the class once, and later callers wait until it is ready.
    static std::once_flag once;
    std::call_once(once, make_class);
}

} // extern "C"
