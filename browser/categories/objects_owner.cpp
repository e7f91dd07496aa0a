/*
** browser/categories/objects_owner.cpp
** The objects owner "browser_objects": the object classes of the content
** index, a tab for every package that provides some, each tab's sub-menu
** the labels its objects' tags give, the operator and math objects hidden
** unless the option shows them, and the help and reference page of the
** object last shown in the details.
**
** The packages are read once per owner: base query 0 lists them, query n
** reads the tags of package n. Package names and tags reach the SQL only
** as bound values.
*/
#include "browser/categories/objects_owner.h"

#include "browser/owners/category_registry.h"
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"

#include "boxes/base/boxes_hooks.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace qor::owners {

namespace {

// Builds the package tabs and the result list of the object browser out of the content index. Base
// query 0 gathers package names into a shared list, the base queries from 1 up gather the tags of
// one package apiece, and finalize sorts the labels, builds the tab dictionary and drops the
// shared list. From then on tab n stands for entry n - 1 of packages_ and tab 0 for all packages;
// ouc_dictionary turns these positions into the names that query filters by. The base queries must
// run in order.
constexpr const char *kObjectRows = "_status = '' AND _kind = 'object' AND (_type IS NULL OR  _type = 'iLaX')";

// The package names the first base query gathers, shared by every objects
// owner until one of them has built its tabs.
std::vector<symbol *> *g_package_list = nullptr;

const OptionLook kMathLook{5, 2, 24, 23, 2, 24, "Show Math Operators"};

// Tags run up to the next comma; the commas and white space after one are
// skipped.
template <class F> void each_tag(const char *tags, F &&take) {
    // "Filters, Gain" gives "Filters" and "Gain". A null or empty text gives nothing, and a
    // doubled comma between two tags gives no empty tag.
    const char *p = tags;
    while (p && *p) {
        const char *end = std::strchr(p, ',');
        if (!end)
            end = p + std::strlen(p);
        take(std::string(p, end));
        p = end;
        while (*p == ',' || std::isspace(static_cast<unsigned char>(*p)))
            p++;
    }
}

// Bytes from 0x80 up are left alone, so a multi-byte UTF-8 letter is not broken. An index at the
// end does nothing, which tag_label relies on when a tag is no longer than the package name.
void upper_first(std::string &s, size_t at) {
    if (at < s.size() && static_cast<unsigned char>(s[at]) < 0x80)
        s[at] = char(std::toupper(static_cast<unsigned char>(s[at])));
}

// One tab. Symbols are interned, so equal names share a pointer and can key the map by it.
// Sub-menu entry k is labels[k - 1]; entry 0 is "All".
struct Package {
    symbol *name;
    std::unordered_map<symbol *, symbol *> values; // label -> tag
    std::vector<symbol *> labels;                  // sorted at finalize
};

class ObjectsOwner : public Owner {
public:
    // Answers null when there is nothing to ask: after finalize, or past the last package. With 3
    // packages gathered, 1 to 3 give a statement and 4 gives null. The answer points into
    // base_sql_, which the next statement overwrites.
    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        if (done_)
            return;
        if (index == 0) {
            base_sql_.clear();
            base_sql_ += std::string("SELECT DISTINCT _package FROM _things WHERE ") + kObjectRows +
                         " GROUP BY LOWER(_package)";
            *sql = &base_sql_;
        } else if (g_package_list && size_t(index) <= g_package_list->size()) {
            base_sql_.clear();
            base_sql_ += std::string("SELECT _tags FROM _things WHERE ") + kObjectRows + " AND _package = ?";
            base_sql_.values = {db::BoundValue::of(std::string((*g_package_list)[size_t(index - 1)]->name))};
            *sql = &base_sql_;
        }
    }

    void baseresult(qlong index, qlong, qlong fields, char **record) override {
        const char *field = fields > 0 ? record[0] : nullptr;
        if (index == 0) {
            if (!field || !field[0] || !std::strcmp(field, "testpackage"))
                return;
            if (!g_package_list)
                g_package_list = new std::vector<symbol *>;
            g_package_list->push_back(gensym(field));
            return;
        }
        build_table();
        if (index < 1 || size_t(index) > packages_.size())
            return;
        Package &package = packages_[size_t(index - 1)];
        each_tag(field, [&](std::string tag) {
            TagLabel t = tag_label(package.name->name, std::move(tag));
            symbol *label = gensym(t.label.c_str());
            // The first tag to give a label keeps it; a later tag with the same label is dropped,
            // so a label stands for one value.
            if (package.values.find(label) == package.values.end())
                package.values.emplace(label, gensym(t.value.c_str()));
        });
    }

