/*
** files/xml/xmltree_parse.cpp
** Filling a document from XML text with Expat: one parser a parse, no
** external entity ever fetched; a syntax error is posted with its line
** and the nodes made before it stay.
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

struct Parse {
    xmltree_document *doc;
    XML_Parser parser;
    t_charset_converter *converter;
    xmltree_charnode *pending_node; // the text node character data goes to
    std::string pending;
    bool too_deep;
};

// Text as the document's reading converter gives it, or as delivered.
std::string decoded(Parse *p, const char *text) {
    if (!text)
        return std::string();
    if (!p->converter)
        return text;
    char *out = nullptr;
    qlong count = 0;
    const qlong length = static_cast<qlong>(std::strlen(text)) + 1;
    if (charset_converter_convert(p->converter, text, length, &out, &count) != 0 || !out)
        return text;
    std::string result(out, static_cast<size_t>(count));
    sysmem_freeptr(out);
    const size_t zero = result.find('\0');
    if (zero != std::string::npos)
        result.resize(zero);
    return result;
}

// Character data gathers in one string and reaches its node once.
void flush(Parse *p) {
    if (p->pending_node && !p->pending.empty())
        xmltree_charnode_appenddata(p->pending_node, p->pending.c_str());
    p->pending_node = nullptr;
    p->pending.clear();
}

xmltree_node *current(Parse *p) { return p->doc->d_current; }

// Names and values straight from Expat unless a converter must go first.
symbol *name_of(Parse *p, const char *text) {
    return p->converter ? gensym(decoded(p, text).c_str()) : gensym(text ? text : "");
}

void set_value(Parse *p, xmltree_node *node, const char *text) {
    if (p->converter)
        xmltree_node_setnodevalasstring(node, decoded(p, text).c_str());
    else
        xmltree_node_setnodevalasstring(node, text ? text : "");
}

void on_declaration(void *data, const XML_Char *, const XML_Char *encoding, int) {
    auto *p = static_cast<Parse *>(data);
    symbol *found = encoding ? gensym(encoding) : nullptr;
    for (const char *known : {"utf-8", "utf-16", "iso-8859-1", "us-ascii"}) {
        if (found == gensym(known)) {
            p->doc->d_encoding = found;
            p->doc->d_header = 1;
            return;
        }
    }
    p->doc->d_encoding = gensym("utf-8");
    p->doc->d_header = 0;
}

void on_start(void *data, const XML_Char *tag, const XML_Char **attributes) {
    auto *p = static_cast<Parse *>(data);
    flush(p);
    if (p->doc->d_depth >= kDepthMax) {
        p->too_deep = true;
        XML_StopParser(p->parser, XML_FALSE);
        return;
    }
    xmltree_node *e = xmltree_document_createelement(p->doc, name_of(p, tag));
    if (!e)
        return;
    xmltree_node_appendchild(current(p), e);
    p->doc->d_current = e;
    p->doc->d_depth++;
    for (const XML_Char **a = attributes; a && a[0]; a += 2) {
        xmltree_attribute *node = xmltree_document_createattribute(p->doc, name_of(p, a[0]));
        if (!node)
            continue;
        set_value(p, &node->a_node, a[1]);
        node->a_specified = 1;
        xmltree_element_setattributenode(e, node);
    }
}

void on_end(void *data, const XML_Char *) {
    auto *p = static_cast<Parse *>(data);
    flush(p);
    p->doc->d_depth--;
    if (current(p)->n_parent)
        p->doc->d_current = current(p)->n_parent;
}

bool is_text(xmltree_node *x) {
    return x && object_classname_compare(x, xml_symbols().text);
}

// Character data is kept whole, however long the piece.
void on_characters(void *data, const XML_Char *text, int length) {
    auto *p = static_cast<Parse *>(data);
    if (!p->pending_node) {
        xmltree_node *at = current(p);
        if (object_classname_compare(at, xml_symbols().cdata))
            p->pending_node = reinterpret_cast<xmltree_charnode *>(at);
        else if (is_text(at->n_lastchild))
            p->pending_node = reinterpret_cast<xmltree_charnode *>(at->n_lastchild);
        else if (xmltree_charnode *t = xmltree_document_createtextnode(p->doc, nullptr)) {
            xmltree_node_appendchild(at, &t->c_node);
            p->pending_node = t;
        }
    }
    if (!p->pending_node)
        return;
    if (p->converter)
        p->pending += decoded(p, std::string(text, static_cast<size_t>(length)).c_str());
    else
        p->pending.append(text, static_cast<size_t>(length));
}

void on_comment(void *data, const XML_Char *text) {
    auto *p = static_cast<Parse *>(data);
    flush(p);
    if (xmltree_charnode *c = xmltree_document_createcomment(p->doc, decoded(p, text).c_str()))
        xmltree_node_appendchild(current(p), &c->c_node);
}

void on_cdata_start(void *data) {
    auto *p = static_cast<Parse *>(data);
    flush(p);
    xmltree_charnode *c = xmltree_document_createcdatasection(p->doc, nullptr);
    if (!c)
        return;
    xmltree_node_appendchild(current(p), &c->c_node);
    p->doc->d_current = &c->c_node;
    p->doc->d_depth++;
}

void on_cdata_end(void *data) {
    auto *p = static_cast<Parse *>(data);
    flush(p);
    p->doc->d_depth--;
    if (current(p)->n_parent)
        p->doc->d_current = current(p)->n_parent;
}

void on_instruction(void *data, const XML_Char *target, const XML_Char *text) {
    auto *p = static_cast<Parse *>(data);
    flush(p);
    xmltree_document_createprocessinginstruction(p->doc, gensym(target ? target : ""),
                                                 gensym(text ? text : ""));
}

void post_error(Parse *p, const char *text, qlong length, const char *path) {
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

void set_handlers(XML_Parser parser, Parse *p) {
    XML_SetUserData(parser, p);
    XML_SetXmlDeclHandler(parser, on_declaration);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_characters);
    XML_SetCommentHandler(parser, on_comment);
    XML_SetCdataSectionHandler(parser, on_cdata_start, on_cdata_end);
    XML_SetProcessingInstructionHandler(parser, on_instruction);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" qerr xmltree_document_parse(xmltree_document *d, const char *text, qlong length,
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
    Parse p{d, parser, nullptr, nullptr, std::string(), false};
    p.converter = xmltree_document_decode_converter_create(d);
    set_handlers(parser, &p);
    qerr result = QERR_NONE;
    qlong done = 0;
    do {
        const qlong piece = length - done > INT_MAX / 2 ? INT_MAX / 2 : length - done;
        const bool last = done + piece == length;
        if (XML_Parse(parser, text + done, static_cast<int>(piece), last) != XML_STATUS_OK) {
            flush(&p);
            post_error(&p, text, length, path);
            result = QERR_GENERIC;
            break;
        }
        done += piece;
    } while (done < length);
    flush(&p);
    xmltree_document_converter_free(d);
    XML_ParserFree(parser);
    d->d_current = nullptr;
    d->d_depth = 0;
    return result;
}
