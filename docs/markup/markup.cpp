/*
** docs/markup/markup.cpp
** The markup box's class: its attributes, making it from its box
** dictionary, the messages that set, prepend and append its text, the
** defined elements, and the layout pass after a painted attribute
** changes. Messages off the main thread are deferred to it in order,
** since every one of them may touch the views' components.
*/
#include "docs/markup/markup.h"

#include "docs/markup/layout.h"
#include "docs/markup/markup_component.h"
#include "docs/markup/markup_escape.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Null until make_class has finished. markup_new allocates its objects from it, so it is set as
// the last step of registration.
qorclass *s_class = nullptr;
std::once_flag s_once;

// Bits 0, 1 and 6: the leftmost inlet first, no drawn border, the size kept.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

using qor::as_method;

// gensym gives one pointer per name, so selectors and attribute names here are compared by pointer
// and not by their characters.
symbol *sym(const char *text) { return gensym(text); }

// The selector runs again on the main thread with copies of the atoms;
// answers whether the caller goes on here.
bool here_or_deferred(_markup *x, deferfn fn, symbol *s, qlong argc, atom *argv) {
    // Each handler passes a deferred_ twin that calls the same handler again. On that second run
    // this test holds and the handler goes on, so a caller that gets false must return at once and
    // change nothing.
    if (systhread_ismainthread())
        return true;
    defer_low(x, fn, s, short(argc), argv);
    return false;
}

// Takes n bytes that need no terminator and stores its own terminated copy, so "hi" with n = 2
// takes 3 bytes. When the allocation fails the old text stays.
void replace_text(_markup *x, const char *text, size_t n) {
    auto *copy = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
    if (!copy)
        return;
    // The copy is made before the old block is freed, so the source may lie inside x->text itself.
    std::memcpy(copy, text, n);
    copy[n] = 0;
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = copy;
}

// The atoms as message text; empty for none.
std::string text_of(qlong argc, atom *argv, qlong flags) {
    // atom_gettext allocates the buffer because both text and size start at zero. It is copied
    // into a string and freed here, so callers own nothing. A failed conversion looks the same to
    // them as no atoms.
    char *text = nullptr;
    qlong size = 0;
    if (argc <= 0 || atom_gettext(argc, argv, &size, &text, flags) != QERR_NONE || !text)
        return {};
    std::string out(text);
    sysmem_freeptr(text);
    return out;
}

