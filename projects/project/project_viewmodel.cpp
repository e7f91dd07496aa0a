/*
** projects/project/project_viewmodel.cpp
** The project as the model of its view: the categories (each known by its
** name symbol) and their items as the tree asks for them, the
** dependencies listed under each patcher, tooltips, selection, dropped
** files and internal drags. Nothing here trusts a category or item the
** view names: an unknown one answers null, 0 or -1 and changes nothing.
*/
#include "projects/project/project_internal.h"

#include "core/classes/class_record.h"
#include "projects/project/project_view_model.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/charset.h"
#include "qor/filekind.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace qor::project {

// Answers the messages by which a project's view draws and edits its tree. The view names a
// category by its symbol; category_index turns that into a table index by comparing pointers,
// giving -1 for null or unknown, and the same index picks the item list in x->items->order.
// Queries read those lists, while drops change them and then set x->update so that the view is
// refreshed later. Selection survives a rebuild through x->cachedselection, with s_restoring
// telling a restored selection from one the user made. viewmodel_initclass binds the functions to
// their message names.
int category_index(const void *reference) {
    const auto &table = categories();
    for (size_t i = 0; reference && i < table.size(); i++)
        if (table[i].name == reference)
            return int(i);
    return -1;
}

// The gate for most item messages: a bad category, a null name and an unlisted item all come back
// as null, so callers have one case to test. The name must match exactly, unlike the case folding
// search in item_dragdrop.
DataSpec *view_item(ProjectRecord *x, const void *category, symbol *name) {
    const int c = category_index(category);
    return c < 0 || !name ? nullptr : item_find_exact(x, c, name);
}

// The inverse of category_index: the symbol given out here is the very pointer that function looks
// for, so the two round trip.
symbol *category_reference(int index) {
    const auto &table = categories();
    return index >= 0 && size_t(index) < table.size() ? table[size_t(index)].name : nullptr;
}

