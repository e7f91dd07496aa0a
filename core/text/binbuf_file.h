/*
** core/text/binbuf_file.h
** What the message-buffer file readers and writers share.
*/
#pragma once

#include "core/text/binbuf_internal.h"
#include "qor/sysfile.h"

#include <string>

namespace qor {

/* Binary files begin with this version word. */
constexpr qlong kBinbufVersion = 2;

/* A name for a new temporary file next to `name` in the folder (no file
   of that name exists yet): the name followed by a serial number, or a
   short name of its own when that would be too long for the platform. */
std::string binbuf_tempname(const char *name, int16_t path);

/* Reads every atom of the current binary reader into the buffer; false
   when the buffer could not grow (it is then cleared). */
bool binbuf_read_records(binbuf *b);

/* The atoms of the current binary reader in a new block (sysmem_newptr)
   that the caller frees; Mac Roman symbol texts are converted when
   `convert` is set. Null with *n 0 for an empty file; *oom set when memory
   ran out. */
atom *binbuf_read_all(qlong *n, bool convert, bool *oom);

} // namespace qor
