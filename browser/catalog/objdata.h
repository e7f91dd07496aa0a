/*
** browser/catalog/objdata.h
** The object catalogue: every object class with its categories, one-line
** description and palette entry, read from "obj-qlookup.json" of the
** interfaces folder and of the packages, and indexed by category. One per
** process, main thread only.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// What a list admits: (data, name, description, flags, role) -> non-zero.
using objdata_filterfn = qlong (*)(void *data, symbol *name, symbol *digest, qlong flags,
                                   symbol *role);

// Bits of an entry's "flags".
enum : qlong {
    OBJDATA_PALETTE = 1,
    OBJDATA_QUERYKIND = 2, // a row of a query kind (and the filter's flag asking for them)
    OBJDATA_AUDIO = 8,
    OBJDATA_VIDEO = 16,
};

// One category of a filter result: its name and its entries in name
// order without regard to case. A query kind's record owns the entries it
// made; the catalogue's own entries belong to the catalogue.
struct objdata_record {
    symbol *name = nullptr;
    std::vector<dictionary *> entries;
    bool owns_entries = false;

    objdata_record() = default;
    objdata_record(const objdata_record &) = delete;
    objdata_record &operator=(const objdata_record &) = delete;
    objdata_record(objdata_record &&other) noexcept;
    objdata_record &operator=(objdata_record &&other) noexcept;
    ~objdata_record();
};

// The result of a filter, the caller's: records by name.
class objdata_table {
public:
    objdata_record *find(symbol *name);
    // The record of that name, made on first use.
    objdata_record &record(symbol *name);
    void add(objdata_record &&r);
    size_t size() const { return records_.size(); }
    // The records in the order lists walk them (objdata_categoryname_sort).
    std::vector<objdata_record *> sorted();

private:
    std::vector<std::unique_ptr<objdata_record>> records_;
    std::unordered_map<symbol *, size_t> index_;
};

// Reads and indexes the catalogue: 0, or -1 without a main file.
qlong objdata_init();
// The same from a named main file in a folder (start-up passes the
// interfaces folder's "obj-qlookup.json"); the packages' folders follow.
qlong objdata_readfrom(const char *name, int16_t path);
// Forgets the catalogue (tests; the application keeps it to the end).
void objdata_clear();

void objdata_addobjecttocategory(symbol *objectname, symbol *category);
void objdata_setcategorybadge(symbol *category, symbol *badge);
symbol *objdata_getcategorybadge(symbol *category);
qlong objdata_ismemberofcategory(symbol *objectname, symbol *category);
dictionary *objdata_getobjectbynameincategory(symbol *objectname, symbol *category);
// The entry of a class, or null.
dictionary *objdata_getobject(symbol *objectname);
// The class names of a category in name order (empty when unknown).
std::vector<symbol *> objdata_categorymembers(symbol *category);
// Every category that holds an entry with a palette, in the lists' order.
std::vector<symbol *> objdata_palettecategories();

// The entries and query rows that pass the function, by category; null
// without a catalogue. The caller deletes the table.
objdata_table *objdata_performfilter(objdata_filterfn fn, void *data, qlong flags, qlong count,
                                     object **items);
// "Basic" first, then byte order: true when a goes before b.
bool objdata_categoryname_sort(const objdata_record *a, const objdata_record *b);
