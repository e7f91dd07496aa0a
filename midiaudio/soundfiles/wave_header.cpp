/*
** midiaudio/soundfiles/wave_header.cpp
** The RIFF WAVE header reader.
**
** Format: little-endian chunks of a 4-byte id and a 4-byte size, the data
** padded to an even length.
**   "RIFF" size, form type "WAVE", then the chunks inside it
**   "fmt " format tag (16), channels (16), rate (32), bytes per second
**          (32), block align (16), bits per sample (16); extensible
**          (tag 0xFFFE) adds extra size (16), valid bits (16), channel
**          mask (32) and the SubFormat GUID (16 bytes): at most 40 bytes
**   "data" the samples
*/
#include "midiaudio/soundfiles/sndfile_readers.h"

#include "qor/post.h"

#include <algorithm>
#include <cstring>

namespace qor::sndfile {
namespace {

constexpr int64_t kFmtMost = 40;

// The KSDATAFORMAT subtypes, as a little-endian file stores them: the
// first field of each is the matching plain format tag.
constexpr unsigned char kSubtypeTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t pad(uint32_t size) { return size & 1; }

uint32_t tag_format(uint32_t tag, int64_t sampsize, bool &known) {
    known = true;
    switch (tag) {
    case 1: return sampsize == 1 ? SNDFILE_FORMAT_UNSIGNED : SNDFILE_FORMAT_NONE;
    case 3: return sampsize == 8 ? SNDFILE_FORMAT_FLOAT64 : SNDFILE_FORMAT_FLOAT32;
    case 6: return SNDFILE_FORMAT_ALAW;
    case 7: return SNDFILE_FORMAT_ULAW;
    }
    known = false;
    return SNDFILE_FORMAT_UNKNOWN;
}

// The plain tag a SubFormat GUID stands for, or 0.
uint32_t subtype_tag(const unsigned char *guid) {
    if (std::memcmp(guid + 4, kSubtypeTail, sizeof kSubtypeTail) != 0)
        return 0;
    const uint32_t tag = little32(guid);
    return tag == 1 || tag == 3 || tag == 6 || tag == 7 ? tag : 0;
}

// The GUID with its first three fields (32, 16, 16 bits) byte-swapped.
void swap_fields(const unsigned char *guid, unsigned char *out) {
    std::memcpy(out, guid, 16);
    std::reverse(out, out + 4);
    std::reverse(out + 4, out + 6);
    std::reverse(out + 6, out + 8);
}

uint32_t subformat(const unsigned char *guid, int64_t sampsize) {
    uint32_t tag = subtype_tag(guid);
    if (!tag) {
        unsigned char swapped[16];
        swap_fields(guid, swapped);
        tag = subtype_tag(swapped);
    }
    bool known = false;
    return tag ? tag_format(tag, sampsize, known) : SNDFILE_FORMAT_UNKNOWN;
}

qerr take_fmt(HeaderStream &in, uint32_t size, t_sndfileinfo *info) {
    if (size > kFmtMost)
        return QERR_GENERIC;
    unsigned char fmt[kFmtMost] = {};
    if (!in.read(fmt, size))
        return QERR_GENERIC;
    in.skip(pad(size));
    const uint32_t tag = little16(fmt);
    info->channels = little16(fmt + 2);
    info->samplerate = little32(fmt + 4);
    info->sampsize = little16(fmt + 14) / 8;
    if (tag == 0xFFFE) {
        info->format = subformat(fmt + 24, info->sampsize);
        return QERR_NONE;
    }
    bool known = false;
    info->format = tag_format(tag, info->sampsize, known);
    if (!known)
        error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
    return QERR_NONE;
}

} // namespace

qerr read_wave(HeaderStream &in, t_sndfileinfo *info) {
    info->samplerate = 0;
    info->channels = 0;
    info->sampsize = 0;
    info->length = 0;
    info->dataoffset = 0;
    info->format = SNDFILE_FORMAT_NONE;
    info->bigendian = 0;
    info->inst = nullptr;
    info->mark = nullptr;
    while (!in.at_end()) {
        unsigned char header[8];
        if (!in.read(header, 8))
            break;
        const uint32_t id = big32(header);
        const uint32_t size = little32(header + 4);
        switch (id) {
        case FOURCC('R', 'I', 'F', 'F'): {
            unsigned char form[4];
            if (!in.read(form, 4) || big32(form) != FOURCC('W', 'A', 'V', 'E'))
                return QERR_GENERIC;
            break;
        }
        case FOURCC('f', 'm', 't', ' '):
            if (take_fmt(in, size, info))
                return QERR_GENERIC;
            break;
        case FOURCC('d', 'a', 't', 'a'):
            info->length = size;
            info->dataoffset = in.position();
            in.skip(int64_t(size) + pad(size));
            break;
        default:
            in.skip(int64_t(size) + pad(size));
            break;
        }
    }
    return QERR_NONE;
}

} // namespace qor::sndfile
