// The XML tree's exported node constructors and frees (one with making a
// node by class name, everything a node owns released), splitting text
// and CDATA nodes into siblings, and the reader's Expat callbacks driven
// by a parser of the caller's own building the tree a parse builds.
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/xmltree.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The tree as one line: kind, name, attributes, data, children.
std::string dump(xmltree_node *x) {
    std::string out = std::string(x->n_type->name) + ":" + x->n_name->name;
    for (qlong i = 0; x->n_attributes && i < linklist_getsize(x->n_attributes); i++) {
        auto *a = static_cast<xmltree_attribute *>(linklist_getindex(x->n_attributes, i));
        qlong size = 0;
        char *text = nullptr;
        xmltree_node_getnodevalasstring(&a->a_node, &size, &text);
        out += std::string(" ") + a->a_node.n_name->name + "=" + (text ? text : "") +
               (a->a_specified ? "!" : "");
        sysmem_freeptr(text);
    }
    const symbol *type = x->n_type;
    if (type == gensym("text") || type == gensym("comment") || type == gensym("cdata")) {
        auto *c = reinterpret_cast<xmltree_charnode *>(x);
        out += "[" + std::string(c->c_data ? c->c_data : "") + "]";
    }
    if (x->n_firstchild) {
        out += "(";
        for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
            out += dump(c) + (c->n_next ? " " : "");
        out += ")";
    }
    return out;
}

std::string children(xmltree_node *parent) {
    std::string out;
    xmltree_node *before = nullptr;
    for (xmltree_node *c = parent->n_firstchild; c; c = c->n_next) {
        EXPECT_EQ(c->n_prev, before);
        EXPECT_EQ(c->n_parent, parent);
        out += dump(c) + ";";
        before = c;
    }
    EXPECT_EQ(parent->n_lastchild, before);
    EXPECT_EQ(parent->n_children ? linklist_getsize(parent->n_children) : 0,
              static_cast<qlong>(std::count(out.begin(), out.end(), ';')));
    return out;
}

// What an external does with a parser of its own: the document as user
// data, the tree's callbacks as handlers.
bool drive_with_expat(xmltree_document *d, const std::string &text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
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
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

class XmlNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = xmltree_document_new();
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { object_free(doc); }

    std::string parsed(const std::string &text) {
        xmltree_document *d = xmltree_document_new();
        EXPECT_EQ(xmltree_document_read_frombuffer(d, text.c_str(), static_cast<qlong>(text.size())), 0);
        const std::string out = dump(&d->d_node);
        object_free(d);
        return out;
    }

    xmltree_document *doc = nullptr;
};