namespace {

// The names of the items that pass, as a new block of symbol atoms.
template <typename Keep>
qlong names_of(ProjectRecord *x, const void *category, qlong *count, atom **atoms, Keep keep) {
    // Both outputs are cleared before any test, so a caller that ignores the answer still sees an
    // empty list and no stale pointer.
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    const int c = category_index(category);
    if (c < 0 || !count || !atoms)
        return -1;
    // Items are gathered first so that the block can be sized exactly. An empty result answers -1
    // with no block made; only an answer of 0 hands the caller a block.
    std::vector<DataSpec *> kept;
    for (DataSpec *d : x->items->order[c])
        if (keep(d))
            kept.push_back(d);
    if (kept.empty())
        return -1;
    auto *out = static_cast<atom *>(sysmem_newptr(qlong(kept.size() * sizeof(atom))));
    if (!out)
        return -1;
    for (size_t i = 0; i < kept.size(); i++)
        atom_setsym(out + i, kept[i]->name);
    *count = qlong(kept.size());
    *atoms = out;
    return 0;
}

qlong getnumcategories(ProjectRecord *) { return kCategoryCount; }

void *getcategoryreference(ProjectRecord *, qlong index) {
    // The range is tested as a qlong before the cast to int, so a value such as 4294967296 is
    // refused and cannot narrow to 0.
    return index < 0 || index >= kCategoryCount ? nullptr : category_reference(int(index));
}

qlong getnumitemsforcategory(ProjectRecord *x, void *category) {
    const int c = category_index(category);
    return c < 0 ? 0 : qlong(x->items->order[c].size());
}

qlong getitemsforcategory(ProjectRecord *x, void *category, qlong *count, atom **atoms) {
    return names_of(x, category, count, atoms, [](DataSpec *) { return true; });
}

qlong getexplicititemsforcategory(ProjectRecord *x, void *category, qlong *count, atom **atoms) {
    // Leaves out items present only as dependencies; those are listed by
    // getimplicititemsforcategoryitem under the item that needs them.
    return names_of(x, category, count, atoms, [](DataSpec *d) { return d->explicit_ != 0; });
}

// Lists what one item of the first category needs, drawn from all categories. An item counts when
// it is not explicit and its parents include name, so one needed by two parents appears under
// both. Answers -1 when there is nothing to list and -4 when memory runs out.
qlong getimplicititemsforcategoryitem(ProjectRecord *x, void *category, symbol *name,
                                      qlong *count, atom **atoms) {
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    // Only the first category in the table has items with dependencies listed under them; asking
    // for another gives -1.
    if (category_index(category) != 0 || !name || !count || !atoms)
        return -1;
    std::vector<std::pair<int, DataSpec *>> found;
    for (int c = 0; c < kCategoryCount; c++)
        for (DataSpec *d : x->items->order[c])
            if (!d->explicit_ && d->parents && d->parents->count(name))
                found.emplace_back(c, d);
    if (found.empty())
        return -1;
    auto *out = static_cast<atom *>(sysmem_newptrclear(qlong(found.size() * sizeof(atom))));
    if (!out)
        return -4;
    for (size_t i = 0; i < found.size(); i++) {
        // Each row gets a block of its own because the view frees them one by one.
        auto *pair = static_cast<ImplicitItem *>(sysmem_newptr(sizeof(ImplicitItem)));
        if (!pair) {
            // Undoes the rows already made, 0 to i - 1, before the array that holds them. count
            // and atoms are still 0 and null here, so the caller is left nothing to free.
            for (size_t j = 0; j < i; j++)
                sysmem_freeptr(atom_getobj(out + j));
            sysmem_freeptr(out);
            return -4;
        }
        *pair = {category_reference(found[i].first), found[i].second->name};
        atom_setobj(out + i, pair);
    }
    *count = qlong(found.size());
    *atoms = out;
    return 0;
}

// The outputs are written only when the item is found, and any of them may be null. The returned
// pointer is the item's own record, not a copy, so it lasts no longer than the item. An item
// without a kind is shown as "file".
void *getitemincategory(ProjectRecord *x, void *category, symbol *name, const char **text,
                        const char **kind, qlong *flags) {
    DataSpec *d = view_item(x, category, name);
    if (!d)
        return nullptr;
    if (text)
        *text = d->name->name;
    if (kind)
        *kind = d->kind ? d->kind->name : "file";
    if (flags)
        *flags = dataspec_flags(d);
    return d;
}

void getcategoryheadername(ProjectRecord *, void *category, const char **text) {
    const int c = category_index(category);
    if (!text)
        return;
    if (c < 0) {
        *text = nullptr;
        return;
    }
    // Only the first letter is raised: a folded "media" becomes "Media". The result goes through
    // gensym because the local string ends with this function, while a symbol's text stays valid
    // for the view.
    std::string name = fold(categories()[size_t(c)].name->name);
    if (!name.empty())
        name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    *text = gensym(name.c_str())->name;
}

// Categories have no icons; the output is cleared so the view does not read an old pointer.
void *getcategoryheadericon(ProjectRecord *, void *, void **icon) {
    if (icon)
        *icon = nullptr;
    return nullptr;
}

// A click needs no work of its own, because selection arrives as a separate message. It is bound
// for both items and headers.
void clicked(ProjectRecord *, void *, symbol *) {}

void categoryitemdoubleclicked(ProjectRecord *x, void *category, symbol *name) {
    if (DataSpec *d = view_item(x, category, name))
        project_open_dataspec_vis(x, d, true);
}

// Set while the view puts its selection back after a rebuild, so that the
// parent marks the user asked for survive it.
char s_restoring = 0;

// A selection by the user clears the parent marks in every category, since they belong to the
// earlier selection. While s_restoring is set the marks stay. An item that is not found still
// reaches project_setdetails, as null.
void categoryitemselected(ProjectRecord *x, void *category, symbol *name) {
    if (!s_restoring)
        for (const auto &order : x->items->order)
            for (DataSpec *d : order)
                d->mark = 0;
    project_setdetails(x, view_item(x, category, name), nullptr);
}

// Shows the category itself in the details: the item argument is null and the category's symbol
// takes its place.
void headeritemselected(ProjectRecord *x, void *category) {
    const int c = category_index(category);
    project_setdetails(x, nullptr, c < 0 ? nullptr : categories()[size_t(c)].name);
}

// The tooltip text stays valid until the next call.
std::string s_pathname;

void getitempathname(ProjectRecord *x, void *category, symbol *name, const char **out) {
    if (!out)
        return;
    *out = nullptr;
    DataSpec *d = view_item(x, category, name);
    if (!d)
        return;
    // The item's name is the fallback. It stands for missing items, for the project's own, and
    // when a located file's path cannot be converted; only a failed search replaces it with a
    // message.
    s_pathname = d->name->name;
    if (!d->missing && !is_own_item(x, d)) {
        char file[PATH_CHARS_MAX];
        int16_t path = 0;
        qlong local = 0;
        char full[PATH_CHARS_MAX] = "";
        char conformed[PATH_CHARS_MAX] = "";
        if (project_locate_dataspec(x, d, file, &path, &local) != QERR_NONE) {
            char message[PATH_CHARS_MAX + 64];
            std::snprintf(message, sizeof message, str_tr("unable to locate %s"), d->name->name);
            s_pathname = message;
        } else if (path_topathname(path, file, full) == QERR_NONE &&
                   path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_ROOT) ==
                       QERR_NONE) {
            s_pathname = conformed;
        }
    }
    *out = s_pathname.c_str();
}

