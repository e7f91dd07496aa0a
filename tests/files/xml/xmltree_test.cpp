// The XML tree: links kept true by every change (sorting included),
// attributes of elements one node a name, values as atoms and as text,
// the typed accessors and character data.
#include "files/files_entries.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/xmltree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small XML trees through the C functions of the tree and checks the links, attributes,
// values and character data they leave behind. SetUp gives every test its own document and
// TearDown frees it, so the tests share no state. A node made by element has no parent until a
// test appends or inserts it, and nodes that stay outside the tree are freed by the test itself.
// After a change, walk compares three views of the same children, while value_text reads a value
// back as text together with its reported size.
class XmlTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = xmltree_document_new();
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { object_free(doc); }

    xmltree_node *element(const char *tag) { return xmltree_document_createelement(doc, gensym(tag)); }

    // The children's names by the sibling links, checked against the
    // parent's first and last child and the list.
    std::string walk(xmltree_node *parent) {
        // Names are joined without separators, so one-letter tags make the result read as the
        // child order.
        std::string forward, backward;
        xmltree_node *before = nullptr;
        for (xmltree_node *c = parent->n_firstchild; c; c = c->n_next) {
            // For the first child, before is still null, so this also demands that the head of the
            // chain has no previous sibling.
            EXPECT_EQ(c->n_prev, before);
            EXPECT_EQ(c->n_parent, parent);
            forward += c->n_name->name;
            before = c;
        }
        // For a parent without children the loop never ran and before is null, so the last child
        // must be null as well.
        EXPECT_EQ(parent->n_lastchild, before);
        // Going from the tail and inserting at the front gives the same reading order as forward.
        // A wrong n_prev link shows up as two different strings.
        for (xmltree_node *c = parent->n_lastchild; c; c = c->n_prev)
            backward.insert(0, c->n_name->name);
        EXPECT_EQ(forward, backward);
        std::string listed;
        // The list pointer may be null on a node without children. It then counts as empty, and
        // listed stays equal to an empty forward.
        for (qlong i = 0; parent->n_children && i < linklist_getsize(parent->n_children); i++)
            listed += static_cast<xmltree_node *>(linklist_getindex(parent->n_children, i))->n_name->name;
        EXPECT_EQ(forward, listed);
        return forward;
    }

    std::string value_text(xmltree_node *x) {
        qlong size = 0;
        // A null text with a zero size asks the function to allocate the buffer. The caller owns
        // it afterwards and must release it with sysmem_freeptr.
        char *text = nullptr;
        EXPECT_EQ(xmltree_node_getnodevalasstring(x, &size, &text), 0);
        std::string out = text ? text : "(null)";
        // The size includes the terminating zero: "a, b" reports 5, and an empty value still
        // reports 1.
        EXPECT_EQ(size, static_cast<qlong>(out.size() + 1));
        sysmem_freeptr(text);
        return out;
    }

    xmltree_document *doc = nullptr;
};