// Builds a box in a fixed order: the members the setters rely on, then the box itself, then
// defaults, then the saved attributes, which override those defaults. Without a dictionary
// argument no object is made.
void *markup_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<_markup *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Made before the attributes are processed, because border_set walks this list.
    x->views = new (std::nothrow) std::vector<MarkupView>();
    x->elements = hashtab_new(0);
    if (!x->views || !x->elements || jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        // Whichever of the three steps failed, the half-built object goes through object_free, so
        // markup_free has to cope with members that were never made.
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    x->out = outlet_new(x, nullptr);
    // Must be null before the dictionary is processed: a saved text reaches replace_text, which
    // frees whatever pointer it finds here.
    x->text = nullptr;
    x->noviewport = 0;
    x->textcolor = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    x->linkunderline = 1;
    // Runs the setters for the saved values, so every default has to be in place above this line;
    // one set later would overwrite what the user saved.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// The views' box components delete the components; only the table goes.
void markup_free(_markup *x) {
    element_table_free(x->elements);
    x->elements = nullptr;
    // The box is torn down while the view list still exists, and the list is deleted only
    // afterwards. The test skips the box when the list was never made.
    if (x->b.b_ob.o_magic && x->views)
        jbox_free(&x->b);
    delete x->views;
    x->views = nullptr;
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = nullptr;
}

// Declared ahead because the handlers and their deferred twins refer to each other.
void set(_markup *x, symbol *s, qlong argc, atom *argv);
void prepend(_markup *x, symbol *s, qlong argc, atom *argv);
void append(_markup *x, symbol *s, qlong argc, atom *argv);
void bang(_markup *x);

// The twins adapt the defer signature, an untyped object and a short count, to the handlers' own.
void deferred_set(void *x, symbol *s, short argc, atom *argv) { set(static_cast<_markup *>(x), s, argc, argv); }
void deferred_prepend(void *x, symbol *s, short argc, atom *argv) {
    prepend(static_cast<_markup *>(x), s, argc, argv);
}
void deferred_append(void *x, symbol *s, short argc, atom *argv) { append(static_cast<_markup *>(x), s, argc, argv); }
void deferred_bang(void *x, symbol *, short, atom *) { bang(static_cast<_markup *>(x)); }

// Replaces the whole text and lays it out. With no atoms text_of gives an empty string, so a bare
// "set" clears the box, whereas text_set keeps the old text when its atoms give none.
void set(_markup *x, symbol *s, qlong argc, atom *argv) {
    if (!here_or_deferred(x, deferred_set, s, argc, argv))
        return;
    const std::string text = text_of(argc, argv, 0);
    replace_text(x, text.data(), text.size());
    qor::markup_layout(x);
}

// Puts the new text in front with one space between: "hello" before a stored "world" gives "hello
// world". With nothing stored no space is added. It makes no thread check of its own, so it has to
// be called on the main thread, as prepend does.
void prepend2(_markup *x, const char *text) {
    if (!text)
        return;
    std::string joined = text;
    if (x->text && *x->text)
        joined += std::string(" ") + x->text;
    replace_text(x, joined.data(), joined.size());
    qor::markup_layout(x);
}

void prepend(_markup *x, symbol *s, qlong argc, atom *argv) {
    if (!here_or_deferred(x, deferred_prepend, s, argc, argv))
        return;
    const std::string text = text_of(argc, argv, GETTEXT_NO_QUOTES);
    if (!text.empty())
        prepend2(x, text.c_str());
}

// The space goes in even before an empty text, so that several appends
// read as words.
qlong appendset(_markup *x, symbol *, qlong argc, atom *argv) {
    // Answers 1 when there was text to add and 0 when there was none, which append uses to decide
    // on a layout pass. It starts no pass itself, so several pieces can be added before one "bang"
    // shows them.
    const std::string text = text_of(argc, argv, GETTEXT_NO_QUOTES);
    if (text.empty())
        return 0;
    std::string joined = (x->text ? std::string(x->text) : std::string()) + " " + text;
    if (!systhread_ismainthread()) {
        // Only the atoms travel, so the join is made again on the main thread with the text held
        // by then. The selector is "appendset" and not "append" so that append, on its way back
        // here, skips the layout pass.
        defer_low(x, deferred_append, sym("appendset"), short(argc), argv);
        return 1;
    }
    replace_text(x, joined.data(), joined.size());
    return 1;
}

void append(_markup *x, symbol *s, qlong argc, atom *argv) {
    if (!here_or_deferred(x, deferred_append, s, argc, argv))
        return;
    // Two selectors arrive here. "append" adds the text and lays it out; a deferred "appendset"
    // only adds it, as it would have done on the main thread.
    if (appendset(x, s, argc, argv) && s != sym("appendset"))
        qor::markup_layout(x);
}

void bang(_markup *x) {
    if (!here_or_deferred(x, deferred_bang, sym("bang"), 0, nullptr))
        return;
    qor::markup_layout(x);
}

// Arguments in order: name, format, link, bold, italic, underline, and optionally a colour. The
// first six are required. No layout pass follows, so text already shown keeps its look until the
// next one.
void define_element(_markup *x, symbol *, qlong argc, atom *argv) {
    if (argc < 6) {
        object_error(&x->b.b_ob, "not enough arguments for define_element");
        return;
    }
    // All zeros means no colour, and layout_current_color then falls back to the link colour. A
    // seventh argument always gives an alpha of 1: "#FF8000" becomes 1, 128/255 and 0, and a
    // malformed value becomes opaque black, which still counts as a colour.
    jrgba colour{0, 0, 0, 0};
    if (argc > 6) {
        symbol *c = atom_getsym(argv + 6);
        layout_hexcolorstring2jrgba(c ? c->name : "", &colour);
    }
    symbol *name = atom_getsym(argv);
    // Only a non-zero integer atom switches a flag on; a float 1.0 or a symbol counts as off.
    auto flag = [argv](int i) -> qlong { return atom_gettype(argv + i) == ATOM_LONG && atom_getlong(argv + i) != 0; };
    _markupelement *e = element_new(name, atom_getsym(argv + 1), flag(2), flag(3), flag(4), flag(5), &colour);
    // The new record is made before the old one is touched, so a failure here leaves the earlier
    // definition in force.
    if (!e)
        return;
    // The table holds one record per name and this code owns it, so a redefinition takes the old
    // record out and frees it before storing the new one.
    void *old = nullptr;
    if (hashtab_lookup(x->elements, name, &old) == QERR_NONE && old) {
        hashtab_chuckkey(x->elements, name);
        element_free(static_cast<_markupelement *>(old));
    }
    hashtab_store(x->elements, name, e);
}

// An unknown name is ignored. The key is removed before the record is freed, so the table never
// holds a freed pointer.
void undefine_element(_markup *x, symbol *name) {
    void *old = nullptr;
    if (hashtab_lookup(x->elements, name, &old) != QERR_NONE || !old)
        return;
    hashtab_chuckkey(x->elements, name);
    element_free(static_cast<_markupelement *>(old));
}

void deferred_define(void *x, symbol *s, short argc, atom *argv) {
    define_element(static_cast<_markup *>(x), s, argc, argv);
}

void define_message(_markup *x, symbol *s, qlong argc, atom *argv) {
    if (here_or_deferred(x, deferred_define, s, argc, argv))
        define_element(x, s, argc, argv);
}

void deferred_undefine(void *x, symbol *, short argc, atom *argv) {
    if (argc > 0)
        undefine_element(static_cast<_markup *>(x), atom_getsym(argv));
}

void undefine_message(_markup *x, symbol *name) {
    // The name arrives as a bare symbol, but deferring needs atoms. A local one is enough, since
    // the deferred call works on copies.
    atom a;
    atom_setsym(&a, name);
    if (here_or_deferred(x, deferred_undefine, sym("undefine_element"), 1, &a))
        undefine_element(x, name);
}

void escapedtext(_markup *, const char *text, char **result) { markup_escapedtext_util(text, result); }

// Lends out the stored text without copying it. The pointer is good only until the next
// replace_text, and callers must not free it. For a name other than "text" the outputs are left
// untouched.
void getattrtext(_markup *x, symbol *name, atom *, qlong *length, char **text) {
    if (name != sym("text") || !length || !text)
        return;
    // Gives callers a valid pointer with length 0 when no text has been stored yet.
    static char empty_text[] = "";
    *text = x->text ? x->text : empty_text;
    *length = qlong(std::strlen(*text));
}

void assist(_markup *, void *, qlong m, qlong, char *s) {
    std::strcpy(s, str_tr(m == 1 ? "Messages to Set or Modify Text" : "Output When Link Clicked"));
}

void test_pieces(_markup *x) {
    // Fills each view directly, past the parser and without changing x->text: three pieces in a
    // row, the middle one bold.
    for (const MarkupView &v : *x->views) {
        HypertextComponent *view = v.component->getLayout();
        view->clear();
        const juce::Font arial("Arial", 13.0f, juce::Font::plain);
        view->appendText("foo", arial, juce::Colours::black);
        view->appendText("bar", arial.boldened(), juce::Colours::black);
        view->appendText("bas", arial, juce::Colours::black);
    }
    jbox_redraw(&x->b);
}

// A change to one of these makes markup_notify run a layout pass. "text" is absent because
// text_set runs its own. A new attribute that affects the drawn pieces needs an entry here or a
// setter that lays out.
const char *const kPainted[] = {"border", "bgcolor", "textcolor", "linkcolor", "linkunderline", "linkbold",
                                "justification", "fontname", "fontsize", "fontface"};

bool painted(symbol *name) {
    for (const char *p : kPainted)
        if (name == sym(p))
            return true;
    return false;
}

void *markup_notify(_markup *x, symbol *s, symbol *msg, void *sender, void *data) {
    // Reacts only to the box's own attributes; data is then the attribute object, which is asked
    // for its name. Every notification, handled or not, still goes on to jbox_notify.
    if (msg == sym("attr_modified") && sender == x && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name && painted(name)) {
            if (systhread_ismainthread())
                qor::markup_layout(x);
            else
                defer_low(x, deferred_bang, sym("bang"), 0, nullptr);
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// ---- attribute accessors ----

qerr text_get(_markup *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    // The whole text travels as one string object in a single atom, so its spaces and line breaks
    // are not split into separate atoms.
    atom_setobj(*argv, string_new(x->text ? x->text : ""));
    return QERR_NONE;
}

void deferred_text(void *x, symbol *, short argc, atom *argv) {
    // Sets the attribute by name, which leads back into text_set, now on the main thread. The
    // border and justification twins work the same way.
    object_attr_setvalueof(x, sym("text"), argc, argv);
}

// Accepts three forms: a string object, a single symbol, or any other atoms, which are joined into
// text. The first two are taken verbatim and may be empty; the last leaves the stored text alone
// when it yields nothing. A layout pass follows in each case.
qerr text_set(_markup *x, object *, qlong argc, atom *argv) {
    if (!here_or_deferred(x, deferred_text, sym("text"), argc, argv))
        return QERR_NONE;
    if (argc == 1 && atom_gettype(argv) == ATOM_OBJ && atom_getobj(argv)) {
        if (auto *given = static_cast<const char *>(object_method(atom_getobj(argv), sym("getptr"))))
            replace_text(x, given, std::strlen(given));
    } else if (argc == 1 && atom_gettype(argv) == ATOM_SYM) {
        const char *given = atom_getsym(argv)->name;
        replace_text(x, given, std::strlen(given));
    } else {
        const std::string text = text_of(argc, argv, 0);
        if (!text.empty())
            replace_text(x, text.data(), text.size());
    }
    qor::markup_layout(x);
    return QERR_NONE;
}

void deferred_border(void *x, symbol *, short argc, atom *argv) {
    object_attr_setvalueof(x, sym("border"), argc, argv);
}

qerr border_set(_markup *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    if (!here_or_deferred(x, deferred_border, sym("border"), argc, argv))
        return QERR_NONE;
    // A custom setter takes the place of the plain store, so it has to write x->border itself. The
    // views' components get the size as well, and all of this comes before the layout pass.
    const auto n = int32_t(atom_getlong(argv));
    for (const MarkupView &v : *x->views)
        v.component->setBorderSize(n);
    x->border = n;
    qor::markup_layout(x);
    return QERR_NONE;
}

void deferred_justification(void *x, symbol *, short argc, atom *argv) {
    object_attr_setvalueof(x, sym("justification"), argc, argv);
}

qerr justification_set(_markup *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    // Nothing is stored here; the value goes to markup_setjustification, on the main thread only.
    if (here_or_deferred(x, deferred_justification, sym("justification"), argc, argv))
        qor::markup_setjustification(x, atom_getlong(argv));
    return QERR_NONE;
}

// ---- class set-up ----

void add_prop(qorclass *c, const char *attr, const char *prop, const char *type, const char *value) {
    // The value is given as text and parsed to the named type, so "0. 0. 1. 1." becomes four
    // numbers.
    class_attr_addattr_parse(c, sym(attr), sym(prop), sym(type), 0, value);
}

void add_label(qorclass *c, const char *attr, const char *label, const char *category) {
    // Label and category are passed in English and translated here.
    class_attr_addattr_format(c, sym(attr), sym("label"), sym("symbol"), 0, "s", gensym_tr(label));
    class_attr_addattr_format(c, sym(attr), sym("category"), sym("symbol"), 0, "s", gensym_tr(category));
}

void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method setter = nullptr) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, setter, qlong(offset)));
}

