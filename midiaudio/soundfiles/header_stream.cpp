/*
** midiaudio/soundfiles/header_stream.cpp
** The header readers' walk over a file handle.
*/
#include "midiaudio/soundfiles/header_stream.h"

#include <algorithm>
#include <cstring>

namespace qor::sndfile {

HeaderStream::HeaderStream(filehandle fh) : fh_(fh) {
    qlong size = 0;
    qlong at = 0;
    if (sysfile_geteof(fh, &size) != 0 || sysfile_getpos(fh, &at) != 0)
        return;
    length_ = size;
    position_ = at;
}

// Reads `count` bytes at `from` into the window; false when the file
// does not give them.
bool HeaderStream::fill(int64_t from, int64_t count) {
    window_size_ = 0;
    if (sysfile_setpos(fh_, SYSFILE_FROMSTART, from) != 0)
        return false;
    qlong got = count;
    sysfile_read(fh_, &got, window_);
    window_start_ = from;
    window_size_ = got;
    return got == count;
}

bool HeaderStream::read(void *bytes, int64_t count) {
    if (!ok() || count < 0 || count > left()) {
        position_ = length_;
        return false;
    }
    if (count == 0)
        return true;
    const bool inside = position_ >= window_start_ &&
                        position_ + count <= window_start_ + window_size_;
    if (!inside) {
        if (count > kWindow) {
            // A large chunk copy goes straight to the caller.
            qlong got = count;
            if (sysfile_setpos(fh_, SYSFILE_FROMSTART, position_) != 0 ||
                (sysfile_read(fh_, &got, bytes), got != count)) {
                position_ = length_;
                return false;
            }
            position_ += count;
            return true;
        }
        if (!fill(position_, std::min<int64_t>(kWindow, left()))) {
            position_ = length_;
            return false;
        }
    }
    std::memcpy(bytes, window_ + (position_ - window_start_), size_t(count));
    position_ += count;
    return true;
}

void HeaderStream::skip(int64_t count) {
    if (count < 0 || count > left())
        position_ = length_;
    else
        position_ += count;
}

} // namespace qor::sndfile