TEST_F(XmlTreeTest, LinksFollowEveryChange) {
    xmltree_node *root = element("root");
    // The document takes part in the tree through its embedded node d_node, which is what a
    // top-level element is appended to.
    ASSERT_EQ(xmltree_node_appendchild(&doc->d_node, root), 0);
    EXPECT_EQ(root->n_owner, &doc->d_node);
    xmltree_node *a = element("a"), *b = element("b"), *c = element("c");
    for (xmltree_node *x : {a, b, c})
        ASSERT_EQ(xmltree_node_appendchild(root, x), 0);
    EXPECT_EQ(walk(root), "abc");
    EXPECT_EQ(object_attr_getobj(a, gensym("nextsibling")), b);
    EXPECT_EQ(object_attr_getobj(b, gensym("previoussibling")), a);
    EXPECT_EQ(object_attr_getobj(c, gensym("ownerdocument")), doc);
    EXPECT_EQ(object_attr_getobj(root, gensym("firstchild")), a);

    // A null reference puts the new node first. The DOM standard appends in this case, so callers
    // used to that rule get the opposite end.
    ASSERT_EQ(xmltree_node_insertbefore(root, element("n"), nullptr), 0);
    EXPECT_EQ(walk(root), "nabc");
    ASSERT_EQ(xmltree_node_insertbefore(root, element("m"), c), 0);
    EXPECT_EQ(walk(root), "nabmc");
    // A reference that is not a child puts the node first.
    xmltree_node *stranger = element("s");
    ASSERT_EQ(xmltree_node_insertbefore(root, element("f"), stranger), 0);
    EXPECT_EQ(walk(root), "fnabmc");

    // The pointer b is dead after this call, so the later steps use only a, c and stranger.
    ASSERT_EQ(xmltree_node_replacechild(root, element("r"), b), 0); // b is freed
    EXPECT_EQ(walk(root), "fnarmc");
    xmltree_node *unused = element("x");
    // A refused replacement leaves the new node with the caller, which is why unused is freed by
    // hand below.
    EXPECT_EQ(xmltree_node_replacechild(root, unused, nullptr), -1);
    object_free(unused);
    ASSERT_EQ(xmltree_node_removechild(root, c), 0);
    EXPECT_EQ(walk(root), "fnarm");
    EXPECT_EQ(xmltree_node_removechild(root, stranger), 0); // not a child: nothing
    EXPECT_EQ(walk(root), "fnarm");
    EXPECT_EQ(xmltree_node_removechild(stranger, a), -1); // no children at all
    EXPECT_EQ(xmltree_node_appendchild(root, nullptr), -1);
    EXPECT_EQ(xmltree_node_haschildnodes(root), 1);
    EXPECT_EQ(xmltree_node_haschildnodes(stranger), 0);
    object_free(stranger);

    // The walk that follows also proves that both end pointers are null and the list is absent or
    // empty, not just that the names are gone.
    xmltree_node_removeallchildren(root);
    EXPECT_EQ(walk(root), "");
    EXPECT_EQ(xmltree_node_haschildnodes(root), 0);
}

// The fault mended: after a sort the links walk the new order.
TEST_F(XmlTreeTest, SortingRelinksTheChildren) {
    xmltree_node *root = element("root");
    xmltree_node_appendchild(&doc->d_node, root);
    for (const char *tag : {"d", "b", "e", "a", "c"})
        xmltree_node_appendchild(root, element(tag));
    // The comparison answers whether x may stand before y, not the negative, zero or positive
    // result of strcmp. Equal names count as being in order in both directions. For "a" and "b"
    // order is negative, so the plain sort gets 1 and the reverse sort 0.
    auto before = [](void *x, void *y, void *reverse) -> qlong {
        const int order = std::string(static_cast<xmltree_node *>(x)->n_name->name)
                              .compare(static_cast<xmltree_node *>(y)->n_name->name);
        return reverse ? order >= 0 : order <= 0;
    };
    ASSERT_EQ(xmltree_node_sortchildlist(root, before, nullptr), 0);
    EXPECT_EQ(walk(root), "abcde");
    // The last argument is handed through to the comparison, which tests it only for null. Passing
    // root is just a handy non-null pointer that selects the descending order.
    ASSERT_EQ(xmltree_node_sortchildlist(root, before, root), 0);
    EXPECT_EQ(walk(root), "edcba");
    xmltree_node *lone = element("lone");
    // An element that never had a child has nothing to sort, and this is reported as -1, not as
    // success.
    EXPECT_EQ(xmltree_node_sortchildlist(lone, before, nullptr), -1);
    object_free(lone);
}

TEST_F(XmlTreeTest, ElementAttributesAreOneNodeAName) {
    xmltree_node *e = element("e");
    xmltree_node_appendchild(&doc->d_node, e);
    atom v;
    atom_setlong(&v, 1);
    EXPECT_EQ(xmltree_element_setattribute(e, gensym("x"), 1, &v), 0);
    atom_setlong(&v, 2);
    EXPECT_EQ(xmltree_element_setattribute(e, gensym("x"), 1, &v), 0);
    // The second call changed the value inside the existing node. A list of two here would mean
    // that setting by name had added a duplicate.
    EXPECT_EQ(linklist_getsize(e->n_attributes), 1);
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("x")), 2);
    xmltree_element_setattribute_sym(e, gensym("y"), gensym("why"));

    // A node of the same name replaces the old one and goes to the end.
    xmltree_attribute *fresh = xmltree_document_createattribute(doc, gensym("x"));
    // The text is parsed into atoms when it is set, so the long accessor further down can read "7"
    // as 7.
    xmltree_node_setnodevalasstring(&fresh->a_node, "7");
    // The list held x and y. The old x leaves and fresh is appended, giving y and fresh, so the
    // size stays 2 and fresh sits at index 1. The element now holds the node, and the test does
    // not free it.
    ASSERT_EQ(xmltree_element_setattributenode(e, fresh), 0);
    ASSERT_EQ(linklist_getsize(e->n_attributes), 2);
    EXPECT_EQ(linklist_getindex(e->n_attributes, 1), fresh);
    EXPECT_EQ(xmltree_element_getattributenode(e, gensym("x")), fresh);
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("x")), 7);

    qlong count = 0;
    atom *atoms = nullptr;
    // A name that is not there is an error both for reading and for removing, so callers must look
    // at the result before using count or atoms.
    EXPECT_EQ(xmltree_element_getattribute(e, gensym("nope"), &count, &atoms), -1);
    EXPECT_EQ(xmltree_element_removeattribute(e, gensym("nope")), -1);
    EXPECT_EQ(xmltree_element_removeattribute(e, gensym("y")), 0);
    EXPECT_EQ(xmltree_element_getattributenode(e, gensym("y")), nullptr);
    EXPECT_EQ(xmltree_element_setattribute(nullptr, gensym("x"), 1, &v), -1);
}

