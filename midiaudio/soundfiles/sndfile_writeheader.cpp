/*
** midiaudio/soundfiles/sndfile_writeheader.cpp
** Writing the header of an AIFF or AIFC, NeXT/Sun or WAVE file in front
** of samples the caller writes: the whole header is made first and
** written in one piece, so that a header no 32-bit field can describe is
** refused before any byte is written.
**
** AIFF (big-endian): "FORM" size "AIFF", "COMM" 18 (channels, frames,
**   bits, 80-bit rate), "SSND" length + 8 (offset 0, block size 0).
** AIFC: the same form type "AIFC" with "FVER" 4 (0xA2805140) first and a
**   24-byte "COMM" whose sample size is 16 (a float format's own 32 or 64),
**   then the compression type and an empty name.
** NeXT/Sun (big-endian): ".snd", offset 24, size, encoding, rate,
**   channels.
** WAVE (little-endian): "RIFF" size "WAVE", "fmt " of 18 bytes (at most
**   two channels) or 40 bytes (extensible: valid bits, channel mask,
**   SubFormat GUID), "data" length.
*/
#include "midiaudio/soundfiles/header_stream.h"
#include "qor/sndfile.h"

#include <cstring>

namespace qor::sndfile {
namespace {

constexpr int64_t kMost32 = 0xFFFFFFFFll;

struct Header {
    unsigned char bytes[80] = {};
    size_t size = 0;

