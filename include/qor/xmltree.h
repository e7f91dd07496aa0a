/*
** qor/xmltree.h
** The XML tree: a small document object model (document, element,
** attribute, text, comment and CDATA nodes of the "nobox" name space)
** with typed value accessors, filled from files and buffers by an XML
** parser and written back as indented text.
*/
#ifndef QOR_XMLTREE_H
#define QOR_XMLTREE_H

#include "qor/sysfile.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

struct _linklist;

/* Value modes of a node. */
#define XMLTREE_VALUE_NONE 0
#define XMLTREE_VALUE_ATOMS 1
#define XMLTREE_VALUE_TEXT 2

/* Array setters take at most this many values. */
#define XMLTREE_ARRAY_MAX 2048

typedef struct _xmltree_node {
    object n_ob;
    symbol *n_name;
    atom *n_atoms; /* owned; the value in mode 1 */
    qlong n_count;
    char *n_text; /* owned, terminated; the value in mode 2 */
    symbol *n_type;
    struct _xmltree_node *n_parent;
    struct _linklist *n_children; /* owned; made on first insertion */
    struct _xmltree_node *n_firstchild;
    struct _xmltree_node *n_lastchild;
    struct _xmltree_node *n_prev;
    struct _xmltree_node *n_next;
    struct _linklist *n_attributes; /* owned; elements only, made on first use */
    struct _xmltree_node *n_owner;  /* the owner document */
    qlong n_mode;
} xmltree_node;

typedef xmltree_node xmltree_element;

typedef struct _xmltree_attribute {
    xmltree_node a_node;
    qlong a_specified; /* 1 for attributes read from a file */
} xmltree_attribute;

/* Text, comment and CDATA nodes: their content is the data, not the value. */
typedef struct _xmltree_charnode {
    xmltree_node c_node;
    qlong c_length; /* bytes */
    char *c_data;   /* owned, terminated */
} xmltree_charnode;

typedef struct _xmltree_document {
    xmltree_node d_node;
    symbol *d_filename;
    short d_path;
    xmltree_node *d_current; /* during reading */
    qlong d_depth;
    char d_header; /* write an XML declaration */
    symbol *d_encoding;
    char d_pi; /* one processing instruction */
    symbol *d_pitarget;
    symbol *d_pidata;
    object *d_converter; /* only while one read or write runs */
} xmltree_document;

/* Orders two children: non-zero when a may stand before b. */
typedef qlong (*xmltree_compare)(void *a, void *b, void *argument);

/* Makes and registers the XML tree classes once; 0. */
QOR_API qerr xmltree_init(void);

/* Creation; the document owns what it creates until it is inserted. */
QOR_API xmltree_document *xmltree_document_new(void);
QOR_API xmltree_element *xmltree_document_createelement(xmltree_document *d, symbol *tag);
QOR_API xmltree_attribute *xmltree_document_createattribute(xmltree_document *d, symbol *name);
QOR_API xmltree_charnode *xmltree_document_createtextnode(xmltree_document *d, const char *text);
QOR_API xmltree_charnode *xmltree_document_createcomment(xmltree_document *d, const char *text);
QOR_API xmltree_charnode *xmltree_document_createcdatasection(xmltree_document *d, const char *text);
/* "utf-8", "utf-16", "iso-8859-1", "us-ascii" set the encoding and the
   header mark; any other clears the mark and sets "utf-8". */
QOR_API void xmltree_document_createheader(xmltree_document *d, symbol *encoding);
QOR_API void xmltree_document_createprocessinginstruction(xmltree_document *d, symbol *target,
                                                          symbol *data);

/* For classes built on the node: initialise, add the attributes and
   methods, free. */
QOR_API void xmltree_node_new(xmltree_node *x, symbol *type);
QOR_API void xmltree_charnode_new(xmltree_charnode *x, symbol *type);
QOR_API void xmltree_node_addinterface(void *c);
QOR_API void xmltree_charnode_addinterface(void *c);
QOR_API void xmltree_node_free(xmltree_node *x);
QOR_API void xmltree_charnode_free(xmltree_charnode *x);

/* The node classes' own constructors and frees, the ones making a node by
   class name and object_free call; they take the form of the node
   functions above. A constructor makes a node of its kind with no owner
   document, no links and no value; a free releases what the node owns
   (children, attributes, value, data) and, as xmltree_node_free, neither
   unlinks the node nor releases the node itself: object_free does that. */
QOR_API xmltree_element *xmltree_element_new(void);
QOR_API xmltree_attribute *xmltree_attribute_new(void);
QOR_API xmltree_charnode *xmltree_text_new(void);
QOR_API xmltree_charnode *xmltree_comment_new(void);
QOR_API xmltree_charnode *xmltree_cdata_new(void);
QOR_API void xmltree_element_free(xmltree_element *x);
QOR_API void xmltree_attribute_free(xmltree_attribute *x);
QOR_API void xmltree_text_free(xmltree_charnode *x);
QOR_API void xmltree_comment_free(xmltree_charnode *x);
QOR_API void xmltree_cdata_free(xmltree_charnode *x);
QOR_API void xmltree_document_free(xmltree_document *d);