// Values read back across the two forms.
TEST_F(XmlTreeTest, ValuesAsAtomsAndAsText) {
    xmltree_node *e = element("e");
    // Splitting at the spaces gives three atoms, each with the type its text looks like: a long, a
    // float and a symbol.
    xmltree_node_setnodevalasstring(e, "1 2.5 foo");
    qlong count = 0;
    // A null array pointer makes the call allocate one, which the caller frees.
    atom *atoms = nullptr;
    ASSERT_EQ(xmltree_node_getnodevalue(e, &count, &atoms), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atoms[0].a_type, ATOM_LONG);
    EXPECT_EQ(atoms[0].a_w.w_long, 1);
    EXPECT_EQ(atoms[1].a_type, ATOM_FLOAT);
    EXPECT_DOUBLE_EQ(atoms[1].a_w.w_float, 2.5);
    EXPECT_EQ(atoms[2].a_w.w_sym, gensym("foo"));
    sysmem_freeptr(atoms);
    // Into the caller's array: at most its count.
    atom two[2];
    // A non-null pointer means the caller's own array, with count as its capacity on the way in
    // and the number of atoms written on the way out. Of the three stored atoms two arrive.
    atom *into = two;
    count = 2;
    ASSERT_EQ(xmltree_node_getnodevalue(e, &count, &into), 0);
    EXPECT_EQ(count, 2);

    struct Case {
        std::vector<atom> atoms;
        const char *text;
    };
    auto L = [](qlong n) { atom a; atom_setlong(&a, n); return a; };
    auto F = [](double f) { atom a; atom_setfloat(&a, f); return a; };
    auto S = [](const char *s) { atom a; atom_setsym(&a, gensym(s)); return a; };
    // Builds punctuation and dollar atoms by hand from the type and the number. Only ATOM_DOLLAR
    // uses its number here, as the 2 in "$2".
    auto K = [](int type, qlong n) { atom a; a.a_type = static_cast<short>(type); a.a_w.w_long = n; return a; };
    atom dollsym;
    dollsym.a_type = ATOM_DOLLSYM;
    dollsym.a_w.w_sym = gensym("x");
    atom object_atom;
    atom_setobj(&object_atom, e);
    // The rows fix the spacing and the special forms. A float without a fraction keeps its point,
    // as in "1.". A comma joins the atom before it, and a dollar sign atom joins the one after it,
    // so "$x" and "z" become "$xz". A final semicolon leaves no trace, and an object is written as
    // its class name.
    const Case cases[] = {
        {{L(3), F(0.25)}, "3 0.25"},
        {{F(1.0), F(1.5), F(-2)}, "1. 1.5 -2."},
        {{S("a"), K(ATOM_COMMA, 0), S("b")}, "a, b"},
        {{K(ATOM_DOLLAR, 2), dollsym, S("z")}, "$2 $xz"},
        {{S("a"), K(ATOM_SEMI, 0)}, "a"},
        {{object_atom}, "xmltree_element"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<atom> copy = c.atoms;
        // The same element serves all rows, so every row also checks that a new value fully
        // replaces the one before.
        xmltree_node_nodevalue(e, static_cast<qlong>(copy.size()), copy.data());
        EXPECT_EQ(value_text(e), c.text);
    }
    // Into the caller's buffer: cut, terminated, size written back.
    xmltree_node_setnodevalasstring(e, "abcdef");
    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc" and the
    // size comes back as 4.
    char small[4];
    char *buffer = small;
    qlong size = sizeof small;
    ASSERT_EQ(xmltree_node_getnodevalasstring(e, &size, &buffer), 0);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(size, 4);
    // No value: nothing, and the empty text.
    xmltree_node_nodevalue_clear(e);
    EXPECT_EQ(value_text(e), "");
    // Both must be reset: count still holds 2 and atoms points to memory freed above. A pointer
    // left non-null would be taken for the caller's array and written to.
    count = 0;
    atoms = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalue(e, &count, &atoms), 0);
    EXPECT_EQ(count, 0);
    // Longer values than any fixed buffer stay whole both ways.
    std::string words;
    // The numbers 0 to 2999 make 3000 atoms and, with single spaces between them, 13889
    // characters.
    for (int i = 0; i < 3000; i++)
        words += std::to_string(i) + " ";
    // The text written from atoms has no trailing space, so the last one must go for the strings
    // to match exactly.
    words.pop_back();
    xmltree_node_setnodevalasstring(e, words.c_str());
    ASSERT_EQ(xmltree_node_getnodevalue(e, &count, &atoms), 0);
    EXPECT_EQ(count, 3000);
    xmltree_node_nodevalue(e, count, atoms);
    sysmem_freeptr(atoms);
    EXPECT_EQ(value_text(e), words);
    object_free(e);
}

