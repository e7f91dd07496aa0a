/*
** docs/hoverhelp/helpover.cpp
** Hover help "helpover" ("nobox"): the operator's help patcher when the
** search path has one, else a generated patcher with the bubble, the
** markup box with the name as a link and the description, and the info
** button, shown under the operator's box in a pop-over holder; opening
** the operator documentation from the link or the button.
*/
#include "docs/hoverhelp/helpover.h"

#include "docs/reference/class_info.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/linklist.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "qor/utils.h"
#include "qor/xmltree.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

using qor::as_method;

// Builds the hover pop-over of an operator's box and ends it again. helpover_new returns a help
// patcher when the search path has one; otherwise it makes a helpover, generates its patcher and
// attaches to box, patcher and button, whose notices arrive in helpover_notify. The "vis" method
// then places the patcher under the box and opens a view on it. The link, the button and the
// hiding of the view lead to queue_free, which leaves the freeing to the main queue. A table of
// serials tells that queued call whether its helpover still exists.
qorclass *s_class = nullptr;

constexpr double kWidth = 200;
// Height of the strip above the bubble's body, where the pointer is drawn. helpoverui_paint uses
// the same 16 as a literal, so the two change together.
constexpr double kPointer = 16;
// The size helpover_height measures with. makepatcher gives the markup box 11 as a literal; if
// they differ, the height no longer matches the text shown.
constexpr double kFontSize = 11;

symbol *sym(const char *text) { return gensym(text); }

std::string escaped(const char *text) {
    qlong length = qlong(std::strlen(text));
    // The length goes in and comes back through the same variable, so the result is copied by
    // length and its buffer freed here.
    char *converted = xmltree_convert_entities(text, &length);
    if (!converted)
        return text;
    std::string out(converted, size_t(length));
    sysmem_freeptr(converted);
    return out;
}

// The longest prefix of an escaped text within `budget` bytes that ends
// neither inside a character nor inside an entity.
std::string fit(const std::string &text, size_t budget) {
    if (text.size() <= budget)
        return text;
    size_t n = budget;
    // Bytes of the form 10xxxxxx continue a character. For 61 C3 A9 and a budget of 2, text[2] is
    // A9, so n steps back to 1 and the two-byte character is dropped whole.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    // Looks for the last ampersand before the cut and drops its entity unless the semicolon also
    // lies before the cut. For "x&amp;y" a budget of 4 gives "x", because the semicolon is at 5; a
    // budget of 6 keeps "x&amp;".
    const size_t amp = text.rfind('&', n ? n - 1 : 0);
    if (amp != std::string::npos && text.find(';', amp) >= n)
        n = amp;
    return text.substr(0, n);
}

// The text with every byte that cannot stand in markup made harmless: a
// byte that starts no well-formed UTF-8 character, and a character XML
// does not allow (controls but tab, line feed and return; U+FFFE, U+FFFF),
// become U+FFFD, so that the composed text always parses.
std::string xml_characters(const char *text) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        const unsigned char b = *p;
        // The lead byte gives the length. Continuation bytes, C0, C1 and anything above F4 start
        // no character and give 0.
        size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                                   : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        uint32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (size_t i = 1; i < n; ++i) {
            // The terminating zero is no continuation byte either, so a character broken off at
            // the end stops here before anything beyond the text is read.
            if ((p[i] & 0xC0) != 0x80) {
                n = 0;
                break;
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        // Refuses characters written with more bytes than they need: E0 80 AF decodes to 0x2F,
        // which is below 0x800 and so may not take three bytes.
        const bool shortest = n <= 1 || (n == 2 && c >= 0x80) || (n == 3 && c >= 0x800) || (n == 4 && c >= 0x10000);
        const bool allowed = n > 0 && shortest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
                             c != 0xFFFE && c != 0xFFFF && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
        if (allowed) {
            out.append(reinterpret_cast<const char *>(p), n);
            p += n;
        } else {
            out += replacement;
            // Only one byte is passed over, so decoding picks up again at the next possible start.
            // The refused E0 80 AF becomes three replacement characters.
            ++p;
        }
    }
    return out;
}