// Each kind's constructor makes the node its class makes by name, and its
// free releases all the node owns (AddressSanitizer tells a leak).
TEST_F(XmlNodesTest, ConstructorsAreTheClassesOwn) {
    struct Kind {
        const char *classname, *type, *name;
        xmltree_node *(*make)();
        void (*release)(xmltree_node *);
    };
    const Kind kinds[] = {
        {"xmltree_element", "element", "", [] { return xmltree_element_new(); },
         [](xmltree_node *x) { xmltree_element_free(x); }},
        {"xmltree_attribute", "attribute", "",
         [] { return &xmltree_attribute_new()->a_node; },
         [](xmltree_node *x) { xmltree_attribute_free(reinterpret_cast<xmltree_attribute *>(x)); }},
        {"xmltree_text", "text", "text", [] { return &xmltree_text_new()->c_node; },
         [](xmltree_node *x) { xmltree_text_free(reinterpret_cast<xmltree_charnode *>(x)); }},
        {"xmltree_comment", "comment", "comment", [] { return &xmltree_comment_new()->c_node; },
         [](xmltree_node *x) { xmltree_comment_free(reinterpret_cast<xmltree_charnode *>(x)); }},
        {"xmltree_cdata", "cdata", "cdata", [] { return &xmltree_cdata_new()->c_node; },
         [](xmltree_node *x) { xmltree_cdata_free(reinterpret_cast<xmltree_charnode *>(x)); }},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.classname);
        xmltree_node *x = k.make();
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(object_classname_compare(x, gensym(k.classname)));
        EXPECT_EQ(x->n_type, gensym(k.type));
        EXPECT_EQ(x->n_name, gensym(k.name));
        EXPECT_EQ(x->n_owner, nullptr);
        EXPECT_EQ(x->n_parent, nullptr);
        EXPECT_EQ(x->n_mode, XMLTREE_VALUE_NONE);
        // Made by name, a node has the same fields from the same code.
        auto *named = static_cast<xmltree_node *>(object_new(gensym("nobox"), gensym(k.classname)));
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->n_type, x->n_type);
        EXPECT_EQ(named->n_name, x->n_name);
        object_free(named);

        // Give it what a node can own, then free its contents directly.
        xmltree_node_setnodevalasstring(x, "some value");
        xmltree_node_appendchild(x, xmltree_document_createelement(doc, gensym("child")));
        if (x->n_type == gensym("element"))
            xmltree_element_setattribute_long(x, gensym("n"), 5);
        else if (x->n_type != gensym("attribute"))
            xmltree_charnode_appenddata(reinterpret_cast<xmltree_charnode *>(x), "data");
        k.release(x);
        EXPECT_EQ(x->n_children, nullptr);
        EXPECT_EQ(x->n_firstchild, nullptr);
        EXPECT_EQ(x->n_attributes, nullptr);
        EXPECT_EQ(x->n_text, nullptr);
        if (x->n_type != gensym("element") && x->n_type != gensym("attribute")) {
            EXPECT_EQ(reinterpret_cast<xmltree_charnode *>(x)->c_data, nullptr);
            EXPECT_EQ(reinterpret_cast<xmltree_charnode *>(x)->c_length, 0);
        }
        // object_free runs the same free again, which finds nothing left.
        object_free(x);

        // The usual end: object_free alone, through the class's free.
        xmltree_node *y = k.make();
        xmltree_node_setnodevalasstring(y, "v");
        xmltree_node_appendchild(y, &xmltree_text_new()->c_node);
        object_free(y);
    }
    // A node made on its own joins a document's tree like a created one.
    xmltree_node *e = xmltree_element_new();
    ASSERT_EQ(xmltree_node_appendchild(&doc->d_node, e), 0);
    EXPECT_EQ(e->n_owner, &doc->d_node);
    EXPECT_EQ(e->n_parent, &doc->d_node);

    xmltree_element_free(nullptr);
    xmltree_attribute_free(nullptr);
    xmltree_text_free(nullptr);
    xmltree_comment_free(nullptr);
    xmltree_cdata_free(nullptr);
    xmltree_document_free(nullptr);
}

TEST_F(XmlNodesTest, DocumentFreeReleasesTheWholeTree) {
    const char *text = "<a x='1'><b>one<!--c--><![CDATA[d]]></b></a>";
    xmltree_document *d = xmltree_document_new();
    ASSERT_EQ(xmltree_document_read_frombuffer(d, text, static_cast<qlong>(std::strlen(text))), 0);
    ASSERT_NE(d->d_node.n_firstchild, nullptr);
    xmltree_document_free(d);
    EXPECT_EQ(d->d_node.n_children, nullptr);
    EXPECT_EQ(d->d_node.n_firstchild, nullptr);
    EXPECT_EQ(d->d_converter, nullptr);
    object_free(d);
}

