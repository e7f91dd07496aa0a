/*
** files/xml/xmltree_write.cpp
** Writing documents as indented text: one tab a level, text lines
** trimmed and escaped, CDATA and comments as they are.
*/
#include "files/handles/sysfile_atomic.h"
#include "files/xml/xml_hooks.h"
#include "files/xml/xmltree_internal.h"

#include "qor/atom.h"
#include "qor/charset.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// The writing converter of the document being written, if any.
thread_local t_charset_converter *t_converter;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Wider than is_space: vertical tabs and form feeds are trimmed from the end of a line but kept at
// its start.
bool is_trailing_space(char c) { return is_space(c) || c == '\v' || c == '\f'; }

// A null from xmltree_convert_entities is the usual answer for text with nothing to escape, so the
// original is used then.
std::string escaped(const char *text, size_t length) {
    qlong n = static_cast<qlong>(length);
    char *converted = xmltree_convert_entities(text, &n);
    if (!converted)
        return std::string(text, length);
    std::string out(converted, static_cast<size_t>(n));
    sysmem_freeptr(converted);
    return out;
}

void put(filehandle fh, const std::string &text) { xmltree_put(nullptr, fh, text.data(), text.size()); }

// Writes each line of the text on its own, trimmed and indented to depth. At depth 1, "  a \n\n b"
// comes out as a tab and "a", then a tab and "b"; the blank line is gone because the skipping of
// spaces also runs over line breaks. A zero byte ends the text even before length is reached.
void write_text(filehandle fh, const char *data, size_t length, qlong depth) {
    size_t i = 0;
    while (i < length && is_space(data[i]))
        i++;
    while (i < length && data[i]) {
        size_t end = i;
        while (end < length && data[end] && data[end] != '\n' && data[end] != '\r')
            end++;
        size_t last = end;
        while (last > i && is_trailing_space(data[last - 1]))
            last--;
        put(fh, std::string(static_cast<size_t>(depth), '\t') + escaped(data + i, last - i) + "\n");
        // end is past i, since the character at i was neither a blank nor zero, so the loop always
        // moves on. The skip then eats the line break together with the next line's indent.
        i = end;
        while (i < length && is_space(data[i]))
            i++;
    }
}

// Values held as atoms are turned into text by the getter; a failed read writes the attribute with
// an empty value instead of dropping it.
std::string attribute_text(xmltree_node *a) {
    qlong size = 0;
    char *text = nullptr;
    if (xmltree_node_getnodevalasstring(a, &size, &text) != 0 || !text)
        return std::string();
    std::string out = escaped(text, std::strlen(text));
    sysmem_freeptr(text);
    return out;
}

// Calls xmltree_node_write for the children, which calls back here for nested elements, so the
// recursion is as deep as the tree. The start tag is built whole before it is put, since the list
// of children decides how it ends.
void write_element(xmltree_node *x, filehandle fh, qlong depth) {
    const std::string tabs(static_cast<size_t>(depth), '\t');
    std::string start = tabs + "<" + x->n_name->name;
    const qlong count = x->n_attributes ? linklist_getsize(x->n_attributes) : 0;
    for (qlong i = 0; i < count; i++) {
        auto *a = static_cast<xmltree_node *>(linklist_getindex(x->n_attributes, i));
        if (a)
            start += std::string(" ") + a->n_name->name + "=\"" + attribute_text(a) + "\"";
    }
    if (!x->n_firstchild) {
        put(fh, start + " />\n");
        return;
    }
    put(fh, start + ">\n");
    for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
        xmltree_node_write(c, fh, depth + 1);
    put(fh, tabs + "</" + x->n_name->name + ">\n");
}

} // namespace

// The document argument is not used: the conversion depends on t_converter alone, which
// xmltree_document_writefile sets for the length of a write. With no converter the bytes go out as
// they came.
void xmltree_put(xmltree_document *, filehandle fh, const char *bytes, size_t length) {
    if (length == 0)
        return;
    char *converted = nullptr;
    qlong count = static_cast<qlong>(length);
    if (t_converter) {
        // A piece that does not convert is left out.
        if (charset_converter_convert(t_converter, bytes, count, &converted, &count) != 0)
            return;
        bytes = converted;
    }
    // After a conversion count is the number of converted bytes, which may differ from length, so
    // it is the one to write.
    sysfile_write(fh, &count, bytes);
    if (converted)
        sysmem_freeptr(converted);
}

} // namespace qor

using namespace qor;

