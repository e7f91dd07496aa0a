/*
** browser/owners/owner_family.cpp
** The owners' shared mechanisms: category lists, collection tabs with
** their teardown, the include-built-in option and markup-safe details.
*/
#include "browser/owners/owner_family.h"
#include "browser/owners/collection_testers.h"
#include "browser/owners/owner_conditions.h"

#include "browser/browser_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include "boxes/text/textfield.h"
#include "patcher/editing/patcher_editing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qor::owners {

namespace {

// Collects the names behind an owner's filter tabs, keeps the include-built-in check box in step
// with its flag, and builds escaped details text. Base rows go in through the add methods,
// finalize sorts and cuts the lists, and tab lookups then count from 1, with 0 left for "All". A
// collection change empties the lists and clears the done flag at once when the owner is closed,
// otherwise at close. BuiltInCollectionsOwner joins the parts: the option's value picks which of
// its two lists supplies the tabs.
bool by_text(symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; }

} // namespace

// Callers sort first, so the names cut are the last in text order. With a limit of 99 and 103
// names, the log reports 4 and 99 stay. Sharing one flag between calls keeps several lists from
// logging more than once.
void keep_first_tabs(std::vector<symbol *> &names, size_t limit, bool &told, const char *owner) {
    if (names.size() <= limit)
        return;
    if (!told)
        cpost("%s: %zu categories beyond the first %zu are not offered as tabs\n", owner,
              names.size() - limit, limit);
    told = true;
    names.resize(limit);
}

// The set holds symbol pointers, and equal names share one symbol, so a category met in many rows
// is kept once. Null and empty names make no tab.
void CategoryList::add(symbol *name) {
    if (name && name->name[0])
        table_.insert(name);
}

void CategoryList::finalize(const char *owner) {
    // The set is ordered by address, so the copy has to be sorted by text before it is cut.
    list_.assign(table_.begin(), table_.end());
    std::sort(list_.begin(), list_.end(), by_text);
    keep_first_tabs(list_, limit_, told_, owner);
    done_ = true;
}

// Testing n before the cast keeps zero and negative numbers from turning into huge indexes; they
// give null, as does a number past the end.
symbol *CategoryList::tab(qlong n) const {
    return n >= 1 && size_t(n) <= list_.size() ? list_[size_t(n - 1)] : nullptr;
}

// A path that ends in "/" also gives null, since nothing follows its last slash: "a/b" gives "b",
// "a/b/" gives null.
symbol *last_path_component(const char *path) {
    const char *slash = path ? std::strrchr(path, '/') : nullptr;
    return slash && slash[1] ? gensym(slash + 1) : nullptr;
}

CollectionTabs::CollectionTabs(object *owner, size_t lists, size_t limit)
    : owner_(owner), limit_(limit), lists_(lists) {
    // Attaching to the manager is what brings its notices to the owner. Without a manager the
    // lists still work but are not told of changes.
    manager_ = static_cast<object *>(gensym("##collectionmanager##")->thing);
    if (manager_)
        object_attach_byptr(owner_, manager_);
}

CollectionTabs::~CollectionTabs() {
    // The symbol is looked up again because the manager may have gone or been replaced since
    // construction; only the one attached to is detached.
    if (manager_ && gensym("##collectionmanager##")->thing == manager_)
        object_detach_byptr(owner_, manager_);
}

void CollectionTabs::add(size_t list, const char *filename) {
    if (list < lists_.size() && filename)
        categoryowner_testcollectionmembership(owner_, gensym(filename), lists_[list]);
}

void CollectionTabs::finalize() {
    done_ = true;
    closed_ = false;
    // One flag serves all lists, so a finalize logs at most one line even when several lists are
    // too long.
    bool told = false;
    for (auto &list : lists_) {
        categoryowner_sortcollectionlist(list);
        keep_first_tabs(list, limit_, told, object_classname(owner_)->name);
    }
}

// A false answer tells the owner to try the notice against its other senders. While the owner is
// open the tabs on screen still index these lists, so the change is only noted and close does the
// teardown.
bool CollectionTabs::notify(object *sender, symbol *msg, void *data) {
    if (!categoryowner_handlecollectionnotify(owner_, sender, msg, data))
        return false;
    if (closed_)
        teardown();
    else
        pending_ = true;
    return true;
}

void CollectionTabs::close() {
    closed_ = true;
    if (pending_) {
        teardown();
        pending_ = false;
    }
}

void CollectionTabs::teardown() {
    // Lists that were not finalized are left alone, so a notice during gathering does not throw
    // away rows already added.
    if (!done_)
        return;
    // Assigning a new vector gives up the storage as well as the names.
    for (auto &list : lists_)
        list = std::vector<symbol *>();
    if (drop_)
        drop_();
    // With this false, an owner that checks done() in its base query gathers the lists afresh.
    done_ = false;
}

