/*
** files/xml/xmltree_converter.cpp
** The character-set converter a document holds while one read or one
** write runs, for a document whose encoding is not UTF-8.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {
namespace {

t_charset_converter *make(xmltree_document *d, symbol *from, symbol *to) {
    xmltree_document_converter_free(d);
    if (d->d_encoding == gensym("utf-8"))
        return nullptr;
    t_charset_converter *c = charset_converter_new(from, to);
    d->d_converter = reinterpret_cast<object *>(c);
    return c;
}

} // namespace

t_charset_converter *xmltree_document_decode_converter_create(xmltree_document *d) {
    return make(d, d->d_encoding, gensym("utf-8"));
}

t_charset_converter *xmltree_document_encode_converter_create(xmltree_document *d) {
    return make(d, gensym("utf-8"), d->d_encoding);
}

void xmltree_document_converter_free(xmltree_document *d) {
    if (d->d_converter)
        charset_converter_free(reinterpret_cast<t_charset_converter *>(d->d_converter));
    d->d_converter = nullptr;
}

} // namespace qor