// The split keeps the bytes before the offset and hands the rest to a new
// sibling of the same kind; out of range changes nothing.
TEST_F(XmlNodesTest, SplitAtStartMiddleEndAndOutOfRange) {
    struct Case {
        qlong offset;
        const char *kept, *moved; // null moved: refused
    };
    const Case cases[] = {{0, "", "hello"},      {2, "he", "llo"},    {5, "hello", ""},
                          {-1, "hello", nullptr}, {6, "hello", nullptr}, {1 << 20, "hello", nullptr}};
    struct Kind {
        const char *type;
        xmltree_charnode *(*create)(xmltree_document *, const char *);
        xmltree_charnode *(*split)(xmltree_charnode *, qlong);
    } kinds[] = {{"text", xmltree_document_createtextnode, xmltree_text_splittext},
                 {"cdata", xmltree_document_createcdatasection, xmltree_cdata_splittext}};
    for (const Kind &k : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.type) + " at " + std::to_string(c.offset));
            xmltree_node *parent = xmltree_document_createelement(doc, gensym("p"));
            xmltree_node_appendchild(&doc->d_node, parent);
            xmltree_node_appendchild(parent, xmltree_document_createelement(doc, gensym("a")));
            xmltree_charnode *t = k.create(doc, "hello");
            xmltree_node_appendchild(parent, &t->c_node);
            xmltree_node_appendchild(parent, xmltree_document_createelement(doc, gensym("b")));
            const std::string before = children(parent);

            xmltree_charnode *rest = k.split(t, c.offset);
            EXPECT_STREQ(t->c_data, c.kept);
            EXPECT_EQ(t->c_length, static_cast<qlong>(std::strlen(c.kept)));
            if (!c.moved) {
                EXPECT_EQ(rest, nullptr);
                EXPECT_EQ(children(parent), before);
            } else {
                ASSERT_NE(rest, nullptr);
                EXPECT_STREQ(rest->c_data ? rest->c_data : "", c.moved);
                EXPECT_EQ(rest->c_length, static_cast<qlong>(std::strlen(c.moved)));
                EXPECT_EQ(rest->c_node.n_type, gensym(k.type));
                EXPECT_EQ(rest->c_node.n_owner, &doc->d_node);
                const std::string kind = std::string(k.type) + ":" + k.type;
                EXPECT_EQ(children(parent), "element:a;" + kind + "[" + c.kept + "];" + kind + "[" +
                                                c.moved + "];element:b;");
            }
            xmltree_node_removechild(&doc->d_node, parent);
        }
    }
    // The last child splits into the two last children.
    xmltree_node *parent = xmltree_document_createelement(doc, gensym("p"));
    xmltree_node_appendchild(&doc->d_node, parent);
    xmltree_charnode *t = xmltree_document_createtextnode(doc, "abcd");
    xmltree_node_appendchild(parent, &t->c_node);
    xmltree_charnode *rest = xmltree_text_splittext(t, 1);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(children(parent), "text:text[a];text:text[bcd];");
    EXPECT_EQ(parent->n_lastchild, &rest->c_node);
    // A node of no tree splits into two of no tree; the caller owns both.
    xmltree_charnode *lone = xmltree_text_new();
    xmltree_charnode_appenddata(lone, "xy");
    xmltree_charnode *other = xmltree_text_splittext(lone, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(lone->c_data, "x");
    EXPECT_STREQ(other->c_data, "y");
    EXPECT_EQ(other->c_node.n_parent, nullptr);
    EXPECT_EQ(other->c_node.n_owner, nullptr);
    object_free(other);
    // Each split takes only its own kind.
    xmltree_charnode *comment = xmltree_document_createcomment(doc, "note");
    xmltree_charnode *cdata = xmltree_document_createcdatasection(doc, "raw");
    EXPECT_EQ(xmltree_text_splittext(comment, 1), nullptr);
    EXPECT_EQ(xmltree_cdata_splittext(comment, 1), nullptr);
    EXPECT_EQ(xmltree_text_splittext(cdata, 1), nullptr);
    EXPECT_EQ(xmltree_cdata_splittext(lone, 1), nullptr);
    EXPECT_EQ(xmltree_text_splittext(nullptr, 0), nullptr);
    EXPECT_EQ(xmltree_cdata_splittext(nullptr, 0), nullptr);
    EXPECT_STREQ(comment->c_data, "note");
    EXPECT_STREQ(cdata->c_data, "raw");
    // A node with no data at all splits at 0 only.
    xmltree_charnode *empty = xmltree_text_new();
    xmltree_charnode *none = xmltree_text_splittext(empty, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->c_length, 0);
    EXPECT_EQ(xmltree_text_splittext(empty, 1), nullptr);
    for (xmltree_charnode *x : {lone, comment, cdata, empty, none})
        object_free(x);
}

