/*
** dataview/table/tree/jdatatreetest.cpp
** The tree test box "jdatatreetest": the folder tree of the default path
** in a tree view, with callbacks that say what they were called for.
**
** The walk follows no symbolic link to a folder and remembers the
** (device, inode) of every folder it enters, so a link loop, or a folder
** reached twice through a mount, is listed once and the walk ends.
*/
#include "dataview/table/tree/jdatatree.h"
#include "dataview/table/tree/data_tree_component.h"
#include "dataview/table/tree/data_tree_item_component.h"

#include "core/classes/class_record.h"
#include "dataview/table/test_box_start.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Four-char type of a folder, as the folder iterator reports it.
constexpr uint32_t kFolderType = ('f' << 24) | ('o' << 16) | ('l' << 8) | 'd';
constexpr qlong kBoxFlags = 0x147;
constexpr qlong kClassBoxFlags = JBOX_COLOR;

struct TreeRecord {
    char folder; // 1 for a folder, whose path is its own id; 0 for a file in the folder `path`
    int16_t path;
    symbol *name;
};

struct TreeTestBox {
    jbox b;
    void *outlet;
    t_jdatatree *tree;
    TreeRecord *root; // the default path's folder, read when first shown; null before
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

TreeRecord *record_of(t_jdatatreeitem *item) { return item ? static_cast<TreeRecord *>(item->data) : nullptr; }
const char *name_of(t_jdatatreeitem *item) { return item && item->name ? item->name->name : ""; }

TreeRecord *new_record(char folder, int16_t path, symbol *name) {
    auto *r = static_cast<TreeRecord *>(sysmem_newptrclear(sizeof(TreeRecord)));
    if (r)
        *r = {folder, path, name};
    return r;
}

// The native name of an item of a folder, for the system's own look-ups.
bool native_name(int16_t path, const char *name, char *native) {
    char full[PATH_CHARS_MAX];
    return path_topathname(path, name, full) == QERR_NONE &&
           path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) == QERR_NONE;
}

using FileId = std::pair<dev_t, ino_t>;

