/*
** qor/fileformat.h
** File types and formats: four-character type codes, the table tying name
** suffixes to types, the content sniffers that tell a file's type from its
** first bytes, suffix helpers and type lists. Main thread only.
*/
#ifndef QOR_FILEFORMAT_H
#define QOR_FILEFORMAT_H

#include "qor/sysfile.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* A folder that is not a package. */
#define FILETYPE_FOLDER FOURCC('f', 'o', 'l', 'd')
/* Room for a suffix, its dot and terminator included. */
#define FILEFORMAT_SUFFIX_MAX 64
/* Room for a package's suffix: a dot, up to 255 characters, terminator. */
#define FILEFORMAT_PKGSUFFIX_MAX 257
/* The most suffixes one type may have: callers of the suffix look-ups
   provide this many places. */
#define FILEFORMAT_TYPE_SUFFIXES_MAX 64
/* The most types typelist_make writes. */
#define TYPELIST_MAX 15
/* The most leading bytes a sniffer is shown. */
#define FILEFORMAT_SNIFF_BYTES 256

/* Flag of an entry: the suffix is part of what is asked for (help
   files), so it is neither stripped nor substituted. */
enum { FILEFORMAT_FLAG_NAMESUFFIX = 1 };

/* Flags of typelist_make. */
enum {
    TYPELIST_DOCUMENTS = 0x1,
    TYPELIST_EXTERNALS = 0x2,
    TYPELIST_COLLECTIVES = 0x4,
    TYPELIST_DEVICES = 0x8,
    TYPELIST_SNAPSHOTS = 0x10,
    TYPELIST_GENPATCHERS = 0x20,
    TYPELIST_SNIPPETS = 0x40
};

/* Answers nonzero when the bytes are of the sniffer's type. It is given
   the open file (null when sniffing bytes in memory), the leading bytes
   from `start` (always 0), how many of them are there (at most the
   sniffer's length), the file's length, and its user data. */
typedef qlong (*fileformat_sniffer)(filehandle fh, const unsigned char *bytes, qlong start,
                                    qlong count, qlong filelength, void *data);

/* Type codes. A symbol's first four characters, padded with blanks; the
   four characters without trailing blanks and zero bytes as a symbol; the
   four characters and a zero (`text` holds 5 bytes). */
QOR_API void fileformat_symtofiletype(symbol *s, uint32_t *type);
QOR_API void fileformat_filetypetosym(uint32_t type, symbol **s);
QOR_API void fileformat_typetostring(uint32_t type, char *text);

/* Registers a suffix (with its dot, any letter case) for a type. The same
   suffix and type again only replace the description; a suffix given for
   several types is marked ambiguous, and such files are sniffed. A kind
   other than the empty symbol gets the pair (see qor/filekind.h). The
   description may be null. */
QOR_API void fileformat_add(symbol *suffix, symbol *type, int64_t flags, symbol *description,
                            symbol *kind);
/* The same, the pair registered under every kind given (the first one
   as fileformat_add does). */
QOR_API void fileformat_addmulti(symbol *suffix, symbol *type, int64_t flags,
                                 symbol *description, qlong kindcount, symbol **kinds);
/* Appends a sniffer looking at `length` leading bytes (at most
   FILEFORMAT_SNIFF_BYTES); a type that has one keeps the first. */
QOR_API void fileformat_installsniffer(uint32_t type, fileformat_sniffer fn, qlong length,
                                       void *data);
/* Posts every entry in table order. */
QOR_API void fileformat_printlist(void);

/* A file's type from its suffix, its recorded type or its contents:
   1 with *type set when found, 0 otherwise. The type list (count 0: any
   type) orders the sniffers tried; `sniff` 0 never opens the file. The
   folder test reports folders as FILETYPE_FOLDER and packages by their
   suffix; fileformat_filetype has it on. */
QOR_API qlong fileformat_filetype(const char *name, int16_t path, uint32_t *type,
                                  const uint32_t *types, int16_t count, qlong sniff);
QOR_API qlong fileformat_filetype_foldertest(const char *name, int16_t path, uint32_t *type,
                                             const uint32_t *types, int16_t count, qlong sniff,
                                             qlong foldertest);