void add_saved(qorclass *c, const char *name, const char *deflt, bool paint) {
    // A null default leaves that property out, as for "text". The paint property is separate from
    // kPainted, which decides on the layout pass, so a painted attribute usually needs both.
    add_prop(c, name, "save", "long", "1");
    if (paint)
        add_prop(c, name, "paint", "long", "1");
    if (deflt)
        add_prop(c, name, "default", "atom", deflt);
}

void add_colour(qorclass *c, const char *name, size_t offset, const char *deflt, const char *label) {
    // Reads and writes four doubles from the offset on, so the field must be a jrgba. "0. 0. 1.
    // 1." is opaque blue in its order of red, green, blue and alpha.
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr,
                                           as_method(jgraphics_attr_setrgba), 0, qlong(offset)));
    add_saved(c, name, deflt, true);
    add_prop(c, name, "style", "symbol", "rgba");
    add_prop(c, name, "basic", "long", "1");
    add_label(c, name, label, "Color");
}

void add_onoff(qorclass *c, const char *name, size_t offset, const char *deflt, bool paint, const char *label) {
    // The value is stored as a single char, so the field at the offset must be one too.
    add_attr(c, name, "char", offset);
    add_saved(c, name, deflt, paint);
    add_prop(c, name, "style", "symbol", "onoff");
    add_label(c, name, label, "Text");
}

