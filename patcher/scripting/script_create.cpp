/*
** patcher/scripting/script_create.cpp
** Boxes made and exchanged by scripting: "new" through the patcher's own
** creation messages, "newobject" from box text, "newdefault" from a
** creation text it builds, "replace" by both of its roads, "pastereplace"
** and "duplicate".
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Whether o has a method of the name: a lookup answers the always-false
// placeholder, never null, for one it lacks.
bool answers(object *o, const char *name) {
    method m = o ? object_getmethod(o, gensym(name)) : nullptr;
    return m && m != reinterpret_cast<method>(method_false);
}

// The atoms as one text, "" when there are none.
std::string text_of(qlong argc, atom *argv) {
    qlong size = 0;
    char *text = nullptr;
    std::string out;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == QERR_NONE && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

// A word of the creation text that must stay one word: quoted, with
// quotes and backslashes escaped, when it could split or read as more.
std::string one_word(const char *text) {
    bool plain = *text && *text != '@';
    for (const char *c = text; *c && plain; c++)
        plain = !std::strchr(" \t\r\n\"\\;,$", *c);
    if (plain)
        return text;
    std::string out = "\"";
    for (const char *c = text; *c; c++) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// The patcher makes boxes while "#P" names it and, for a hidden "new",
// with its hide-new-objects flag set; both come back afterwards.
class CreationScope {
public:
    CreationScope(jpatcher *x, bool hide)
        : x_(x), bound_(sym("#P")->thing), hidden_(x->p_hidenewobjects) {
        sym("#P")->thing = &x->p_ob;
        if (hide)
            x->p_hidenewobjects = 1;
    }
    ~CreationScope() {
        sym("#P")->thing = bound_;
        x_->p_hidenewobjects = hidden_;
    }
    CreationScope(const CreationScope &) = delete;
    CreationScope &operator=(const CreationScope &) = delete;

private:
    jpatcher *x_;
    object *bound_;
    qlong hidden_;
};

// {"boxes": [{"box": d}]}, owning d; null (d freed) without memory.
dictionary *box_document(dictionary *d) {
    dictionary *outer = dictionary_new();
    dictionary *wrap = dictionary_new();
    if (!outer || !wrap) {
        for (dictionary *o : {outer, wrap, d})
            if (o)
                object_free(o);
        return nullptr;
    }
    dictionary_appenddictionary(wrap, sym("box"), reinterpret_cast<object *>(d));
    atom a;
    atom_setobj(&a, wrap);
    atomarray *array = atomarray_new(1, &a);
    if (!array) {
        object_free(wrap);
        object_free(outer);
        return nullptr;
    }
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(outer, sym("boxes"), &array->a_ob);
    return outer;
}

void replace_with(object *p, dictionary *document, object *old) {
    atom a[2];
    atom_setobj(a, document);
    atom_setobj(a + 1, old);
    jpatcher_replace(p, sym("replace"), 2, a);
}

bool creation_handler(object *p, symbol *classword) {
    return answers(p, classword->name) &&
           object_getmethod(p, classword) == object_getmethod(p, sym("newex"));
}

// Road one: the creation message's own box dictionary, renamed.
bool replace_by_dictionary(object *p, symbol *name, symbol *classword, qlong argc, atom *argv,
                           object *old) {
    symbol *cls = classword;
    qlong n = 0;
    atom *args = nullptr;
    if (jpatcher_newinstance_prepareargs(p, &cls, argc, argv, &n, &args) != QERR_NONE)
        return false;
    object *made = n > 0 && args[0].a_type == ATOM_OBJ ? args[0].a_w.w_obj : nullptr;
    auto *d = n == 1 && made && made != p && object_classname(made) == sym("dictionary")
                  ? reinterpret_cast<dictionary *>(made)
                  : nullptr;
    sysmem_freeptr(args);
    if (!d) {
        if (made && made != p)
            object_free(made);
        return false;
    }
    dictionary_deleteentry(d, sym("#P"));
    dictionary_deleteentry(d, sym("qorclass"));
    dictionary_appendsym(d, sym("qorclass"), sym("newobj"));
    dictionary_deleteentry(d, sym("varname"));
    dictionary_appendsym(d, sym("varname"), name);
    dictionary *document = box_document(d);
    if (!document)
        return true;
    object_attr_setsym(old, sym("varname"), sym(""));
    replace_with(p, document, old);
    object_free(document);
    return true;
}

// Road two: whatever boxes the creation message logs.
void replace_by_log(object *p, symbol *name, symbol *classword, qlong argc, atom *argv,
                    object *old) {
    jpatcher_beginlognewobjects(p);
    typedmess(p, classword, int16_t(argc), argv);
    qlong n = 0;
    atom *boxes = nullptr;
    if (jpatcher_getnewobjects(p, &n, &boxes) == QERR_NONE && n > 0) {
        object_attr_setsym(old, sym("varname"), sym(""));
        auto *first = static_cast<object *>(atom_getobj(boxes));
        object_attr_setsym(first, sym("varname"), name);
        dictionary *document = dictionary_new();
        if (document)
            jpatcher_appendboxestodictionary(p, document, n, boxes);
        jpatcher_deleteobj(p, first);
        if (document) {
            replace_with(p, document, old);
            object_free(document);
        }
    }
    if (boxes)
        sysmem_freeptr(boxes);
    jpatcher_endlognewobjects(p);
}

} // namespace

extern "C" {

void jpatcher_script_replace(object *p, qlong argc, atom *argv) {
    if (!patcher_record(p) || argc < 2 || argv[0].a_type != ATOM_SYM ||
        argv[1].a_type != ATOM_SYM)
        return;
    symbol *name = argv[0].a_w.w_sym, *classword = argv[1].a_w.w_sym;
    object *old = script_namedbox(p, name);
    if (!old)
        return;
    if (creation_handler(p, classword) &&
        replace_by_dictionary(p, name, classword, argc - 2, argv + 2, old))
        return;
    replace_by_log(p, name, classword, argc - 2, argv + 2, old);
}

} // extern "C"

namespace qor {

void script_new(object *p, bool hidden, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    symbol *name = argv[0].a_w.w_sym, *classword = argv[1].a_w.w_sym;
    object *before = x->p_newestobject;
    void *result = nullptr;
    {
        CreationScope scope(x, hidden);
        result = typedmess(p, classword, int16_t(argc - 2), argv + 2);
    }
    if (!result && x->p_newestobject != before)
        result = x->p_newestobject;
    if (!result)
        return;
    // Any other answer of the message is no box of this patcher.
    if (!patcher_holdsbox(x, static_cast<object *>(result))) {
        error("instantiating object via scripting: name=%s", name->name);
        return;
    }
    jpatcher_forceboxname(p, static_cast<object *>(result), name);
}

void script_newobject(object *p, qlong argc, atom *argv) {
    std::string text = text_of(argc, argv);
    if (!text.empty())
        newobject_fromboxtext(p, text.c_str());
}

void script_newdefault(object *p, bool hidden, qlong argc, atom *argv) {
    symbol *name = argv[0].a_w.w_sym;
    bool positioned = argc >= 4 && argv[1].a_type == argv[2].a_type &&
                      (argv[1].a_type == ATOM_LONG || argv[1].a_type == ATOM_FLOAT);
    qlong first = positioned ? 3 : 1;
    std::string text = "@qorclass newobj @varname " + one_word(name->name) +
                       " @hidden " + (hidden ? "1" : "0");
    if (positioned) {
        char position[96];
        std::snprintf(position, sizeof position, " @patching_position %f %f",
                      atom_getfloat(argv + 1), atom_getfloat(argv + 2));
        text += position;
    }
    if (first < argc) {
        std::string classtext = text_of(argc - first, argv + first);
        text += " @text \"";
        // A backslash is escaped too: one at the end would swallow the
        // closing quote and let the rest read as more attributes.
        for (char c : classtext) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    // Refused whole: a cut text would make another box than the one asked.
    if (text.size() > SCRIPT_MAXCREATIONTEXT) {
        object_error(p, "script newdefault: creation text longer than %d bytes",
                     int(SCRIPT_MAXCREATIONTEXT));
        return;
    }
    newobject_sprintf(p, "%s", text.c_str());
}

void script_pastereplace(object *p, qlong argc, atom *argv) {
    dictionary *document = dictionary_new();
    if (!document)
        return;
    object *source = script_namedbox(p, argv[0].a_w.w_sym);
    atom a;
    atom_setobj(&a, source);
    jpatcher_appendboxestodictionary(p, document, source ? 1 : 0, &a);
    std::vector<atom> targets(1);
    atom_setobj(&targets[0], document);
    for (qlong i = 1; i < argc; i++) {
        if (argv[i].a_type != ATOM_SYM)
            continue;
        targets.emplace_back();
        object *box = script_namedbox(p, argv[i].a_w.w_sym);
        if (box)
            atom_setobj(&targets.back(), box);
        else
            atom_setsym(&targets.back(), sym(""));
    }
    jpatcher_replace(p, sym("replace"), qlong(targets.size()), targets.data());
    object_free(document);
}

qerr script_duplicate(object *p, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    std::vector<atom> boxes;
    for (qlong i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_SYM)
            if (object *box = script_namedbox(p, argv[i].a_w.w_sym)) {
                boxes.emplace_back();
                atom_setobj(&boxes.back(), box);
            }
    if (boxes.empty())
        return QERR_NONE;
    object *c = x->controller;
    if (!answers(c, "duplicate"))
        return QERR_GENERIC;
    // The copies stay; the cancelled transaction leaves no undo step.
    jpatchercontroller_begintransaction(c, "dummy");
    object_method_typed(c, sym("duplicate"), qlong(boxes.size()), boxes.data(), nullptr);
    jpatchercontroller_canceltransaction(c, 0);
    return QERR_NONE;
}

} // namespace qor