// ---- the patcher ----

object *add_box(object *patcher, dictionary *box) { return qor::generated_box_new(patcher, box); }

// Either pointer may be null, so makepatcher can pass on the result of a box that could not be
// made.
void to_front(object *patcher, object *box) {
    if (!patcher || !box)
        return;
    atom a;
    atom_setobj(&a, box);
    object_method_typed(patcher, sym("bringtofront"), 1, &a, nullptr);
}

// Needs operatorname set, which helpover_new checks; a null description counts as empty. The
// message goes to the object the box holds, or to the box itself when it holds none.
void setmarkuptext(_helpover *x) {
    if (!x->markup)
        return;
    const std::string text = qor::helpover_markup(x->operatorname->name, x->description ? x->description : "");
    object *m = jbox_get_object(x->markup);
    object_method(m ? m : x->markup, sym("prepend2"), const_cast<char *>(text.c_str()));
}

// Runs while x->description is still set. If no patcher comes back, the method returns before
// adding boxes or attaching, and vis then has nothing to show.
void makepatcher(_helpover *x) {
    dictionary *settings = dictionary_new();
    qor::generated_put_floats(settings, "defrect", {0, 0, 1000, 1000});
    qor::generated_put_floats(settings, "bgcolor", {1, 1, 1, 0});
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("boxfadetime"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym(""));
    x->patcher = qor::generated_patcher_new(settings);
    if (!x->patcher)
        return;
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
    // The height follows the description and sizes both the patcher and its boxes. Three lines of
    // height 13 give (3 + 1) x 13 + 32 = 84, which leaves 68 for the markup box below the pointer.
    const double h = qor::helpover_height(x->description ? x->description : "");
    const double rect[4] = {0, 0, kWidth, h};
    object_attr_setdouble_array(x->patcher, sym("rect"), 4, const_cast<double *>(rect));

    dictionary *bubble = dictionary_new();
    dictionary_appendsym(bubble, sym("qorclass"), sym("helpoverui"));
    qor::generated_put_floats(bubble, "patching_rect", {0, 0, kWidth, h});
    add_box(x->patcher, bubble);
    cpost("helpover height %.2f\n", h);

    dictionary *markup = dictionary_new();
    dictionary_appendsym(markup, sym("qorclass"), sym("markup"));
    qor::generated_put_floats(markup, "patching_rect", {0, kPointer, kWidth, h - kPointer});
    dictionary_appendlong(markup, sym("border"), 8);
    dictionary_appendsym(markup, sym("fontname"), systemfontsym());
    dictionary_appendlong(markup, sym("fontsize"), 11);
    x->markup = add_box(x->patcher, markup);
    to_front(x->patcher, x->markup);
    setmarkuptext(x);
    // Makes the helpover the listener of the markup object, with "linkaction" as the message;
    // make_class registers the method of that name, which opens the documentation.
    if (object *m = x->markup ? jbox_get_object(x->markup) : nullptr) {
        object_attr_setobj(m, sym("listener"), x);
        object_attr_setsym(m, sym("listenermessage"), sym("linkaction"));
        const double white[4] = {1, 1, 1, 1}, link[4] = {.43, .82, 1, 1};
        object_attr_setdouble_array(m, sym("textcolor"), 4, const_cast<double *>(white));
        object_attr_setdouble_array(m, sym("linkcolor"), 4, const_cast<double *>(link));
        object_attr_setchar(m, sym("linkunderline"), 0);
        object_attr_setchar(m, sym("linkbold"), 1);
    }

    char hint[256];
    sprintf_tr(hint, "Open Yez Documentation");
    dictionary *button = dictionary_new();
    dictionary_appendsym(button, sym("qorclass"), sym("live.button"));
    // Spans 182 to 195 across. The "i" comment added next starts at 183, so it lies over the
    // button as its sign.
    qor::generated_put_floats(button, "patching_rect", {kWidth - 18, 20, 13, 13});
    dictionary_appendsym(button, sym("hint"), sym(hint));
    qor::generated_put_floats(button, "activebgcolor", {.62, .66, .74, 1});
    x->button = add_box(x->patcher, button);

    dictionary *info = dictionary_new();
    dictionary_appendsym(info, sym("qorclass"), sym("comment"));
    qor::generated_put_floats(info, "patching_rect", {kWidth - 17, 18, 13, 13});
    dictionary_appendsym(info, sym("fontname"), sym("Times New Roman bold italic"));
    dictionary_appendlong(info, sym("fontsize"), 10);
    qor::generated_put_floats(info, "textcolor", {1, 1, 1, 1});
    dictionary_appendsym(info, sym("text"), sym("i"));
    object *sign = add_box(x->patcher, info);

    // The markup box reaches under both, so the button is raised above it and the sign after that;
    // the other order would put the button over its sign.
    to_front(x->patcher, x->button);
    to_front(x->patcher, sign);
    // Without this attachment the button's "modified" notice would not arrive in helpover_notify
    // and a click would do nothing.
    if (x->button)
        object_attach_byptr_register(x, x->button, sym("box"));
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
}

