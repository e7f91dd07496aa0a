/*
** midiaudio/soundfiles/next_header.cpp
** The NeXT/Sun (".au", ".snd") header reader.
**
** Format: six big-endian 32-bit words, then the samples (big-endian).
**   magic ".snd", data offset (signed), data size (0xFFFFFFFF: up to the
**   end of the file), encoding, sample rate, channel count
** Encodings 1 (u-law), 2..5 (8 to 32-bit integers), 6 and 7 (32 and
** 64-bit floats); any other leaves the sample size 0.
*/
#include "midiaudio/soundfiles/sndfile_readers.h"

namespace qor::sndfile {
namespace {

struct Encoding {
    int64_t sampsize;
    uint32_t format;
};

constexpr Encoding kEncodings[] = {
    {1, SNDFILE_FORMAT_ULAW}, {1, SNDFILE_FORMAT_NONE},    {2, SNDFILE_FORMAT_NONE},
    {3, SNDFILE_FORMAT_NONE}, {4, SNDFILE_FORMAT_NONE},    {4, SNDFILE_FORMAT_FLOAT32},
    {8, SNDFILE_FORMAT_FLOAT64},
};

} // namespace

qerr read_next(HeaderStream &in, t_sndfileinfo *info) {
    info->sampsize = 0;
    info->format = SNDFILE_FORMAT_NONE;
    info->bigendian = 1;
    info->inst = nullptr;
    info->mark = nullptr;
    unsigned char header[24];
    if (!in.read(header, 24) || big32(header) != FOURCC('.', 's', 'n', 'd'))
        return QERR_GENERIC;
    const int32_t offset = int32_t(big32(header + 4));
    // An offset before the file or past its end points at no samples.
    if (offset < 0 || offset > in.length())
        return QERR_GENERIC;
    const uint32_t size = big32(header + 8);
    const uint32_t encoding = big32(header + 12);
    info->dataoffset = offset;
    info->length = size == 0xFFFFFFFFu ? in.length() - offset : int64_t(size);
    info->samplerate = big32(header + 16);
    info->channels = big32(header + 20);
    if (encoding >= 1 && encoding <= 7) {
        info->sampsize = kEncodings[encoding - 1].sampsize;
        info->format = kEncodings[encoding - 1].format;
    }
    return QERR_NONE;
}

} // namespace qor::sndfile
