/*
** objects/dictionary/dictobj_editor.cpp
** The dict object's contents edited as JSON in a "vov" text editor it
** owns. The editor is reached by class name and messages only, so any
** text editor that speaks the owner protocol serves.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/dictobj.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "core/classes/class_record.h"
#include "windows/dialogs/alert_utils.h"

namespace qor::dictobj {

namespace {

symbol *sym(const char *s) { return gensym(s); }

// The contents as JSON text in a handle the caller frees, or null.
handle json_text(DictObject *x) {
    object *writer = static_cast<object *>(object_new(sym("nobox"), sym("jsonwriter")));
    if (!writer)
        writer = jsonwriter_new();
    if (!writer)
        return nullptr;
    handle out = nullptr;
    object_method(writer, sym("writedictionary"), x->dict);
    object_method(writer, sym("getoutput"), &out);
    if (out)
        jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    return out;
}

void editor_open(DictObject *x) {
    if (x->editor) {
        object_attr_setlong(x->editor, sym("visible"), 1);
        object_method(x->editor, sym("openwindow"));
        return;
    }
    handle text = json_text(x);
    atom owner;
    atom_setobj(&owner, x);
    x->editor = static_cast<object *>(object_new_typed(sym("nobox"), sym("vov"), 1, &owner));
    if (!x->editor) {
        if (text)
            sysmem_freehandle(text);
        object_error(&x->ob, "cannot open the dictionary editor");
        return;
    }
    object_attr_setsym(x->editor, sym("title"), gensym_tr("Dictionary Editor"));
    object_attr_setchar(x->editor, sym("scratch"), 1);
    object_method(x->editor, sym("settext"), text ? *text : const_cast<char *>(""), sym("utf-8"));
    if (text)
        sysmem_freehandle(text);
    if (x->file_name)
        object_method(x->editor, sym("filename"), x->file_name->name,
                      reinterpret_cast<void *>(intptr_t(x->file_path)));
    object_method(x->editor, sym("openwindow"));
}

void editor_wclose(DictObject *x, symbol *, short, atom *) {
    if (x->editor)
        object_method(x->editor, sym("wclose"));
}

void dict_edit(DictObject *x) { editor_open(x); }

void dict_wclose(DictObject *x) {
    defer(x, reinterpret_cast<deferfn>(editor_wclose), nullptr, 0, nullptr);
}

void dict_edclose(DictObject *x, char **, qlong) {
    x->editor = nullptr;
    object_notify(x, sym("editor_closed"), x->name);
    dictobj_modify(&x->ob, x->dict);
}

void dict_eddidsave(DictObject *x, const char *name, int16_t path) {
    if (name && name[0])
        watch_file(x, name, path);
}

// The editor asks whether it may close: 3 closes without asking, 4 keeps
// it open. An empty text gives no answer.
void dict_okclose(DictObject *x, char *, int16_t *result) {
    if (!x->editor || !result)
        return;
    // The owner protocol's "gettext" hands over a copy of the whole text
    // through one pointer; an editor asked with more arguments would write
    // the text where none is read, and the edit would be lost on closing.
    char *text = nullptr;
    object_method(x->editor, sym("gettext"), &text);
    if (!text || !text[0]) {
        sysmem_freeptr(text);
        return;
    }
    dictionary *d = nullptr;
    char reason[JSONREADER_ERRORSTRING_MAX] = "";
    if (dictobj_dictionaryfromstring(&d, text, 1, reason) == QERR_NONE && d) {
        dictionary_clone_to_existing(d, x->dict);
        object_free(d);
        dictobj_modify(&x->ob, x->dict);
        *result = 3;
    } else {
        const qlong chosen = cocoa_utils_advise(nullptr, "Cannot Parse JSON: Please Fix The Errors",
                                                reason, "Stop and Fix Problem",
                                                "Discard Changes and Continue", nullptr, 1, 1, 0);
        if (chosen == 3) {
            object_error(&x->ob, "unable to parse dictionary from the editor window");
            *result = 3;
        } else {
            *result = 4;
        }
    }
    sysmem_freeptr(text);
}

void dict_getsyntax(DictObject *, symbol **syntax) {
    if (syntax)
        *syntax = sym(".js");
}

} // namespace

void editor_methods(qorclass *c) {
    class_addmethod(c, qor::as_method(dict_edit), "edit", 0);
    class_addmethod(c, qor::as_method(dict_edit), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_wclose), "wclose", 0);
    class_addmethod(c, qor::as_method(dict_edclose), "edclose", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_eddidsave), "eddidsave", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_okclose), "okclose", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dict_getsyntax), "getsyntax", ATOM_CANT, 0);
    if (method_object *m = class_getmethod_object(c, sym("wclose")))
        object_addattr_parse(m, sym("introduced"), sym("symbol"), 0, "7.0.0");
}

} // namespace qor::dictobj