    void finalize() override {
        if (done_)
            return;
        // Needed when no tag row came in: the packages still get their tabs, with "All" alone in
        // the sub-menu.
        build_table();
        for (Package &p : packages_) {
            p.labels.clear();
            for (const auto &[label, value] : p.values)
                p.labels.push_back(label);
            // The map has no order of its own, and make_tabs copies the labels as they stand, so
            // the sorting comes first.
            symbolarray_sort(qlong(p.labels.size()), p.labels.data());
        }
        make_tabs();
        // The names live on in packages_, and done_ keeps this owner from asking again. Clearing
        // the shared pointer lets another owner gather a new list.
        delete g_package_list;
        g_package_list = nullptr;
        done_ = true;
    }

    void filtertab(dictionary **tabs) override {
        if (!tabs_)
            make_tabs();
        *tabs = dictionary_clone(tabs_);
    }

    // Counts the labels without the "All" that make_tabs puts in front: 3 labels give 3 here but 4
    // sub-menu entries. Tab 0 and tabs past the last package give 0.
    void submenucount(qlong tab, qlong *count) const {
        *count = tab >= 1 && size_t(tab) <= packages_.size() ? qlong(packages_[size_t(tab - 1)].labels.size()) : 0;
    }

    void ouc_dictionary(qlong tab, qlong subtab, dictionary **extra) override {
        *extra = dictionary_new();
        if (tab < 1 || size_t(tab) > packages_.size()) {
            dictionary_appendsym(*extra, gensym("category"), gensym_tr("All"));
            return;
        }
        const Package &p = packages_[size_t(tab - 1)];
        dictionary_appendsym(*extra, gensym("category"), p.name);
        symbol *sub = subtab >= 1 && size_t(subtab) <= p.labels.size() ? p.labels[size_t(subtab - 1)]
                                                                        : gensym_tr("All");
        dictionary_appendsym(*extra, gensym("subcategory"), sub);
    }

    void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) override {
        // Compared by pointer below, so it has to be the same translated symbol that
        // ouc_dictionary puts into the dictionary.
        symbol *all = gensym_tr("All");
        symbol *category = entry(extra, "category", all);
        symbol *subcategory = entry(extra, "subcategory", all);
        categoryowner_statement package, name, tags;
        if (category != all) {
            package.text = "AND _package = ?";
            package.values = {db::BoundValue::of(std::string(category->name))};
        }
        categoryowner_setfiltercondition(name, "_name", text, 1);
        if (subcategory != all)
            if (symbol *tag = tag_of(category, subcategory)) {
                // The tag becomes part of a LIKE pattern, so its own wildcards are escaped with
                // the backslash the ESCAPE clause names. "Filters" gives "Filters%" for the start
                // of the list and "%,Filters%" for a place after a comma.
                const std::string esc = like_escaped(tag->name);
                tags.text = "AND (_tags LIKE ? ESCAPE '\\' OR _tags LIKE ? ESCAPE '\\')";
                tags.values = {db::BoundValue::of(esc + "%"), db::BoundValue::of("%," + esc + "%")};
            }
        query_sql_.clear();
        query_sql_ += "SELECT _name FROM _things WHERE _kind = 'object' AND (_type IS NULL OR _type = "
                      "'iLaX') AND _status = '' ";
        query_sql_ += package;
        query_sql_ += " ";
        query_sql_ += name;
        query_sql_ += " ";
        query_sql_ += tags;
        query_sql_ += " ";
        // Objects without tags are no operators: a bare NOT LIKE would
        // leave them out too, and every built-in class has none.
        if (!operators)
            query_sql_ += "AND (_tags IS NULL OR (_tags NOT LIKE 'Operator%' AND _tags NOT LIKE "
                          "'%,Operator%' AND _tags NOT LIKE 'Math%' AND _tags NOT LIKE '%,Math%'))";
        query_sql_ += " ORDER BY _name";
        *sql = &query_sql_;
    }

    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *,
                dictionary **metadata, symbol **kind) override {
        display_ = fields > 0 && record[0] ? record[0] : "";
        *name = display_.c_str();
        *kind = gensym("object");
        *metadata = nullptr;
    }

    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        // An early return hands out an empty text and leaves shown_ alone, so help and ref stay
        // with the last object shown.
        details_.clear();
        *mustfree = 0;
        *text = details_.c_str();
        atom a;
        if (!result || dictionary_getatom(result, gensym("filename"), &a) != QERR_NONE)
            return;
        symbol *name = atom_getsym(&a);
        shown_ = name;
        const char *digest = "";
        if (auto refinfo = boxes_hooks().class_refinfo)
            if (dictionary *info = refinfo(gensym("box"), name))
                if (dictionary_getstring(info, gensym("digest"), &digest) != QERR_NONE || !digest)
                    digest = "";
        // The digest is plain text as well: an "&" in it would break the
        // markup of the whole pane.
        details_ = "<b>" + html_escaped(name->name) + "</b> - " + html_escaped(digest);
        *text = details_.c_str();
    }

    void option_layout(object *window, object *patcher, object *, qrect *area) override {
        // The "operators" attribute can change between layouts, so its current value is copied in
        // before the option is laid out.
        option_.include = operators;
        option_.layout(&self->ob, window, patcher, area);
    }

    void notify(symbol *, symbol *msg, object *sender, void *) override {
        if (msg == gensym("free") && option_.forget(sender))
            return;
        // The option decides which rows query asks for, so a change makes the browser send its
        // query again.
        if (msg == gensym("modified") && option_.modified(sender) && option_.browser)
            object_method(option_.browser, gensym("sendquery"));
    }

    void close() override { option_.drop(); }

    void help() const {
        if (shown_)
            objects_owner_calls().openhelp(shown_->name);
    }
    void ref() const {
        if (shown_)
            objects_owner_calls().openrefpage(shown_->name);
    }

    char operators = 0;
    symbol *rolename = gensym("object");

    ~ObjectsOwner() override {
        cpost("objects_categoryowner_free\n");
        if (tabs_)
            object_free(tabs_);
    }