/* Tree operations, under the global critical region. */
QOR_API qerr xmltree_node_appendchild(xmltree_node *parent, xmltree_node *node);
QOR_API qerr xmltree_node_insertbefore(xmltree_node *parent, xmltree_node *node,
                                       xmltree_node *reference);
QOR_API qerr xmltree_node_replacechild(xmltree_node *parent, xmltree_node *node,
                                       xmltree_node *old);
QOR_API qerr xmltree_node_removechild(xmltree_node *parent, xmltree_node *child);
QOR_API void xmltree_node_removeallchildren(xmltree_node *x);
QOR_API qlong xmltree_node_haschildnodes(xmltree_node *x);
/* Sorts the children (stable) and brings the first, last and sibling
   links to the new order. 0, or -1 without children. */
QOR_API qerr xmltree_node_sortchildlist(xmltree_node *x, xmltree_compare compare, void *argument);
QOR_API xmltree_node *xmltree_node_clonenode(xmltree_node *x, qlong deep);
/* Every node of the subtree (the node first, then depth first) named
   name, in a new list the caller releases with linklist_chuck; null when
   none. */
QOR_API struct _linklist *xmltree_document_getelementsbytagname(xmltree_node *x, symbol *name);
QOR_API struct _linklist *xmltree_element_getelementsbytagname(xmltree_node *x, symbol *name);

/* Attributes of an element, by name. */
QOR_API qerr xmltree_element_getattribute(xmltree_element *e, symbol *name, qlong *count,
                                          atom **atoms);
QOR_API qerr xmltree_element_setattribute(xmltree_element *e, symbol *name, qlong count,
                                          atom *atoms);
QOR_API xmltree_attribute *xmltree_element_getattributenode(xmltree_element *e, symbol *name);
QOR_API qerr xmltree_element_setattributenode(xmltree_element *e, xmltree_attribute *a);
QOR_API qerr xmltree_element_removeattribute(xmltree_element *e, symbol *name);
QOR_API qerr xmltree_element_removeattributenode(xmltree_element *e, xmltree_attribute *a);
QOR_API qlong xmltree_attr_symcompare(void *node, void *name);
QOR_API qlong xmltree_element_symcompare(void *node, void *name);

/* Values. */
QOR_API qerr xmltree_node_nodevalue(xmltree_node *x, qlong count, atom *atoms);
QOR_API qerr xmltree_node_setnodevalasstring(xmltree_node *x, const char *text);
QOR_API void xmltree_node_nodevalue_clear(xmltree_node *x);
/* The caller's array (at most *count atoms, *count lowered) when *count
   and *atoms are given, else a new one. */
QOR_API qerr xmltree_node_getnodevalue(xmltree_node *x, qlong *count, atom **atoms);
/* The caller's buffer of *size bytes when given, else a new block. */
QOR_API qerr xmltree_node_getnodevalasstring(xmltree_node *x, qlong *size, char **text);
/* The atoms as value text, in a new block the caller frees. */
QOR_API char *xmltree_atoms_totext(qlong count, const atom *atoms);

/* Typed accessors: node value and element attribute forms. */
QOR_API symbol *xmltree_node_getnodevalue_sym(xmltree_node *x);
QOR_API qlong xmltree_node_getnodevalue_long(xmltree_node *x);
QOR_API float xmltree_node_getnodevalue_float(xmltree_node *x);
QOR_API qlong xmltree_node_getnodevalue_sym_array(xmltree_node *x, qlong count, symbol **values);
QOR_API qlong xmltree_node_getnodevalue_long_array(xmltree_node *x, qlong count, qlong *values);
QOR_API qlong xmltree_node_getnodevalue_float_array(xmltree_node *x, qlong count, float *values);
QOR_API qerr xmltree_node_nodevalue_sym(xmltree_node *x, symbol *value);
QOR_API qerr xmltree_node_nodevalue_long(xmltree_node *x, qlong value);
QOR_API qerr xmltree_node_nodevalue_float(xmltree_node *x, float value);
QOR_API qerr xmltree_node_nodevalue_sym_array(xmltree_node *x, qlong count, symbol **values);
QOR_API qerr xmltree_node_nodevalue_long_array(xmltree_node *x, qlong count, qlong *values);
QOR_API qerr xmltree_node_nodevalue_float_array(xmltree_node *x, qlong count, float *values);
QOR_API symbol *xmltree_element_getattribute_sym(xmltree_element *e, symbol *name);
QOR_API qlong xmltree_element_getattribute_long(xmltree_element *e, symbol *name);
QOR_API float xmltree_element_getattribute_float(xmltree_element *e, symbol *name);
QOR_API qlong xmltree_element_getattribute_sym_array(xmltree_element *e, symbol *name, qlong count,
                                                     symbol **values);
