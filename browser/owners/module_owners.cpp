/*
** browser/owners/module_owners.cpp
** The owners of ready-made module patchers, "browsekort" (the KORT
** package's "kt." patchers) and "browseglimra" (the Glimra package's):
** one tab per folder holding them, results named from their file names
** and described by the "##" text inside them.
*/
#include "browser/owners/owner_kinds.h"
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/symbol.h"

#include <cstring>
#include <vector>

namespace qor::owners {

namespace {

constexpr size_t kTabs = 100; // "All" and 99 categories

// Cuts at the first ".qorpat" wherever it stands, so "delay.qorpat" gives "delay". A name without
// it comes back whole.
std::string cut_at_patcher_suffix(const std::string &name) {
    const size_t at = name.find(".qorpat");
    return at == std::string::npos ? name : name.substr(0, at);
}

// What the two owners share: their base query's folders as tabs and
// their search over the package's clippings.
class ModuleOwner : public Owner {
public:
    // Only the pointers are kept, so the arguments must outlive the owner, as string literals do.
    // The package brings its own SQL quotes and a non-empty order its leading space, since query
    // pastes both in as they are.
    ModuleOwner(const char *classname, const char *package_condition, const char *order)
        : classname_(classname), package_(package_condition), order_(order) {}

    // There is one base statement, at index 0, and none once the categories are done. The
    // subclass's base_text is virtual, so it is called here, on a complete object, and not from
    // the constructor.
    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        if (index != 0 || categories_.done())
            return;
        base_sql_.text = base_text();
        *sql = &base_sql_;
    }
    // The single column of base_text is _path, and its last component becomes a category name.
    void baseresult(qlong, qlong, qlong fields, char **record) override {
        if (fields > 0)
            categories_.add(last_path_component(record[0]));
    }
    // Closes the list that baseresult fed row by row. The tabs and their extra dictionaries are
    // read from it afterwards.
    void finalize() override { categories_.finalize(classname_); }
    // "All" takes tab 0, so the category at index i in names() becomes tab i + 1.
    void filtertab(dictionary **tabs) override {
        *tabs = tabs_dictionary(categories_.names().data(), categories_.names().size(), true);
    }
    // Where the list gives no category for the tab, the dictionary is empty, and query then adds
    // no folder condition.
    void ouc_dictionary(qlong tab, qlong, dictionary **extra) override {
        *extra = category_dictionary(categories_.tab(tab));
    }
    // Joins the fixed package condition, the search text and the chosen folder into one statement.
    // The question marks are filled by position, so the search condition comes before the folder,
    // and their values must keep that order.
    void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) override {
        // Both start empty, so a part that is not filled in adds nothing to the statement.
        categoryowner_statement condition, folder;
        // With flags 0, a text judged shorter than 3 characters matches only at the start of the
        // file name.
        categoryowner_setfiltercondition(condition, "_filename", text, 0);
        if (symbol *category = extra_category(extra)) {
            const std::string esc = like_escaped(category->name);
            // The parentheses hold the OR together. Without them AND would bind tighter, and rows
            // of other packages could pass through the second half.
            folder.text = "AND (_path LIKE ? ESCAPE '\\' OR _path LIKE ? ESCAPE '\\')";
            // The category "my_delays" is escaped to "my\_delays", so its underscore matches only
            // an underscore. The bound patterns are then "my\_delays%" and "%my\_delays%".
            folder.values = {db::BoundValue::of(esc + "%"), db::BoundValue::of("%" + esc + "%")};
        }
        // The statement of the previous search is still in the member, and everything below
        // appends to it.
        query_sql_.clear();
        query_sql_ += std::string("SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS "
                                  "'clipping' AND _package = ") +
                      package_ + " ";
        query_sql_ += condition;
        query_sql_ += " ";
        query_sql_ += folder;
        // The order is " ASC" or empty, and it lands directly behind the column name.
        query_sql_ += std::string(" ORDER BY _filename") + order_;
        *sql = &query_sql_;
    }

protected:
    // The statement must select _path as its first column, because baseresult reads record[0].
    virtual std::string base_text() const = 0;
    // The metadata of a kept row: the description its text carries.
    static dictionary *described(qlong fields, char **record) {
        // The dictionary is made even when the text holds no description, so a kept row always has
        // metadata. The second column of query, _text, is the source, and a null there adds
        // nothing.
        dictionary *d = dictionary_new();
        categoryowner_append_description(fields > 1 ? record[1] : nullptr, d);
        return d;
    }
    // Reads back, from a result's "metadata", the "description" entry that described put there.
    // Null means that either of them is missing.
    static const char *description_of(dictionary *result) {
        object *meta = nullptr;
        const char *text = nullptr;
        if (result && dictionary_getdictionary(result, gensym("metadata"), &meta) == QERR_NONE && meta &&
            dictionary_getstring(reinterpret_cast<dictionary *>(meta), gensym("description"), &text) ==
                QERR_NONE)
            return text;
        return nullptr;
    }
    // Returns a copy, empty when the result or its "filename" is missing, so the callers need no
    // null test.
    static std::string filename_of(dictionary *result) {
        atom a;
        if (!result || dictionary_getatom(result, gensym("filename"), &a) != QERR_NONE)
            return std::string();
        symbol *s = atom_getsym(&a);
        return s ? s->name : "";
    }

