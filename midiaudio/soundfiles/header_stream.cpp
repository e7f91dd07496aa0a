/*
** midiaudio/soundfiles/header_stream.cpp
** The header readers' walk over a file handle.
*/
#include "midiaudio/soundfiles/header_stream.h"

namespace qor::sndfile {

HeaderStream::HeaderStream(filehandle fh) : fh_(fh) {
    qlong size = 0;
    qlong at = 0;
    if (sysfile_geteof(fh, &size) != 0 || sysfile_getpos(fh, &at) != 0)
        return;
    length_ = size;
    position_ = at;
}

bool HeaderStream::read(void *bytes, int64_t count) {
    if (!ok() || count < 0 || count > left()) {
        position_ = length_;
        return false;
    }
    if (count == 0)
        return true;
    if (sysfile_setpos(fh_, SYSFILE_FROMSTART, position_) != 0) {
        position_ = length_;
        return false;
    }
    qlong got = count;
    sysfile_read(fh_, &got, bytes);
    if (got != count) {
        position_ = length_;
        return false;
    }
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
