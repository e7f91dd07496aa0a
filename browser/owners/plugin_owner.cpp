/*
** browser/owners/plugin_owner.cpp
** The plug-in owner "browser_plugin": audio plug-ins and hosted devices,
** one tab per plug-in format or device type found (`_typedesc`).
*/
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"
#include "browser/owners/owner_kinds.h"

#include "qor/dictionary.h"
#include "qor/symbol.h"

namespace qor::owners {

namespace {

// Lists plug-ins and hosted devices from the content index and sorts them under one tab per type
// description. Base query 0 feeds the categories, finalize orders them, and a chosen tab comes
// back through the extra dictionary to narrow the search. Each row found is then turned into a
// name, kind and metadata, from which the details are built. Missing or null columns read as empty
// text throughout.
const char *field(qlong fields, char **record, qlong i) {
    return i < fields && record[i] ? record[i] : "";
}

class PluginOwner : public Owner {
public:
    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        // A null statement means no query. The category list has no way back from done, so it is
        // gathered once in this owner's life.
        if (index != 0 || categories_.done())
            return;
        base_sql_.text = "SELECT _filename, _kind, _type, _typedesc FROM _things WHERE (_kind IS "
                         "'audioplugin' OR _kind IS 'qorforlive') AND _status = '' ";
        *sql = &base_sql_;
    }
    void baseresult(qlong, qlong, qlong fields, char **record) override {
        // Index 3 is _typedesc in the base query's column order; the two must change together. An
        // empty description is dropped by add().
        categories_.add(gensym(field(fields, record, 3)));
    }
    void finalize() override { categories_.finalize("plugin_categoryowner"); }
    void filtertab(dictionary **tabs) override {
        *tabs = tabs_dictionary(categories_.names().data(), categories_.names().size(), true);
    }
    // With categories Alpha and Beta, tab 2 gives Beta, while tab 0 gives a null category.
    void ouc_dictionary(qlong tab, qlong, dictionary **extra) override {
        *extra = category_dictionary(categories_.tab(tab));
    }
    void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) override {
        categoryowner_statement condition, type;
        categoryowner_setfiltercondition(condition, "_filename", text, 0);
        if (symbol *category = extra_category(extra)) {
            // The name is bound as a value, so a quote in it cannot upset the statement. Without a
            // category this part stays empty and all types match.
            type.text = "AND _typedesc IS ?";
            type.values = {db::BoundValue::of(std::string(category->name))};
        }
        query_sql_.clear();
        query_sql_ += "SELECT _filename, _name, _kind, _typedesc FROM _things WHERE (_kind IS "
                      "'audioplugin' OR _kind IS 'qorforlive') ";
        query_sql_ += condition;
        query_sql_ += " ";
        query_sql_ += type;
        query_sql_ += " AND _status = '' ORDER BY _name";
        *sql = &query_sql_;
    }
    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *,
                dictionary **metadata, symbol **kind) override {
        // The row's text is copied into a member because the caller receives a bare pointer, good
        // until the next row is filtered.
        display_ = field(fields, record, 1);
        *name = display_.c_str();
        *kind = gensym(field(fields, record, 2));
        *metadata = category_dictionary(gensym(field(fields, record, 3)));
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        symbol *display = nullptr, *category = nullptr;
        object *meta = nullptr;
        if (result)
            dictionary_getsym(result, gensym("displayname"), &display);
        // This is the dictionary filter() made, whose "category" entry holds the type description.
        if (result && dictionary_getdictionary(result, gensym("metadata"), &meta) == QERR_NONE && meta)
            dictionary_getsym(reinterpret_cast<dictionary *>(meta), gensym("category"), &category);
        // Both names are escaped before they join the markup. The text belongs to this object, so
        // the caller is told not to free it.
        details_ = "<b>" + markup_text(display ? display->name : "") + "</b><br />" +
                   markup_text(category ? category->name : "");
        *text = details_.c_str();
        *mustfree = 0;
    }

private:
    CategoryList categories_{99};
};

} // namespace

const OwnerClassKind kPluginKind{"plugin_categoryowner", kAllButResultsClass, 0,
                                 [](OwnerObject *, symbol *, symbol *) -> Owner * { return new PluginOwner; },
                                 20, 40, "Plug-ins", "Plug-in files", "kind:audioplugin", "", "", 0};

} // namespace qor::owners
