/*
** browser/categories/operator_owners.cpp
** The operator owners: no SQL, the operators are the classes registered
** in the language's name space, and the categories are the keys of the
** operator dictionary the code-generator extension binds to the name
** space's symbol (each key's value a dictionary whose keys are the
** operators of that category). The tabs and results read that
** dictionary every time they are asked for, so nothing here goes stale.
*/
#include "browser/categories/operator_owners.h"

#include "browser/owners/category_registry.h"
#include "browser/owners/owner_family.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qor::owners {

namespace {

// What one language's owners share: its name space, the name its
// messages go by, and the categories of the tabs last answered (tab n is
// entry n - 1), at most 99 of them; the rest are logged once.
struct Language {
    const char *name_space;
    const char *name;
    std::vector<symbol *> categories;
    bool told = false;
};
Language g_dsp{"dsp.yez", "yezop_dsp", {}, false};
Language g_wug{"wug.yez", "yezop_wug", {}, false};

constexpr size_t kMaxCategories = 99;

// The keys of a dictionary in their order.
std::vector<symbol *> ordered_keys(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == QERR_NONE && keys)
        out.assign(keys, keys + n);
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}

bool is_dictionary(object *o) { return o && object_classname(o) == gensym("dictionary"); }

class OperatorOwner : public Owner {
public:
    explicit OperatorOwner(Language &language) : language_(language) {}

    void finalize() override {
        qlong n = 0;
        symbol **names = nullptr;
        all_.clear();
        if (class_namespace_getclassnames(gensym(language_.name_space), &n, &names) == QERR_NONE && names)
            for (qlong i = 0; i < n; i++)
                if (names[i] && names[i] != gensym("newobj"))
                    all_.push_back(names[i]);
        sysmem_freeptr(names);
        symbolarray_sort(qlong(all_.size()), all_.data());
        done_ = true;
    }

    void filtertab(dictionary **tabs) override {
        dictionary *operators = operator_dictionary();
        if (!operators) {
            // No tab but "All" is left to name a category.
            language_.categories.clear();
            *tabs = tabs_dictionary(nullptr, 0, true);
            return;
        }
        language_.categories = ordered_keys(operators);
        keep_first_tabs(language_.categories, kMaxCategories, language_.told, language_.name);
        *tabs = tabs_dictionary(language_.categories.data(), language_.categories.size(), true);
    }

    void ouc_dictionary(qlong tab, qlong, dictionary **extra) override {
        const auto &table = language_.categories;
        *extra = category_dictionary(tab >= 1 && size_t(tab) <= table.size() ? table[size_t(tab - 1)] : nullptr);
    }

    void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) override {
        text_ = text ? text : gensym("");
        symbol *category = nullptr;
        category_ = extra && dictionary_getsym(extra, gensym("category"), &category) == QERR_NONE && category
                        ? category
                        : gensym("");
        *sql = nullptr;
    }

    void results(qlong *count, qlong *fields) override {
        *count = *fields = 0;
        dictionary *operators = operator_dictionary();
        if (!operators)
            return;
        results_.clear();
        std::vector<symbol *> in_category;
        const std::vector<symbol *> *candidates = &all_;
        if (category_->name[0] && dictionary_hasentry(operators, category_)) {
            object *d = nullptr;
            if (dictionary_getdictionary(operators, category_, &d) == QERR_NONE && is_dictionary(d))
                in_category = ordered_keys(reinterpret_cast<dictionary *>(d));
            candidates = &in_category;
        }
        const char *text = text_->name;
        const size_t length = std::strlen(text);
        for (symbol *name : *candidates)
            if (!length || !std::strncmp(name->name, text, length) ||
                (length >= 3 && std::strstr(name->name, text)))
                results_.push_back(name);
        *count = qlong(results_.size());
        *fields = 1;
    }

    void nthresult(qlong index, char ***record) override {
        if (index < 0 || size_t(index) >= results_.size()) {
            *record = nullptr;
            return;
        }
        field_[0] = const_cast<char *>(results_[size_t(index)]->name);
        *record = field_;
    }

    void filter(qlong, qlong fields, char **record, dictionary *, const char **name, char *,
                dictionary **metadata, symbol **kind) override {
        display_ = without_extension(fields > 0 ? record[0] : "");
        *name = display_.c_str();
        *kind = gensym("object");
        *metadata = dictionary_new();
    }

    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        details_ = "<b>" + markup_text(result_filename(result)) + "</b><br />";
        *text = details_.c_str();
        *mustfree = 0;
    }

private:
    // The dictionary bound to the name space's symbol; null, with the
    // error posted, when nothing or something else is bound there.
    dictionary *operator_dictionary() const {
        auto *bound = static_cast<object *>(gensym(language_.name_space)->thing);
        if (is_dictionary(bound))
            return reinterpret_cast<dictionary *>(bound);
        error("%s can't get operator dictionary", language_.name);
        return nullptr;
    }

    Language &language_;
    std::vector<symbol *> all_, results_;
    bool done_ = false;
    symbol *text_ = gensym(""), *category_ = gensym("");
    char *field_[1] = {nullptr};
};

template <const OwnerClassKind &K> object *construct(symbol *key, symbol *name_space) {
    return owner_new(K.classname, key, name_space);
}

} // namespace

const OwnerClassKind kYezOpDspKind{"yezop_dsp_categoryowner", kAllButResultsClass, kResults,
                                   [](OwnerObject *, symbol *, symbol *) -> Owner * { return new OperatorOwner(g_dsp); },
                                   20, 40, "Operators", "Yez DSP Operators", "", "", "", 0};
const OwnerClassKind kYezOpWugKind{"yezop_wug_categoryowner", kAllButResultsClass, kResults,
                                   [](OwnerObject *, symbol *, symbol *) -> Owner * { return new OperatorOwner(g_wug); },
                                   20, 40, "Operators", "Yez Plivt Operators", "", "", "", 0};

void yezop_categoryowner_initclass() {
    if (owner_class_make(kYezOpDspKind))
        categoryowner_register(gensym("browseyezop_dsp"), construct<kYezOpDspKind>);
    if (owner_class_make(kYezOpWugKind))
        categoryowner_register(gensym("browseyezop_wug"), construct<kYezOpWugKind>);
}

} // namespace qor::owners
