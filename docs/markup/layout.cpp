/*
** docs/markup/layout.cpp
** The layout engine's class "layout" and its pass: Expat's three
** handlers turn elements and character data into the pieces of the
** component's hypertext view. Plain text is flushed before every tag, so
** a piece always carries the style in force before the tag.
*/
#include "docs/markup/layout.h"

#include "docs/markup/markup_component.h"

#include "core/classes/class_record.h"
#include "graphics/color/color_convert.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Stays null if the class could not be made; layout_new then returns null, which its callers must
// check.
qorclass *s_class = nullptr;
std::once_flag s_once;

using qor::as_method;

constexpr size_t kNameBytes = 511;

juce::String text_of(const _markupbuffer &b) { return juce::String::fromUTF8(b.text, b.length); }

void empty(_markupbuffer &b) {
    b.length = 0;
    b.text[0] = 0;
}

void append(_markupbuffer &b, const char *text) { qor::markup_buffer_append(b, text, std::strlen(text)); }

// The first 511 bytes of the name, lower-cased.
void lowered(const char *name, char (&out)[kNameBytes + 1]) {
    // Only A to Z are changed; the bytes of other UTF-8 characters pass as they are. A longer name
    // is cut at 511 bytes, leaving room for the closing zero.
    size_t i = 0;
    for (; i < kNameBytes && name[i]; ++i)
        out[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
    out[i] = 0;
}

// Null without a component: the parse still runs and keeps its depths, but its pieces go nowhere.
HypertextComponent *view_of(_layout *x) { return x->component ? x->component->getLayout() : nullptr; }

void flush(_layout *x) {
    // An empty piece must not reach the view, since appendText would answer it with a separating
    // space.
    if (x->plain.length == 0)
        return;
    if (HypertextComponent *view = view_of(x))
        view->appendText(text_of(x->plain), layout_style_font(x, 0), layout_current_color(x, 0));
    // Emptied even when there is no view, or the same text would come out again at the next tag.
    empty(x->plain);
}

void append_link(_layout *x, const juce::String &target, const juce::String &tooltip) {
    if (HypertextComponent *view = view_of(x))
        view->appendLink(text_of(x->collected), target, tooltip, layout_style_font(x, 1),
                         layout_current_color(x, 1));
}

_fonttag *fonttag_new(symbol *face, int32_t size, const jrgba &colour) {
    auto *tag = static_cast<_fonttag *>(sysmem_newptr(sizeof(_fonttag)));
    if (tag)
        *tag = {face, size, colour};
    return tag;
}

void layout_fonttag_free(_fonttag *tag) { sysmem_freeptr(tag); }

void free_fontstack(_layout *x) {
    if (!x->fontstack)
        return;
    // The tags are freed one by one while the list can still name them; the list goes last.
    for (qlong i = 0, n = linklist_getsize(x->fontstack); i < n; ++i)
        layout_fonttag_free(static_cast<_fonttag *>(linklist_getindex(x->fontstack, i)));
    linklist_chuck(x->fontstack);
    x->fontstack = nullptr;
}

void start_font(_layout *x, const char **atts) {
    // An attribute that is not given leaves its starting value in the tag: the empty face, size -1
    // or the all-zero colour.
    symbol *face = gensym("");
    int32_t size = -1;
    jrgba colour{0, 0, 0, 0};
    // Expat passes the attributes as names and values in turn, ended by a null name, hence the
    // step of two.
    for (const char **a = atts; a[0]; a += 2) {
        if (!std::strcmp(a[0], "face"))
            face = gensym(a[1]);
        else if (!std::strcmp(a[0], "size"))
            size = int32_t(std::atoi(a[1]));
        else if (!std::strcmp(a[0], "color"))
            layout_hexcolorstring2jrgba(a[1], &colour);
    }
    if (_fonttag *tag = fonttag_new(face, size, colour)) {
        // The new tag goes to the end of the stack, where the matching end tag takes it off again.
        linklist_append(x->fontstack, tag);
        layout_update_style(x);
    }
}

void start_anchor(_layout *x, const char **atts) {
    ++x->anchordepth;
    // From here to the end tag on_characters gathers the text in collected, so what an earlier
    // link left there has to go first.
    empty(x->collected);
    empty(x->title);
    // An "a" without "href" must not inherit the last link's target.
    empty(x->target);
    for (const char **a = atts; a[0]; a += 2) {
        // "href" is matched in any case, so "HREF" and "href" on one tag both arrive here; the
        // buffer is emptied before the append, so the later one wins instead of being added to the
        // first.
        if (!strcasecmp(a[0], "href")) {
            empty(x->target);
            append(x->target, a[1]);
        } else if (!std::strcmp(a[0], "title")) {
            empty(x->title);
            append(x->title, a[1]);
        }
    }
}

void start_link(_layout *x, const char **atts) {
    ++x->linkdepth;
    empty(x->target);
    // Builds a message from the attributes in their written order: name="intro" gives "link name
    // intro ", if mayquote leaves the value as it is. The trailing space is part of the target.
    append(x->target, "link ");
    for (const char **a = atts; a[0]; a += 2) {
        append(x->target, a[0]);
        append(x->target, " ");
        append(x->target, mayquote(a[1]));
        append(x->target, " ");
    }
    empty(x->collected);
    empty(x->title);
}

// Called with 1 at the start tag and -1 at the end tag for the same element, so its style flags
// must not change in between.
void raise_depths(_layout *x, const _markupelement *e, int by) {
    if (e->bold)
        x->bolddepth += by;
    if (e->italic)
        x->italicdepth += by;
    if (e->underline)
        x->underlinedepth += by;
}

// The name comes in lower case, so an element whose key in the table has capitals is never found.
void start_defined(_layout *x, const char *name) {
    if (!x->elements)
        return;
    // Only names the table may hold: looking up makes no new symbol.
    symbol *key = lookupsym(name, nullptr);
    void *found = nullptr;
    // An unknown element is no error: its tags do nothing and its text flows on as if they were
    // absent. The "foo" around the whole text passes this way too, unless the table defines it.
    if (!key || hashtab_lookup(x->elements, key, &found) != QERR_NONE || !found)
        return;
    empty(x->collected);
    empty(x->title);
    x->current = static_cast<_markupelement *>(found);
    raise_depths(x, x->current, 1);
}

void XMLCALL on_start(void *data, const XML_Char *rawname, const XML_Char **atts) {
    auto *x = static_cast<_layout *>(data);
    char name[kNameBytes + 1];
    lowered(rawname, name);
    flush(x);
    if (!std::strcmp(name, "b"))
        ++x->bolddepth;
    else if (!std::strcmp(name, "i"))
        ++x->italicdepth;
    else if (!std::strcmp(name, "u"))
        ++x->underlinedepth;
    else if (!std::strcmp(name, "a"))
        start_anchor(x, atts);
    else if (!std::strcmp(name, "font"))
        start_font(x, atts);
    else if (!std::strcmp(name, "link"))
        start_link(x, atts);
    else
        start_defined(x, name);
}

// The element's format with its text in place of the first "%s", as
// text: a format is document text, never a printf format.
juce::String defined_target(const _markupelement *e, const _markupbuffer &collected) {
    // Zeroed at the start, so the appends below begin at length 0.
    _markupbuffer target{};
    const char *format = e->format ? e->format->name : "";
    if (const char *at = std::strstr(format, "%s")) {
        // With "object %s" and the text "metro", the first append copies the 7 bytes before "%s",
        // the second the text, and the third what follows the two bytes of "%s", here nothing.
        qor::markup_buffer_append(target, format, size_t(at - format));
        qor::markup_buffer_append(target, collected.text, size_t(collected.length));
        append(target, at + 2);
    } else {
        append(target, format);
    }
    return text_of(target);
}

void end_defined(_layout *x) {
    _markupelement *e = x->current;
    if (HypertextComponent *view = view_of(x)) {
        // A link takes the font of style 0 but the colour of style 1, unlike "a" and "link", which
        // take both from style 1. Other elements lose trailing spaces and add plain text.
        if (e->islink)
            view->appendLink(text_of(x->collected), defined_target(e, x->collected), {}, layout_style_font(x, 0),
                             layout_current_color(x, 1));
        else
            view->appendText(text_of(x->collected).trimCharactersAtEnd(" "), layout_style_font(x, 0),
                             layout_current_color(x, 0));
    }
    // The depths go down only after the piece is appended, so the element's own bold, italic or
    // underline is still counted for its text.
    raise_depths(x, e, -1);
    x->current = nullptr;
}

void XMLCALL on_end(void *data, const XML_Char *rawname) {
    auto *x = static_cast<_layout *>(data);
    char name[kNameBytes + 1];
    lowered(rawname, name);
    flush(x);
    if (!std::strcmp(name, "b")) {
        --x->bolddepth;
    } else if (!std::strcmp(name, "i")) {
        --x->italicdepth;
    } else if (!std::strcmp(name, "u")) {
        --x->underlinedepth;
    } else if (!std::strcmp(name, "a")) {
        if (x->anchordepth > 0) {
            --x->anchordepth;
            append_link(x, text_of(x->target), text_of(x->title));
        }
    } else if (!std::strcmp(name, "br")) {
        // The break is added at the end tag, which Expat also reports for "<br/>". Character 13
        // counts as whitespace in the view, so no separating space is put before it or after it.
        if (HypertextComponent *view = view_of(x))
            view->appendText(juce::String::charToString(13), layout_style_font(x, 0), layout_current_color(x, 0));
    } else if (!std::strcmp(name, "font")) {
        const qlong n = linklist_getsize(x->fontstack);
        // The bottom tag is the initial font from layout_initparsing and must stay, as it is the
        // style outside any "font" element.
        if (n > 1) {
            layout_fonttag_free(static_cast<_fonttag *>(linklist_getindex(x->fontstack, n - 1)));
            linklist_chuckindex(x->fontstack, n - 1);
            layout_update_style(x);
        }
    } else if (!std::strcmp(name, "link")) {
        if (x->linkdepth > 0) {
            --x->linkdepth;
            append_link(x, text_of(x->target), {});
        }
    } else if (x->current && x->current->name && !std::strcmp(name, x->current->name->name)) {
        // Compared with the lower-cased name, so the name stored in the element must be lower case
        // as well, or the element would never be closed.
        end_defined(x);
    }
}

void XMLCALL on_characters(void *data, const XML_Char *s, int len) {
    auto *x = static_cast<_layout *>(data);
    // Inside a link or a defined element the text waits for the end tag, which needs it whole.
    // Expat may hand over one stretch of text in several calls, so it is appended and not
    // assigned.
    const bool collecting = x->anchordepth > 0 || x->linkdepth > 0 || x->current;
    qor::markup_buffer_append_folded(collecting ? x->collected : x->plain, s, size_t(len), false);
}

void *layout_alloc() { return object_alloc(s_class); }

void make_class() {
    qorclass *c = class_new("layout", as_method(layout_alloc), as_method(layout_free), sizeof(_layout), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(layout_setjustification), "setjustification", ATOM_CANT, 0);
    class_addmethod(c, as_method(layout_setcomponent), "setcomponent", ATOM_CANT, 0);
    class_addmethod(c, as_method(layout_setinitialfont), "setinitialfont", ATOM_CANT, 0);
    class_addmethod(c, as_method(layout_setlinkstyle), "setlinkstyle", ATOM_CANT, 0);
    class_addmethod(c, as_method(layout_initparsing), "initparsing", ATOM_CANT, 0);
    class_addmethod(c, as_method(layout_parse), "parse", ATOM_CANT, 0);
    class_addmethod(c, as_method(layout_setbgcolor), "setbgcolor", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

} // namespace

extern "C" {

void layout_initclass(void) { std::call_once(s_once, make_class); }

_layout *layout_new(void) {
    // Makes the class on first use, so a caller need not have called layout_initclass before.
    layout_initclass();
    return s_class ? static_cast<_layout *>(object_alloc(s_class)) : nullptr;
}

// Neither the element table nor the component belongs to the pass.
void layout_free(_layout *x) {
    // layout_initparsing calls this too, to reset a pass for another text. That is why the
    // pointers are set to null after release: a later call then finds nothing to free twice.
    free_fontstack(x);
    if (x->parser)
        XML_ParserFree(x->parser);
    x->parser = nullptr;
    if (x->wrapped)
        sysmem_freeptr(x->wrapped);
    x->wrapped = nullptr;
    delete x->fonts;
    x->fonts = nullptr;
}

void layout_setjustification(_layout *x, qlong type) {
    x->justification = type;
    // The type is stored in any case, but the view hears of it only if a component is already set.
    if (HypertextComponent *view = view_of(x))
        view->setJustification(juce::Justification(type == 1 ? 36 : type == 2 ? 2 : 1));
}

// Must come before layout_initparsing, which clears this component's view for the new text.
void layout_setcomponent(_layout *x, MarkupComponent *component) { x->component = component; }

void layout_setinitialfont(_layout *x, symbol *face, qlong size, const jrgba *colour) {
    // Takes effect at the next layout_initparsing, where the bottom font tag is made from these
    // values. A null colour keeps the former one.
    x->initialface = face;
    x->initialsize = size;
    if (colour)
        x->initialcolour = *colour;
}

void layout_setlinkstyle(_layout *x, qlong bold, qlong underline, const jrgba *colour) {
    x->linkbold = bold;
    x->linkunderline = underline;
    if (colour)
        x->linkcolour = *colour;
    // Without fonts there is nothing to refresh yet; layout_initparsing updates the style itself.
    if (x->fonts)
        layout_update_style(x);
}

void layout_initparsing(_layout *x, const char *text, hashtab *elements) {
    // Releases the parser, text and font stack of an earlier pass before new ones are stored over
    // them.
    layout_free(x);
    x->parser = XML_ParserCreate(nullptr);
    if (x->parser) {
        // Hands the pass to the handlers, which get it back as their data argument.
        XML_SetUserData(x->parser, x);
        XML_SetElementHandler(x->parser, on_start, on_end);
        XML_SetCharacterDataHandler(x->parser, on_characters);
    }
    const size_t n = text ? std::strlen(text) : 0;
    // 12 is 5 for "<foo>", 6 for "</foo>" and 1 for the closing zero. The text "hi" takes 14
    // bytes.
    x->wrapped = static_cast<char *>(sysmem_newptr(qlong(n + 12)));
    if (x->wrapped) {
        // XML wants a single root element; the wrapper lets plain text or several elements side by
        // side parse as one document.
        std::memcpy(x->wrapped, "<foo>", 5);
        if (n)
            std::memcpy(x->wrapped + 5, text, n);
        // The seventh byte is the literal's own zero, which ends the string for the strlen in
        // layout_parse.
        std::memcpy(x->wrapped + 5 + n, "</foo>", 7);
    }
    for (_markupbuffer *b : {&x->target, &x->collected, &x->plain, &x->title})
        empty(*b);
    // A parse that stopped at an error may have left elements open, so the depths cannot be
    // expected to be back at 0.
    x->bolddepth = x->italicdepth = x->underlinedepth = x->anchordepth = x->linkdepth = 0;
    x->current = nullptr;
    // A pass is one thread's: the stack needs no lock.
    x->fontstack = linklist_new_locktype(LINKLIST_LOCK_NONE);
    if (x->fontstack)
        if (_fonttag *tag = fonttag_new(x->initialface ? x->initialface : gensym(""), int32_t(x->initialsize),
                                        x->initialcolour))
            linklist_append(x->fontstack, tag);
    // Needs the fresh font stack and the zeroed depths, so it comes after both.
    layout_update_style(x);
    x->elements = elements;
    if (x->component) {
        if (juce::Viewport *viewport = x->component->getViewport())
            viewport->setViewPosition(0, 0);
        // The old text and links go before the parse, whose handlers append to whatever the view
        // holds.
        x->component->getLayout()->clear();
    }
}

qlong layout_parse(_layout *x) {
    // The handlers use the font stack without testing it, so a failed allocation in
    // layout_initparsing has to stop the pass here.
    if (!x->parser || !x->wrapped || !x->fontstack)
        return 0;
    // The whole text goes in as one final block, so the handlers have all run when this returns.
    // The result is 1 for a complete parse and 0 for an error, which layout_errorline and
    // layout_errorstring describe while the parser lives.
    return XML_Parse(x->parser, x->wrapped, int(std::strlen(x->wrapped)), 1) == XML_STATUS_OK ? 1 : 0;
}

void layout_setbgcolor(_layout *x, const jrgba *colour) {
    if (x->component && colour)
        x->component->setBackgroundColor(juce_color_from_jrgba(colour));
}

_markupelement *element_new(symbol *name, symbol *format, qlong isLink, qlong bold, qlong italic, qlong underline,
                            const jrgba *colour) {
    auto *e = static_cast<_markupelement *>(sysmem_newptr(sizeof(_markupelement)));
    if (!e)
        return nullptr;
    e->name = name;
    e->format = format;
    e->islink = isLink;
    e->bold = bold;
    e->underline = underline;
    e->italic = italic;
    e->colour = colour ? *colour : jrgba{0, 0, 0, 0};
    const jrgba &c = e->colour;
    // Any part that is not zero makes a colour: opaque black, 0 0 0 1, counts through its alpha,
    // while 0 0 0 0 or a null pointer means none.
    e->hascolour = (c.red != 0 || c.green != 0 || c.blue != 0 || c.alpha != 0) ? 1 : 0;
    return e;
}

void element_free(_markupelement *element) { sysmem_freeptr(element); }

void element_table_free(hashtab *table) {
    if (!table)
        return;
    // The callback gets the table's entry, not the element, which sits in e_value. The elements
    // are freed before the table because it is the way to reach them.
    hashtab_funall(table, [](void *item, void *) -> qlong {
        element_free(static_cast<_markupelement *>(static_cast<hashtab_entry *>(item)->e_value));
        return 0;
    }, nullptr);
    hashtab_chuck(table);
}

} // extern "C"

// The pointer belongs to the pass and ends with the next layout_initparsing or layout_free.
const char *layout_wrappedtext(const _layout *x) { return x->wrapped ? x->wrapped : ""; }

// The wrapper adds no line break, so the number also fits the caller's own text.
qlong layout_errorline(const _layout *x) { return x->parser ? qlong(XML_GetCurrentLineNumber(x->parser)) : 0; }

const char *layout_errorstring(const _layout *x) {
    // Expat has no string for the state without an error and returns null, which becomes an empty
    // text below.
    const char *text = x->parser ? XML_ErrorString(XML_GetErrorCode(x->parser)) : nullptr;
    return text ? text : "";
}
