// Reading XML into the tree and writing it back: the parse's rules
// (entities, declarations, CDATA, errors with their line), the written
// layout, the read and write messages with and without a name, printing,
// entity escaping and the collection of text into one line.
#include "files/files_entries.h"
#include "files/xml/xml_hooks.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/xmltree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class XmlFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = xmltree_document_new();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    }
    void TearDown() override { object_free(doc); }

    qerr parse(const std::string &text) {
        return xmltree_document_read_frombuffer(doc, text.c_str(), static_cast<qlong>(text.size()));
    }
    // The document as written to a file, read back as bytes.
    std::string written() {
        EXPECT_EQ(xmltree_document_writefile(doc, "out.xml", folder), 0);
        return temp.text("out.xml");
    }

    qor::test::TempFolder temp{"qor_xml"};
    int16_t folder = 0;
    xmltree_document *doc = nullptr;
};

// What comes in and what goes out, as a table of small documents.
TEST_F(XmlFileTest, ReadThenWritten) {
    struct Case {
        const char *name;
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"text on its own line", "<a>hello</a>", "<a>\n\thello\n</a>\n"},
        {"entities split no text", "<a>x &amp; y &lt;z&gt;</a>", "<a>\n\tx &amp; y &lt;z&gt;\n</a>\n"},
        {"attributes escaped, apostrophe kept", "<a v='say \"hi\" &amp; it&apos;s' w=\"2\"/>",
         "<a v=\"say &quot;hi&quot; &amp; it's\" w=\"2\" />\n"},
        {"white space between elements dropped", "<a>\n   <b/>\n\t<c>  two  \n  lines  </c>\n</a>",
         "<a>\n\t<b />\n\t<c>\n\t\ttwo\n\t\tlines\n\t</c>\n</a>\n"},
        {"cdata and comments unchanged", "<a><![CDATA[<&>]]><!-- c & d --></a>",
         "<a>\n\t<![CDATA[<&>]]>\n\t<!-- c & d -->\n</a>\n"},
        {"declaration kept for its exact encodings",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a/>",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n<a />\n"},
        {"encoding in capitals not recognised", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
         "<a />\n"},
        {"one processing instruction", "<?style sheet?><a/>", "<?style sheet?>\n\n<a />\n"},
        {"breaks become line feeds", "<a>one\r\ntwo</a>", "<a>\n\tone\n\ttwo\n</a>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object_free(doc);
        doc = xmltree_document_new();
        ASSERT_EQ(parse(c.in), 0);
        EXPECT_EQ(written(), c.out);
    }
}

// A document in another encoding is written back in it through a
// converter it holds only while the write runs.
TEST_F(XmlFileTest, ADocumentIsWrittenInItsOwnEncoding) {
    ASSERT_EQ(parse("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>caf\xE9</a>"), 0);
    EXPECT_EQ(doc->d_converter, nullptr);
    EXPECT_EQ(written(), "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n"
                         "<a>\n\tcaf\xE9\n</a>\n");
    EXPECT_EQ(doc->d_converter, nullptr);
    // A read with that encoding in force ends with no converter either.
    object_free(doc);
    doc = xmltree_document_new();
    doc->d_encoding = gensym("iso-8859-1");
    ASSERT_EQ(parse("<a>plain</a>"), 0);
    EXPECT_EQ(doc->d_converter, nullptr);
    xmltree_node *a = doc->d_node.n_firstchild;
    ASSERT_TRUE(a && a->n_firstchild);
    EXPECT_STREQ(reinterpret_cast<xmltree_charnode *>(a->n_firstchild)->c_data, "plain");
}

TEST_F(XmlFileTest, TextSplitByAnEntityIsOneNode) {
    ASSERT_EQ(parse("<a>fish &amp; chips</a>"), 0);
    xmltree_node *a = doc->d_node.n_firstchild;
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->n_firstchild, a->n_lastchild);
    EXPECT_STREQ(reinterpret_cast<xmltree_charnode *>(a->n_firstchild)->c_data, "fish & chips");
    // Attributes read are text values, marked as specified.
    ASSERT_EQ(parse("<b n='1 2.5'/>"), 0);
    xmltree_node *b = doc->d_node.n_lastchild;
    xmltree_attribute *n = xmltree_element_getattributenode(b, gensym("n"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->a_specified, 1);
    EXPECT_EQ(n->a_node.n_mode, XMLTREE_VALUE_TEXT);
    EXPECT_FLOAT_EQ(xmltree_element_getattribute_float(b, gensym("n")), 1.f);
}

// The faults mended: text, tags and values longer than the old fixed
// buffers arrive whole.
TEST_F(XmlFileTest, LongTextAndValuesStayWhole) {
    const std::string text(20000, 't');
    const std::string value(10000, 'v');
    std::string tag = "<a";
    for (int i = 0; i < 600; i++)
        tag += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    ASSERT_EQ(parse(tag + " big=\"" + value + "\">" + text + "</a>"), 0);
    xmltree_node *a = doc->d_node.n_firstchild;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<xmltree_charnode *>(a->n_firstchild)->c_length, 20000);
    EXPECT_EQ(linklist_getsize(a->n_attributes), 601);
    EXPECT_EQ(xmltree_element_getattribute_long(a, gensym("k599")), 599);
    EXPECT_EQ(xmltree_element_getattribute_sym(a, gensym("big"))->name, value);
}

