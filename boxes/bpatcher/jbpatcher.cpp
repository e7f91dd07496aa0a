/*
** boxes/bpatcher/jbpatcher.cpp
** The embedded patcher box's class: its attributes and their reactions,
** making it from its box dictionary, freeing it, what it saves, and the
** old text format's creation arguments and "#BP" receiver.
*/
#include "boxes/bpatcher/jbpatcher.h"

#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/atomarray.h"
#include "qor/linklist.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Set as the last step of make_class; until then jbpatcher_new refuses to make a box.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *name) { return gensym(name); }

bool unnamed(symbol *s) { return !s || !s->name[0] || s == gensym("<none>"); }

// The boxes that took "#BP", oldest first. A box that goes while it
// holds the name hands it back without reading the record of a box
// freed before it.
std::vector<jbpatcher *> &bp_takers() {
    static std::vector<jbpatcher *> takers;
    return takers;
}

// Links x in front of the present holder: savedbp keeps what "#BP" named before, and the list
// records that x has a hold to give back. Each call must be matched by bp_release before x is
// freed.
void bp_take(jbpatcher *x) {
    symbol *bp = sym("#BP");
    x->savedbp = bp->thing;
    bp->thing = &x->b.b_ob;
    bp_takers().push_back(x);
}

// Ends x's hold of "#BP": the box that held it before x, or what "#BP"
// named before any box took it, gets it back.
object *bp_release(jbpatcher *x) {
    // If A, B and C took the name in turn, B saved A and C saved B. Releasing B makes C save A,
    // while "#BP" still names C; releasing C then gives the name back to A.
    auto &takers = bp_takers();
    auto it = std::find(takers.begin(), takers.end(), x);
    // A box without a hold changes nothing, so jbpatcher_free can call this after jbpatcher_pop
    // has already released it.
    if (it == takers.end())
        return nullptr;
    object *previous = x->savedbp;
    // Boxes that saved x must not restore it later, when it may be freed, so they inherit what x
    // had saved.
    for (jbpatcher *later : takers)
        if (later->savedbp == &x->b.b_ob)
            later->savedbp = previous;
    takers.erase(it);
    symbol *bp = sym("#BP");
    // Only the current holder moves the name; if a later box has it, that box's hold stays in
    // force.
    if (bp->thing == &x->b.b_ob)
        bp->thing = previous;
    x->savedbp = nullptr;
    return previous;
}

// The file name of "boxtext", the box's text when it was an object box:
// its second word.
std::string boxtext_file(dictionary *d) {
    // For "bpatcher foo.maxpat 1 2" this gives "foo.maxpat". Text of one word, or with only blanks
    // after it, gives an empty string.
    const char *text = nullptr;
    if (dictionary_getstring(d, sym("boxtext"), &text) != QERR_NONE || !text)
        return "";
    const char *blank = std::strchr(text, ' ');
    if (!blank)
        return "";
    while (*blank == ' ')
        blank++;
    const char *end = blank;
    while (*end && *end != ' ')
        end++;
    return std::string(blank, size_t(end - blank));
}

// Tells whether the shown patcher has its editedabstraction mark set; a null record counts as not
// edited. jbpatcher_notify uses it to choose how a changed name or argument is handled.
bool edited(object *patcher) {
    jpatcher *p = qor::patcher_record(patcher);
    return p && p->editedabstraction;
}

// ---- attribute handlers ----

