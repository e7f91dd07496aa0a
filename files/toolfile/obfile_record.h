/*
** files/toolfile/obfile_record.h
** The scriptable file object's record, and what its class, its reading
** and its writing messages share.
*/
#pragma once

#include "qor/class.h"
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

/* The class's constructor (file name, access, types...: then "open") and
   its free method (closes the file). */
void *obfile_new(symbol *s, qlong argc, atom *argv);
void obfile_free(obfile_record *x);

/* Attribute accessors: the setters of "byteorder", "linebreak" and
   "access" take only their known values (else the first); "foldername",
   "position" and "eof" are computed from the path and the open file. */
qerr obfile_byteorder(obfile_record *x, object *attr, qlong argc, atom *argv);
qerr obfile_linebreak(obfile_record *x, object *attr, qlong argc, atom *argv);
qerr obfile_access(obfile_record *x, object *attr, qlong argc, atom *argv);
qerr obfile_getfoldername(obfile_record *x, object *attr, qlong *argc, atom **argv);
qerr obfile_getposition(obfile_record *x, object *attr, qlong *argc, atom **argv);
qerr obfile_position(obfile_record *x, object *attr, qlong argc, atom *argv);
qerr obfile_geteof(obfile_record *x, object *attr, qlong *argc, atom **argv);
qerr obfile_eof(obfile_record *x, object *attr, qlong argc, atom *argv);

/* Reverse 4 or 8 bytes in place: this platform keeps values least
   significant byte first, "big" files most significant first. */
void byteorder_swap_pointer_32(unsigned char *bytes);
void byteorder_swap_pointer_64(unsigned char *bytes);

} // namespace qor