// A dropped path name: its folder and, for a file, its name.
bool parse_dropped(const atom *a, int16_t *folder, char *file) {
    symbol *s = atom_getsym(a);
    // Cleared before the early return so that file is a valid string even when the drop is
    // refused.
    file[0] = 0;
    // A name of PATH_CHARS_MAX or more is refused because the callers' file buffers hold just that
    // many characters, terminator included.
    if (!s || !s->name[0] || std::strlen(s->name) >= PATH_CHARS_MAX)
        return false;
    // The folder must be nonzero as well. Success with an empty file means that the dropped path
    // was a folder, which dropfiles relies on.
    return path_frompathname(s->name, folder, file) == QERR_NONE && *folder;
}

qlong candropfiles(ProjectRecord *x, void *category, symbol *name, qlong count, atom *names) {
    // Without a category the paths are not examined: the answer depends only on whether an item
    // name was given.
    if (!category)
        return name && name->name[0] ? 1 : 0;
    const int c = category_index(category);
    if (c < 0 || count <= 0 || !names)
        return 0;
    (void)x;
    // All or nothing: one path that cannot be parsed, is a folder, has no known kind or is not
    // accepted by the category refuses the whole drop.
    for (qlong i = 0; i < count; i++) {
        int16_t folder = 0;
        char file[PATH_CHARS_MAX];
        symbol *kind = nullptr;
        if (!parse_dropped(names + i, &folder, file) || !file[0] ||
            filekind_getname(file, folder, &kind) != QERR_NONE || !kind ||
            !categories()[size_t(c)].accepts(kind))
            return 0;
    }
    return 1;
}

// Adds each path by itself: one that cannot be parsed is reported and skipped, and the rest still
// go in. The answer is a flag, 1 if anything was added, not a count.
qlong dropfiles(ProjectRecord *x, void *category, symbol *name, qlong count, atom *names) {
    if (count <= 0 || !names)
        return 0;
    // The target name is used as an insertion point only with a known category and a nonempty
    // name; otherwise null is passed on to project_add_file.
    const bool before = category && category_index(category) >= 0 && name && name->name[0];
    qlong added = 0;
    for (qlong i = 0; i < count; i++) {
        int16_t folder = 0;
        char file[PATH_CHARS_MAX];
        if (!parse_dropped(names + i, &folder, file)) {
            object_error(&x->ob, "cannot add %s: no such file or folder",
                         atom_getsym(names + i) ? atom_getsym(names + i)->name : "?");
            continue;
        }
        if (!file[0]) {
            // project_addfolder can answer 0 without adding an item, so the count before and after
            // decides whether anything changed.
            const qlong before_count = item_count(x);
            if (project_addfolder(x, folder) == 0 && item_count(x) != before_count)
                added = 1;
        } else if (project_add_file(x, file, folder, before ? name->name : nullptr, nullptr)) {
            added = 1;
        }
    }
    // Set once after the loop, so a drop of many files asks for one refresh.
    if (added)
        qelem_set(x->update);
    return added;
}

// The item count is tested before object 0 is asked for. Only the first dragged object is compared
// with the view.
bool from_own_view(ProjectRecord *x, _jdrag *drag) {
    return x->viewbox && jdrag_itemcount(drag) > 0 && jdrag_getobject(drag, 0) == x->viewbox;
}

// Without an include list everything is included; with has_include set and an empty list nothing
// is. Exclusion wins: a drag matching one role in include and another in exclude is refused.
bool category_takes(const Category &c, _jdrag *drag) {
    auto matches = [drag](const std::vector<symbol *> &set) {
        for (symbol *kind : set)
            if (jdrag_matchdragrole(drag, kind, 0))
                return true;
        return false;
    };
    return (!c.has_include || matches(c.include)) && (c.exclude.empty() || !matches(c.exclude));
}

