/*
** files/xml/xmltree_internal.h
** What the XML tree's files share: the node classes and the steps of
** reading and writing.
*/
#ifndef QOR_FILES_XML_XMLTREE_INTERNAL_H
#define QOR_FILES_XML_XMLTREE_INTERNAL_H

#include "qor/charset.h"
#include "qor/xmltree.h"

namespace qor {

struct XmlSymbols {
    symbol *document, *element, *attribute, *text, *comment, *cdata, *empty, *nobox;
};
const XmlSymbols &xml_symbols();

/* A new node of the named class; its document is the owner. */
xmltree_node *xmltree_make(symbol *classname, xmltree_document *owner);
bool xmltree_is_charnode(xmltree_node *x);
bool xmltree_is_node(void *x);

/* Writes bytes to the file, through the document's converter when one
   is made. */
void xmltree_put(xmltree_document *d, filehandle file, const char *bytes, size_t length);

/* Make the document's converter for one read (its encoding to "utf-8")
   or one write ("utf-8" to its encoding), after freeing any earlier one;
   none for a document in "utf-8" (nor when the encoding has no
   converter, the error posted). xmltree_document_converter_free ends it. */
t_charset_converter *xmltree_document_decode_converter_create(xmltree_document *d);
t_charset_converter *xmltree_document_encode_converter_create(xmltree_document *d);
void xmltree_document_converter_free(xmltree_document *d);

} // namespace qor

#endif