qerr args_set(jbpatcher *x, object *, qlong argc, atom *argv) {
    // A positive count needs an array, while a count of 0 clears the arguments by setting argc
    // alone.
    if (argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    // The array in the box has JBPATCHER_MAXARGS places, so the count is cut before the copy and
    // the user is told.
    if (argc > JBPATCHER_MAXARGS) {
        object_error(x, "args: %ld arguments given, only the first %d are kept",
                     static_cast<long>(argc), JBPATCHER_MAXARGS);
        argc = JBPATCHER_MAXARGS;
    }
    std::copy(argv, argv + argc, x->args);
    x->argc = argc;
    return QERR_NONE;
}

qerr embed_set(jbpatcher *x, object *, qlong argc, atom *argv) {
    const char on = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    // Setting the same value again stops here, so it neither reloads the file nor clears anything.
    if (on == x->embed)
        return QERR_NONE;
    x->embed = on;
    // An embedded patcher isn't loaded by name, so the name can't be edited while embed is on.
    object_attr_setdisabled(x, sym("name"), on);
    // While the box is being made its dictionary decides what it shows.
    if (!x->notifyready)
        return QERR_NONE;
    if (on) {
        if (!x->shownpatcher)
            jbpatcher_fromdictionary(x, nullptr);
        // The contents no longer belong to a file: jbpatcher_updatepath skips the box from now on,
        // and the patcher loses its class and its path.
        x->fromfile = 0;
        if (x->shownpatcher) {
            object_method(x->shownpatcher, sym("clearclass"));
            if (jpatcher *p = qor::patcher_record(x->shownpatcher))
                p->vol = 0;
        }
    } else {
        // Without embedding, the named file decides the contents again.
        jbpatcher_doreplace(x, x->name, 1);
    }
    return QERR_NONE;
}

qerr patcherdictionary_get(jbpatcher *x, object *, qlong *argc, atom **argv) {
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    // Every read builds a new dictionary; it stays empty when no patcher is shown.
    dictionary *d = dictionary_new();
    if (d && x->shownpatcher)
        object_method(x->shownpatcher, sym("appendtodictionary"), d);
    atom_setobj(*argv, d);
    return QERR_NONE;
}

qerr patcherdictionary_set(jbpatcher *x, object *, qlong argc, atom *argv) {
    auto *d = argc > 0 && argv ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    // An atom can hold an object of another class, so the class name is checked before the cast to
    // a dictionary.
    if (!d || object_classname(d) != sym("dictionary"))
        return QERR_GENERIC;
    jbpatcher_fromdictionary(x, reinterpret_cast<dictionary *>(d));
    return QERR_NONE;
}

// ---- class set-up ----

void add_attributes(qorclass *c) {
    class_addattr(c, attr_offset_new(sym("name"), sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(jbpatcher, name)));
    static const char *const name[][3] = {
        {"category", "symbol", "Patcher"}, {"default", "symbol", "<none>"},
        {"save", "long", "1"},             {"order", "long", "1"},
        {"style", "symbol", "patcher"},    {"label", "symbol", "\"Patcher File\""},
        {"basic", "long", "1"}};
    // Needs its own setter because the count and the atoms sit in separate fields and the count
    // has to be limited.
    class_addattr(c, attr_offset_array_new(sym("args"), sym("atom"), JBPATCHER_MAXARGS, 0,
                                           nullptr, qor::as_method(args_set),
                                           offsetof(jbpatcher, argc), offsetof(jbpatcher, args)));
    static const char *const args[][3] = {
        {"category", "symbol", "Patcher"}, {"order", "long", "2"},
        {"save", "long", "1"},             {"style", "symbol", "text_large"},
        {"label", "symbol", "Argument(s)"}};
    class_addattr(c, attr_offset_new(sym("embed"), sym("char"), 0, nullptr,
                                     qor::as_method(embed_set), offsetof(jbpatcher, embed)));
    static const char *const embed[][3] = {
        {"category", "symbol", "Patcher"}, {"order", "long", "3"},
        {"basic", "long", "1"},            {"default", "char", "0"},
        {"save", "long", "1"},             {"style", "symbol", "onoff"},
        {"label", "symbol", "\"Embed Patcher in Parent\""}};
    class_addattr(c, attr_offset_array_new(sym("bgcolor"), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0,
                                           offsetof(jbpatcher, bgcolor)));
    static const char *const bgcolor[][3] = {
        {"paint", "long", "1"},     {"default", "float64", "1. 1. 1. 1."},
        {"save", "long", "1"},      {"style", "symbol", "rgba"},
        {"label", "symbol", "\"Background Color\""}, {"category", "symbol", "Color"}};
    // Has no storage in the box, hence the offset of 0: the getter writes the shown patcher out
    // and the setter loads a new one.
    class_addattr(c, attr_offset_new(sym("patcherdictionary"), sym("object"), 0,
                                     qor::as_method(patcherdictionary_get),
                                     qor::as_method(patcherdictionary_set), 0));
    class_addattr(c, attr_offset_new(sym("extract"), sym("char"), 0, nullptr, nullptr,
                                     offsetof(jbpatcher, extract)));
    static const char *const extract[][3] = {
        {"invisible", "long", "1"}, {"default", "char", "0"}, {"save", "long", "1"}};
    // Each table row holds an attribute property's name, its type and its value as text to be
    // parsed.
    auto rows = [c](const char *attr, const char *const (*table)[3], size_t n) {
        for (size_t i = 0; i < n; i++)
            class_attr_addattr_parse(c, sym(attr), sym(table[i][0]), sym(table[i][1]), 0,
                                     table[i][2]);
    };
    rows("name", name, std::size(name));
    rows("args", args, std::size(args));
    rows("embed", embed, std::size(embed));
    rows("bgcolor", bgcolor, std::size(bgcolor));
    rows("extract", extract, std::size(extract));
    class_attr_addattr_parse(c, sym("patcherdictionary"), sym("invisible"), sym("long"), 0, "1");
    // Changes an attribute that jbox_initclass added, so add_attributes has to run after it.
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 128. 128.");
}

// Methods called through the generic type return a pointer, so small whole numbers travel inside
// one.
void *answer(qlong value) { return reinterpret_cast<void *>(value); }

void *candisplayview(jbpatcher *) { return answer(1); }
void *defaultvisibility(jbpatcher *) { return answer(1); }
void *hideobjecttransforms(jbpatcher *) { return answer(1); }
void *getmenuclassname(jbpatcher *x) { return object_classname(x); }

// Hands the caller a list with one pair, "bpatchers" and "replace". The caller's pointer is
// cleared first, so it is null rather than stale if the list can't be made.
void *getfilesquery(jbpatcher *, object **list) {
    if (!list)
        return nullptr;
    *list = nullptr;
    linklist *out = linklist_new();
    atom pair[2];
    atom_setsym(pair, sym("bpatchers"));
    atom_setsym(pair + 1, sym("replace"));
    if (atomarray *a = out ? atomarray_new(2, pair) : nullptr)
        linklist_append(out, a);
    *list = reinterpret_cast<object *>(out);
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("bpatcher", qor::as_method(jbpatcher_new),
                            qor::as_method(jbpatcher_free), sizeof(jbpatcher), nullptr, ATOM_GIMME,
                            0);
    if (!c)
        return;
    // The constructor takes its settings from a box dictionary, and jbpatcher_new returns null
    // without one.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_BOXVIEW);
    add_attributes(c);
    using qor::as_method;
    class_addmethod(c, as_method(jbpatcher_stdargs), "stdargs", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbpatcher_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbpatcher_pop), "pop", 0);
    if (method_object *m = class_getmethod_object(c, sym("pop")))
        object_addattr_parse(m, sym("undocumented"), sym("long"), 0, "1");
    class_addmethod(c, as_method(jbpatcher_jsave), "jsave", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbpatcher_replace), "replace", ATOM_SYM, 0);
    class_addmethod(c, as_method(jbpatcher_pupdate), "pupdate", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbpatcher_setpatcher), "setpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbpatcher_name), "pname", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbpatcher_updatepath), "updatepath", ATOM_CANT, 0);
    class_addmethod(c, as_method(getfilesquery), "getfilesquery", ATOM_CANT, 0);
    class_addmethod(c, as_method(candisplayview), "candisplayview", ATOM_CANT, 0);
    class_addmethod(c, as_method(getmenuclassname), "getmenuclassname", ATOM_CANT, 0);
    class_addmethod(c, as_method(hideobjecttransforms), "hideobjecttransforms", ATOM_CANT, 0);
    class_addmethod(c, as_method(defaultvisibility), "defaultvisibility", ATOM_CANT, 0);
    // Further methods are added before the class is registered, so that it is complete when it can
    // first be found.
    jbpatcher_editing_initclass(c);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void jbpatcher_initclass(void) { std::call_once(g_once, make_class); }

