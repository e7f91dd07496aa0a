/*
** midiaudio/soundfiles/aiff_header.cpp
** The AIFF and AIFC header reader.
**
** Format: big-endian chunks of a 4-byte id and a 4-byte size, the data
** padded to an even length.
**   "FORM" size, form type "AIFF" or "AIFC", then the chunks inside it
**   "COMM" channels (16), frames (32), sample size in bits (16), rate as
**          an 80-bit extended float, and in AIFC a compression type (4)
**          and name (Pascal string)
**   "SSND" offset (32), block size (32), then the sample bytes
**   "INST" base note, detune, low and high note, low and high velocity
**          (8 bits each), gain (16), sustain loop and release loop (play
**          mode, begin marker, end marker: 16 bits each)
**   "MARK" count (16), then id (16), position (32), Pascal name each
** A size is trusted only as far as the file holds bytes: chunk copies are
** cut to what is there, and the data length is reported, never read.
*/
#include "midiaudio/soundfiles/ieee_extended.h"
#include "midiaudio/soundfiles/sndfile_readers.h"

#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace qor::sndfile {
namespace {

constexpr int64_t kCommRead = 24;

uint32_t pad(uint32_t size) { return size & 1; }

// The chunk's bytes (header included, cut to what the file holds) in a
// block of at least `least` bytes, zero-filled past them; null without
// memory. `stored` gets the bytes copied after the header.
unsigned char *copy_chunk(HeaderStream &in, const unsigned char *header, uint32_t size,
                          int64_t least, int64_t &stored) {
    stored = std::min<int64_t>(size, in.left());
    const int64_t bytes = std::max<int64_t>(8 + stored, least);
    auto *block = static_cast<unsigned char *>(sysmem_newptrclear(bytes));
    if (!block) {
        in.skip(stored);
        return nullptr;
    }
    std::memcpy(block, header, 8);
    if (!in.read(block + 8, stored))
        stored = 0;
    in.skip(pad(size));
    return block;
}

void host16(unsigned char *at) {
    const uint16_t v = big16(at);
    std::memcpy(at, &v, 2);
}
void host32(unsigned char *at) {
    const uint32_t v = big32(at);
    std::memcpy(at, &v, 4);
}

void take_inst(HeaderStream &in, const unsigned char *header, uint32_t size, t_sndfileinfo *info) {
    int64_t stored = 0;
    unsigned char *block = copy_chunk(in, header, size, SNDFILE_INST_MIN, stored);
    if (!block)
        return;
    host32(block + 4);
    // Gain and the sustain loop's play mode, begin and end, where the
    // file held them; the release loop stays as stored.
    for (int64_t at = 14; at <= 20; at += 2)
        if (at + 2 <= 8 + stored)
            host16(block + at);
    sysmem_freeptr(info->inst);
    info->inst = block;
}

void take_mark(HeaderStream &in, const unsigned char *header, uint32_t size, t_sndfileinfo *info) {
    int64_t stored = 0;
    unsigned char *block = copy_chunk(in, header, size, SNDFILE_MARK_MIN, stored);
    if (!block)
        return;
    host32(block + 4);
    const int64_t end = 8 + stored;
    if (end >= 10) {
        const uint16_t count = big16(block + 8);
        host16(block + 8);
        int64_t at = 10;
        for (uint16_t i = 0; i < count && at + 7 <= end; ++i) {
            host16(block + at);
            host32(block + at + 2);
            const int64_t name = 1 + block[at + 6];
            at += 6 + name + (name & 1);
        }
    }
    sysmem_freeptr(info->mark);
    info->mark = block;
}

struct Compression {
    uint32_t code;
    uint32_t format;
    int64_t sampsize; // 0: as the sample size says
    bool little;
};

constexpr Compression kCompressions[] = {
    {FOURCC('s', 'o', 'w', 't'), SNDFILE_FORMAT_NONE, 2, true},
    {FOURCC('I', 'N', '2', '4'), SNDFILE_FORMAT_NONE, 3, false},
    {FOURCC('i', 'n', '2', '4'), SNDFILE_FORMAT_NONE, 3, false},
    {FOURCC('I', 'N', '3', '2'), SNDFILE_FORMAT_NONE, 4, false},
    {FOURCC('i', 'n', '3', '2'), SNDFILE_FORMAT_NONE, 4, false},
    {FOURCC('F', 'L', '3', '2'), SNDFILE_FORMAT_FLOAT32, 4, false},
    {FOURCC('f', 'l', '3', '2'), SNDFILE_FORMAT_FLOAT32, 4, false},
    {FOURCC('F', 'L', '6', '4'), SNDFILE_FORMAT_FLOAT64, 8, false},
    {FOURCC('f', 'l', '6', '4'), SNDFILE_FORMAT_FLOAT64, 8, false},
    {FOURCC('U', 'L', 'A', 'W'), SNDFILE_FORMAT_ULAW, 1, false},
    {FOURCC('u', 'l', 'a', 'w'), SNDFILE_FORMAT_ULAW, 1, false},
    {FOURCC('A', 'L', 'A', 'W'), SNDFILE_FORMAT_ALAW, 1, false},
    {FOURCC('a', 'l', 'a', 'w'), SNDFILE_FORMAT_ALAW, 1, false},
};

// A rate that no 32-bit field holds (negative, huge) reads as 0.
uint32_t whole_rate(double rate) {
    return rate >= 0 && rate < 4294967296.0 ? uint32_t(rate) : 0;
}

qerr take_comm(HeaderStream &in, uint32_t size, t_sndfileinfo *info) {
    unsigned char comm[kCommRead] = {};
    const int64_t want = std::min<int64_t>(size, kCommRead);
    if (!in.read(comm, want))
        return QERR_GENERIC;
    in.skip(int64_t(size) - want + pad(size));
    info->channels = big16(comm);
    info->sampsize = int16_t(big16(comm + 6)) / 8;
    info->samplerate = whole_rate(ieee_80_to_double(comm + 8));
    info->format = SNDFILE_FORMAT_NONE;
    if (size <= 18)
        return QERR_NONE;
    const uint32_t code = big32(comm + 18);
    if (code == SNDFILE_FORMAT_NONE) {
        if (info->sampsize != 1 && info->sampsize != 2)
            info->sampsize = 2;
        return QERR_NONE;
    }
    for (const Compression &c : kCompressions)
        if (c.code == code) {
            info->format = c.format;
            info->sampsize = c.sampsize;
            if (c.little)
                info->bigendian = 0;
            return QERR_NONE;
        }
    return QERR_GENERIC;
}

qerr take_ssnd(HeaderStream &in, uint32_t size, t_sndfileinfo *info) {
    // The offset and block size come first: a chunk too short for them
    // has no sample data to point at.
    if (size < 8)
        return QERR_GENERIC;
    unsigned char fields[8];
    if (!in.read(fields, 8))
        return QERR_GENERIC;
    info->length = int64_t(size) - 8;
    info->dataoffset = in.position();
    in.skip(int64_t(size) - 8 + pad(size));
    return QERR_NONE;
}

} // namespace