// Only n is checked; the list index must be below the count given at construction.
symbol *CollectionTabs::tab(size_t list, qlong n) const {
    const auto &names = lists_[list];
    return n >= 1 && size_t(n) <= names.size() ? names[size_t(n - 1)] : nullptr;
}

dictionary *CollectionTabs::tabs(size_t list) const {
    return tabs_dictionary(lists_[list].data(), lists_[list].size(), true);
}

bool CollectionTabs::excluded(dictionary *extra, const char *filename) {
    symbol *category = extra_category(extra);
    return category && !categoryowner_isfileincollection(gensym(filename ? filename : ""), category);
}

void BuiltInOption::define(const char *preference, const char *label, char *flag) {
    preferences_defineoption(preference, label, "interface", flag, nullptr, 0);
}

void BuiltInOption::layout(object *owner, object *window, object *patcher, qrect *area) {
    // Stored on every call, even when the boxes exist, because notices are later sent on to this
    // browser.
    browser = window;
    if (!radio_ && patcher && area) {
        patcher_ = patcher;
        radio_ = newobject_sprintf(patcher,
                                   "@qorclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f "
                                   "%.2f %.2f @bgcolor 0 0 0 0",
                                   area->x + look_.radio_x, area->y + look_.radio_y, 24.0,
                                   look_.radio_height);
        if (radio_) {
            jcolor_linkcolor(radio_, gensym("toolbar_enabled_off"), gensym("activecolor"));
            // The attachment lets the owner hear the box's "modified" and "free" notices, which
            // modified() and forget() answer.
            object_attach_byptr_register(owner, radio_, gensym("nobox"));
        }
        // The font's name and the translated text are set as values, never
        // parsed out of the creation text.
        comment_ = newobject_sprintf(patcher, "@qorclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11",
                                     area->x + look_.comment_x, area->y + look_.comment_y, 115.0,
                                     look_.comment_height);
        if (comment_) {
            if (symbol *font = preferences_getsystemfontname())
                object_attr_setsym(comment_, gensym("fontname"), font);
            atom text;
            atom_setsym(&text, gensym_tr(look_.text));
            object_method_typed(comment_, gensym("set"), 1, &text, nullptr);
            jcolor_linkcolor(comment_, gensym("toolbar_enabled_off"), gensym("textcolor"));
            object_attach_byptr_register(owner, comment_, gensym("nobox"));
            // A text too long for its 115 pixels takes the room the area
            // has rather than wrapping into what lies below.
            const double left = area->x + look_.comment_x;
            // With the area at 0 and 200 wide, the comment starts at 22 and has 178 pixels: a 150
            // pixel text gets 150, a 250 pixel one gets 178. A narrow area never shrinks it below
            // 115.
            const double room = area->x + area->width - left;
            const double wanted = textfield_onelinewidth(comment_);
            if (wanted > 115.0)
                object_attr_set_xywh(comment_, gensym("patching_rect"), left, area->y + look_.comment_y,
                                     std::min(wanted, std::max(115.0, room)), look_.comment_height);
        }
    }
    // Outside the creation block, so boxes kept from an earlier layout also show the current
    // value.
    if (radio_)
        object_method(radio_, gensym("set"), qlong(include));
}

bool BuiltInOption::modified(object *sender) {
    // A notice with no sender is taken as the option's own.
    if (!radio_ || (sender && sender != radio_))
        return false;
    qlong argc = 0;
    atom *argv = nullptr;
    qlong value = 0;
    if (object_getvalueof(radio_, &argc, &argv) == QERR_NONE && argc > 0)
        value = atom_getlong(argv);
    sysmem_freeptr(argv);
    // Any nonzero value becomes 1, and an empty or failed read counts as unchecked.
    include = value != 0;
    *flag_ = include;
    if (preference_)
        preferences_setchar(preference_, include);
    return true;
}

// The box is already being freed by its patcher, so the pointer is only cleared; otherwise drop()
// would delete it again. The sender test keeps a null sender from matching an empty slot.
bool BuiltInOption::forget(object *sender) {
    for (object **box : {&radio_, &comment_})
        if (sender && *box == sender) {
            *box = nullptr;
            return true;
        }
    return false;
}

// Pointers are cleared as boxes go, so the destructor's call after close finds nothing to do and a
// later layout can build new boxes.
void BuiltInOption::drop() {
    for (object **box : {&radio_, &comment_})
        if (*box) {
            if (patcher_)
                jpatcher_deleteobj(patcher_, *box);
            else
                object_free(*box);
            *box = nullptr;
        }
    patcher_ = nullptr;
}