// A parser of the caller's own, handed the tree's callbacks, builds what
// reading the same text builds.
TEST_F(XmlNodesTest, CallbacksDrivenByAnotherParserBuildTheParsedTree) {
    std::string lines;
    for (int i = 0; i < 200; i++)
        lines += "line " + std::to_string(i) + " &amp; more\n";
    const std::string texts[] = {
        "<r/>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"ent\">]>\n"
        "<r a=\"1\" b='x &amp; y'>one &e; two<![CDATA[<raw> & ]]><!-- note --><c/>tail\n"
        "<d>x<e k=\"v\">deep</e>y</d></r>\n<!-- after -->",
        "<a>" + lines + "<b>" + lines + "</b>" + lines + "</a>",
        "<a><![CDATA[one]]>two<![CDATA[]]><!---->three</a>",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        xmltree_document *d = xmltree_document_new();
        ASSERT_TRUE(drive_with_expat(d, text));
        EXPECT_EQ(dump(&d->d_node), parsed(text));
        object_free(d);
    }
    // A longer text arrives in many pieces and still makes one node.
    xmltree_document *d = xmltree_document_new();
    ASSERT_TRUE(drive_with_expat(d, "<a>" + lines + "</a>"));
    EXPECT_EQ(d->d_node.n_firstchild->n_firstchild, d->d_node.n_firstchild->n_lastchild);
    object_free(d);
}

// Called by hand: the tree follows the calls, a level past 1,000 is left
// out with everything in it, and calls past the top stay at the document.
TEST_F(XmlNodesTest, CallbacksCalledByHand) {
    const char *attributes[] = {"k", "v", "w", "2", nullptr};
    xmltree_document_xmlparse_doctype_start(doc, "r", nullptr, nullptr, 0);
    xmltree_document_xmlparse_doctype_end(doc);
    xmltree_document_xmlparse_element_start(doc, "r", attributes);
    xmltree_document_xmlparse_characterdata(doc, "ab", 2);
    xmltree_document_xmlparse_characterdata(doc, "cdef", 2); // its length counts, not its zero
    xmltree_document_xmlparse_default(doc, "ignored", 7);
    xmltree_document_xmlparse_cdata_start(doc);
    xmltree_document_xmlparse_characterdata(doc, "in", 2);
    xmltree_document_xmlparse_cdata_end(doc);
    xmltree_document_xmlparse_comment(doc, "c");
    xmltree_document_xmlparse_characterdata(doc, "z", 0);
    xmltree_document_xmlparse_characterdata(doc, nullptr, 3);
    xmltree_document_xmlparse_element_end(doc, "r");
    xmltree_document_xmlparse_element_end(doc, "extra"); // past the top
    xmltree_document_xmlparse_comment(doc, "top");
    EXPECT_EQ(dump(&doc->d_node),
              "document:(element:r k=v! w=2!(text:text[abcd] cdata:cdata[in] comment:comment[c]) "
              "comment:comment[top])");
    EXPECT_EQ(doc->d_depth, 0);

    xmltree_document *deep = xmltree_document_new();
    const int levels = 1005;
    for (int i = 0; i < levels; i++)
        xmltree_document_xmlparse_element_start(deep, "n", nullptr);
    xmltree_document_xmlparse_characterdata(deep, "lost", 4);
    xmltree_document_xmlparse_cdata_start(deep);
    xmltree_document_xmlparse_comment(deep, "lost");
    xmltree_document_xmlparse_cdata_end(deep);
    // Closing the five levels left out and the deepest built one leaves
    // the 999th current: what comes next is its child.
    for (int i = 0; i < 6; i++)
        xmltree_document_xmlparse_element_end(deep, "n");
    xmltree_document_xmlparse_element_start(deep, "side", nullptr);
    xmltree_document_xmlparse_element_end(deep, "side");
    for (int i = 6; i < levels; i++)
        xmltree_document_xmlparse_element_end(deep, "n");
    xmltree_document_xmlparse_element_start(deep, "next", nullptr);
    xmltree_document_xmlparse_element_end(deep, "next");
    int depth = 1;
    xmltree_node *x = deep->d_node.n_firstchild;
    for (; x->n_firstchild && x->n_firstchild->n_firstchild; x = x->n_firstchild)
        depth++;
    EXPECT_EQ(depth, 999);
    EXPECT_EQ(dump(x), "element:n(element:n element:side)");
    EXPECT_EQ(deep->d_node.n_lastchild->n_name, gensym("next"));
    EXPECT_EQ(deep->d_depth, 0);
    object_free(deep);

    xmltree_document_xmlparse_element_start(nullptr, "r", attributes);
    xmltree_document_xmlparse_element_end(nullptr, "r");
    xmltree_document_xmlparse_characterdata(nullptr, "ab", 2);
    xmltree_document_xmlparse_cdata_start(nullptr);
    xmltree_document_xmlparse_cdata_end(nullptr);
    xmltree_document_xmlparse_comment(nullptr, "c");
}

} // namespace