private:
    static symbol *entry(dictionary *extra, const char *key, symbol *fallback) {
        symbol *s = nullptr;
        if (!extra || dictionary_getsym(extra, gensym(key), &s) != QERR_NONE || !s)
            return fallback;
        return s;
    }

    // The tag value of a label of the named package (of the first package
    // when the name is none), or null.
    symbol *tag_of(symbol *category, symbol *label) const {
        // Ruled out first, because an unknown category falls back to entry 0 below.
        if (packages_.empty())
            return nullptr;
        auto at = index_.find(category);
        const Package &p = packages_[at == index_.end() ? 0 : at->second];
        auto value = p.values.find(label);
        return value == p.values.end() ? nullptr : value->second;
    }

    // Without a list built_ stays false, so a call that comes too early does no harm and a later
    // one can still build. The names A and B become packages_[0] and packages_[1], and index_ maps
    // A to 0 and B to 1. After that the table takes no more packages.
    void build_table() {
        if (built_ || !g_package_list)
            return;
        built_ = true;
        for (symbol *name : *g_package_list) {
            index_.emplace(name, packages_.size());
            packages_.push_back(Package{name, {}, {}});
        }
    }

    void make_tabs() {
        std::vector<symbol *> names;
        for (const Package &p : packages_)
            names.push_back(p.name);
        // The tabs can be built twice, by an early filtertab and again by finalize, so the former
        // dictionary is freed.
        if (tabs_)
            object_free(tabs_);
        tabs_ = tabs_dictionary(names.data(), names.size(), true);
        qlong n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(tabs_, gensym("tabs"), &n, &av) != QERR_NONE)
            return;
        // Entry 0 is the tab for all packages and gets no sub-menu; entry i belongs to packages_[i
        // - 1].
        for (qlong i = 1; i < n && size_t(i) <= packages_.size(); i++) {
            const Package &p = packages_[size_t(i - 1)];
            std::vector<atom> subs(p.labels.size() + 1);
            atom_setsym(&subs[0], gensym_tr("All"));
            for (size_t k = 0; k < p.labels.size(); k++)
                atom_setsym(&subs[k + 1], p.labels[k]);
            dictionary_appendatoms(static_cast<dictionary *>(atom_getobj(av + i)), gensym("subcategories"),
                                   qlong(subs.size()), subs.data());
        }
    }

    symbol *shown_ = nullptr;
    dictionary *tabs_ = nullptr;
    std::vector<Package> packages_;
    std::unordered_map<symbol *, size_t> index_;
    bool built_ = false, done_ = false;
    BuiltInOption option_{nullptr, &operators, kMathLook};
};