    const char *classname_;
    const char *package_;
    const char *order_;
    // Takes kTabs - 1, or 99, because filtertab puts "All" in front of the names.
    CategoryList categories_{kTabs - 1};
};

class KortOwner : public ModuleOwner {
public:
    KortOwner() : ModuleOwner("kort_categoryowner", "'KORT'", " ASC") {}

    // The LIKE condition limits the tabs to folders holding "kt." files. The search in query does
    // not have it, so filter tests the names again.
    std::string base_text() const override {
        return "SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = "
               "'KORT' AND _filename LIKE 'kt.%'";
    }
    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        const char *file = fields > 0 && record[0] ? record[0] : "";
        if (!std::strstr(file, "kt.") || std::strlen(file) < 3) {
            *skip = 1;
            return;
        }
        // Drops the three characters of "kt." and then the suffix, so "kt.reverb.qorpat" shows as
        // "reverb".
        display_ = cut_at_patcher_suffix(file + 3);
        *name = display_.c_str();
        *kind = gensym("clipping");
        *metadata = described(fields, record);
    }
    // The description replaces the file name here, and the name in bold is only the fallback. Both
    // go through markup_text before they join the markup.
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        const char *description = description_of(result);
        details_ = description ? markup_text(description)
                               : "<b>" + markup_text(filename_of(result).c_str()) + "</b><br />";
        *text = details_.c_str();
        *mustfree = 0;
    }
};

class GlimraOwner : public ModuleOwner {
public:
    GlimraOwner() : ModuleOwner("glimra_categoryowner", "'glimra'", "") {}

    std::string base_text() const override {
        return "SELECT _path FROM _things WHERE _status = '' AND  _kind IS 'clipping' AND _package = "
               "'glimra'";
    }
    // Keeps every row, as skip is never set. A null file name gives an empty display name.
    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *,
                dictionary **metadata, symbol **kind) override {
        display_ = cut_at_patcher_suffix(fields > 0 && record[0] ? record[0] : "");
        *name = display_.c_str();
        *kind = gensym("clipping");
        *metadata = described(fields, record);
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        std::string file = filename_of(result);
        // fileformat_stripsuffix works in place on a C string, so the name is copied into a
        // writable buffer with its own terminating zero. An empty name still leaves that one zero
        // to point at.
        std::vector<char> name(file.begin(), file.end());
        name.push_back(0);
        const uint32_t json = FOURCC('J', 'S', 'O', 'N');
        fileformat_stripsuffix(name.data(), &json, 1);
        details_ = "<b>" + markup_text(name.data()) + "</b>";
        // Unlike the KORT details, the name always stays and the description follows it, as in
        // "<b>name</b> - text".
        if (const char *description = description_of(result))
            details_ += " - " + markup_text(description);
        *text = details_.c_str();
        *mustfree = 0;
    }
};

} // namespace

// No message bits are set, so the class answers only the nine messages that every owner has.
const OwnerClassKind kKortKind{"kort_categoryowner", kAllButResultsClass, 0,
                               [](OwnerObject *, symbol *, symbol *) -> Owner * { return new KortOwner; },
                               20, 60, "KORT", "KORT files", "package:kort", "patcher", ".kt", 1};
const OwnerClassKind kGlimraKind{"glimra_categoryowner", kAllButResultsClass, 0,
                                 [](OwnerObject *, symbol *, symbol *) -> Owner * { return new GlimraOwner; },
                                 20, 60, "Glimra", "glimra", "package:glimra", "patcher", "", 1};

} // namespace qor::owners
