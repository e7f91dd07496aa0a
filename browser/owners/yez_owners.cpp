/*
** browser/owners/yez_owners.cpp
** The code-generator file owners "browseyezdsp" and "browseyezwug": one
** tab, the files of their kind found by name.
*/
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"
#include "browser/owners/owner_kinds.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/symbol.h"

namespace qor::owners {

namespace {

// Lists the files of one kind in the browser, the kind string given at construction deciding both
// what the SQL selects and which symbol each row carries. A query builds the SELECT text, each row
// it yields goes through filter for its display name, and makedetails renders the heading of a
// chosen file. The SQL, name and details handed out are pointers into members, so each holds only
// until the next call of the same method or the end of the object.
class YezOwner : public Owner {
public:
    explicit YezOwner(const char *kind) : kind_(kind) {}

    void finalize() override { done_ = true; }
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        categoryowner_statement condition;
        categoryowner_setfiltercondition(condition, "_filename", text, 0);
        query_sql_.clear();
        // The kind goes between the quotes as it stands, so it has to be plain text without a
        // quote of its own; yezdsp gives _kind IS 'yezdsp'.
        query_sql_ += std::string("SELECT _filename FROM _things WHERE _kind IS '") + kind_ + "' ";
        query_sql_ += condition;
        query_sql_ += " AND _status = '' ORDER BY _filename";
        *sql = &query_sql_;
    }
    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *,
                dictionary **metadata, symbol **kind) override {
        // A row without fields has no record[0] to read and gets the name of an empty string.
        display_ = without_extension(fields > 0 ? record[0] : "");
        *name = display_.c_str();
        *kind = gensym(kind_);
        *metadata = dictionary_new();
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        atom a;
        // A null dictionary or a missing "filename" gives a null symbol, and the details are then
        // an empty bold heading.
        symbol *file = result && dictionary_getatom(result, gensym("filename"), &a) == QERR_NONE
                           ? atom_getsym(&a)
                           : nullptr;
        details_ = "<b>" + markup_text(file ? file->name : "") + "</b><br />";
        *text = details_.c_str();
        *mustfree = 0;
    }

private:
    // Kept as a pointer, not copied, so the text must outlive the object; the two factories below
    // pass literals.
    const char *kind_;
    bool done_ = false;
};

} // namespace

const OwnerClassKind kYezDspKind{"yezdsp_categoryowner", kAllButResultsClass, 0,
                                 [](OwnerObject *, symbol *, symbol *) -> Owner * { return new YezOwner("yezdsp"); },
                                 20, 40, "Yez DSP", "Yez DSP files", "kind:yezdsp", "", "", 0};
const OwnerClassKind kYezWugKind{"yezwug_categoryowner", kAllButResultsClass, 0,
                                 [](OwnerObject *, symbol *, symbol *) -> Owner * { return new YezOwner("yezwug"); },
                                 20, 40, "Yez Plivet", "Yez Plivet files", "kind:yezwug", "", "", 0};

} // namespace qor::owners
