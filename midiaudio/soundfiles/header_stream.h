/*
** midiaudio/soundfiles/header_stream.h
** The bytes of a sound file's header as its readers walk them: a file
** handle with its length, a position counted here, exact reads and skips
** that never go past the end, and big- and little-endian numbers. Reads
** are served from a window of the file read ahead, so that a header of
** small chunks costs one or two reads of the file, not one per field.
*/
#pragma once

#include "qor/sysfile.h"

#include <cstdint>

namespace qor::sndfile {

class HeaderStream {
public:
    // Reads the handle's length; the walk starts at its position.
    explicit HeaderStream(filehandle fh);

    bool ok() const { return length_ >= 0; }
    int64_t length() const { return length_; }
    int64_t position() const { return position_; }
    int64_t left() const { return position_ < length_ ? length_ - position_ : 0; }
    bool at_end() const { return position_ >= length_; }

    // Exactly `count` bytes, or false (the position then is the end).
    bool read(void *bytes, int64_t count);
    // Moves on by `count` bytes; past the end stops at the end.
    void skip(int64_t count);

private:
    static constexpr int64_t kWindow = 512;
    bool fill(int64_t from, int64_t count);

    filehandle fh_;
    int64_t length_ = -1;
    int64_t position_ = 0;
    unsigned char window_[kWindow];
    int64_t window_start_ = 0;
    int64_t window_size_ = 0;
};

inline uint32_t big32(const unsigned char *b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline uint16_t big16(const unsigned char *b) { return uint16_t(b[0] << 8 | b[1]); }
inline uint32_t little32(const unsigned char *b) {
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}
inline uint16_t little16(const unsigned char *b) { return uint16_t(b[1] << 8 | b[0]); }

inline void put_big32(unsigned char *b, uint32_t v) {
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}
inline void put_big16(unsigned char *b, uint16_t v) {
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}
inline void put_little32(unsigned char *b, uint32_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}
inline void put_little16(unsigned char *b, uint16_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}

} // namespace qor::sndfile