TEST_F(XmlTreeTest, TypedAccessors) {
    xmltree_node *e = element("e");
    xmltree_node_appendchild(&doc->d_node, e);
    qlong longs[] = {4, 5, 6};
    ASSERT_EQ(xmltree_element_setattribute_long_array(e, gensym("l"), 3, longs), 0);
    qlong got[2] = {0, 0};
    // The result is the full number of stored values, 3, even though just two fit in got. A result
    // above the capacity tells the caller that the array was too small.
    EXPECT_EQ(xmltree_element_getattribute_long_array(e, gensym("l"), 2, got), 3);
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[1], 5);
    // Both numbers are exact in binary, so passing through double atoms and back to float loses
    // nothing.
    float floats[] = {0.5f, 1.25f};
    ASSERT_EQ(xmltree_node_nodevalue_float_array(e, 2, floats), 0);
    float fgot[2] = {0, 0};
    EXPECT_EQ(xmltree_node_getnodevalue_float_array(e, 2, fgot), 2);
    EXPECT_FLOAT_EQ(fgot[1], 1.25f);
    // A single-value accessor on an array value returns its first item; the symbol attribute below
    // behaves the same way.
    EXPECT_FLOAT_EQ(xmltree_node_getnodevalue_float(e), 0.5f);
    symbol *syms[] = {gensym("p"), gensym("q")};
    ASSERT_EQ(xmltree_element_setattribute_sym_array(e, gensym("s"), 2, syms), 0);
    EXPECT_EQ(xmltree_element_getattribute_sym(e, gensym("s")), gensym("p"));
    ASSERT_EQ(xmltree_node_nodevalue_long(e, 9), 0);
    EXPECT_EQ(xmltree_node_getnodevalue_long(e), 9);
    xmltree_node *none = element("none");
    EXPECT_EQ(xmltree_node_getnodevalue_sym(none), gensym(""));
    object_free(none);
    // A missing attribute reads as 0, which looks just like a stored 0. Code that must tell them
    // apart can use the getter that returns -1.
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("missing")), 0);
    // A positive count without an array is refused.
    EXPECT_EQ(xmltree_node_nodevalue_long_array(e, 2, nullptr), -1);
    EXPECT_EQ(xmltree_node_nodevalue_long(nullptr, 1), -1);
    // The "nodevalue" attribute travels through the same rules.
    object_attr_setlong(e, gensym("nodevalue"), 12);
    EXPECT_EQ(xmltree_node_getnodevalue_long(e), 12);
    xmltree_node_setnodevalasstring(e, "34");
    EXPECT_EQ(object_attr_getlong(e, gensym("nodevalue")), 34);
}