// The first category in table order that takes the drag wins, so the order of the table decides
// between several that would.
int accepting_category(_jdrag *drag) {
    const auto &table = categories();
    for (size_t i = 0; i < table.size(); i++)
        if (category_takes(table[i], drag))
            return int(i);
    return -1;
}

qlong item_acceptsdrag(ProjectRecord *x, void *category, symbol *, _jdrag *drag) {
    if (!drag)
        return 0;
    // A drag from the view onto itself is refused unless sortmode is 0; drags from elsewhere are
    // still judged by category.
    if (x->sortmode != 0 && from_own_view(x, drag))
        return 0;
    const int c = category ? category_index(category) : accepting_category(drag);
    return c >= 0 && category_takes(categories()[size_t(c)], drag) ? 1 : 0;
}

// Moves or makes one item, the first of the drag, and puts it before target, or last when there is
// none. An item of the project's own view keeps its record and only changes place; one from
// elsewhere replaces any item of the same name. Once a category is found the answer is 1, even if
// making or adding the item fails.
qlong item_dragdrop(ProjectRecord *x, void *category, symbol *target, _jdrag *drag) {
    if (!drag || jdrag_itemcount(drag) < 1)
        return 0;
    int c = -1;
    if (category) {
        c = category_index(category);
    } else {
        c = accepting_category(drag);
        // The target belongs to a category the view did not name, so it is dropped and the item
        // goes to the end.
        target = nullptr;
    }
    if (c < 0)
        return 0;
    const char *text = jdrag_getitemstring(drag, 0, 0, nullptr);
    symbol *dragged = gensym(text ? text : "");
    const bool own = from_own_view(x, drag);
    auto &order = x->items->order[c];
    // The dragged item is matched without regard to case, while the target must be the very same
    // symbol.
    const std::string folded = fold(dragged->name);
    DataSpec *moved = nullptr;
    qlong target_at = -1;
    qlong moved_at = -1;
    for (size_t i = 0; i < order.size(); i++) {
        if (target && order[i]->name == target)
            target_at = qlong(i);
        if (!moved && fold(order[i]->name->name) == folded) {
            moved = order[i];
            moved_at = qlong(i);
        }
    }
    if (moved && !own) {
        // Dropped from elsewhere: the item is made again from what the
        // drag says of it.
        item_unlink(x, moved);
        project_free_dataspec(x, moved);
        moved = nullptr;
        // Removing an earlier item shifts the target down by one. With A B C D and a foreign A
        // dropped on C, target_at goes from 2 to 1, which is C's place in B C D. Dropped on its
        // own namesake, the index stays and the new item takes the old place.
        if (target_at > moved_at && moved_at >= 0)
            target_at--;
    }
    if (!moved) {
        symbol *role = object_attr_getsym(jdrag_getobject(drag, 0), gensym("dragrole"));
        // Read after the unlink above, and order is a reference, so replacing the only item of the
        // first category also counts as filling an empty one.
        const char toplevel = c == 0 && order.empty() ? 1 : 0;
        moved = project_create_dataspec(x, dragged, role && role->name[0] ? role : nullptr, 1, 0,
                                        toplevel, 0);
        if (!moved)
            return 1;
        if (!project_add_dataspec(x, moved)) {
            // An item that was not added has no list to own it, so it is released here.
            dataspec_release(moved);
            return 1;
        }
        // The new item had no earlier place, so the correction for own moves below must not apply
        // to it.
        moved_at = -1;
    }
    auto &now = x->items->order[c];
    // Looked up again because the steps above may have changed the list. If the item was filed
    // under another category it is not found here and keeps its place there.
    auto at = std::find(now.begin(), now.end(), moved);
    if (at != now.end()) {
        // Appended, then moved to the target's place.
        now.erase(at);
        now.push_back(moved);
        if (target_at >= 0) {
            qlong place = target_at;
            // The erase above closed the gap, so a target behind the old place has moved down by
            // one. In A B C D, A dropped on C goes to 1, giving B A C D; D dropped on B stays at
            // 1, giving A D B C.
            if (own && moved_at >= 0 && moved_at < target_at)
                place--;
            now.pop_back();
            now.insert(now.begin() + std::clamp<qlong>(place, 0, qlong(now.size())), moved);
        }
    }
    qelem_set(x->update);
    changed(x);
    return 1;
}

