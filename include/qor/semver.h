/*
** qor/semver.h
** Semantic versions: "major.minor.patch", an optional "-" pre-release and
** an optional "+" build part, parsed into a record and compared.
*/
#ifndef QOR_SEMVER_H
#define QOR_SEMVER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Room for a pre-release or build part, terminator included (parts are
   at most 50 characters). */
#define SEMVER_PART_MAX 128

typedef struct semver {
    qlong major;
    qlong minor;
    qlong patch;
    char prerelease[SEMVER_PART_MAX]; /* after the "-"; empty when none */
    char build[SEMVER_PART_MAX];      /* after the "+"; empty when none */
} semver;

/* 1 when the text is shorter than 256 characters, all of them letters,
   digits, ".", "-" or "+"; else 0. */
QOR_API qlong semver_is_valid(const char *text);

/* 0 with the record filled, read loosely: the text up to the first "+"
   (the build part after it) and then up to the first "-" (the pre-release
   part after it) is dot-separated numbers of at most 50 digits; missing
   numbers are 0 ("1.2" is 1.2.0, "" is 0.0.0), a fourth is checked and
   dropped, later ones are not read. Parts are at most 50 characters;
   empty identifiers in them are dropped. QERR_GENERIC for a text that is
   not valid (semver_is_valid), a number that is not all digits or does
   not fit 32 bits, or a part too long; QERR_BADARG for null. The record
   is left alone on failure. */
QOR_API qerr semver_parse(const char *text, semver *version);

/* -1 when a is older than b, 1 when newer, 0 when equal: by major, minor
   and patch, then a version with a pre-release is older than one without,
   and pre-releases compare identifier by identifier (numbers by value and
   before words); last, build parts compare the same way, a version without
   one being the older. */
QOR_API qlong semver_compare(const semver *a, const semver *b);

QOR_END_DECLS

#endif