    unsigned char *take(size_t n) {
        unsigned char *at = bytes + size;
        size += n;
        return at;
    }
    void id(uint32_t code) { put_big32(take(4), code); }
    void big32(uint32_t v) { put_big32(take(4), v); }
    void big16(uint16_t v) { put_big16(take(2), v); }
    void little32(uint32_t v) { put_little32(take(4), v); }
    void little16(uint16_t v) { put_little16(take(2), v); }
};

uint32_t aifc_code(uint32_t format) {
    switch (format) {
    case SNDFILE_FORMAT_ALAW: return FOURCC('a', 'l', 'a', 'w');
    case SNDFILE_FORMAT_FLOAT32: return FOURCC('f', 'l', '3', '2');
    case SNDFILE_FORMAT_FLOAT64: return FOURCC('f', 'l', '6', '4');
    case SNDFILE_FORMAT_ULAW: return FOURCC('u', 'l', 'a', 'w');
    }
    return format;
}

bool aiff(Header &h, int64_t length, int32_t channels, int32_t sampsize, int32_t rate,
          uint32_t format) {
    const bool compressed = format != SNDFILE_FORMAT_NONE;
    if (length + (compressed ? 64 : 46) > kMost32 || channels > 0xFFFF ||
        (!compressed && int64_t(sampsize) * 8 > 0x7FFF))
        return false;
    h.id(FOURCC('F', 'O', 'R', 'M'));
    h.big32(uint32_t(length + (compressed ? 64 : 46)));
    h.id(compressed ? FOURCC('A', 'I', 'F', 'C') : FOURCC('A', 'I', 'F', 'F'));
    if (compressed) {
        h.id(FOURCC('F', 'V', 'E', 'R'));
        h.big32(4);
        h.big32(0xA2805140u);
    }
    h.id(FOURCC('C', 'O', 'M', 'M'));
    h.big32(compressed ? 24 : 18);
    h.big16(uint16_t(channels));
    h.big32(uint32_t(length / (int64_t(channels) * sampsize)));
    // Readers check a float type's sample size against the type (16 for
    // "fl32" is refused as inconsistent); the companded types decode to 16.
    const bool floats = format == SNDFILE_FORMAT_FLOAT32 || format == SNDFILE_FORMAT_FLOAT64;
    h.big16(uint16_t(!compressed ? sampsize * 8 : floats ? (format == SNDFILE_FORMAT_FLOAT32 ? 32 : 64) : 16));
    double_to_ieee_80(h.take(10), rate);
    if (compressed) {
        h.id(aifc_code(format));
        h.big16(0);
    }
    h.id(FOURCC('S', 'S', 'N', 'D'));
    h.big32(uint32_t(length + 8));
    h.big32(0);
    h.big32(0);
    return true;
}

bool next(Header &h, int64_t length, int32_t channels, int32_t sampsize, int32_t rate,
          uint32_t format) {
    // 0xFFFFFFFF would read as "up to the end of the file".
    if (length >= kMost32)
        return false;
    uint32_t encoding = 3;
    if (format == SNDFILE_FORMAT_ULAW)
        encoding = 1;
    else if (format == SNDFILE_FORMAT_FLOAT64)
        encoding = 7;
    else if (format == SNDFILE_FORMAT_FLOAT32)
        encoding = 6;
    else if (sampsize >= 1 && sampsize <= 4)
        encoding = uint32_t(sampsize) + 1;
    h.id(FOURCC('.', 's', 'n', 'd'));
    h.big32(24);
    h.big32(uint32_t(length));
    h.big32(encoding);
    h.big32(uint32_t(rate));
    h.big32(uint32_t(channels));
    return true;
}

// The KSDATAFORMAT subtype of a format, little-endian as stored.
void subtype(unsigned char *guid, uint16_t tag) {
    static constexpr unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                               0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    put_little32(guid, tag);
    std::memcpy(guid + 4, tail, sizeof tail);
}

bool wave(Header &h, int64_t length, int32_t channels, int32_t sampsize, int32_t rate,
          uint32_t format) {
    const bool extensible = channels > 2;
    const int64_t block = int64_t(sampsize) * channels;
    if (length + (extensible ? 60 : 38) > kMost32 || channels > 0xFFFF || block > 0xFFFF ||
        int64_t(sampsize) * 8 > 0xFFFF || block * uint32_t(rate) > kMost32)
        return false;
    uint16_t tag = 1;
    if (format == SNDFILE_FORMAT_FLOAT32 || format == SNDFILE_FORMAT_FLOAT64)
        tag = 3;
    else if (format == SNDFILE_FORMAT_ALAW)
        tag = 6;
    else if (format == SNDFILE_FORMAT_ULAW)
        tag = 7;
    h.id(FOURCC('R', 'I', 'F', 'F'));
    h.little32(uint32_t(length + (extensible ? 60 : 38)));
    h.id(FOURCC('W', 'A', 'V', 'E'));
    h.id(FOURCC('f', 'm', 't', ' '));
    h.little32(extensible ? 40 : 18);
    h.little16(extensible ? 0xFFFE : tag);
    h.little16(uint16_t(channels));
    h.little32(uint32_t(rate));
    h.little32(uint32_t(block * uint32_t(rate)));
    h.little16(uint16_t(block));
    h.little16(uint16_t(sampsize * 8));
    h.little16(extensible ? 22 : 0);
    if (extensible) {
        h.little16(uint16_t(sampsize * 8));
        // The shift is taken modulo 32: 32 channels or more set no bit.
        h.little32((1u << (uint32_t(channels) % 32)) - 1);
        subtype(h.take(16), tag);
    }
    h.id(FOURCC('d', 'a', 't', 'a'));
    h.little32(uint32_t(length));
    return true;
}

} // namespace
} // namespace qor::sndfile

extern "C" {

qerr sndfile_writeheader(filehandle fh, uint32_t type, int64_t length, int32_t channels,
                         int32_t sampsize, int32_t samplerate, uint32_t format) {
    using namespace qor::sndfile;
    if (!fh || length < 0 || channels <= 0 || sampsize <= 0 || samplerate < 0)
        return QERR_GENERIC;
    Header h;
    bool made = false;
    switch (type) {
    case FOURCC('A', 'I', 'F', 'F'): made = aiff(h, length, channels, sampsize, samplerate, format); break;
    case FOURCC('U', 'L', 'A', 'W'): made = next(h, length, channels, sampsize, samplerate, format); break;
    case FOURCC('W', 'A', 'V', 'E'): made = wave(h, length, channels, sampsize, samplerate, format); break;
    }
    if (!made)
        return QERR_GENERIC;
    qlong count = qlong(h.size);
    if (sysfile_write(fh, &count, h.bytes) != 0 || count != qlong(h.size))
        return QERR_GENERIC;
    return QERR_NONE;
}

} // extern "C"
