/*
** docs/markup/layout.h
** The markup layout engine "layout": one object for one pass over a
** markup text, which it parses with Expat and turns into the plain and
** link pieces of a hypertext view. Also the defined elements that owners
** add to the language at run time, and the style rules of the pieces.
**
** The language: XML content in UTF-8, parsed inside a wrapper element
** ("<foo>" + text + "</foo>", so the text needs no root). Element names
** are lower-cased (their first 511 bytes); attribute names are exact,
** except "href", taken in any case.
**   b, i, u           bold, italic, underlined while open
**   br                a carriage return at its end
**   font              face, size (points), color ("#RRGGBB" or "RRGGBB")
**   a                 a link: href (target), title (tooltip)
**   link              a link whose target is "link" and " name value" for
**                     every attribute (a value with a space quoted), then
**                     a final space
**   defined elements  as their record says (element_new)
** Anything else shows only its content. Whitespace runs fold to one space
** in every piece of character data the parser reports. Text between two
** tags, a link's text, a target and a title each keep at most 2,047
** bytes, cut at the last whole character.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/geometry.h"
#include "qor/linklist.h"
#include "qor/types.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

class MarkupComponent;
typedef struct XML_ParserStruct *XML_Parser;

namespace qor {
constexpr int kMarkupBufferSize = 2048;
}

struct _fonttag {
    symbol *face; // the empty symbol when the element gave none
    int32_t size; // -1 when none was given
    jrgba colour; // all zero when none was given
};

struct _markupelement {
    symbol *name;
    symbol *format; // a text with one "%s": the link target made of the element's text
    int64_t islink;
    int64_t bold;
    int64_t underline;
    int64_t italic;
    jrgba colour;
    char hascolour; // 1 unless all four components are 0
};

// The fonts a pass made, each with the style it was made for, and what
// the font stack gives now: found again only when the stack changes, not
// for every piece.
struct _layoutfonts {
    struct Entry {
        symbol *face;
        int32_t size;
        uint32_t style;
        juce::Font font;
    };
    std::vector<Entry> entries;
    symbol *face = nullptr; // null when no record names one
    int32_t size = -1;
    juce::Colour colour;     // of the stack, transparent when no record has one
    juce::Colour linkcolour;
};

// One fixed buffer of the pass and how much of it holds text.
struct _markupbuffer {
    char text[qor::kMarkupBufferSize];
    int32_t length;
};

struct _layout {
    object ob;
    int64_t justification;
    linklist *fontstack; // of _fonttag, owned; the initial font at index 0
    XML_Parser parser;
    char *wrapped;
    MarkupComponent *component;
    symbol *initialface;
    int64_t initialsize;
    jrgba initialcolour;
    int64_t linkbold;
    int64_t linkunderline;
    jrgba linkcolour;
    int64_t bolddepth;
    int64_t italicdepth;
    int64_t underlinedepth;
    int64_t anchordepth;
    int64_t linkdepth;
    _markupbuffer target;
    _markupbuffer collected;
    _markupbuffer plain;
    _markupbuffer title;
    _markupelement *current;
    hashtab *elements; // not owned, may be null
    struct _layoutfonts *fonts; // the fonts made in this pass, by style; owned
};

extern "C" {

void layout_initclass(void);
// A new layout object, or null when the class is not registered.
_layout *layout_new(void);
void layout_free(_layout *x);

void layout_setjustification(_layout *x, qlong type);
void layout_setcomponent(_layout *x, MarkupComponent *component);
void layout_setinitialfont(_layout *x, symbol *face, qlong size, const jrgba *colour);
void layout_setlinkstyle(_layout *x, qlong bold, qlong underline, const jrgba *colour);
void layout_initparsing(_layout *x, const char *text, hashtab *elements);
// 1 when the whole wrapped text is well-formed, 0 at the first XML error.
qlong layout_parse(_layout *x);
void layout_setbgcolor(_layout *x, const jrgba *colour);

// A record the caller stores in an element table; a null colour, or one
// of all zeros, gives an element without colour.
_markupelement *element_new(symbol *name, symbol *format, qlong isLink, qlong bold, qlong italic, qlong underline,
                            const jrgba *colour);
void element_free(_markupelement *element);
// Frees every record of the table and the table.
void element_table_free(hashtab *table);

void layout_hexcolorstring2jrgba(const char *text, jrgba *colour);

} // extern "C"

// The wrapped text of the pass, and the parser's line and error text
// after "parse" answered 0.
const char *layout_wrappedtext(const _layout *x);
qlong layout_errorline(const _layout *x);
const char *layout_errorstring(const _layout *x);

juce::Font layout_current_font(_layout *x, long inLink);
// The same font, as kept by the pass (valid until the pass ends or makes
// another font).
const juce::Font &layout_style_font(_layout *x, long inLink);
// Finds the style of the font stack and the link colour again: after the
// stack or the link style changed.
void layout_update_style(_layout *x);
juce::Colour layout_current_color(_layout *x, long inLink);
void layout_fix_whitespace(juce::String &text, bool afterWhitespace);

namespace qor {

// Appends the bytes to the buffer while they fit in 2,047 bytes, cutting
// before the first character that does not fit whole.
void markup_buffer_append(_markupbuffer &buffer, const char *bytes, size_t size);
// Every whitespace run of the UTF-8 bytes as one space, appended to the
// buffer; with afterWhitespace a leading run is dropped instead.
void markup_buffer_append_folded(_markupbuffer &buffer, const char *bytes, size_t size, bool afterWhitespace);

} // namespace qor
