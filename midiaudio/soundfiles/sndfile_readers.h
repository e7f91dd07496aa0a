/*
** midiaudio/soundfiles/sndfile_readers.h
** The header readers behind sndfile_info, one per header family, and the
** walk of one already open handle that the sound-file object and the
** fuzz targets share with sndfile_info.
*/
#pragma once

#include "midiaudio/soundfiles/header_stream.h"
#include "qor/sndfile.h"

namespace qor::sndfile {

// Each fills the record from the stream's position on: 0, or -1 for what
// is not such a header. Chunk copies handed out stay in the record.
qerr read_aiff(HeaderStream &in, t_sndfileinfo *info);
qerr read_next(HeaderStream &in, t_sndfileinfo *info);
qerr read_wave(HeaderStream &in, t_sndfileinfo *info);

// True for the types a reader takes.
bool has_reader(uint32_t type);

// The reader `type` chooses, over the handle from its position, then the
// frame count and frame size; the name is not touched. 0, or -1 for a
// type no reader takes and for a header without channels or sample size.
qerr readheader(filehandle fh, uint32_t type, t_sndfileinfo *info);

} // namespace qor::sndfile
