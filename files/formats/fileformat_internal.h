/*
** files/formats/fileformat_internal.h
** The format table and the sniffer list as the files of this folder share
** them. Both exist between fileformat_init and fileformat_shutdown; every
** look-up before then answers "not found".
*/
#pragma once

#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qor {

/* One registered suffix and type pair. */
struct FormatEntry {
    symbol *suffix;
    uint32_t type;
    int64_t flags;
    symbol *description;
    int16_t ambiguous;
};

/* The entries in registration order, and each type's entries in the same
   order (the index only refers to them). */
struct FormatTable {
    using TypeIndex = std::unordered_map<uint32_t, std::vector<const FormatEntry *>>;
    std::vector<std::unique_ptr<FormatEntry>> entries;
    TypeIndex by_type;
};

struct Sniffer {
    uint32_t type;
    qlong length;
    fileformat_sniffer fn;
    void *data;
    std::unique_ptr<uint16_t[]> owned; // a pattern made by "definesniffer"
};

/* The table and the sniffers; null before fileformat_init. */
FormatTable *fileformat_table();
std::vector<Sniffer> *fileformat_sniffers();
/* Builds both when they do not exist yet. */
void fileformat_ensure();

/* The first entry of the suffix, any letter case; null when none. */
const FormatEntry *fileformat_find(const char *suffix);
/* Every entry of the suffix in table order. */
std::vector<const FormatEntry *> fileformat_findall(const char *suffix);
/* The suffix in lower case. */
std::string fileformat_lower(const char *text);

/* The built-in sniffers, in their order, into an empty list. */
void fileformat_installbuiltins();
/* A pattern sniffer owning its pattern (0xFFFF: any byte); dropped when
   the type has a sniffer. */
void fileformat_installpattern(uint32_t type, std::unique_ptr<uint16_t[]> pattern, qlong length);
/* The text test on its own, for those who judge text elsewhere. */
bool fileformat_istext(const unsigned char *bytes, qlong count, bool more_follow);

/* A file's type as a folder listing reports it: from its name (or its
   recorded type), never from its contents; 0 when none. */
uint32_t fileformat_listedtype(const char *name, int16_t path);

/* 1 when a folder of this name is a package: its suffix is registered
   for a bundle type. */
bool fileformat_isbundlename(const char *name);

/* The application object's "fileformat", "definesniffer", "formats",
   "definekind" and "dumpkinds". */
void fileformat_addappmessages(qorclass *c);
/* "definesniffer": type, then one pattern byte per argument (a number its
   value, a symbol its first character, "*" or anything else any byte). A
   message without a leading symbol does nothing. */
void fileformat_definesniffer(object *x, symbol *s, qlong argc, atom *argv);

} // namespace qor