// ---- life ----

// The helpovers alive, by their serials: a queued free finds its own or
// none. Main thread only.
std::unordered_map<const _helpover *, uint64_t> &live() {
    static std::unordered_map<const _helpover *, uint64_t> table;
    return table;
}

// The pointer serves only as a key until the serial matches, because the helpover may be gone
// already. If another one was made at the same address, a call queued with serial 7 finds 8 in the
// table and frees nothing.
void free_deferred(void *p, symbol *, short argc, atom *argv) {
    auto *x = static_cast<_helpover *>(p);
    auto found = live().find(x);
    if (argc < 1 || found == live().end() || found->second != uint64_t(atom_getlong(argv)))
        return;
    object_free(x);
}

// One free at a time, and none once the helpover is going: freeing it
// frees its pop-over view, whose hiding would ask for another.
void queue_free(_helpover *x) {
    // Closing can be asked for several times, for instance by the link and then by the hiding of
    // the view; the first request counts.
    if (x->freeing || x->freepending)
        return;
    x->freepending = 1;
    atom serial;
    atom_setlong(&serial, qlong(x->serial));
    defer_low(x, free_deferred, nullptr, 1, &serial);
}

// Works on the application and the copied arguments alone, as the helpover may have been freed
// before this runs.
void showdoc_deferred(void *app, symbol *, short argc, atom *argv) {
    object_method_typed(app, sym("showdoc"), argc, argv, nullptr);
}

void opendoc(_helpover *x) {
    // This only queues the free, so x can still be read below for its helpname.
    queue_free(x);
    object *app = sym("qor")->thing;
    if (!app)
        return;
    atom a[3];
    atom_setsym(a, sym("yez_common_operators.qorvig.xml"));
    atom_setsym(a + 1, sym(""));
    atom_setsym(a + 2, x->helpname);
    // The application's call outlives the pop-over it closes.
    defer_low(app, showdoc_deferred, sym("showdoc"), x->helpname == sym("") ? 1 : 3, a);
}

void linkaction(_helpover *x, void *, atom *) { opendoc(x); }

