/*
** qor/sndfile.h
** Sound-file headers without their samples: reading the layout of an
** AIFF, AIFC, NeXT/Sun or WAVE file (rate, channels, sample size and
** format, where the samples begin and how many bytes they declare, an
** AIFF file's instrument and marker chunks) and writing such a header in
** front of samples the caller writes. Any thread, one file at a time.
*/
#ifndef QOR_SNDFILE_H
#define QOR_SNDFILE_H

#include "qor/sysfile.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* Sample formats, shared by reading and writing. */
#define SNDFILE_FORMAT_NONE FOURCC('N', 'O', 'N', 'E')    /* signed integer PCM */
#define SNDFILE_FORMAT_UNSIGNED FOURCC('U', 'N', 'S', 'N') /* unsigned 8-bit PCM */
#define SNDFILE_FORMAT_FLOAT32 FOURCC('F', 'L', '3', '2')
#define SNDFILE_FORMAT_FLOAT64 FOURCC('F', 'L', '6', '4')
#define SNDFILE_FORMAT_ULAW FOURCC('U', 'L', 'A', 'W')
#define SNDFILE_FORMAT_ALAW FOURCC('A', 'L', 'A', 'W')
#define SNDFILE_FORMAT_UNKNOWN FOURCC('?', '?', '?', '?') /* a WAVE format not known */

/* The sizes at least of the chunk copies handed out. */
#define SNDFILE_INST_MIN 28
#define SNDFILE_MARK_MIN 272
#define SNDFILE_NAME_MAX 128

/* What sndfile_info found. The layout is fixed: fields in this order and
   width. */
typedef struct _sndfileinfo {
    uint32_t samplerate;    /* whole hertz */
    int64_t length;         /* bytes of sample data the header declares */
    int64_t sampsize;       /* bytes per sample */
    uint32_t filetype;      /* the type that chose the reader */
    uint32_t format;        /* SNDFILE_FORMAT_... */
    uint32_t reserved;      /* never written */
    char filename[SNDFILE_NAME_MAX];
    uint32_t bigendian;     /* 1: samples big-endian, 0: little-endian */
    uint32_t channels;
    int64_t frames;         /* length / bytesperframe */
    /* Copies of an AIFF file's "INST" and "MARK" chunks, header included,
       in blocks the caller frees with sysmem_freeptr (also when reading
       failed); null when the file has none. The instrument's size, gain
       and sustain-loop words are in host order, its release loop as
       stored; the marker chunk's size, count, ids and positions are in host
       order, names Pascal strings padded to even length. */
    void *inst;
    void *mark;
    int64_t bytesperframe;  /* sampsize * channels */
    int64_t dataoffset;     /* file position of the first sample byte */
} t_sndfileinfo;

/* Reads the header of the file `name` in folder `path`; type 0 asks the
   file's content for it. 0, the error of finding the type or opening the
   file, or -1 for a type with no reader, a header that is not one, or one
   without channels or sample size (the record is then partly filled). */
QOR_API qerr sndfile_info(const char *name, int16_t path, uint32_t type, t_sndfileinfo *info);

/* Writes at the handle's position the header of `type` ("AIFF": AIFF for
   format "NONE", AIFC for any other; "ULAW": NeXT/Sun; "WAVE") for
   `length` bytes of samples that the caller writes after it. 0, or -1,
   having written nothing, for another type, no channels or sample size,
   or sizes the format's fields cannot hold. */
QOR_API qerr sndfile_writeheader(filehandle fh, uint32_t type, int64_t length, int32_t channels,
                                 int32_t sampsize, int32_t samplerate, uint32_t format);

/* The 10-byte big-endian IEEE extended form of `value`, as AIFF stores its
   rate. */
QOR_API void double_to_ieee_80(unsigned char *bytes, double value);

QOR_END_DECLS

#endif