bool folder_id(int16_t path, FileId &id) {
    char native[PATH_CHARS_MAX];
    struct stat st;
    if (!native_name(path, "", native) || stat(native, &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

bool is_link(int16_t path, const char *name) {
    char native[PATH_CHARS_MAX];
    struct stat st;
    return native_name(path, name, native) && lstat(native, &st) == 0 && S_ISLNK(st.st_mode);
}

bool hidden(const char *name) { return name[0] == '.'; }

bool folder_has_items(int16_t path) {
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return false;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    bool any = false;
    while (!any && path_foldernextfile(it, &type, name, 0))
        any = !hidden(name);
    path_closefolder(it);
    return any;
}

t_jdatatreeitem *new_item(TreeTestBox *x, symbol *name, TreeRecord *record) {
    t_jdatatreeitem *item = record ? jdatatreeitem_new(name, record) : nullptr;
    if (!item) {
        sysmem_freeptr(record);
        return nullptr;
    }
    object_attach_byptr_register(x, item, sym("nobox"));
    return item;
}

void fill(TreeTestBox *x, t_jdatatreeitem *parent, int16_t path, std::set<FileId> &seen) {
    FileId id;
    if (!folder_id(path, id) || !seen.insert(id).second)
        return; // a folder met before: its items are listed once
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        if (hidden(name))
            continue;
        int16_t sub = 0;
        const bool folder =
            type == kFolderType && !is_link(path, name) && path_getpath(path, name, &sub) == QERR_NONE;
        t_jdatatreeitem *item = new_item(x, sym(name), new_record(folder ? 1 : 0, folder ? sub : path, sym(name)));
        if (!item)
            continue;
        parent->component->addSubItem(item->component);
        if (folder)
            fill(x, item, sub, seen);
    }
    path_closefolder(it);
}

// ---- the tree's callbacks ----

void cb_openclose(t_jdatatree *, t_jdatatreeitem *item, char open) {
    post("jdatatreetest: openclose callback for %s (%d)", name_of(item), int(open));
}
void cb_click(t_jdatatree *, t_jdatatreeitem *item, qlong px, qlong py) {
    post("jdatatreetest: click callback for %s (%d %d)", name_of(item), int(px), int(py));
}
void cb_dblclick(t_jdatatree *, t_jdatatreeitem *item, qlong px, qlong py) {
    post("jdatatreetest: dblclick callback for %s (%d %d)", name_of(item), int(px), int(py));
}
void cb_select(t_jdatatree *, t_jdatatreeitem *item, char selected) {
    post("jdatatreetest: select callback for %s (%d)", name_of(item), int(selected));
}
void cb_textcolor(t_jdatatree *, t_jdatatreeitem *item, jrgba *c) {
    post("jdatatreetest: gettextcolor callback for %s (%d)", name_of(item), 0);
    if (item && item->name == sym("child1"))
        *c = {1.0, 0, 0, 1};
    else if (item && item->name == sym("child2"))
        *c = {0, 0, 1.0, 0.5};
}
void cb_textstyle(t_jdatatree *, t_jdatatreeitem *item, DATATREEITEM_STYLE *style, DATATREEITEM_ALIGN *align) {
    post("jdatatreetest: gettextstyle callback for %s (%d)", name_of(item), 0);
    if (item && item->name == sym("root")) {
        *style = juce::Font::bold;
        *align = juce::Justification::horizontallyCentred;
    } else if (item && item->name == sym("child3")) {
        *style = juce::Font::italic | juce::Font::underlined;
        *align = juce::Justification::right;
    }
}
void cb_subitems(t_jdatatree *, t_jdatatreeitem *item, char *has) {
    post("jdatatreetest: subitem callback for %s", name_of(item));
    TreeRecord *r = record_of(item);
    *has = r && r->folder && folder_has_items(r->path) ? 1 : 0;
}

// ---- the box ----

void *treetest_new(symbol *, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    auto *x = qor::test_box_start<TreeTestBox>(g_class, kBoxFlags, argc, argv, d);
    if (!x)
        return nullptr;
    x->tree = jdatatree_new();
    if (x->tree) {
        x->tree->owner = &x->b.b_ob;
        x->tree->openclose = cb_openclose;
        x->tree->click = cb_click;
        x->tree->dblclick = cb_dblclick;
        x->tree->select = cb_select;
        x->tree->gettextcolor = cb_textcolor;
        x->tree->gettextstyle = cb_textstyle;
        x->tree->subitems = cb_subitems;
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void close_tree(TreeTestBox *x) {
    if (!x->tree || !x->tree->component)
        return;
    jdatatree_setrootitem(x->tree, nullptr);
    delete x->tree->component;
    x->tree->component = nullptr;
}

void treetest_free(TreeTestBox *x) {
    close_tree(x);
    if (x->tree)
        object_free(x->tree);
    sysmem_freeptr(x->root);
    jbox_free(&x->b);
}

void *treetest_notify(TreeTestBox *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("free") && sender && object_classname(sender) == sym("jdatatreeitem")) {
        auto *item = static_cast<t_jdatatreeitem *>(sender);
        object_detach_byptr(x, item);
        post("jdatatreetest: free called for %s", name_of(item));
        sysmem_freeptr(item->data);
        item->data = nullptr;
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void treetest_newpatcherview(TreeTestBox *x, object *view) {
    close_tree(x);
    jdatatree_patchervis(x->tree, view);
}

void treetest_freepatcherview(TreeTestBox *x, object *) { close_tree(x); }

void treetest_showroot(TreeTestBox *x, qlong show) {
    if (x->tree && x->tree->component)
        x->tree->component->setRootItemVisible(show != 0);
}

void treetest_paint(TreeTestBox *, object *) {}

void make_class() {
    qorclass *c = class_new("jdatatreetest", qor::as_method(treetest_new), qor::as_method(treetest_free),
                            sizeof(TreeTestBox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    const qor::TestBoxMethod cant[] = {
        {"notify", qor::as_method(treetest_notify)},
        {"newpatcherview", qor::as_method(treetest_newpatcherview)},
        {"freepatcherview", qor::as_method(treetest_freepatcherview)},
        {"paint", qor::as_method(treetest_paint)},
        {"populate", qor::as_method(jdatatreetest_populate)},
    };
    qor::test_box_methods(c, cant, ATOM_CANT);
    class_addmethod(c, qor::as_method(treetest_showroot), "showroot", ATOM_LONG, 0);
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jdatatreetest_initclass(void) { std::call_once(g_once, make_class); }

// The root item carries a copy of the box's root record, so that the
// tree is built again for every view the box is shown in.
t_jdatatreeitem *jdatatreetest_populate(object *box) {
    auto *x = reinterpret_cast<TreeTestBox *>(box);
    if (!x)
        return nullptr;
    // The default folder as it is when the tree is shown: while a document
    // loads, its boxes see the document's own folder as the default.
    if (!x->root) {
        const int16_t path = path_getdefault();
        char name[PATH_FILENAME_MAX] = "";
        int16_t parent = 0;
        if (path)
            path_getname(path, name, &parent); // -1 at a volume's root, whose name it still gives
        if (!name[0])
            return nullptr;
        x->root = new_record(1, path, sym(name));
    }
    t_jdatatreeitem *root = new_item(x, x->root->name, new_record(1, x->root->path, x->root->name));
    if (!root)
        return nullptr;
    std::set<FileId> seen;
    fill(x, root, x->root->path, seen);
    return root;
}

} // extern "C"