void *helpover_notify(_helpover *x, symbol *, symbol *msg, void *sender, void *) {
    if (sender == x->box && msg == sym("free")) {
        // The box is cleared before the free so that helpover_free does not detach from a box that
        // is itself going.
        x->box = nullptr;
        object_free(x);
    } else if (sender == x->patcher && msg == sym("free")) {
        // The patcher was freed from elsewhere and takes its boxes with it. Clearing the fields
        // first keeps helpover_free from freeing the patcher a second time or detaching from the
        // button.
        object_detach_byptr(x, x->patcher);
        if (x->button)
            object_detach_byptr(x, x->button);
        x->patcher = nullptr;
        x->button = nullptr;
        x->markup = nullptr;
        x->popoverview = nullptr;
        object_free(x);
    } else if (sender == x->button && x->button && msg == sym("modified")) {
        opendoc(x);
    }
    return nullptr;
}

// The free is queued rather than done here, since the view that is being hidden is still at work.
void patcherview_invis(_helpover *x) { queue_free(x); }

qlong isvisible(_helpover *x) { return x->popoverview && patcherview_get_visible(x->popoverview) ? 1 : 0; }

void vis(_helpover *x) {
    // All three are needed: the patcher to show, the box to place it under and the view to convert
    // coordinates with.
    if (!x->patcher || !x->box || !x->ownerview)
        return;
    dictionary *holder = dictionary_new();
    dictionary_appendlong(holder, sym("autodismiss"), 1);
    dictionary_appendlong(holder, sym("followownerview"), 1);
    dictionary_appendfloat(holder, sym("borderthickness"), 0);
    dictionary_appendfloat(holder, sym("bordercornersize"), 2);
    dictionary_appendlong(holder, sym("candragbackground"), 0);
    // Entered as a reference, so that freeing the holder dictionary below leaves the owner's view
    // alone.
    dictionary_appendobject_flags(holder, sym("ownerview"), x->ownerview, DICTIONARY_ENTRY_REFERENCE);
    qrect r = {};
    jbox_get_rect_for_view(x->box, x->ownerview, &r);
    // Starts with kWidth so that there is a width to centre by; only the first two values are
    // changed before the rectangle is written back.
    double p[4] = {0, 0, kWidth, 0};
    object_attr_getdouble_array(x->patcher, sym("rect"), 4, p);
    double sx = 0, sy = 0;
    // Centres the pop-over under the box with a gap of 4. A box at x 100, y 50, 60 wide and 22
    // high has its centre at 130, so a pop-over 200 wide starts at 30, 76 before the conversion to
    // screen coordinates.
    patcherview_canvas_to_screen(x->ownerview, r.x + r.width / 2 - p[2] / 2, r.y + r.height + 4, &sx, &sy);
    p[0] = std::floor(sx);
    p[1] = std::floor(sy);
    // The rectangle is set before the view is made, so that the view opens in its place.
    object_attr_setdouble_array(x->patcher, sym("rect"), 4, p);
    atom args[3];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, sym("jpopupholder"));
    atom_setobj(args + 2, holder);
    x->popoverview = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, args));
    object_free(holder);
    if (!x->popoverview)
        return;
    // The owner is set before the view becomes visible, so the view already knows its helpover
    // when it appears.
    object_attr_setobj(x->popoverview, sym("owner"), x);
    object_attr_setchar(x->popoverview, sym("visible"), 1);
}

void helpover_free(_helpover *x) {
    // The flag and the erased entry come first: freeing the patcher below can hide the view and
    // call queue_free, and a free queued earlier must no longer find this helpover.
    x->freeing = 1;
    live().erase(x);
    if (x->box)
        object_detach_byptr(x, x->box);
    if (x->button)
        object_detach_byptr(x, x->button);
    if (object *patcher = x->patcher) {
        // Cleared and detached before the free, otherwise the patcher's "free" notice would come
        // back to helpover_notify and free the helpover again.
        x->patcher = nullptr;
        object_detach_byptr(x, patcher);
        object_free(patcher);
    }
}

