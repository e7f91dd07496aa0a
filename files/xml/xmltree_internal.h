/*
** files/xml/xmltree_internal.h
** What the XML tree's files share: the node classes and the steps of
** reading and writing.
*/
#ifndef QOR_FILES_XML_XMLTREE_INTERNAL_H
#define QOR_FILES_XML_XMLTREE_INTERNAL_H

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

} // namespace qor

#endif
