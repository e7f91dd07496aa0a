/*
** windows/auxiliary/sysabout.cpp
** The About window. Its patcher is made from dictionaries, never from
** box-creation text: the version line and the credits are product texts
** that may hold at signs, quotes or semicolons, and each goes in as one
** value, so none of them can add an attribute or a message to a box.
*/
#include "windows/auxiliary/sysabout.h"

#include "patcher/patchers/generated_patcher.h"
#include "runtime/application/application_version.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/translation.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Builds and shows the About window around one shared object. sysabout_show registers the class,
// makes the object, then has make_patcher create the patcher, which add_boxes fills from
// dictionaries. The object stays attached to its patcher, so sysabout_notify hears when the
// patcher is freed and forgets it, and the next show builds another for the same object. The
// credits are read while the boxes are made, from the override if there is one and from the
// resource file otherwise.
qorclass *s_sysabout_class = nullptr;
t_sysabout *s_sysabout_instance = nullptr;
// Null means no override, while an empty string is an override that shows no credits. The string
// is owned here and replaced by sysabout_setcredits.
std::string *s_credits_override = nullptr;

constexpr int kWidth = 492, kHeight = 444;
constexpr qlong kCreditsMax = 1023;

symbol *sym(const char *name) { return gensym(name); }

// The credits the product ships, cut to what the window shows.
std::string read_credits() {
    if (s_credits_override)
        return *s_credits_override;
    std::string text;
    filehandle fh = nullptr;
    if (path_opensysfile("about-credits.txt", path_resourcespath(), &fh, PATH_READ_PERM) != QERR_NONE)
        return text;
    char bytes[kCreditsMax];
    // Goes in as the room in bytes and comes back as the number read. The bytes have no closing
    // zero, so the text is assigned by length. A failed read leaves the text empty, and the file
    // is still closed.
    qlong count = kCreditsMax;
    if (sysfile_read(fh, &count, bytes) == QERR_NONE && count > 0)
        text.assign(bytes, static_cast<size_t>(count));
    sysfile_close(fh);
    // Line ends at the end of the file are dropped, so that they add no blank lines below the
    // credits; those between lines stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

constexpr auto put_doubles = qor::generated_put_floats;
constexpr auto add_box = qor::generated_box_new;

// Starts the dictionary of a box with its class and its place as x, y, width and height. Null
// means no dictionary could be made; add_boxes then leaves that box out and goes on with the
// others.
dictionary *box_of(const char *classname, std::initializer_list<double> rect) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("qorclass"), sym(classname));
    put_doubles(d, "patching_rect", rect);
    return d;
}

void add_boxes(object *patcher) {
    symbol *font = sym(systemfontname());
    char version[qor::sysabout_versionsize];
    sysabout_getversion(version);

    if (dictionary *d = box_of("comment", {17, 0, 220, 12})) {
        dictionary_appendlong(d, sym("fixwidth"), 1);
        dictionary_appendsym(d, sym("text"), sym(version));
        put_doubles(d, "textcolor", {.8, .8, .8, 1});
        dictionary_appendfloat(d, sym("fontsize"), 11);
        put_doubles(d, "bgcolor", {1, 1, 1, 0});
        dictionary_appendsym(d, sym("fontname"), font);
        add_box(patcher, d);
    }
    if (dictionary *d = box_of("textbutton", {240, 0, 227, 20})) {
        dictionary_appendsym(d, sym("varname"), sym("about_tb"));
        dictionary_appendsym(d, sym("text"),
                             gensym_tr("Copy support information to clipboard"));
        put_doubles(d, "selectioncolor", {0.55, 0.55, 0.55, 1});
        put_doubles(d, "bgcolor", {0, 0, 0, 0});
        put_doubles(d, "textcolor", {0.8, 0.8, 0.8, 1});
        put_doubles(d, "color", {0.96, 0.82, 0.15, 1});
        dictionary_appendsym(d, sym("fontname"), font);
        add_box(patcher, d);
    }
    // The hidden message box holds the command that the button triggers. Its name, about_mm, is
    // what the connect message below looks for, so both boxes must be made before that message is
    // sent.
    if (dictionary *d = box_of("message", {301, 239, 180, 32})) {
        dictionary_appendlong(d, sym("hidden"), 1);
        dictionary_appendsym(d, sym("varname"), sym("about_mm"));
        dictionary_appendsym(d, sym("text"), sym("; qor copysupportinfotoclipboard"));
        add_box(patcher, d);
    }
    // Spells the script message "hidden connect about_tb 0 about_mm 0", which joins the button to
    // the message box with a line that is not seen. The names must match the varname entries
    // above.
    atom line[6];
    atom_setsym(line, sym("hidden"));
    atom_setsym(line + 1, sym("connect"));
    atom_setsym(line + 2, sym("about_tb"));
    atom_setlong(line + 3, 0);
    atom_setsym(line + 4, sym("about_mm"));
    atom_setlong(line + 5, 0);
    object_method_typed(patcher, sym("script"), 6, line, nullptr);

    if (dictionary *d = box_of("comment", {24, 364, 464, 60})) {
        dictionary_appendsym(d, sym("text"), sym(read_credits().c_str()));
        dictionary_appendsym(d, sym("fontname"), font);
        dictionary_appendfloat(d, sym("fontsize"), 11);
        put_doubles(d, "textcolor", {.8, .8, .8, 1});
        add_box(patcher, d);
    }
    if (dictionary *d = box_of("svgcolor", {0, 0, kWidth, kHeight})) {
        dictionary_appendsym(d, sym("filename"), sym("aboutbox.svg"));
        dictionary_appendlong(d, sym("draggable"), 0);
        dictionary_appendlong(d, sym("freesize"), 1);
        // Made last but drawn first: the texts stand on the picture.
        if (object *picture = add_box(patcher, d))
            object_method(picture, sym("sendtoback"));
    }
}