// The help patcher "<namespace>-<word>.qorhelp", opened, when the search
// path has one.
object *filesearch(symbol *name_space, symbol *operatorname) {
    char name[2048];
    // Namespace "ns" and operator "==" give "ns-eq.qorhelp"; a null namespace leaves the part
    // before the hyphen empty.
    snprintf_zero(name, sizeof name, "%s-%s.qorhelp", name_space ? name_space->name : "",
                  qor::helpover_filename_word(operatorname->name));
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE)
        return nullptr;
    atom args[9];
    // Passes "#1" to "#9" as the nine arguments, so that each placeholder in the help patcher
    // stands for itself. The four bytes of word hold such a text and its terminator.
    for (int i = 0; i < 9; ++i) {
        char word[4];
        snprintf_zero(word, sizeof word, "#%d", i + 1);
        atom_setsym(args + i, sym(word));
    }
    return nameload(name, 9, args, 1);
}

// The class has no constructor; helpover_new allocates from s_class directly, which stays null
// when the class could not be made. The bubble's class is set up here as well because makepatcher
// needs it.
void make_class() {
    qorclass *c = class_new("helpover", nullptr, as_method(helpover_free), sizeof(_helpover), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(vis), "vis", 0);
    class_addmethod(c, as_method(isvisible), "isvisible", ATOM_CANT, 0);
    class_addmethod(c, as_method(patcherview_invis), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(linkaction), "linkaction", ATOM_CANT, 0);
    class_addmethod(c, as_method(helpover_notify), "notify", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
    helpoverui_initclass();
}

} // namespace

namespace qor {

// Gives operators a name that can stand in a file name. Only whole names match, so "+=" comes back
// unchanged, and then the result is the argument's own pointer and lives no longer than it.
const char *helpover_filename_word(const char *name) {
    static const struct {
        const char *name, *word;
    } words[] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"}, {"/", "div"},  {"%", "mod"},  {">", "gt"},
        {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"},
    };
    for (const auto &w : words)
        if (std::strcmp(name, w.name) == 0)
            return w.word;
    return name;
}

qerr helpover_strip_tags(const char *text, std::string &out) {
    // The wrapper gives the parser a single root element, so plain text and descriptions with
    // several tags side by side can be parsed too.
    const std::string wrapped = std::string("<desc>") + text + "</desc>";
    xmltree_document *d = xmltree_document_new();
    if (!d)
        return -1;
    qerr result = -1;
    if (xmltree_document_parse(d, wrapped.c_str(), qlong(wrapped.size()), nullptr) == QERR_NONE) {
        if (linklist *nodes = xmltree_document_getelementsbytagname(&d->d_node, sym("text"))) {
            // Taking tags away only shortens the text, so the length of the source plus a
            // terminator is room enough.
            std::string buffer(std::strlen(text) + 1, '\0');
            xml_textcollector collector{buffer.data(), qlong(buffer.size()), 0};
            for (qlong i = 0, n = linklist_getsize(nodes); i < n; ++i)
                xml_textslurp(static_cast<xmltree_charnode *>(linklist_getindex(nodes, i)), &collector);
            out.assign(buffer.data(), size_t(collector.t_length));
            // A description without any text node counts as failed too; helpover_markup then shows
            // the unstripped text.
            result = linklist_getsize(nodes) > 0 ? QERR_NONE : -1;
            // Lets go of the list alone; the nodes belong to the document, which is freed below.
            linklist_chuck(nodes);
        }
    }
    object_free(d);
    return result;
}

std::string helpover_markup(const char *operatorname, const char *description) {
    char title[256];
    sprintf_tr(title, "Open Operator Documentation");
    // The order matters: bad bytes are replaced so the text can be parsed, tags are stripped, the
    // plain text is escaped again, and the shortening comes last because escaping lengthens the
    // text.
    const std::string clean = xml_characters(description);
    std::string stripped;
    if (helpover_strip_tags(clean.c_str(), stripped) != QERR_NONE)
        stripped = clean;
    const std::string head = std::string("<a href=\"doc\" title=\"") + title + "\">";
    const std::string middle = "</a><br /><br />", tail = "<br />";
    const size_t frame = head.size() + middle.size() + tail.size();
    const size_t room = HELPOVER_MARKUP_MAX > frame ? HELPOVER_MARKUP_MAX - frame : 0;
    // The description is shortened before composing, so the text is never
    // cut inside a tag or an entity and parses whole.
    const std::string name = fit(escaped(xml_characters(operatorname).c_str()), room);
    // The name is at most `room` long, so the subtraction cannot wrap below zero. With a frame of
    // 100 bytes, 3995 remain; a name of 5 leaves 3990 for the description.
    const std::string desc = fit(escaped(stripped.c_str()), room - name.size());
    return head + name + middle + desc + tail;
}

double helpover_height(const char *description) {
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL,
                                 kFontSize);
    t_jtextlayout *layout = jtextlayout_create();
    int lines = 0;
    double lineheight = 0;
    if (font && layout) {
        // The wrapping width of 184 is kWidth less the markup box's border of 8 on both sides; the
        // call yields the number of lines.
        jtextlayout_set(layout, description, font, 0, 0, 184, 1000,
                        t_jgraphics_text_justification(JGRAPHICS_TEXT_JUSTIFICATION_LEFT |
                                                       JGRAPHICS_TEXT_JUSTIFICATION_TOP),
                        t_jgraphics_textlayout_flags(0));
        jtextlayout_measuretext(layout, 0, -1, 1, nullptr, nullptr, &lines);
        double w = 0, h = 0;
        // A single short word gives the height of one line, rounded to a whole number.
        jtextlayout_settext(layout, "foo", font);
        jtextlayout_measuretext(layout, 0, -1, 1, &w, &h, nullptr);
        lineheight = std::floor(h + 0.5);
    }
    if (layout)
        jtextlayout_destroy(layout);
    if (font)
        jfont_destroy(font);
    // Short descriptions count as two lines. Without a font or layout the line height stays 0 and
    // the result is 32.
    if (lines < 2)
        lines = 2;
    return (lines + 1) * lineheight + 32;
}

} // namespace qor