TEST_F(XmlFileTest, SyntaxErrorsPostTheirLineAndKeepWhatWasRead) {
    struct Case {
        const char *in;
        const char *line;
        qlong kept; // children of the first element
    };
    const Case cases[] = {
        {"<a>\n<b/>\n<c>oops</d>\n</a>", "line (3): d>", 4},
        {"<a><b></a>", "line (1): a>", 1},
        {"", "line (1): ", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        object_free(doc);
        doc = xmltree_document_new();
        qor::test::PostCapture posts;
        EXPECT_EQ(parse(c.in), -1);
        EXPECT_TRUE(posts.contains("xmltree_document: error reading buffer at byte offset"));
        std::string seen;
        for (const auto &l : posts.lines())
            seen += "[" + l.text + "]";
        EXPECT_TRUE(posts.contains(c.line)) << seen;
        xmltree_node *a = doc->d_node.n_firstchild;
        qlong children = 0;
        for (xmltree_node *x = a ? a->n_firstchild : nullptr; x; x = x->n_next)
            children++;
        EXPECT_EQ(children, c.kept);
    }
}

// Nesting deeper than the tree can walk is refused, not a crash.
TEST_F(XmlFileTest, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < 100000; i++)
        deep += "<a>";
    qor::test::PostCapture posts;
    EXPECT_EQ(parse(deep), -1);
    EXPECT_TRUE(posts.contains("nested too deeply"));
}

TEST_F(XmlFileTest, FilesByNameByMessageAndThroughTheDialogs) {
    temp.put("in.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><s>t</s></r>\n");
    ASSERT_EQ(xmltree_document_readfile("in.xml", folder, &doc), 0);
    EXPECT_EQ(doc->d_filename, gensym("in.xml"));
    EXPECT_EQ(doc->d_header, 1);
    // A file read again replaces the children; a buffer adds to them.
    ASSERT_EQ(xmltree_document_readfile("in.xml", folder, &doc), 0);
    EXPECT_EQ(doc->d_node.n_firstchild, doc->d_node.n_lastchild);
    EXPECT_EQ(xmltree_document_readfile("missing.xml", folder, &doc), -1);
    xmltree_document *made = nullptr;
    ASSERT_EQ(xmltree_document_readfile("in.xml", folder, &made), 0);
    ASSERT_NE(made, nullptr);
    object_free(made);

    // Without a name, the dialogs: none yet answers "cancelled".
    qor::test::HooksEmptied<qor::XmlHooks> empty(qor::xml_hooks());
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 0, nullptr), -1);
    EXPECT_EQ(xmltree_document_write(doc, gensym("write"), 0, nullptr), 0);
    static int16_t s_folder;
    s_folder = folder;
    qor::xml_hooks().open_dialog = [](char *name, int16_t *path) -> qerr {
        std::strcpy(name, "in.xml");
        *path = s_folder;
        return 0;
    };
    qor::xml_hooks().save_dialog = [](char *name, int16_t *path, uint32_t) -> qerr {
        if (std::strcmp(name, "untitled.xml") != 0)
            return -1;
        std::strcpy(name, "saved.xml");
        *path = s_folder;
        return 0;
    };
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 0, nullptr), 0);
    object_method(doc, gensym("write"));
    EXPECT_EQ(temp.text("saved.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<r>\n\t<s>\n\t\tt\n\t</s>\n</r>\n");
    EXPECT_EQ(doc->d_filename, gensym("saved.xml"));
}

// Writing replaces a longer old file whole, and a failed write leaves it.
TEST_F(XmlFileTest, WritingReplacesTheFileInOneStep) {
    temp.put("out.xml", std::string(5000, 'x'));
    ASSERT_EQ(parse("<a/>"), 0);
    EXPECT_EQ(written(), "<a />\n");
    qor::test::PostCapture posts;
    EXPECT_EQ(xmltree_document_writefile(doc, "no/such/folder.xml", folder), -1);
    EXPECT_TRUE(posts.contains("xmltree_document_write: could not open file"));
}

TEST_F(XmlFileTest, PrintPostsTheOutline) {
    ASSERT_EQ(parse("<a x=\"1\"><b y='&amp;'/>text</a>"), 0);
    qor::test::PostCapture posts;
    object_method(doc, gensym("print"));
    std::string lines;
    for (const auto &l : posts.lines())
        lines += l.text + "|";
    EXPECT_EQ(lines, "<a x=\"1\">|    <b y=\"&\" />|    <text />|</a>|");
}

TEST_F(XmlFileTest, EntitiesAndTextSlurp) {
    qlong length = 9;
    char *out = xmltree_convert_entities("a<b>\"c\"&'", &length);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "a&lt;b&gt;&quot;c&quot;&amp;'");
    EXPECT_EQ(length, static_cast<qlong>(std::strlen(out)));
    sysmem_freeptr(out);
    length = 5;
    EXPECT_EQ(xmltree_convert_entities("plain", &length), nullptr);
    length = 0;
    EXPECT_EQ(xmltree_convert_entities("<", &length), nullptr);

    ASSERT_EQ(parse("<p>  Say\t \"hi\"\n now <b>TEXT_HERE</b><i>   </i><i>\n again  </i></p>"), 0);
    linklist *texts = xmltree_document_getelementsbytagname(&doc->d_node, gensym("text"));
    ASSERT_NE(texts, nullptr);
    struct Case {
        qlong size;
        const char *line;
    };
    // A node that ends in white space and the separator before the next
    // make two spaces: separators are not merged across nodes.
    for (const Case &c : {Case{256, "Say 'hi' now  again "}, Case{8, "Say 'hi"}}) {
        std::string buffer(static_cast<size_t>(c.size), '#');
        xml_textcollector collector{buffer.data(), c.size, 0};
        for (qlong i = 0; i < linklist_getsize(texts); i++)
            xml_textslurp(static_cast<xmltree_charnode *>(linklist_getindex(texts, i)), &collector);
        EXPECT_STREQ(buffer.c_str(), c.line);
    }
    linklist_chuck(texts);
}

} // namespace
