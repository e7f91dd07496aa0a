/*
** browser/owners/owner_family.h
** What several owners share: the category list their base rows build
** (KORT, Glimra, plug-ins), the collection tabs that follow collection
** changes (images, videos, snippets), the include-built-in option
** (audio, images, videos) and details text made safe for markup.
*/
#pragma once

#include "browser/owners/owner_class.h"

#include "qor/geometry.h"
#include "qor/types.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qor::owners {

// Category names gathered from base rows, sorted once the base queries are
// over; a tab array keeps the first `limit` of them, and the rest are
// written to the log once.
class CategoryList {
public:
    explicit CategoryList(size_t limit) : limit_(limit) {}
    void add(symbol *name);
    void finalize(const char *owner);
    bool done() const { return done_; }
    const std::vector<symbol *> &names() const { return list_; }
    // Tab n (from 1) is category n - 1.
    symbol *tab(qlong n) const;

private:
    size_t limit_;
    bool done_ = false;
    bool told_ = false;
    std::set<symbol *> table_;
    std::vector<symbol *> list_;
};

// Keeps the first `limit` tab names; the owner says once (through `told`)
// that it leaves the rest out.
void keep_first_tabs(std::vector<symbol *> &names, size_t limit, bool &told, const char *owner);

// The last component of a folder's path; null when it has no "/".
symbol *last_path_component(const char *path);

// Collection tabs: lists of the collections that hold the owner's files,
// one list a base query, kept until a collection change tears them down
// (at once while the owner is closed, else when it closes).
class CollectionTabs {
public:
    CollectionTabs(object *owner, size_t lists, size_t limit);
    ~CollectionTabs();
    bool done() const { return done_; }
    bool closed() const { return closed_; }
    bool pending() const { return pending_; }
    void add(size_t list, const char *filename);
    void finalize();
    // Answers 1 when the notice was a collection change.
    bool notify(object *sender, symbol *msg, void *data);
    void close();
    const std::vector<symbol *> &list(size_t n) const { return lists_[n]; }
    // The collection of tab n (from 1, after "All") of a list; null else.
    symbol *tab(size_t list, qlong n) const;
    // Filter tabs of a list: "All", then its collections.
    dictionary *tabs(size_t list) const;
    // Whether a row's file is left out by the extra dictionary's category.
    static bool excluded(dictionary *extra, const char *filename);
    // What the owner drops besides the lists when they are torn down.
    void on_teardown(std::function<void()> drop) { drop_ = std::move(drop); }

private:
    void teardown();
    std::function<void()> drop_;
    object *owner_;
    object *manager_ = nullptr;
    size_t limit_;
    bool done_ = false, closed_ = false, pending_ = false;
    std::vector<std::vector<symbol *>> lists_;
};

// Where an option's check box and comment sit in the browser's option
// area (offsets from its corner, heights) and what the comment says
// (translated).
struct OptionLook {
    double radio_x, radio_y, radio_height;
    double comment_x, comment_y, comment_height;
    const char *text;
};
inline constexpr OptionLook kBuiltInLook{3, 4, 20, 22, 4, 20, "Include Built-in Content"};

// The include-built-in option of a category: a preference in "interface"
// and the check box with its comment in the browser's option area. An
// option of another look may keep its flag without a preference (null).
class BuiltInOption {
public:
    BuiltInOption(const char *preference, char *flag, const OptionLook &look = kBuiltInLook)
        : preference_(preference), flag_(flag), look_(look) {
        include = *flag ? 1 : 0;
    }
    ~BuiltInOption() { drop(); }
    char include;
    object *browser = nullptr;
    void layout(object *owner, object *browser, object *patcher, qrect *area);
    // A "modified" notice: the flag and the preference follow the check
    // box. True when it came from the option's own box.
    bool modified(object *sender);
    void drop();
    // A "free" notice: the browser's patcher freed one of the boxes.
    bool forget(object *sender);
    object *radio() const { return radio_; }
    object *comment() const { return comment_; }

    // Defines the preference bound to the class's flag.
    static void define(const char *preference, const char *label, char *flag);

private:
    const char *preference_;
    char *flag_;
    OptionLook look_;
    object *patcher_ = nullptr;
    object *radio_ = nullptr;
    object *comment_ = nullptr;
};

// Text made safe inside the details markup.
std::string markup_text(const char *text);
// "&", "<" and ">" as the entities "&amp;", "&lt;" and "&gt;".
std::string html_escaped(const char *text);

// The details of a picture-like result (images, snippets): its file name
// in bold, the metadata's "dimensions" as "(w x h)" and its "path" after
// a line break.
std::string picture_details(dictionary *result);

// A results view class remembered under a simple-preferences key.
symbol *remembered_view(const char *key);
void remember_view(const char *key, symbol *classname);

// An owner of files kept in collections, with the include-built-in option
// (images, videos): base query 0 feeds the list of collections that hold
// its files outside the built-in content, query 1 the list of those that
// hold any; the tabs come from the list the option puts in force, and the
// results view's class is remembered under `view_key` when it closes.
class BuiltInCollectionsOwner : public Owner {
public:
    BuiltInCollectionsOwner(OwnerObject *x, const char *view_key, const char *preference, char *flag);

    void baseresult(qlong index, qlong, qlong fields, char **record) override;
    void finalize() override { tabs_.finalize(); }
    void filtertab(dictionary **tabs) override { *tabs = tabs_.tabs(in_force()); }
    void ouc_dictionary(qlong tab, qlong, dictionary **extra) override;
    void option_layout(object *window, object *patcher, object *, qrect *area) override;
    // Collection changes, and the option's check box freed or changed: a
    // change rebuilds the tabs from the other list and searches again.
    void notify(symbol *, symbol *msg, object *sender, void *data) override;
    void close() override;

protected:
    size_t in_force() const { return option_.include ? 1 : 0; }
    // The built-in content condition of base query `index` (0 or 1).
    static std::string base_factory_condition(qlong index);
    // A search: `head`, the search text's condition on "_filename", the
    // built-in content condition when the option leaves it out, `tail`.
    const categoryowner_statement *search_statement(symbol *text, const char *head, const char *tail);

    CollectionTabs tabs_;
    BuiltInOption option_;

private:
    const char *view_key_;
};

} // namespace qor::owners