extern "C" {

void helpover_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

// The result is either an opened help patcher or a new helpover, and null without an operator name
// or when allocation fails. A new helpover stays unseen until its "vis" method is called.
object *helpover_new(object *ownerview, symbol *name_space, object *box, symbol *operatorname,
                     const char *description) {
    if (!operatorname)
        return nullptr;
    helpover_initclass();
    // No class information exists: the documentation domain is "common".
    object_refpage_get_class_info_fromclassname_ex(name_space, operatorname);
    if (object *help = filesearch(name_space, operatorname))
        return help;
    auto *x = static_cast<_helpover *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    static uint64_t s_serial = 0;
    x->serial = ++s_serial;
    // Entered before anything can queue a free, since free_deferred ignores a helpover it does not
    // find here.
    live()[x] = x->serial;
    x->helpname = sym("");
    object *held = box ? jbox_get_object(box) : nullptr;
    // Asks first whether the held object has a "helpname" method. The method gets a buffer without
    // its size, and the last byte is set to zero afterwards so that the text ends.
    if (held && zgetfn(held, sym("helpname"))) {
        char name[256] = {};
        object_method(held, sym("helpname"), name);
        name[255] = '\0';
        if (name[0])
            x->helpname = sym(name);
    }
    x->ownerview = ownerview;
    x->box = box;
    x->operatorname = operatorname;
    x->classnamespace = name_space ? name_space : sym("");
    x->domain = sym("common");
    x->description = description;
    // The box's "free" notice ends the helpover; without it x->box would outlive the box.
    if (box)
        object_attach_byptr_register(x, box, sym("nobox"));
    makepatcher(x);
    // The description belongs to the caller and is needed only while the patcher is made, so no
    // pointer to it is kept.
    x->description = nullptr;
    return &x->ob;
}

} // extern "C"
