// Arbitrary bytes as XML: the parse answers 0 or -1 (with its error
// posted and the nodes made before it kept), never a crash, a hang or a
// leak. A UTF-8 document that parsed is written back and parses again
// with as many elements, and a parser of the target's own, handed the
// tree's exported callbacks, builds the same tree from the same bytes.
#include "support/boot.h"

#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/xmltree.h"

#include <expat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

qlong elements(xmltree_node *x) {
    qlong n = object_classname_compare(x, gensym("xmltree_element")) ? 1 : 0;
    for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
        n += elements(c);
    return n;
}

std::string written(xmltree_document *d) {
    handle text = sysmem_newhandle(0);
    filehandle fh = nullptr;
    if (!text || sysfile_openhandle(text, SYSFILE_WRITABLE | SYSFILE_GROWABLE | SYSFILE_BORROWED, &fh))
        std::abort();
    for (xmltree_node *c = d->d_node.n_firstchild; c; c = c->n_next)
        xmltree_node_write(c, fh, 0);
    qlong end = 0;
    sysfile_getpos(fh, &end);
    sysfile_close(fh);
    std::string out(*text, static_cast<size_t>(end));
    sysmem_freehandle(text);
    return out;
}

// The tree as text: kind, name, attribute values, data and children.
std::string dump(xmltree_node *x) {
    std::string out = std::string(x->n_type->name) + "<" + x->n_name->name;
    for (qlong i = 0; x->n_attributes && i < linklist_getsize(x->n_attributes); i++) {
        auto *a = static_cast<xmltree_node *>(linklist_getindex(x->n_attributes, i));
        out += std::string(" ") + a->n_name->name + "=" + (a->n_text ? a->n_text : "");
    }
    if (x->n_type == gensym("text") || x->n_type == gensym("comment") || x->n_type == gensym("cdata")) {
        auto *c = reinterpret_cast<xmltree_charnode *>(x);
        out += "|" + std::to_string(c->c_length) + "|" + std::string(c->c_data ? c->c_data : "");
    }
    for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
        out += dump(c);
    return out + ">";
}

std::string driven(const char *bytes, size_t size) {
    xmltree_document *d = xmltree_document_new();
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!d || !parser)
        std::abort();
    XML_SetUserData(parser, d);
    XML_SetElementHandler(parser, xmltree_document_xmlparse_element_start,
                          xmltree_document_xmlparse_element_end);
    XML_SetCharacterDataHandler(parser, xmltree_document_xmlparse_characterdata);
    XML_SetCdataSectionHandler(parser, xmltree_document_xmlparse_cdata_start,
                               xmltree_document_xmlparse_cdata_end);
    XML_SetCommentHandler(parser, xmltree_document_xmlparse_comment);
    XML_SetDoctypeDeclHandler(parser, xmltree_document_xmlparse_doctype_start,
                              xmltree_document_xmlparse_doctype_end);
    XML_SetDefaultHandlerExpand(parser, xmltree_document_xmlparse_default);
    if (XML_Parse(parser, bytes, static_cast<int>(size), 1) != XML_STATUS_OK)
        std::abort();
    XML_ParserFree(parser);
    const std::string out = dump(&d->d_node);
    object_free(d);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so that a read past the length is caught.
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    xmltree_document *d = xmltree_document_new();
    if (!d)
        std::abort();
    const qerr r = xmltree_document_read_frombuffer(d, bytes, static_cast<qlong>(size));
    if (r != 0 && r != -1)
        std::abort();
    if (r == 0 && d->d_encoding == gensym("utf-8")) {
        const std::string text = written(d);
        xmltree_document *again = xmltree_document_new();
        if (xmltree_document_read_frombuffer(again, text.c_str(), static_cast<qlong>(text.size())) != 0 ||
            elements(&again->d_node) != elements(&d->d_node))
            std::abort();
        object_free(again);
    }
    if (r == 0 && driven(bytes, size) != dump(&d->d_node))
        std::abort();
    object_free(d);
    std::free(bytes);
    return 0;
}