/* 1 with *type set when a sniffer recognises the file's or the bytes'
   contents (at most the first FILEFORMAT_SNIFF_BYTES bytes). */
QOR_API qlong fileformat_sniff(const char *name, int16_t path, uint32_t *type,
                               const uint32_t *types, int16_t count);
QOR_API qlong fileformat_sniffdata(const void *bytes, qlong length, uint32_t *type,
                                   const uint32_t *types, int16_t count);
/* 0 with the type of a file in a folder (no sniffing); -1 otherwise. */
QOR_API qerr getfiletype(const char *name, int16_t path, uint32_t *type);
/* 1 when the item is a package: a folder whose suffix the table registers
   for a bundle type (an external object or an application). The suffix
   (FILEFORMAT_PKGSUFFIX_MAX bytes, may be null) gets the dot and the
   package's extension; *type (may be null) the item's recorded type, 0
   when none. */
QOR_API qlong fileformat_ispkg(const char *name, int16_t path, char *suffix, uint32_t *type);
/* The same asked of a platform file reference. This platform names items
   by path id and file name and hands out no file references, so the
   answer is always 0 (not a package): the extension (may be null) becomes
   empty and *type (may be null) 0. */
QOR_API qlong fileformat_ispackage(const void *ref, char *extension, uint32_t *type);

/* Suffixes (FILEFORMAT_SUFFIX_MAX bytes each). The text from the last
   dot; from the next-to-last dot; ".xml" widened to the double suffix (1
   when widened); the name cut at its last dot not in the first place
   (`base` holds PATH_FILENAME_MAX bytes). Empty when there is none. */
QOR_API void fileformat_suffix(const char *name, char *suffix);
QOR_API void fileformat_suffix2(const char *name, char *suffix);
QOR_API qlong fileformat_isxml_doublesuffix(const char *name, char *suffix);
QOR_API void fileformat_divide(const char *name, char *suffix, char *base);
/* 1 with the type of the name's suffix (0 when not registered); 0 when
   the name has no suffix or the table is not built. */
QOR_API qlong fileformat_type(const char *name, uint32_t *type);
/* The first entry's type for the suffix, or 0. */
QOR_API uint32_t fileformat_suffixtotype(symbol *suffix);
/* The first entry's flags for the name's suffix, or 0. */
QOR_API int64_t fileformat_getflags(const char *name);
/* 1 when the suffix is registered and may be substituted. */
QOR_API qlong fileformat_subok(symbol *suffix);
/* The type's suffixes (and descriptions; may be null) in registration
   order, into arrays of FILEFORMAT_TYPE_SUFFIXES_MAX places. */
QOR_API void fileformat_typetosuffix_description(uint32_t type, symbol **suffixes,
                                                 symbol **descriptions, qlong *count);
QOR_API void fileformat_typetosuffix(uint32_t type, symbol **suffixes, qlong *count);
/* The type's first suffix, or the empty symbol. */
QOR_API void fileformat_typetofirstsuffix(uint32_t type, symbol **suffix);
/* 1 when the name has no suffix or its suffix is registered for the type. */
QOR_API qlong fileformat_suffixcouldmap(const char *name, uint32_t type);
/* The name's lower-cased suffix when registered for a listed type; else
   ".xml" for a double ".xml" suffix; else empty. */
QOR_API void fileformat_typesuffix(const char *name, char *suffix, const uint32_t *types,
                                   int16_t count);
/* Cuts that suffix from the name unless it is flagged as part of the name
   (and `include_flagged` is 0); with a type list only a listed type's. */
QOR_API void fileformat_stripsuffix(char *name, const uint32_t *types, int16_t count);
QOR_API void fileformat_stripsuffixnosub(char *name, const uint32_t *types, int16_t count,
                                         qlong include_flagged);

/* Type lists: the standard types of the TYPELIST_ flags into `types`
   (TYPELIST_MAX places), and whether a type is listed (always when the
   count is 0 or less). */
QOR_API void typelist_make(uint32_t *types, qlong flags, int16_t *count);
QOR_API qlong typelist_included(uint32_t type, const uint32_t *types, int16_t count);

QOR_END_DECLS

#endif
