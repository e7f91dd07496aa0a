/*
** files/toolfile/obfile_record.h
** The scriptable file object's record, and what its class, its reading
** and its writing messages share.
*/
#pragma once

#include "qor/sysfile.h"
#include "qor/types.h"

namespace qor {

constexpr qlong kObfileTypesMax = 128;

struct obfile_record {
    object f_ob;
    void *f_obex;
    symbol *f_filename;
    int16_t f_path;
    qlong f_typecount;
    symbol *f_typelist[kObfileTypesMax];
    symbol *f_filetype;
    symbol *f_byteorder;
    symbol *f_linebreak;
    symbol *f_access;
    qlong f_isopen;
    filehandle f_fh;
};

/* The one-character symbol of each byte value (the zero byte's is the
   empty symbol). */
symbol *obfile_charsymbol(unsigned char byte);

/* Whether values go into the file most significant byte first. */
bool obfile_bigendian(const obfile_record *x);

/* Adds the reading and the writing messages to the class. */
void obfile_addreaders(qorclass *c);
void obfile_addwriters(qorclass *c);

/* Each symbol of the type list as a four-character file type. */
void obfile_typelistconvert(const obfile_record *x, uint32_t *types);

} // namespace qor
