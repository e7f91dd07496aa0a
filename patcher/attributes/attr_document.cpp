/*
** patcher/attributes/attr_document.cpp
** The attributes that describe the patcher as a document: its title and
** names, where its file lives and what type it is, whether it may be
** edited, its collective and project, and the descriptive texts.
*/
#include "patcher/attributes/attribute_internal.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/storage/patcher_storage.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstdio>
#include <string>

using namespace qor;

namespace {

// The longest title kept, in bytes.
constexpr size_t TITLE_MAX = 511;

symbol *empty() { return gensym(""); }

bool is_empty(symbol *s) { return !s || !s->name[0]; }

// One atom of a title: symbols as they are, without quotes.
void append_atom(std::string &text, const atom *a) {
    char number[64];
    switch (a->a_type) {
    case ATOM_SYM:
        text += a->a_w.w_sym ? a->a_w.w_sym->name : "";
        break;
    case ATOM_LONG:
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(a->a_w.w_long));
        text += number;
        break;
    case ATOM_FLOAT:
        std::snprintf(number, sizeof number, "%g", a->a_w.w_float);
        text += number;
        break;
    default:
        text += atom_string(a);
        break;
    }
}

// The full name of the document's folder, with the file name when given;
// null for a patcher whose folder is not a real one.
symbol *symbol_arg(qlong argc, atom *argv) {
    return argc > 0 && argv && argv->a_type == ATOM_SYM && argv->a_w.w_sym ? argv->a_w.w_sym
                                                                             : empty();
}

// The text also goes to the snippet information, when there is one.
qerr set_described(jpatcher *x, symbol *jpatcher::*field, const char *key, qlong argc,
                   atom *argv) {
    if (!x)
        return QERR_GENERIC;
    x->*field = symbol_arg(argc, argv);
    if (x->p_snippetinfo)
        dictionary_appendsym(x->p_snippetinfo, gensym(key), x->*field);
    return QERR_NONE;
}

// Applies the flag to the patcher and every patcher nested in it.
void *set_noedit(object *p, void *) {
    if (jpatcher *x = patcher_record(p))
        x->p_noedit = 1;
    return nullptr;
}

} // namespace

extern "C" {

qerr jpatcher_attrset_title(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    std::string text;
    for (qlong i = 0; argv && i < argc; i++) {
        if (i)
            text += ' ';
        append_atom(text, argv + i);
    }
    if (text.size() > TITLE_MAX)
        text.resize(TITLE_MAX);
    x->title = gensym(text.c_str());
    attr_notify(x, "title");
    return QERR_NONE;
}

qerr jpatcher_attrget_fulltitle(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return attr_answer_sym(argc, argv, empty());
    symbol *titleassoc = gensym("titleassoc");
    if (x->p_owner && object_getmethod(x->p_owner, titleassoc)) {
        char *text = nullptr;
        object_method(x->p_owner, titleassoc, &x->p_ob, &text);
        if (text) {
            symbol *title = gensym(text);
            sysmem_freeptr(text);
            return attr_answer_sym(argc, argv, title);
        }
    }
    return attr_answer_sym(argc, argv, is_empty(x->title) ? x->name : x->title);
}

qerr jpatcher_attrget_filename(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return attr_answer_sym(argc, argv, empty());
    return attr_answer_sym(argc, argv, is_empty(x->filename) ? x->title : x->filename);
}

qerr jpatcher_attrget_filepath(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_sym(argc, argv, x ? jpatcher_getfilepath(&x->p_ob) : empty());
}

qerr jpatcher_attrget_savefilepath(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    symbol *found = empty();
    while (x) {
        found = jpatcher_getfilepath(&x->p_ob);
        if (!is_empty(found) || !x->box)
            break;
        x = patcher_record(jpatcher_getparentpatcher(&x->p_ob));
    }
    return attr_answer_sym(argc, argv, found);
}

qerr jpatcher_attrget_pathname(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    return attr_answer_sym(argc, argv, x ? jpatcher_getpathname(&x->p_ob) : empty());
}

qerr jpatcher_attrget_filetype(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return attr_answer_sym(argc, argv, empty());
    void *device = nullptr;
    if (x->project && object_obex_lookup(p, gensym("##qdev##"), &device) == QERR_NONE)
        return attr_answer_sym(argc, argv, gensym("qdev"));
    if (x->p_snippetinfo)
        return attr_answer_sym(argc, argv, gensym("qSnp"));
    symbol *space = x->classnamespace;
    if (is_empty(space) || space == gensym("box"))
        return attr_answer_sym(argc, argv, gensym("JSON"));
    char type[5] = {'y', 0, 0, 0, 0};
    for (int i = 0; i < 3 && space->name[i]; i++)
        type[i + 1] = char(std::toupper(static_cast<unsigned char>(space->name[i])));
    return attr_answer_sym(argc, argv, gensym(type));
}

// An abstraction opened as it is cannot be edited either.
qerr jpatcher_attrget_noedit(void *p, object *, qlong *argc, atom **argv) {
    jpatcher *x = attr_patcher(p);
    const bool noedit = x && (x->p_noedit || (x->abstraction && !x->editedabstraction));
    return attr_answer_long(argc, argv, noedit);
}

// Only "allowedit" lifts the flag, so a zero is refused.
qerr jpatcher_attrset_noedit(void *p, object *, qlong argc, atom *argv) {
    if (!attr_patcher(p) || argc < 1 || !argv || atom_getlong(argv) == 0)
        return QERR_GENERIC;
    void *result = nullptr;
    jpatcher_traverse_flags(static_cast<object *>(p), set_noedit, nullptr, &result, 0);
    return QERR_NONE;
}

qerr jpatcher_attrset_collective(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    object *coll = argc > 0 && argv ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    if (!x || !coll || argv->a_type != ATOM_OBJ)
        return QERR_GENERIC;
    x->collective = coll;
    return QERR_NONE;
}

qerr jpatcher_attrset_project(void *p, object *, qlong argc, atom *argv) {
    if (!attr_patcher(p))
        return QERR_GENERIC;
    object *project = argc > 0 && argv && argv->a_type == ATOM_OBJ
                          ? static_cast<object *>(atom_getobj(argv))
                          : nullptr;
    jpatcher_setproject(static_cast<object *>(p), project);
    return QERR_NONE;
}

qerr jpatcher_attrset_description(void *p, object *, qlong argc, atom *argv) {
    return set_described(attr_patcher(p), &jpatcher::description, "description", argc, argv);
}

qerr jpatcher_attrset_digest(void *p, object *, qlong argc, atom *argv) {
    jpatcher *x = attr_patcher(p);
    if (!x)
        return QERR_GENERIC;
    x->digest = symbol_arg(argc, argv);
    return QERR_NONE;
}

qerr jpatcher_attrset_tags(void *p, object *, qlong argc, atom *argv) {
    return set_described(attr_patcher(p), &jpatcher::tags, "tags", argc, argv);
}

// The name is made unique among global patcher names.
qerr jpatcher_attrset_globalpatchername(void *p, object *, qlong argc, atom *argv) {
    if (!attr_patcher(p))
        return QERR_GENERIC;
    return jpatcher_setglobalpatchername(static_cast<object *>(p), symbol_arg(argc, argv));
}

void jpatcher_setproject(object *p, object *project) {
    jpatcher *x = patcher_record(p);
    if (!x || x->project == project)
        return;
    if (x->project)
        object_detach_byptr(p, x->project);
    x->project = project;
    if (project)
        object_attach_byptr_register(p, project, gensym("nobox"));
}

} // extern "C"
