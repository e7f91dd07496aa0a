/*
** browser/owners/snippet_owner.cpp
** The snippet owner "browser_snippet": the snippet files that fit the
** kind of patcher the browser serves (one owner a class name space),
** never the installation's own, the collections holding them as tabs,
** pictures or names, and removing a snippet of the user's own.
*/
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"
#include "browser/owners/owner_kinds.h"

#include "browser/snippets/snippets.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>

namespace qor::owners {

namespace {

constexpr const char *kViewKey = "snippet_categoryowner_resultsclass";
constexpr size_t kTabs = 500; // "All" and 499 collections

// The installation's snippets: the index keeps a folder without its
// final "/", so the folder itself is matched as well as what is below it.
constexpr const char *kNotBuiltIn = "(_path || '/') NOT LIKE 'Q52:/snippets/%'";

// Which snippets a kind of patcher admits: those saved from patchers of
// its name space, or for plain patchers those with no kind at all. The
// index writes a snippet's kind as compact JSON ({"type":"yezaudio"}), so
// the kind is matched with and without a space after the colon. The
// texts are fixed; nothing from outside is written into them.
const char *namespace_condition(symbol *name_space) {
    struct Entry {
        const char *name_space, *condition;
    };
    static const Entry entries[] = {
        {"dsp.yez", "AND (_meta LIKE '%: \"yezaudio\"%' OR _meta LIKE '%:\"yezaudio\"%') "},
        {"wug.yez", "AND (_meta LIKE '%: \"yezplivet\"%' OR _meta LIKE '%:\"yezplivet\"%') "},
        {"welk", "AND (_meta LIKE '%: \"welk\"%' OR _meta LIKE '%:\"welk\"%') "},
    };
    for (const Entry &e : entries)
        if (name_space && std::strcmp(name_space->name, e.name_space) == 0)
            return e.condition;
    return "AND (_meta IS NULL) ";
}

const char *field(qlong fields, char **record, qlong i) {
    return i < fields && record[i] ? record[i] : "";
}

// The folder and file name a result's snippet lies at; false when the
// result names no file that exists.
bool snippet_file(dictionary *result, int16_t &folder, char *filename) {
    const char *path = entry_text(result_metadata(result), "path");
    const char *file = result_filename(result);
    if (!path || !path[0] || !file[0])
        return false;
    const std::string full = std::string(path) + "/" + file;
    return path_frompathname(full.c_str(), &folder, filename) == QERR_NONE && folder && filename[0];
}

class SnippetOwner : public Owner {
public:
    SnippetOwner(OwnerObject *x, symbol *name_space)
        : tabs_(&x->ob, 1, kTabs - 1), condition_(namespace_condition(name_space)) {
        x->attrs.results_classname = remembered_view(kViewKey);
    }

    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        if (index != 0 || tabs_.done())
            return;
        base_sql_.clear();
        base_sql_ += std::string("SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS "
                                 "'snippetfile' AND ") +
                     kNotBuiltIn + "  " + condition_ + ") ";
        *sql = &base_sql_;
    }
    void baseresult(qlong, qlong, qlong fields, char **record) override {
        // A file gone from the disk but not yet from the index makes no tab.
        const std::string full = std::string(field(fields, record, 1)) + "/" + field(fields, record, 0);
        int16_t folder = 0;
        char name[PATH_FILENAME_MAX];
        if (fields > 1 && path_frompathname(full.c_str(), &folder, name) == QERR_NONE)
            tabs_.add(0, record[0]);
    }
    void finalize() override { tabs_.finalize(); }
    void filtertab(dictionary **tabs) override { *tabs = tabs_.tabs(0); }
    void ouc_dictionary(qlong tab, qlong, dictionary **extra) override {
        *extra = category_dictionary(tabs_.tab(0, tab));
    }
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        categoryowner_statement condition;
        categoryowner_setfiltercondition(condition, "_filename", text, 0);
        query_sql_.clear();
        query_sql_ += "SELECT _filename, _path, _desc, _text FROM _things WHERE (_status = '' AND _kind IS "
                      "'snippetfile' ";
        query_sql_ += condition;
        query_sql_ += std::string(" AND _status = '' AND ") + kNotBuiltIn + "  " + condition_ +
                      ") ORDER BY _filename";
        *sql = &query_sql_;
    }
    void filter(qlong, qlong fields, char **record, dictionary *extra, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        const char *file = field(fields, record, 0);
        if (CollectionTabs::excluded(extra, file)) {
            *skip = 1;
            return;
        }
        display_ = without_extension(file);
        *name = display_.c_str();
        *kind = gensym("snippetfile");
        *metadata = dictionary_new_hashsize(2);
        dictionary_appendsym(*metadata, gensym("path"), gensym(field(fields, record, 1)));
        dictionary_appendstring(*metadata, gensym("description"), field(fields, record, 2));
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        details_ = picture_details(result);
        *text = details_.c_str();
        *mustfree = 0;
    }
    void results_customize(object *view) override {
        if (!view)
            return;
        object_attr_setlong(view, gensym("itemsize"), 120);
        object_attr_setlong(view, gensym("centeringmode"), 0);
        object_attr_setlong(view, gensym("scalingmode"), 1);
        const double white[] = {1, 1, 1, 1};
        object_attr_setdouble_array(view, gensym("imagebgcolor"), 4, white);
    }
    void getname(object *window, qlong row, symbol *fallback, symbol **name) override {
        dictionary *result = result_at(window, row);
        const char *path = entry_text(result_metadata(result), "path");
        *name = path ? gensym((std::string(path) + "/" + result_filename(result)).c_str()) : fallback;
    }
    void viewcontrol(symbol **first, symbol **second) override {
        *first = gensym_tr("View by Preview");
        *second = gensym_tr("View by Name");
    }
    // "Remove" is offered only for a snippet the user may delete: one in
    // the user's snippet folder. The installation's and the packages'
    // snippets are read-only.
    void getcontextmenu(object *window, qlong row, qlong *count, symbol ***items) override {
        *count = 0;
        *items = nullptr;
        dictionary *result = result_at(window, row);
        int16_t folder = 0;
        char filename[PATH_FILENAME_MAX];
        if (!snippet_file(result, folder, filename) || snippet_pathisreadonly(folder))
            return;
        symbol *display = nullptr;
        dictionary_getsym(result, gensym("displayname"), &display);
        // The display name takes the translated text's place by hand: a
        // name is never read as a format.
        std::string item = str_tr("Remove %s");
        const size_t at = item.find("%s");
        const char *shown = display ? display->name : "";
        item = at == std::string::npos ? item : item.replace(at, 2, shown);
        *items = static_cast<symbol **>(sysmem_newptr(sizeof(symbol *)));
        (*items)[0] = gensym(item.c_str());
        *count = 1;
    }
    void contextmenu(object *window, qlong row, qlong) override {
        dictionary *result = result_at(window, row);
        int16_t folder = 0;
        char filename[PATH_FILENAME_MAX];
        if (!snippet_file(result, folder, filename))
            return;
        if (snippet_pathisreadonly(folder)) {
            object_error(&self->ob, "%s: a snippet outside the user's snippet folder is not removed",
                         filename);
            return;
        }
        if (path_deletefile(filename, folder) != QERR_NONE)
            object_error(&self->ob, "%s: could not remove the snippet", filename);
    }
    void notify(symbol *, symbol *msg, object *sender, void *data) override { tabs_.notify(sender, msg, data); }
    void close() override {
        tabs_.close();
        remember_view(kViewKey, attrs().results_classname);
    }

private:
    CollectionTabs tabs_;
    const char *condition_;
};

} // namespace

const OwnerClassKind kSnippetKind{
    "snippet_categoryowner", kAllButResultsClass | kResultsClassname,
    kNotify | kClose | kViewControl | kResultsCustomize | kGetName | kGetResultInfo | kContextMenu,
    [](OwnerObject *x, symbol *, symbol *name_space) -> Owner * { return new SnippetOwner(x, name_space); },
    20, 60, "Snippets", "snippets", "kind:snippet factory:true", "snippetfile", "", 0};

} // namespace qor::owners