qlong getdragdescription(ProjectRecord *x, void *category, symbol *name, symbol **outname,
                         symbol **role) {
    DataSpec *d = view_item(x, category, name);
    // Only explicit items can be dragged; dependencies and unknown names answer 0 and leave the
    // outputs untouched.
    if (!d || !d->explicit_)
        return 0;
    if (outname)
        *outname = d->name;
    if (role)
        *role = d->kind ? d->kind : gensym("file");
    return 1;
}

// Called before the view rebuilds its tree, paired with regenerate_restoreselection after it. An
// unknown item stores null, which makes the restore do nothing.
void regenerate_cacheselection(ProjectRecord *x, void *category, symbol *name) {
    x->cachedselection = view_item(x, category, name);
}

void regenerate_restoreselection(ProjectRecord *x) {
    DataSpec *d = x->cachedselection;
    // Cleared before any early return, so a cached item is used for one restore at most.
    x->cachedselection = nullptr;
    if (!d || !x->viewbox)
        return;
    // Only the item was cached, so its category is found again from its kind, with "file" standing
    // in for none as in getitemincategory.
    const int c = category_of(d->kind ? d->kind : gensym("file"));
    if (c < 0)
        return;
    // The flag must surround the call: a categoryitemselected sent by the view while it restores
    // would otherwise wipe the marks made by linkaction.
    s_restoring = 1;
    object_method(x->viewbox, gensym("restoreselection"), category_reference(c), d->name);
    s_restoring = 0;
}

void linkaction(ProjectRecord *x, symbol *action) {
    if (action != gensym("showparents") || !x->viewbox)
        return;
    void *category = nullptr;
    symbol *name = nullptr;
    object_method(x->viewbox, gensym("getselection"), &category, &name);
    DataSpec *d = view_item(x, category, name);
    if (!d || !d->parents)
        return;
    // Parents are looked up again by name, and one no longer in the project is passed over. The
    // marks last until the next selection made by the user.
    for (auto &[parent, record] : *d->parents)
        if (DataSpec *p = item_find_anycase(x, parent->name))
            p->mark = 1;
    qelem_set(x->update);
}

// The window's search bar hands its text as it stands.
void performsearch(ProjectRecord *x, const char *text) {
    // Null text becomes the empty symbol, so the filter attribute is set to a symbol in either
    // case.
    if (x->viewbox)
        object_attr_setsym(x->viewbox, gensym("filtertext"), gensym(text ? text : ""));
}

} // namespace

// The names are the contract with the view, which finds these functions by message, so a renamed
// string breaks the call without a compile error. as_method also drops the signature, so
// parameters must be kept in step with what the view sends.
void viewmodel_initclass(qorclass *c) {
    const struct {
        const char *name;
        method fn;
    } messages[] = {
        {"getnumcategories", as_method(getnumcategories)},
        {"getcategoryreference", as_method(getcategoryreference)},
        {"getnumitemsforcategory", as_method(getnumitemsforcategory)},
        {"getitemsforcategory", as_method(getitemsforcategory)},
        {"getexplicititemsforcategory", as_method(getexplicititemsforcategory)},
        {"getimplicititemsforcategoryitem", as_method(getimplicititemsforcategoryitem)},
        {"getitemincategory", as_method(getitemincategory)},
        {"getcategoryheadername", as_method(getcategoryheadername)},
        {"getcategoryheadericon", as_method(getcategoryheadericon)},
        {"categoryitemclicked", as_method(clicked)},
        {"headeritemclicked", as_method(clicked)},
        {"categoryitemdoubleclicked", as_method(categoryitemdoubleclicked)},
        {"categoryitemselected", as_method(categoryitemselected)},
        {"headeritemselected", as_method(headeritemselected)},
        {"getitempathname", as_method(getitempathname)},
        {"candropfiles", as_method(candropfiles)},
        {"dropfiles", as_method(dropfiles)},
        {"item_acceptsdrag", as_method(item_acceptsdrag)},
        {"item_dragdrop", as_method(item_dragdrop)},
        {"getdragdescription", as_method(getdragdescription)},
        {"regenerate_cacheselection", as_method(regenerate_cacheselection)},
        {"regenerate_restoreselection", as_method(regenerate_restoreselection)},
        {"linkaction", as_method(linkaction)},
        {"performsearch", as_method(performsearch)},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
}

} // namespace qor::project