extern "C" {

// Returns a new block only if something was replaced; null means empty input, nothing to escape or
// no memory, and *length then keeps its value. Otherwise *length becomes the new length without
// the terminator: "a<b" goes from 3 to 6. Ampersands are replaced wherever they stand, so the
// input must be text that has not been escaped yet.
char *xmltree_convert_entities(const char *text, qlong *length) {
    if (!text || !length || *length <= 0)
        return nullptr;
    std::string out;
    bool changed = false;
    for (qlong i = 0; i < *length; i++) {
        switch (text[i]) {
        case '&': out += "&amp;"; changed = true; break;
        case '<': out += "&lt;"; changed = true; break;
        case '>': out += "&gt;"; changed = true; break;
        case '"': out += "&quot;"; changed = true; break;
        default: out += text[i]; break;
        }
    }
    if (!changed)
        return nullptr;
    auto *block = static_cast<char *>(sysmem_newptr(static_cast<qlong>(out.size() + 1)));
    if (!block)
        return nullptr;
    std::memcpy(block, out.c_str(), out.size() + 1);
    *length = static_cast<qlong>(out.size());
    return block;
}

// Chooses the form by the node's class; a node that is neither an element nor a character node
// writes nothing and still returns QERR_NONE.
qerr xmltree_node_write(xmltree_node *x, filehandle fh, qlong depth) {
    if (!x || !fh)
        return QERR_GENERIC;
    const std::string tabs(static_cast<size_t>(depth < 0 ? 0 : depth), '\t');
    const XmlSymbols &s = xml_symbols();
    if (object_classname_compare(x, s.element)) {
        write_element(x, fh, depth);
    } else if (xmltree_is_charnode(x)) {
        auto *c = reinterpret_cast<xmltree_charnode *>(x);
        const char *data = c->c_data ? c->c_data : "";
        if (object_classname_compare(x, s.text))
            write_text(fh, data, static_cast<size_t>(c->c_length), depth);
        else if (object_classname_compare(x, s.cdata))
            put(fh, tabs + "<![CDATA[" + data + "]]>\n");
        else
            put(fh, tabs + "<!--" + data + "-->\n");
    }
    return QERR_NONE;
}

// The text is made in memory and put in the file's place in one step, so
// a failure leaves the old file whole.
qerr xmltree_document_writefile(xmltree_document *d, const char *name, short path) {
    if (!d || !name)
        return QERR_GENERIC;
    handle text = sysmem_newhandle(0);
    filehandle fh = nullptr;
    // The file handle writes into text, which is borrowed: it outlives the closing of fh and is
    // freed by this function.
    if (!text || sysfile_openhandle(text, SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_BORROWED,
                                    &fh) != 0) {
        if (text)
            sysmem_freehandle(text);
        object_error(nullptr, "xmltree_document_write: could not open file %s", name);
        return QERR_GENERIC;
    }
    d->d_filename = gensym(name);
    d->d_path = path;
    // The converter in force is kept and put back at the end, so a write started inside another on
    // the same thread does not disturb the outer one. Being thread_local, it is not seen by writes
    // on other threads.
    t_charset_converter *previous = t_converter;
    t_converter = xmltree_document_encode_converter_create(d);
    // The header goes through put like the rest, so it is written in the same encoding that it
    // names.
    if (d->d_header)
        put(fh, std::string("<?xml version=\"1.0\" encoding=\"") + d->d_encoding->name +
                    "\" standalone=\"yes\"?>\n\n");
    if (d->d_pi)
        put(fh, std::string("<?") + d->d_pitarget->name + " " + d->d_pidata->name + "?>\n\n");
    for (xmltree_node *c = d->d_node.n_firstchild; c; c = c->n_next)
        xmltree_node_write(c, fh, 0);
    // Freed only after the last put, as the pieces above are still converted with it.
    xmltree_document_converter_free(d);
    t_converter = previous;
    qlong end = 0;
    // Writing began at the start of an empty handle, so the position is the number of bytes
    // written; it must be read before fh is closed.
    sysfile_getpos(fh, &end);
    sysfile_close(fh);
    // Sizes the handle to just those bytes, since the handle's size is what the next call has to
    // go by.
    sysmem_resizehandle(text, end);
    const qerr r = sysfile_writetext_atomic(name, path, FOURCC('T', 'E', 'X', 'T'), text, 0);
    sysmem_freehandle(text);
    if (r != 0) {
        object_error(nullptr, "xmltree_document_write: could not open file %s", name);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

qerr xmltree_document_write(xmltree_document *d, symbol *, qlong count, atom *args) {
    if (!d)
        return QERR_GENERIC;
    // A name given as a symbol goes straight to the file with path 0; the dialog is for calls
    // without one.
    if (count > 0 && args && args[0].a_type == ATOM_SYM && args[0].a_w.w_sym)
        return xmltree_document_writefile(d, args[0].a_w.w_sym->name, 0);
    // The initial name offered to the dialog, which can replace it in place and sets the path.
    char name[PATH_FILENAME_MAX] = "untitled.xml";
    int16_t path = 0;
    XmlHooks &hooks = xml_hooks();
    if (!hooks.save_dialog || hooks.save_dialog(name, &path, FOURCC('T', 'E', 'X', 'T')) != 0)
        return QERR_NONE; // cancelled: nothing written
    return xmltree_document_writefile(d, name, path);
}

// Changes the stored name only and touches no file. Without an argument, or with a null from
// atom_getsym, the empty symbol is stored, so d_filename is not left null.
qerr xmltree_document_filename(xmltree_document *d, void *, qlong count, atom *args) {
    if (!d)
        return QERR_GENERIC;
    symbol *s = count > 0 && args ? atom_getsym(args) : nullptr;
    d->d_filename = s ? s : xml_symbols().empty;
    return QERR_NONE;
}

} // extern "C"
