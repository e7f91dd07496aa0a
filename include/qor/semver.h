/*
** qor/semver.h
** Semantic versions: "major.minor.patch", an optional "-" pre-release and
** an optional "+" build part, parsed into a record and compared.
*/
#ifndef QOR_SEMVER_H
#define QOR_SEMVER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Room for a pre-release or build part, terminator included; a version
   with a longer part is not accepted. */
#define SEMVER_PART_MAX 128

typedef struct semver {
    qlong major;
    qlong minor;
    qlong patch;
    char prerelease[SEMVER_PART_MAX]; /* after the "-"; empty when none */
    char build[SEMVER_PART_MAX];      /* after the "+"; empty when none */
} semver;

/* 0 with the record filled when the whole text is a valid semantic
   version (numbers without leading zeros, dot-separated identifiers of
   letters, digits and "-"); QERR_GENERIC when not, QERR_BADARG for null.
   The record is left alone on failure. */
QOR_API qerr semver_parse(const char *text, semver *version);

/* -1 when a is older than b, 1 when newer, 0 when equal: by major, minor
   and patch, then a version with a pre-release is older than one without,
   and pre-releases compare identifier by identifier (numbers by value and
   before words); last, build parts compare the same way, a version without
   one being the older. */
QOR_API qlong semver_compare(const semver *a, const semver *b);

QOR_END_DECLS

#endif
