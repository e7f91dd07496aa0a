/*
** files/xml/xmltree_parse.cpp
** Filling a document from XML text with Expat: one parser a parse, no
** external entity ever fetched; a syntax error is posted with its line
** and the nodes made before it stay. The callbacks the parser is handed
** are exported, so that code driving a parser of its own builds the
** same tree.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/charset.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <string>

namespace qor {
namespace {

// Deeper documents are refused: freeing, writing and walking a tree
// recurse once a level.
constexpr qlong kDepthMax = 1000;

// What one xmltree_document_parse keeps beside its document. The
// callbacks receive only the document, as any parser's would, and find
// this through the thread's list of running parses; a parser driven by
// other code has none, and its callbacks do the same work unbuffered.
struct Reading {
    xmltree_document *doc;
    XML_Parser parser;
    xmltree_charnode *pending_node; // the node character data goes to
    std::string pending;
    bool too_deep;
    Reading *outer;
};
thread_local Reading *t_reading = nullptr;

Reading *reading_of(xmltree_document *d) {
    for (Reading *r = t_reading; r; r = r->outer)
        if (r->doc == d)
            return r;
    return nullptr;
}

t_charset_converter *converter_of(xmltree_document *d) {
    return reinterpret_cast<t_charset_converter *>(d->d_converter);
}

// Text as the document's reading converter gives it, or as delivered.
std::string decoded(xmltree_document *d, const char *text) {
    if (!text)
        return std::string();
    if (!converter_of(d))
        return text;
    char *out = nullptr;
    qlong count = 0;
    const qlong length = static_cast<qlong>(std::strlen(text)) + 1;
    if (charset_converter_convert(converter_of(d), text, length, &out, &count) != 0 || !out)
        return text;
    std::string result(out, static_cast<size_t>(count));
    sysmem_freeptr(out);
    const size_t zero = result.find('\0');
    if (zero != std::string::npos)
        result.resize(zero);
    return result;
}

// Character data of a parse gathers in one string and reaches its node
// once: appending piece by piece would copy the whole text at each piece.
void flush(Reading *r) {
    if (!r)
        return;
    if (r->pending_node && !r->pending.empty())
        xmltree_charnode_appenddata(r->pending_node, r->pending.c_str());
    r->pending_node = nullptr;
    r->pending.clear();
}

xmltree_node *current(xmltree_document *d) { return d->d_current ? d->d_current : &d->d_node; }

// Inside a level left out for its depth nothing is built.
bool left_out(xmltree_document *d) { return d->d_depth > kDepthMax; }

// Going down one level: a level too deep is counted, not built, and ends
// a parse of our own.
bool descend(xmltree_document *d, Reading *r) {
    d->d_depth++;
    if (!left_out(d))
        return true;
    if (r && !r->too_deep) {
        r->too_deep = true;
        XML_StopParser(r->parser, XML_FALSE);
    }
    return false;
}

// The new node becomes the current node's last child and the current
// node itself; without one (no memory) the level is given back.
void enter(xmltree_document *d, xmltree_node *node) {
    if (!node) {
        d->d_depth--;
        return;
    }
    xmltree_node_appendchild(current(d), node);
    d->d_current = node;
}

void ascend(xmltree_document *d) {
    const bool was_left_out = left_out(d);
    if (d->d_depth > 0)
        d->d_depth--;
    if (was_left_out)
        return;
    if (xmltree_node *parent = current(d)->n_parent)
        d->d_current = parent;
}

// Names and values straight from Expat unless a converter must go first.
symbol *name_of(xmltree_document *d, const char *text) {
    return converter_of(d) ? gensym(decoded(d, text).c_str()) : gensym(text ? text : "");
}

void set_value(xmltree_document *d, xmltree_node *node, const char *text) {
    if (converter_of(d))
        xmltree_node_setnodevalasstring(node, decoded(d, text).c_str());
    else
        xmltree_node_setnodevalasstring(node, text ? text : "");
}

void on_declaration(void *data, const XML_Char *, const XML_Char *encoding, int) {
    auto *d = static_cast<xmltree_document *>(data);
    symbol *found = encoding ? gensym(encoding) : nullptr;
    for (const char *known : {"utf-8", "utf-16", "iso-8859-1", "us-ascii"}) {
        if (found == gensym(known)) {
            d->d_encoding = found;
            d->d_header = 1;
            return;
        }
    }
    d->d_encoding = gensym("utf-8");
    d->d_header = 0;
}

bool is_text(xmltree_node *x) {
    return x && object_classname_compare(x, xml_symbols().text);
}

// The node character data goes to: the CDATA section being read, else
// the text node that ends the current node, else a new one.
xmltree_charnode *text_target(xmltree_document *d) {
    xmltree_node *at = current(d);
    if (object_classname_compare(at, xml_symbols().cdata))
        return reinterpret_cast<xmltree_charnode *>(at);
    if (is_text(at->n_lastchild))
        return reinterpret_cast<xmltree_charnode *>(at->n_lastchild);
    xmltree_charnode *t = xmltree_document_createtextnode(d, nullptr);
    if (t)
        xmltree_node_appendchild(at, &t->c_node);
    return t;
}

// Every callback but the one of character data ends the text gathered
// before it.
xmltree_document *document_of(void *data) {
    auto *d = static_cast<xmltree_document *>(data);
    if (d)
        flush(reading_of(d));
    return d;
}

void on_instruction(void *data, const XML_Char *target, const XML_Char *text) {
    xmltree_document *d = document_of(data);
    xmltree_document_createprocessinginstruction(d, gensym(target ? target : ""),
                                                 gensym(text ? text : ""));
}

void post_error(Reading *p, const char *text, qlong length, const char *path) {
    const XML_Index at = XML_GetCurrentByteIndex(p->parser);
    const char *why = p->too_deep ? "elements nested too deeply"
                                  : XML_ErrorString(XML_GetErrorCode(p->parser));
    if (path)
        object_error(nullptr, "xmltree_document: error reading file %s at byte offset %d / %s",
                     path, static_cast<int>(at), why ? why : "");
    else
        object_error(nullptr, "xmltree_document: error reading buffer at byte offset %d / %s",
                     static_cast<int>(at), why ? why : "");
    qlong index = at < 0 ? 0 : (at > length ? length : static_cast<qlong>(at));
    int line = 1;
    for (qlong i = 0; i < index; i++)
        line += text[i] == '\n';
    std::string rest;
    for (qlong i = index; i < length && rest.size() < 255; i++) {
        const char c = text[i];
        if (c == 0 || c == '\n' || c == '\r')
            break;
        rest += c;
    }
    object_error(nullptr, "line (%d): %s", line, rest.c_str());
}

void set_handlers(XML_Parser parser, xmltree_document *d) {
    XML_SetUserData(parser, d);
    XML_SetXmlDeclHandler(parser, on_declaration);
    XML_SetElementHandler(parser, xmltree_document_xmlparse_element_start,
                          xmltree_document_xmlparse_element_end);
    XML_SetCharacterDataHandler(parser, xmltree_document_xmlparse_characterdata);
    XML_SetCommentHandler(parser, xmltree_document_xmlparse_comment);
    XML_SetCdataSectionHandler(parser, xmltree_document_xmlparse_cdata_start,
                               xmltree_document_xmlparse_cdata_end);
    XML_SetProcessingInstructionHandler(parser, on_instruction);
    XML_SetDoctypeDeclHandler(parser, xmltree_document_xmlparse_doctype_start,
                              xmltree_document_xmlparse_doctype_end);
    // The expanding form: entity references still reach the text.
    XML_SetDefaultHandlerExpand(parser, xmltree_document_xmlparse_default);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void xmltree_document_xmlparse_element_start(void *document, const char *tag,
                                             const char **attributes) {
    xmltree_document *d = document_of(document);
    if (!d || !descend(d, reading_of(d)))
        return;
    xmltree_node *e = xmltree_document_createelement(d, name_of(d, tag));
    enter(d, e);
    for (const char **a = attributes; e && a && a[0]; a += 2) {
        xmltree_attribute *node = xmltree_document_createattribute(d, name_of(d, a[0]));
        if (!node)
            continue;
        set_value(d, &node->a_node, a[1]);
        node->a_specified = 1;
        xmltree_element_setattributenode(e, node);
    }
}

void xmltree_document_xmlparse_element_end(void *document, const char *) {
    if (xmltree_document *d = document_of(document))
        ascend(d);
}

// Character data is kept whole, however long the piece.
void xmltree_document_xmlparse_characterdata(void *document, const char *text, int length) {
    auto *d = static_cast<xmltree_document *>(document);
    if (!d || !text || length <= 0 || left_out(d))
        return;
    Reading *r = reading_of(d);
    xmltree_charnode *node = r && r->pending_node ? r->pending_node : text_target(d);
    if (!node)
        return;
    std::string piece(text, static_cast<size_t>(length));
    if (converter_of(d))
        piece = decoded(d, piece.c_str());
    if (!r) {
        xmltree_charnode_appenddata(node, piece.c_str());
        return;
    }
    r->pending_node = node;
    r->pending += piece;
}

void xmltree_document_xmlparse_comment(void *document, const char *text) {
    xmltree_document *d = document_of(document);
    if (!d || left_out(d))
        return;
    if (xmltree_charnode *c = xmltree_document_createcomment(d, decoded(d, text).c_str()))
        xmltree_node_appendchild(current(d), &c->c_node);
}

void xmltree_document_xmlparse_cdata_start(void *document) {
    xmltree_document *d = document_of(document);
    if (!d || !descend(d, reading_of(d)))
        return;
    xmltree_charnode *c = xmltree_document_createcdatasection(d, nullptr);
    enter(d, c ? &c->c_node : nullptr);
}

void xmltree_document_xmlparse_cdata_end(void *document) {
    if (xmltree_document *d = document_of(document))
        ascend(d);
}

// Document type declarations and what no other callback takes add
// nothing to the tree.
void xmltree_document_xmlparse_default(void *, const char *, int) {}
void xmltree_document_xmlparse_doctype_start(void *, const char *, const char *, const char *,
                                             int) {}
void xmltree_document_xmlparse_doctype_end(void *) {}

qerr xmltree_document_parse(xmltree_document *d, const char *text, qlong length,
                            const char *path) {
    if (!d || (!text && length > 0) || length < 0)
        return QERR_GENERIC;
    d->d_current = &d->d_node;
    d->d_depth = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        object_error(nullptr, "xmltree_document: could not allocate memory for parser");
        return QERR_OUTOFMEM;
    }
    Reading r{d, parser, nullptr, std::string(), false, t_reading};
    t_reading = &r;
    xmltree_document_decode_converter_create(d);
    set_handlers(parser, d);
    qerr result = QERR_NONE;
    qlong done = 0;
    do {
        const qlong piece = length - done > INT_MAX / 2 ? INT_MAX / 2 : length - done;
        const bool last = done + piece == length;
        if (XML_Parse(parser, text + done, static_cast<int>(piece), last) != XML_STATUS_OK) {
            flush(&r);
            post_error(&r, text, length, path);
            result = QERR_GENERIC;
            break;
        }
        done += piece;
    } while (done < length);
    flush(&r);
    t_reading = r.outer;
    xmltree_document_converter_free(d);
    XML_ParserFree(parser);
    d->d_current = nullptr;
    d->d_depth = 0;
    return result;
}

} // extern "C"