std::string markup_text(const char *text) {
    if (!text)
        return std::string();
    // The hook's escaping is preferred when installed. Its buffer is copied and then freed here,
    // and a null buffer gives an empty string.
    if (auto escape = browser_hooks().markup_escapedtext) {
        char *out = nullptr;
        escape(text, &out);
        std::string s = out ? out : "";
        sysmem_freeptr(out);
        return s;
    }
    return html_escaped(text);
}

// One pass over the input, so the ampersand of an inserted entity is not escaped again. Quotes
// pass unchanged, which suits element text but not attribute values.
std::string html_escaped(const char *text) {
    std::string s;
    for (const char *p = text ? text : ""; *p; p++)
        switch (*p) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        default: s += *p;
        }
    return s;
}

std::string picture_details(dictionary *result) {
    std::string details = "<b>" + markup_text(result_filename(result)) + "</b> ";
    if (dictionary *meta = result_metadata(result)) {
        qlong n = 0;
        atom *dims = nullptr;
        if (dictionary_getatoms(meta, gensym("dimensions"), &n, &dims) == QERR_NONE && n >= 2) {
            // Two 64-bit numbers of at most 20 characters, the punctuation and the terminator need
            // 46 bytes, so 64 is enough.
            char size[64];
            std::snprintf(size, sizeof size, "(%lld x %lld)", (long long)atom_getlong(dims),
                          (long long)atom_getlong(dims + 1));
            details += size;
        }
        if (const char *path = entry_text(meta, "path"))
            details += "<br />" + markup_text(path);
    }
    return details;
}

// A missing preferences dictionary, a missing key and an empty name all fall back to "photogrid".
symbol *remembered_view(const char *key) {
    symbol *s = nullptr;
    dictionary *prefs = simpleprefs_dictionary();
    if (!prefs || dictionary_getsym(prefs, gensym(key), &s) != QERR_NONE || !s || !s->name[0])
        return gensym("photogrid");
    return s;
}

void remember_view(const char *key, symbol *classname) {
    if (dictionary *prefs = simpleprefs_dictionary())
        dictionary_appendsym(prefs, gensym(key), classname ? classname : gensym("photogrid"));
}

// Two lists match the two base queries, and 99 collections plus "All" make at most 100 tabs.
BuiltInCollectionsOwner::BuiltInCollectionsOwner(OwnerObject *x, const char *view_key, const char *preference,
                                                 char *flag)
    : tabs_(&x->ob, 2, 99), option_(preference, flag), view_key_(view_key) {
    x->attrs.results_classname = remembered_view(view_key);
}

std::string BuiltInCollectionsOwner::base_factory_condition(qlong index) {
    std::string factory;
    categoryowner_setfactorycontentcondition(factory, index == 0 ? 0 : 1);
    return factory;
}

// The result points at a member, so it holds only until the next search. The head must end with a
// space and the tail begin with one, as none is added at those joins.
const categoryowner_statement *BuiltInCollectionsOwner::search_statement(symbol *text, const char *head,
                                                                         const char *tail) {
    categoryowner_statement condition;
    categoryowner_setfiltercondition(condition, "_filename", text, 0);
    std::string factory;
    categoryowner_setfactorycontentcondition(factory, option_.include);
    query_sql_.clear();
    query_sql_ += head;
    query_sql_ += condition;
    query_sql_ += " " + factory + tail;
    return &query_sql_;
}

// The base query's number is also the list's number, and the file name must be its first column.
void BuiltInCollectionsOwner::baseresult(qlong index, qlong, qlong fields, char **record) {
    if (fields > 0)
        tabs_.add(size_t(index), record[0]);
}

void BuiltInCollectionsOwner::ouc_dictionary(qlong tab, qlong, dictionary **extra) {
    *extra = category_dictionary(tabs_.tab(in_force(), tab));
}

void BuiltInCollectionsOwner::option_layout(object *window, object *patcher, object *, qrect *area) {
    option_.layout(&self->ob, window, patcher, area);
}

void BuiltInCollectionsOwner::notify(symbol *, symbol *msg, object *sender, void *data) {
    if (tabs_.notify(sender, msg, data))
        return;
    if (msg == gensym("free") && option_.forget(sender))
        return;
    // modified() updates the flag as it answers, so it runs before the browser test: with no
    // browser the option still changes but nothing is refreshed. Tabs are rebuilt before the
    // search because the list in force has switched.
    if (msg == gensym("modified") && option_.modified(sender) && option_.browser) {
        object_method(option_.browser, gensym("updatefiltertabs"));
        object_method(option_.browser, gensym("sendquery"));
    }
}

void BuiltInCollectionsOwner::close() {
    tabs_.close();
    remember_view(view_key_, attrs().results_classname);
    option_.drop();
}

} // namespace qor::owners