// Some defaults also stand in markup_new, such as the text and link colours and linkunderline.
// Both places have to agree, or a new box would differ from its declared default.
void add_attributes(qorclass *c) {
    // Changes an attribute the box class already has, so jbox_initclass must have run first. The
    // default is a box 200 wide and 200 high.
    add_prop(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    add_attr(c, "border", "int32", offsetof(_markup, border), as_method(border_set));
    add_saved(c, "border", "0", true);
    add_label(c, "border", "Border Size", "Appearance");
    // Has no field offset: the getter has to wrap the stored characters in an object and the
    // setter has to copy them, so both accessors are given.
    class_addattr(c, attribute_new(sym("text"), sym("atom"), 0, as_method(text_get), as_method(text_set)));
    add_saved(c, "text", nullptr, true);
    add_prop(c, "text", "style", "symbol", "text_large_stringobject");
    add_prop(c, "text", "basic", "long", "1");
    add_label(c, "text", "Source Text", "Text");
    add_colour(c, "bgcolor", offsetof(_markup, bgcolor), "0. 0. 0. 0.", "Background Color");
    add_colour(c, "textcolor", offsetof(_markup, textcolor), "0. 0. 0. 1.", "Text Color");
    add_colour(c, "linkcolor", offsetof(_markup, linkcolor), "0. 0. 1. 1.", "Link Color");
    // The listener and its message are hidden and, unlike the attributes around them, not marked
    // to be saved with the box.
    add_attr(c, "listener", "object", offsetof(_markup, listener));
    add_prop(c, "listener", "invisible", "long", "1");
    add_attr(c, "listenermessage", "symbol", offsetof(_markup, listenermessage));
    add_prop(c, "listenermessage", "invisible", "long", "1");
    add_onoff(c, "linkunderline", offsetof(_markup, linkunderline), "1", true, "Underline Links");
    add_onoff(c, "linkbold", offsetof(_markup, linkbold), "0", true, "Links in Boldface");
    add_onoff(c, "preservehref", offsetof(_markup, preservehref), "0", false, "Output HREFs as Symbols");
    add_onoff(c, "evaluatehref", offsetof(_markup, evaluatehref), "0", false, "Evaluate HREFs as Messages");
    add_attr(c, "justification", "int32", offsetof(_markup, justification), as_method(justification_set));
    add_saved(c, "justification", "0", true);
    add_prop(c, "justification", "style", "symbol", "enumindex");
    // With the "enumindex" style the stored number is the position in this list: 0 left, 1 center,
    // 2 right. Reordering the names would change the meaning of saved boxes.
    class_attr_addattr_format(c, sym("justification"), sym("enumvals"), sym("symbol"), 0, "sss", gensym_tr("left"),
                              gensym_tr("center"), gensym_tr("right"));
    add_label(c, "justification", "Justification", "Text");
    add_attr(c, "noviewport", "char", offsetof(_markup, noviewport));
    add_saved(c, "noviewport", "0", false);
    add_prop(c, "noviewport", "invisible", "long", "1");
}

void make_class() {
    qorclass *c = class_new("markup", as_method(markup_new), as_method(markup_free), sizeof(_markup), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    // Has the box made from a dictionary, which markup_new looks for in its arguments and cannot
    // do without.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, as_method(set), "set", ATOM_GIMME, 0);
    class_addmethod(c, as_method(prepend), "prepend", ATOM_GIMME, 0);
    // ATOM_CANT marks methods that other code calls with C arguments; they cannot be reached by a
    // typed message.
    class_addmethod(c, as_method(prepend2), "prepend2", ATOM_CANT, 0);
    class_addmethod(c, as_method(append), "append", ATOM_GIMME, 0);
    class_addmethod(c, as_method(appendset), "appendset", ATOM_GIMME, 0);
    class_addmethod(c, as_method(bang), "bang", 0);
    class_addmethod(c, as_method(define_message), "define_element", ATOM_GIMME, 0);
    class_addmethod(c, as_method(undefine_message), "undefine_element", ATOM_SYM, 0);
    class_addmethod(c, as_method(escapedtext), "escapedtext", ATOM_CANT, 0);
    class_addmethod(c, as_method(getattrtext), "getattrtext", ATOM_CANT, 0);
    class_addmethod(c, as_method(markup_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(test_pieces), "__test", 0);
    qor::markup_addviewmethods(c);
    add_attributes(c);
    class_register(sym("box"), c);
    for (const char *name : {"b", "i", "u", "br", "a", "link"})
        gensym(name);
    // Registers the layout class too, since layout_new answers null without it.
    layout_initclass();
    s_class = c;
}

} // namespace

// Later calls do nothing, and a call made during the first one waits until the class is complete.
extern "C" void markup_initclass(void) { std::call_once(s_once, make_class); }
