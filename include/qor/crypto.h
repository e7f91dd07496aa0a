/*
** qor/crypto.h
** Digests, RSA key application and signed dictionary text: a dictionary's
** JSON text travelling with the RSA-applied MD5 digest of that text, so a
** receiver holding the other key of the pair can tell whether the text was
** signed with the matching key and is unchanged. Safe to call from any
** thread on separate data.
*/
#ifndef QOR_CRYPTO_H
#define QOR_CRYPTO_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _dictionary;

/* *text becomes a new zero-terminated block (sysmem_newptr; the caller
   frees it) holding the 32 lower-case hexadecimal digits of the bytes'
   MD5 digest. 0; -1 when bytes or text is null or the length is not
   positive. */
QOR_API qerr md5_hash(const char *bytes, qlong length, char **text);

/* Applies the key, two hexadecimal numbers "exponent,modulus", to the
   bytes read as an unsigned number whose first byte is least significant.
   *out becomes a new zeroed block of the result's length plus 1 holding
   the result, least significant byte first, and *outlength its length.
   0; -1 (*out null, *outlength 0) when an argument is null, the key is
   not of that form or has a zero part, the value is zero, or memory runs
   out. */
QOR_API qerr rsakey_apply(const char *key, const char *bytes, qlong length, char **out,
                          qlong *outlength);

/* Fills the handle with the signed dictionary text of the dictionary,
   signed with the key. 0, or -1 when an argument is null or a step fails
   (no JSON writer, a key that cannot be applied, memory). */
QOR_API qerr jcrypto_dictionarytosignedtext(const char *key, struct _dictionary *d, handle h);
/* Checks a signed dictionary text with the other key of the pair. 0 with
   *d set to the dictionary (the caller owns it) when the text is genuine;
   nonzero with *d untouched when an argument is null, the text is not a
   readable signed text, its signature does not match, or its JSON does
   not read. */
QOR_API qerr jcrypto_signedtexttodictionary(const char *key, const char *text, qlong length,
                                            struct _dictionary **d);

QOR_END_DECLS

#endif