TEST_F(XmlTreeTest, CharacterData) {
    // The text node is never attached to the document, so the test frees it at the end.
    xmltree_charnode *t = xmltree_document_createtextnode(doc, "hello");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->c_node.n_name, gensym("text"));
    struct Case {
        const char *start;
        int op; // 0 substring, 1 delete, 2 insert, 3 replace
        qlong offset, count;
        const char *text;
        const char *expect;
    };
    // Offsets are clamped: -5 acts as 0, and 99 falls back to the last character of "hello",
    // giving "o". A count past the end stops there, so deleting 99 from offset 4 leaves "abcd".
    // Inserting at an offset equal to the length appends. Replacing three characters at 1 in
    // "abcdef" takes out "bcd" and gives "aXef".
    const Case cases[] = {
        {"hello", 0, 1, 3, nullptr, "ell"},
        {"hello", 0, -5, 2, nullptr, "he"},
        {"hello", 0, 99, 2, nullptr, "o"},
        {"hello", 0, 1, 0, nullptr, ""},
        {"abcdef", 1, 1, 2, nullptr, "adef"},
        {"abcdef", 1, 4, 99, nullptr, "abcd"},
        {"abc", 2, 3, 0, "de", "abcde"},
        {"abc", 2, 0, 0, ">", ">abc"},
        {"abcdef", 3, 1, 3, "X", "aXef"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " op " + std::to_string(c.op));
        // One node serves all cases. A count far beyond any text here empties it, and the append
        // then loads the starting text.
        xmltree_charnode_deletedata(t, 0, 1 << 20);
        xmltree_charnode_appenddata(t, c.start);
        std::string result;
        if (c.op == 0) {
            // The piece is a separate buffer that the caller frees.
            char *piece = xmltree_charnode_substringdata(t, c.offset, c.count);
            ASSERT_NE(piece, nullptr);
            result = piece;
            sysmem_freeptr(piece);
        } else {
            if (c.op == 1)
                xmltree_charnode_deletedata(t, c.offset, c.count);
            else if (c.op == 2)
                xmltree_charnode_insertdata(t, c.offset, c.text);
            else
                xmltree_charnode_replacedata(t, c.offset, c.count, c.text);
            result = t->c_data;
            // Unlike the size of a value's text, this length leaves out the terminator.
            EXPECT_EQ(t->c_length, static_cast<qlong>(result.size()));
        }
        EXPECT_EQ(result, c.expect);
    }
    EXPECT_EQ(object_attr_getlong(t, gensym("length")), t->c_length);
    xmltree_charnode *empty = xmltree_document_createcdatasection(doc, nullptr);
    // A node without data gives null, whereas a zero count on a node with data gives an allocated
    // empty string.
    EXPECT_EQ(xmltree_charnode_substringdata(empty, 0, 1), nullptr);
    object_free(empty);
    object_free(t);
}

TEST_F(XmlTreeTest, ElementsByTagNameInDocumentOrder) {
    const char *text = "<a><b>one<c>two</c></b><c>three</c>four</a>";
    ASSERT_EQ(xmltree_document_read_frombuffer(doc, text, static_cast<qlong>(strlen(text))), 0);
    // Text nodes carry the name "text", so the search by tag finds them too.
    linklist *found = xmltree_document_getelementsbytagname(&doc->d_node, gensym("text"));
    ASSERT_NE(found, nullptr);
    std::string all;
    for (qlong i = 0; i < linklist_getsize(found); i++)
        all += std::string(static_cast<xmltree_charnode *>(linklist_getindex(found, i))->c_data) + ",";
    // Depth first: "one" and the nested "two" inside b come before the second c with "three", and
    // "four" follows last.
    EXPECT_EQ(all, "one,two,three,four,");
    // Chucking frees the list but not the nodes in it, which still belong to the document.
    linklist_chuck(found);
    found = xmltree_document_getelementsbytagname(&doc->d_node, gensym("c"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(linklist_getsize(found), 2);
    linklist_chuck(found);
    // No match gives null, not an empty list, so callers must test the result before asking for
    // its size.
    EXPECT_EQ(xmltree_document_getelementsbytagname(&doc->d_node, gensym("zzz")), nullptr);
    // Reached by name as well, with the document's own methods.
    auto *made = static_cast<xmltree_node *>(
        object_method(doc, gensym("createelement"), gensym("made")));
    ASSERT_NE(made, nullptr);
    object_method(&doc->d_node, gensym("appendchild"), made);
    EXPECT_EQ(doc->d_node.n_lastchild, made);
}

} // namespace