void *jbpatcher_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    // Besides the dictionary and the class, the entry "#P" must be there, since it names the
    // patcher the box goes into.
    if (!d || !g_class || !dictionary_hasentry(d, sym("#P")))
        return nullptr;
    auto *x = static_cast<jbpatcher *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    const std::string typed = boxtext_file(d);
    if (jbox_new(&x->b, 0x20042, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->name = sym("<none>");
    x->argc = 0;
    jpatcher *parent = qor::patcher_record(x->b.b_patcher);
    // The file search starts from the parent patcher's path, or from 0 when the parent has no
    // record.
    x->path = parent ? static_cast<int16_t>(parent->vol) : 0;
    x->savedbp = nullptr;
    x->fromfile = 0;
    x->b.b_object = &x->b.b_ob;
    x->b.b_bogus = 1;
    x->haspatcher = 0;
    x->outerpatcher = nullptr;
    for (double &v : x->bgcolor)
        v = 1;
    x->b.b_useimagebuffer = 0;
    if (auto message = qor::boxes_hooks().boxview_message)
        message(&x->b, sym("enablecontainedviewattrs"), answer(1), nullptr, nullptr);
    if (object_attr_get(x, sym("viewvisibility")))
        object_attr_setlong(x, sym("viewvisibility"), 1);
    qlong extract = 0;
    if (dictionary_getlong(d, sym("extract"), &extract) == QERR_NONE)
        x->extract = extract ? 1 : 0;
    // While this is 0, embed_set only stores its value and jbpatcher_notify ignores everything.
    // Otherwise each attribute read from the dictionary could start a load of its own.
    x->notifyready = 0;
    attr_dictionary_process(x, d);
    // The file name from the old box text is only a fallback for a box whose attributes gave no
    // name.
    if (!typed.empty() && unnamed(x->name))
        x->name = gensym(typed.c_str());
    x->notifyready = 1;

    // "#B" names this box while its contents load and gets its earlier value back afterwards, so
    // that boxes nested inside each other restore it in the right order.
    symbol *pound_b = sym("#B");
    object *previous_b = pound_b->thing;
    pound_b->thing = &x->b.b_ob;
    object *contents = nullptr;
    // Contents stored in the box dictionary win over the file name; the file is loaded only when
    // there are none.
    if (dictionary_getdictionary(d, sym("patcher"), &contents) == QERR_NONE && contents)
        jbpatcher_fromdictionary(x, d);
    else if (!unnamed(x->name))
        jbpatcher_doreplace(x, x->name, 0);
    pound_b->thing = previous_b;
    // An embedding box must have a patcher to show, even if neither the dictionary nor the name
    // supplied one.
    if (x->embed && !x->shownpatcher)
        jbpatcher_fromdictionary(x, nullptr);

    jbox_ready(&x->b);
    // An embedding box takes "#BP" so that old-format messages sent to that name reach it;
    // jbpatcher_pop ends the hold.
    if (x->embed) {
        bp_take(x);
        x->fromfile = 0;
    }
    return x;
}

void jbpatcher_free(jbpatcher *x) {
    // The hold on "#BP" ends first, while the record is still valid, so neither the symbol nor a
    // later box keeps a pointer to this one.
    bp_release(x);
    jbpatcher_setpatcher(x, nullptr);
    jbox_free(&x->b);
    x->b.b_ob.o_inlet = nullptr;
    x->b.b_ob.o_outlet = nullptr;
}

void *jbpatcher_notify(jbpatcher *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (!x->notifyready)
        return nullptr;
    if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (sender == x) {
            // Ends here without passing the change on to jbox_notify, unlike the other attributes.
            if (name == sym("viewvisibility"))
                return nullptr;
            if (name == sym("name")) {
                jbpatcher_doreplace(x, x->name, x->embed || edited(x->shownpatcher) ? 1 : 0);
            } else if (name == sym("args")) {
                // New arguments take effect only by loading the file again, which would replace
                // embedded or edited contents. In that case the user gets a message and the
                // patcher stays.
                if (x->embed || edited(x->shownpatcher))
                    object_error_obtrusive(x, "%s",
                                           str_tr("args will be updated when patcher is reloaded"));
                else
                    jbpatcher_doreplace(x, x->name, 0);
            } else if (name == sym("bgcolor")) {
                object_attr_touch(x, sym("bgmode"));
            }
        } else if (name == sym("dirty") && sender &&
                   object_classname(static_cast<object *>(sender)) == sym("patcherview")) {
            // While the shown patcher has unsaved changes, its name and arguments are locked. When
            // it is clean again the arguments open, but the name stays locked if embed is on.
            const qlong dirty = x->shownpatcher ? jpatcher_get_dirty(x->shownpatcher) : 0;
            object_attr_setdisabled(x, sym("args"), dirty);
            object_attr_setdisabled(x, sym("name"), dirty || x->embed);
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

object *jbpatcher_pop(jbpatcher *x) {
    // The newest object becomes the shown patcher, unless it is this box itself, which can't
    // contain itself.
    if (g_qor_newest && g_qor_newest != &x->b.b_ob)
        jbpatcher_setpatcher(x, g_qor_newest);
    // Returns the earlier holder of "#BP", or null if there was none or the box had no hold.
    return bp_release(x);
}

void jbpatcher_jsave(jbpatcher *x, dictionary *d) {
    // Only embedded contents go into the parent's dictionary; a box that shows a file is saved
    // through its attributes, name and arguments among them.
    if (d && x->embed && x->shownpatcher)
        object_method(x->shownpatcher, sym("appendtodictionary"), d);
}

void jbpatcher_replace(jbpatcher *x, symbol *file) { jbpatcher_doreplace(x, file, 0); }

const char *jbpatcher_name(jbpatcher *x) { return x->name ? x->name->name : "bpatcher"; }

void jbpatcher_updatepath(jbpatcher *x) {
    if (!x->fromfile || unnamed(x->name))
        return;
    // A result of 0 leaves the stored path alone; any other value is the file's new path.
    if (const int16_t moved = updatepath_pathhaschanged(x->name->name, x->path))
        x->path = moved;
}

// Turns old positional arguments into dictionary entries. For 10 20 128 64 0 0 foo 2 a b, the
// rectangle is 10 20 128 64, the offset 0 0, the name foo, embed is 1 and the arguments are a and
// b. Fewer than six atoms give -1 and leave the dictionary unchanged.
qlong jbpatcher_stdargs(dictionary *d, symbol *, qlong argc, atom *argv) {
    if (!d || argc < 6 || !argv)
        return -1;
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, double(atom_getlong(argv + i)));
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    atom offset[2];
    atom_setfloat(offset, atom_getfloat(argv + 4));
    atom_setfloat(offset + 1, atom_getfloat(argv + 5));
    dictionary_appendatoms(d, sym("offset"), 2, offset);
    qlong at = 6;
    // The name is optional: at moves on only when a symbol stands here, so a whole number in this
    // place is read as the flags below.
    if (at < argc && argv[at].a_type == ATOM_SYM)
        dictionary_appendsym(d, sym("name"), atom_getsym(argv + at++));
    if (at < argc && argv[at].a_type == ATOM_LONG) {
        // One number carries three flags: 5 sets border and noscroll and leaves embed at 0.
        const qlong bits = atom_getlong(argv + at++);
        dictionary_appendlong(d, sym("border"), bits & 1);
        dictionary_appendlong(d, sym("embed"), (bits >> 1) & 1);
        dictionary_appendlong(d, sym("noscroll"), (bits >> 2) & 1);
    }
    // Whatever remains becomes the arguments, cut to the number the box can keep.
    if (at < argc)
        dictionary_appendatoms(d, sym("args"), std::min<qlong>(argc - at, JBPATCHER_MAXARGS),
                               argv + at);
    return 0;
}

} // extern "C"
