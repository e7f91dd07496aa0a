/*
** midiaudio/soundfiles/sndfile_info.cpp
** Reading a sound file's header: the reader its type chooses, over a
** file found by name and folder or over any open handle, and the channel
** count a dropped sound file asks for.
*/
#include "midiaudio/soundfiles/sndfile_readers.h"

#include "midiaudio/midiaudio_entries.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>

// External objects compiled against the header rely on this layout.
static_assert(offsetof(t_sndfileinfo, samplerate) == 0);
static_assert(offsetof(t_sndfileinfo, length) == 8);
static_assert(offsetof(t_sndfileinfo, sampsize) == 16);
static_assert(offsetof(t_sndfileinfo, filetype) == 24);
static_assert(offsetof(t_sndfileinfo, format) == 28);
static_assert(offsetof(t_sndfileinfo, reserved) == 32);
static_assert(offsetof(t_sndfileinfo, filename) == 36);
static_assert(offsetof(t_sndfileinfo, bigendian) == 164);
static_assert(offsetof(t_sndfileinfo, channels) == 168);
static_assert(offsetof(t_sndfileinfo, frames) == 176);
// The steps of 8 from inst to mark and on to bytesperframe hold one pointer each, so a build with
// 4-byte pointers stops here.
static_assert(offsetof(t_sndfileinfo, inst) == 184);
static_assert(offsetof(t_sndfileinfo, mark) == 192);
static_assert(offsetof(t_sndfileinfo, bytesperframe) == 200);
static_assert(offsetof(t_sndfileinfo, dataoffset) == 208);
static_assert(sizeof(t_sndfileinfo) == 216);

namespace qor::sndfile {

// Keep this list in step with the switch in readheader: sndfile_info also asks it whether a type
// found by suffix is usable or the file's bytes must be sniffed.
bool has_reader(uint32_t type) {
    switch (type) {
    case FOURCC('.', 'W', 'A', 'V'):
    case FOURCC('W', 'A', 'V', 'E'):
    case FOURCC('A', 'I', 'F', 'C'):
    case FOURCC('A', 'I', 'F', 'F'):
    case FOURCC('N', 'x', 'T', 'S'):
    case FOURCC('U', 'L', 'A', 'W'): return true;
    }
    return false;
}

qerr readheader(filehandle fh, uint32_t type, t_sndfileinfo *info) {
    // Cleared before the first return, so a caller can release both pointers even when the header
    // is refused.
    info->inst = nullptr;
    info->mark = nullptr;
    HeaderStream in(fh);
    if (!in.ok() || !has_reader(type))
        return QERR_GENERIC;
    qerr err = QERR_GENERIC;
    switch (type) {
    case FOURCC('.', 'W', 'A', 'V'):
    case FOURCC('W', 'A', 'V', 'E'): err = read_wave(in, info); break;
    case FOURCC('A', 'I', 'F', 'C'):
    case FOURCC('A', 'I', 'F', 'F'): err = read_aiff(in, info); break;
    case FOURCC('N', 'x', 'T', 'S'):
    case FOURCC('U', 'L', 'A', 'W'): err = read_next(in, info); break;
    }
    if (err)
        return err;
    // A header reader can succeed without a usable sample size: read_next leaves 0 for an encoding
    // it does not know. Refusing that here keeps the division below from dividing by zero.
    if (info->sampsize <= 0 || info->channels == 0)
        return QERR_GENERIC;
    info->bytesperframe = info->sampsize * int64_t(info->channels);
    // For 16-bit stereo a frame is 2 * 2 = 4 bytes, so 1002 bytes of samples count as 250 frames
    // and the odd 2 bytes are dropped.
    info->frames = info->length / info->bytesperframe;
    return QERR_NONE;
}

} // namespace qor::sndfile

using qor::sndfile::has_reader;

extern "C" {

qerr sndfile_info(const char *name, int16_t path, uint32_t type, t_sndfileinfo *info) {
    if (!name || !info)
        return QERR_GENERIC;
    if (!type) {
        // The suffix table first; a name it does not know (or knows as
        // something else) is asked by its first bytes.
        static constexpr uint32_t sound_types[] = {FOURCC('A', 'I', 'F', 'F'),
                                                   FOURCC('N', 'x', 'T', 'S'),
                                                   FOURCC('W', 'A', 'V', 'E')};
        const qerr found = getfiletype(name, path, &type);
        // Here found is an error code, nonzero when the lookup failed. If sniffing fails too, that
        // error is returned, or QERR_GENERIC when the lookup did succeed but gave a type without a
        // reader.
        if (found || !has_reader(type))
            if (!fileformat_sniff(name, path, &type, sound_types, 3))
                return found ? found : qerr(QERR_GENERIC);
    }
    filehandle fh = nullptr;
    if (qerr err = path_opensysfile(name, path, &fh, PATH_READ_PERM))
        return err;
    info->filetype = type;
    const qerr err = qor::sndfile::readheader(fh, type, info);
    if (!err) {
        // Filled in only on success. strncpy adds no terminator when the name fills the space,
        // hence the explicit zero after it.
        std::strncpy(info->filename, name, SNDFILE_NAME_MAX - 1);
        info->filename[SNDFILE_NAME_MAX - 1] = 0;
    }
    sysfile_close(fh);
    return err;
}

qerr soundfile_info(const char *name, int16_t path, uint32_t type, qlong *channels) {
    // Zeroed because sndfile_info can return before it touches inst and mark, while both are
    // released below whatever the result. The caller's channels is written only on success and may
    // be null.
    t_sndfileinfo info = {};
    const qerr err = sndfile_info(name, path, type, &info);
    sysmem_freeptr(info.inst);
    sysmem_freeptr(info.mark);
    if (!err && channels)
        *channels = info.channels;
    return err;
}

} // extern "C"