// The cast is unchecked. It holds because the factory in kObjectsKind makes an ObjectsOwner and
// these functions are added to that class alone.
ObjectsOwner *objects_of(OwnerObject *x) { return static_cast<ObjectsOwner *>(x->impl); }

void m_submenucount(OwnerObject *x, qlong tab, qlong *count) { objects_of(x)->submenucount(tab, count); }
void m_help(OwnerObject *x, symbol *, qlong, atom *) { objects_of(x)->help(); }
void m_ref(OwnerObject *x, symbol *, qlong, atom *) { objects_of(x)->ref(); }

// An attribute's one value into the getter's atoms.
qerr answer(qlong *argc, atom **argv, const atom &value) {
    // A caller that brings room for an atom has it filled; otherwise a new atom is allocated and
    // handed back through argv.
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 1;
    **argv = value;
    return QERR_NONE;
}
qerr operators_get(OwnerObject *x, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setlong(&a, objects_of(x)->operators);
    return answer(argc, argv, a);
}
qerr operators_set(OwnerObject *x, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        objects_of(x)->operators = atom_getlong(argv) != 0;
    return QERR_NONE;
}
qerr rolename_get(OwnerObject *x, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setsym(&a, objects_of(x)->rolename);
    return answer(argc, argv, a);
}
qerr rolename_set(OwnerObject *x, object *, qlong argc, atom *argv) {
    // A null symbol is refused, so rolename, which starts as "object", stays non-null for the
    // getter.
    if (argc > 0 && argv && atom_getsym(argv))
        objects_of(x)->rolename = atom_getsym(argv);
    return QERR_NONE;
}

object *construct(symbol *key, symbol *name_space) {
    return owner_new(kObjectsKind.classname, key, name_space);
}

} // namespace

// In the package "audio" the tag "audio filters" gives the label "Filters" and the value "audio
// Filters"; the tag "gain" gives "Gain" for both. The package name is matched case by case. The
// value can differ from the stored tag in the case of one letter, so the LIKE in query must ignore
// case to find it.
TagLabel tag_label(const char *package, std::string tag) {
    const size_t n = package ? std::strlen(package) : 0;
    if (n && tag.compare(0, n, package) == 0) {
        size_t at = n;
        while (at < tag.size() && (tag[at] == ' ' || tag[at] == '\t'))
            at++;
        upper_first(tag, at);
        return {tag.substr(at), tag};
    }
    upper_first(tag, 0);
    return {tag, tag};
}

ObjectsOwnerCalls &objects_owner_calls() {
    static ObjectsOwnerCalls calls{classname_openhelp, classname_openrefpage};
    return calls;
}

const OwnerClassKind kObjectsKind{"objects_categoryowner", kAllButResultsClass & ~unsigned(kPrefix),
                                  kNotify | kClose | kOptionLayout,
                                  [](OwnerObject *, symbol *, symbol *) -> Owner * { return new ObjectsOwner; },
                                  22, 60, "Objects", "objects", "kind:object factory:true", "object", "", 0};

void objects_categoryowner_initclass() {
    // The static initialiser runs once: a second call registers nothing again, and a class that
    // could not be made is not retried.
    static qorclass *made = [] {
        qorclass *c = owner_class_make(kObjectsKind);
        if (!c)
            return c;
        // ATOM_CANT hands the C arguments over unconverted, so the signature of m_submenucount
        // must match what its callers pass.
        class_addmethod(c, as_method(m_submenucount), "submenucount", ATOM_CANT, 0);
        class_addmethod(c, as_method(m_help), "help", ATOM_GIMME, 0);
        class_addmethod(c, as_method(m_ref), "ref", ATOM_GIMME, 0);
        // The values live in the ObjectsOwner behind impl and not at an offset in the object, so
        // both attributes go through a getter and a setter.
        class_addattr(c, attr_offset_new(gensym("rolename"), gensym("symbol"), 0, as_method(rolename_get),
                                         as_method(rolename_set), 0));
        class_addattr(c, attr_offset_new(gensym("operators"), gensym("char"), 0, as_method(operators_get),
                                         as_method(operators_set), 0));
        class_attr_addattr_parse(c, gensym("operators"), gensym("label"), gensym("symbol"), 0,
                                 "\"Show Math Operators\"");
        categoryowner_register(gensym("browser_objects"), construct);
        return c;
    }();
    (void)made;
}

} // namespace qor::owners

extern "C" qerr qor_exportobjects(symbol *) { return QERR_NONE; }