qerr read_aiff(HeaderStream &in, t_sndfileinfo *info) {
    info->samplerate = 0;
    info->channels = 0;
    info->sampsize = 0;
    info->length = 0;
    info->dataoffset = 0;
    info->format = SNDFILE_FORMAT_NONE;
    info->bigendian = 1;
    info->inst = nullptr;
    info->mark = nullptr;
    while (!in.at_end()) {
        unsigned char header[8];
        if (!in.read(header, 8))
            break;
        const uint32_t id = big32(header);
        const uint32_t size = big32(header + 4);
        qerr err = QERR_NONE;
        switch (id) {
        case FOURCC('F', 'O', 'R', 'M'): {
            unsigned char form[4];
            if (!in.read(form, 4))
                return QERR_GENERIC;
            const uint32_t kind = big32(form);
            if (kind != FOURCC('A', 'I', 'F', 'F') && kind != FOURCC('A', 'I', 'F', 'C'))
                return QERR_GENERIC;
            break;
        }
        case FOURCC('C', 'O', 'M', 'M'):
            err = take_comm(in, size, info);
            break;
        case FOURCC('S', 'S', 'N', 'D'):
            err = take_ssnd(in, size, info);
            break;
        case FOURCC('I', 'N', 'S', 'T'):
            take_inst(in, header, size, info);
            break;
        case FOURCC('M', 'A', 'R', 'K'):
            take_mark(in, header, size, info);
            break;
        default:
            in.skip(int64_t(size) + pad(size));
            break;
        }
        if (err)
            return err;
    }
    return QERR_NONE;
}

} // namespace qor::sndfile