constexpr auto window_message = qor::generated_window_message;

object *make_patcher(t_sysabout *x) {
    qrect area = {0, 0, 0, 0};
    jmonitor_getdisplayrect(1, 0, &area);
    // Centres the window on the display: on one of 1920 by 1080 at 0, 0 this gives left 960 - 246
    // = 714 and top 540 - 222 = 318.
    const double left = area.x + area.width / 2 - kWidth / 2;
    const double top = area.y + area.height / 2 - kHeight / 2;
    dictionary *settings = dictionary_new();
    if (!settings)
        return nullptr;
    put_doubles(settings, "defrect", {left, top, kWidth, kHeight});
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym(""));
    object *p = qor::generated_patcher_new(settings);
    if (!p)
        return nullptr;
    object_attr_setlong(p, sym("locked"), 1);
    object_attr_setsym(p, sym("title"), gensym_tr("About Qor"));
    object_attr_setlong(p, sym("noedit"), 1);
    for (const char *flag : {"nozoom", "nominimize", "nogrow"})
        window_message(p, {"flags", flag});
    window_message(p, {"exec"});
    // The attachment is what brings the patcher's "free" message to sysabout_notify. If the first
    // try fails, the patcher is registered under a unique name in "nobox" and attached again.
    if (object_attach_byptr_register(x, p, sym("nobox")) != QERR_NONE) {
        object_register_unique(sym("nobox"), symbol_unique(), p);
        object_attach_byptr_register(x, p, sym("nobox"));
    }
    add_boxes(p);
    return p;
}

void *sysabout_new(symbol *, qlong, atom *) {
    auto *x = static_cast<t_sysabout *>(object_alloc(s_sysabout_class));
    if (x)
        x->a_patcher = nullptr;
    return x;
}

void sysabout_free(t_sysabout *x) {
    // The field is cleared and the object detached before the patcher is freed, so that its "free"
    // message finds nothing left to handle here.
    if (object *p = x->a_patcher) {
        x->a_patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    // Another object of this class may be freed too; the shared pointer is cleared only when it is
    // this one.
    if (s_sysabout_instance == x)
        s_sysabout_instance = nullptr;
}

void sysabout_notify(t_sysabout *x, symbol *, symbol *message, void *sender, void *) {
    // The patcher is already being freed, so it is just forgotten. The About object lives on, and
    // sysabout_show sees the null and makes a new patcher.
    if (message == sym("free") && sender && sender == x->a_patcher)
        x->a_patcher = nullptr;
}

// No command is registered as enabled here, so the owner's commands are
// off while the window is in front.
qlong sysabout_updatecommand(t_sysabout *x, symbol *command, qlong *checked) {
    if (checked)
        *checked = 1;
    return object_commandenabled(x, command);
}

} // namespace

extern "C" {

void sysabout_initclass(void) {
    if (s_sysabout_class)
        return;
    qorclass *c = class_new("sysabout", reinterpret_cast<method>(sysabout_new),
                            reinterpret_cast<method>(sysabout_free), sizeof(t_sysabout), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, reinterpret_cast<method>(sysabout_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(sysabout_updatecommand), "updatecommand",
                    ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    s_sysabout_class = c;
}

object *sysabout_show(void) {
    sysabout_initclass();
    if (!s_sysabout_instance)
        s_sysabout_instance =
            static_cast<t_sysabout *>(object_new(sym("nobox"), sym("sysabout")));
    t_sysabout *x = s_sysabout_instance;
    if (!x)
        return nullptr;
    if (!x->a_patcher)
        x->a_patcher = make_patcher(x);
    // Without a patcher there is nothing to show, but the object is still answered, and the next
    // call tries again.
    if (!x->a_patcher)
        return &x->a_ob;
    object_method(x->a_patcher, sym("vis"));
    // The view is asked for after "vis", once the window has been told to show.
    if (object *view = jpatcher_get_firstview(x->a_patcher))
        object_attr_setobj(view, sym("owner"), &x->a_ob);
    return &x->a_ob;
}

void sysabout_getversion(char *buffer) {
    qor::application_versionline(buffer, qor::sysabout_versionsize);
}

} // extern "C"

namespace qor {

t_sysabout *sysabout_instance() { return s_sysabout_instance; }

void sysabout_setcredits(const char *text) {
    // An About window that is already built keeps its credits, because read_credits runs only
    // while boxes are made. strnlen stops at 1,023 bytes, so a longer text is cut there.
    delete s_credits_override;
    s_credits_override = text ? new std::string(text, strnlen(text, kCreditsMax)) : nullptr;
}

} // namespace qor
