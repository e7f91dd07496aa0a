/*
** files/formats/fileformat_table.cpp
** The format table: which suffixes name which file types, with a
** description and a kind for each. Built at early start-up with the
** built-in rows, grown by the "fileformat" message and by other
** subsystems, freed at shut-down. Entries are never removed.
*/
#include "files/files_entries.h"
#include "files/formats/fileformat_internal.h"
#include "files/formats/filekind_internal.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cassert>
#include <strings.h>

namespace qor {
namespace {

// A set s_table also serves as the mark that start-up has run: fileformat_ensure tests it alone,
// so both pointers must be created and released together.
std::unique_ptr<FormatTable> s_table;
std::unique_ptr<std::vector<Sniffer>> s_sniffers;

struct BuiltinRow {
    const char *suffix, *type;
    int64_t flags;
    const char *description, *kind;
};

// The order is part of the contract: a suffix look-up answers the first
// entry, so ".pat" is a binary message buffer unless sniffed otherwise.
constexpr BuiltinRow kBuiltins[] = {
    {".txt", "TEXT", 0, "Text file", "textfile"},
    {".wqo", "iLaX", 0, "External object", "object"},
    {".wqe", "iLaF", 0, "Windows 32-bit external object", "object"},
    {".wqe64", "wq64", 0, "Windows 64-bit external object", "object"},
    {".app", "APPL", 0, "Application", "application"},
    {".pat", "qorb", 0, nullptr, "patcher"},
    {".wqb", "qorb", 0, nullptr, "patcher"},
    {".pat", "TEXT", 0, nullptr, "patcher"},
    {".wqf", "wq@c", 0, "Collective", "collective"},
    {".help", "qorb", FILEFORMAT_FLAG_NAMESUFFIX, nullptr, "helpfile"},
    {".help", "TEXT", FILEFORMAT_FLAG_NAMESUFFIX, nullptr, "helpfile"},
    {".qorpat", "JSON", 0, "Qor 5 patcher", "patcher"},
    {".qorhelp", "JSON", FILEFORMAT_FLAG_NAMESUFFIX, "Qor 5 help file", "helpfile"},
    {".strings", "TEXT", 0, nullptr, "stringsfile"},
    {".qdev", "qdev", 0, "Qor for Rira device", "qorforlive"},
    {".qorsnap", "wq@s", 0, "Qor Snapshot", "qorsnapshot"},
    {".qormap", "qMap", 0, "Qor Mappings", "qormappings"},
    {".qorsnip", "qSnp", 0, "Qor Snippet", "snippetfile"},
    {".qorcoll", "qQur", 0, "Qor Collection", "collection"},
    // Code the text editor colours opens in it as text.
    {".js", "TEXT", 0, nullptr, "textfile"},
    {".lua", "TEXT", 0, nullptr, "textfile"},
    {".cpp", "TEXT", 0, nullptr, "textfile"},
    {".cp", "TEXT", 0, nullptr, "textfile"},
    {".yezexpr", "TEXT", 0, nullptr, "textfile"},
};
// Counts the rows up to ".app". By then the three "object" rows are in, and the icon is set for
// that kind; inserting or removing a row above shifts this point.
constexpr size_t kRowsBeforeObjectIcon = 5;

void add_builtin(const BuiltinRow &row) {
    fileformat_add(gensym(row.suffix), gensym(row.type), row.flags,
                   row.description ? gensym(row.description) : nullptr, gensym(row.kind));
}

// Marks the earlier entries too, because type_of_suffix tests only the first one: adding ".pat"
// for "TEXT" must also mark the ".pat" entry for "qorb". The entries are created non-const, so
// casting const away is allowed.
void mark_ambiguous(const char *suffix) {
    const std::vector<const FormatEntry *> same = fileformat_findall(suffix);
    if (same.size() < 2)
        return;
    for (const FormatEntry *entry : same)
        const_cast<FormatEntry *>(entry)->ambiguous = 1;
}

} // namespace

FormatTable *fileformat_table() { return s_table.get(); }

std::vector<Sniffer> *fileformat_sniffers() { return s_sniffers.get(); }

void fileformat_ensure() {
    if (!s_table)
        fileformat_init();
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// unchanged. Null gives an empty string.
std::string fileformat_lower(const char *text) {
    std::string lower = text ? text : "";
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

// The pointer stays valid until fileformat_shutdown: each entry has its own allocation, so growth
// of the vector does not move it.
const FormatEntry *fileformat_find(const char *suffix) {
    if (!s_table || !suffix)
        return nullptr;
    for (const auto &entry : s_table->entries)
        if (::strcasecmp(entry->suffix->name, suffix) == 0)
            return entry.get();
    return nullptr;
}

std::vector<const FormatEntry *> fileformat_findall(const char *suffix) {
    std::vector<const FormatEntry *> found;
    if (!s_table || !suffix)
        return found;
    for (const auto &entry : s_table->entries)
        if (::strcasecmp(entry->suffix->name, suffix) == 0)
            found.push_back(entry.get());
    return found;
}

} // namespace qor

using namespace qor;

extern "C" {

void fileformat_init() {
    if (s_table)
        return;
    // Must be set before any row is added: fileformat_add calls fileformat_ensure, which would
    // otherwise enter this function again.
    s_table = std::make_unique<FormatTable>();
    s_sniffers = std::make_unique<std::vector<Sniffer>>();
    for (size_t i = 0; i < std::size(kBuiltins); ++i) {
        add_builtin(kBuiltins[i]);
        if (i + 1 == kRowsBeforeObjectIcon)
            filekind_iconfileforname(gensym("object"), gensym("object_icon.png"));
    }
    // Needs s_sniffers in place, since fileformat_installsniffer dereferences the list after
    // checking only that the table exists.
    fileformat_installbuiltins();
}

// Every FormatEntry pointer handed out earlier dangles after this. A later fileformat_add would
// build a fresh table holding the built-in rows again.
void fileformat_shutdown() {
    s_table.reset();
    s_sniffers.reset();
}

// Registering a known suffix and type pair again changes only its description, to empty if none is
// given; the first flags stay. The kind is still passed on, so a repeated call can add one.
void fileformat_add(symbol *suffix, symbol *type, int64_t flags, symbol *description,
                    symbol *kind) {
    if (!suffix || !type)
        return;
    fileformat_ensure();
    uint32_t code = 0;
    fileformat_symtofiletype(type, &code);
    symbol *text = description ? description : gensym("");
    FormatEntry *same = nullptr;
    // At most one entry can match, as a pair is never stored twice; running on without a break
    // finds the same entry.
    for (const auto &entry : s_table->entries)
        if (entry->type == code && ::strcasecmp(entry->suffix->name, suffix->name) == 0)
            same = entry.get();
    if (same) {
        same->description = text;
    } else {
        // The table owns the entry and by_type keeps a plain pointer to it, so a new entry must go
        // into both.
        s_table->entries.push_back(std::make_unique<FormatEntry>(FormatEntry{suffix, code, flags, text, 0}));
        s_table->by_type[code].push_back(s_table->entries.back().get());
    }
    // Has to follow the insertion so that the new entry is counted.
    mark_ambiguous(suffix->name);
    if (kind && kind->name[0]) {
        symbol *typesym = nullptr;
        fileformat_filetypetosym(code, &typesym);
        filekind_add(kind, suffix, typesym);
    }
}

void fileformat_addmulti(symbol *suffix, symbol *type, int64_t flags, symbol *description,
                         qlong kindcount, symbol **kinds) {
    // The first kind travels with the entry and the loop below starts at 1: of three kinds,
    // kinds[0] is added here and the other two there.
    fileformat_add(suffix, type, flags, description,
                   kindcount > 0 && kinds ? kinds[0] : gensym(""));
    // fileformat_add returns nothing when it rejects a null suffix or type, so the test is
    // repeated before they are used.
    if (!suffix || !type || !kinds)
        return;
    uint32_t code = 0;
    fileformat_symtofiletype(type, &code);
    symbol *typesym = nullptr;
    fileformat_filetypetosym(code, &typesym);
    for (qlong i = 1; i < kindcount; ++i)
        if (kinds[i] && kinds[i]->name[0])
            filekind_add(kinds[i], suffix, typesym);
}

void fileformat_printlist() {
    if (!s_table)
        return;
    for (const auto &entry : s_table->entries) {
        // Four characters of the type code and the closing zero.
        char type[5];
        fileformat_typetostring(entry->type, type);
        post("%s -> %s, flags %ld, ambiguous %d", entry->suffix->name, type, long(entry->flags),
             int(entry->ambiguous));
    }
}

} // extern "C"
