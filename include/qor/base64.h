/*
** qor/base64.h
** Standard base64 (the RFC 4648 alphabet, "=" filling the last group), for
** image data and other bytes carried as text.
*/
#ifndef QOR_BASE64_H
#define QOR_BASE64_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* *text becomes a new zeroed block (sysmem_newptr; the caller frees it)
   holding the base64 text of the bytes as one line; *textlength is the
   text's length plus 1, its terminating zero counted. 0; -1 when an
   argument is null (bytes may be null for a length of 0) or the length is
   negative; -4 when memory runs out. */
QOR_API qerr b64_encode_nonl(const char *bytes, qlong length, char **text, qlong *textlength);
/* *bytes becomes a new zeroed block of the text's length (at least 1)
   holding the decoded bytes, *byteslength their number. The text is one
   unbroken line. 0; -1 (*bytes null, *byteslength 0) when an argument is
   null or the text is not base64; -4 when memory runs out. */
QOR_API qerr b64_unencode_nonl(const char *text, qlong length, char **bytes, qlong *byteslength);

/* The two coders with a line-break flag: nonzero writes lines of 64
   characters, each ended by a line feed, and lets the decoder skip line
   feeds and carriage returns; zero is the one-line form above. */
QOR_API qerr b64_doencode(const char *bytes, qlong length, char **text, qlong *textlength,
                          qlong linebreaks);
QOR_API qerr b64_dounencode(const char *text, qlong length, char **bytes, qlong *byteslength,
                            qlong linebreaks);

QOR_END_DECLS

#endif