QOR_API qlong xmltree_element_getattribute_long_array(xmltree_element *e, symbol *name, qlong count,
                                                      qlong *values);
QOR_API qlong xmltree_element_getattribute_float_array(xmltree_element *e, symbol *name,
                                                       qlong count, float *values);
QOR_API qerr xmltree_element_setattribute_sym(xmltree_element *e, symbol *name, symbol *value);
QOR_API qerr xmltree_element_setattribute_long(xmltree_element *e, symbol *name, qlong value);
QOR_API qerr xmltree_element_setattribute_float(xmltree_element *e, symbol *name, float value);
QOR_API qerr xmltree_element_setattribute_sym_array(xmltree_element *e, symbol *name, qlong count,
                                                    symbol **values);
QOR_API qerr xmltree_element_setattribute_long_array(xmltree_element *e, symbol *name, qlong count,
                                                     qlong *values);
QOR_API qerr xmltree_element_setattribute_float_array(xmltree_element *e, symbol *name,
                                                      qlong count, float *values);

/* Character data (offsets and counts in bytes). */
QOR_API void xmltree_charnode_appenddata(xmltree_charnode *x, const char *text);
QOR_API qerr xmltree_charnode_insertdata(xmltree_charnode *x, qlong offset, const char *text);
QOR_API qerr xmltree_charnode_deletedata(xmltree_charnode *x, qlong offset, qlong count);
QOR_API qerr xmltree_charnode_replacedata(xmltree_charnode *x, qlong offset, qlong count,
                                          const char *text);
/* A new block the caller frees; null when the node has no data. */
QOR_API char *xmltree_charnode_substringdata(xmltree_charnode *x, qlong offset, qlong count);

/* Splits a text or CDATA node at a byte offset (0 to its length) into
   two siblings of its kind, in the form of the operations above: the node
   keeps the bytes before the offset, and a new node of the same
   owner document takes the rest and, when the node has a parent, follows
   it as its next sibling. The new node; null, nothing changed, for a null
   node, a node of another kind or an offset out of range. */
QOR_API xmltree_charnode *xmltree_text_splittext(xmltree_charnode *x, qlong offset);
QOR_API xmltree_charnode *xmltree_cdata_splittext(xmltree_charnode *x, qlong offset);

/* Reading and writing. */
QOR_API qerr xmltree_document_read(xmltree_document *d, symbol *selector, qlong count, atom *args);
QOR_API qerr xmltree_document_readfile(const char *name, short path, xmltree_document **holder);
QOR_API qerr xmltree_document_read_frombuffer(xmltree_document *d, const char *text, qlong length);
/* 0, -1 on a syntax error (posted; the nodes made before it stay), -4
   when no parser can be made. */
QOR_API qerr xmltree_document_parse(xmltree_document *d, const char *text, qlong length,
                                    const char *path);
/* The callbacks xmltree_document_parse hands its XML parser, with the
   parser's own signatures (the user data is the document), for code that
   drives a parser of its own into a document: they build the tree as a
   parse does, under the current node (the document when none), and a
   node nested more than 1,000 levels deep is left out. Document type
   declarations and the content nothing else takes are ignored. */
QOR_API void xmltree_document_xmlparse_element_start(void *document, const char *tag,
                                                     const char **attributes);
QOR_API void xmltree_document_xmlparse_element_end(void *document, const char *tag);
QOR_API void xmltree_document_xmlparse_characterdata(void *document, const char *text, int length);
QOR_API void xmltree_document_xmlparse_cdata_start(void *document);
QOR_API void xmltree_document_xmlparse_cdata_end(void *document);
QOR_API void xmltree_document_xmlparse_comment(void *document, const char *text);
QOR_API void xmltree_document_xmlparse_default(void *document, const char *text, int length);
QOR_API void xmltree_document_xmlparse_doctype_start(void *document, const char *name,
                                                     const char *system_id, const char *public_id,
                                                     int has_internal_subset);
QOR_API void xmltree_document_xmlparse_doctype_end(void *document);
QOR_API qerr xmltree_document_write(xmltree_document *d, symbol *selector, qlong count, atom *args);
QOR_API qerr xmltree_document_writefile(xmltree_document *d, const char *name, short path);
QOR_API qerr xmltree_node_write(xmltree_node *x, filehandle file, qlong depth);
QOR_API void xmltree_document_print(xmltree_document *d);
QOR_API qerr xmltree_document_filename(xmltree_document *d, void *attr, qlong count, atom *args);
/* A new escaped text (& < > and the double quote), its length stored
   back; null when nothing needs escaping or the length is 0 or less. */
QOR_API char *xmltree_convert_entities(const char *text, qlong *length);

/* Collects the text of text nodes into one plain line. */
typedef struct _xml_textcollector {
    char *t_out;
    qlong t_size;
    qlong t_length;
} xml_textcollector;
QOR_API void xml_textslurp(xmltree_charnode *node, xml_textcollector *collector);

QOR_END_DECLS

#endif
