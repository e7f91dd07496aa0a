// The objects owner on a fixture index: the labels tags give, the package
// tabs with their sub-menus and what each tab adds to a query, the rows
// the statements find for package, subcategory, name and operator
// conditions (names with quotes bound, not pasted), details escaped with
// the digest of a stand-in class reference, "help" and "ref" of the object
// last shown, and the "Show Math Operators" option in a windowless patcher.
#include "tests/browser/owners/owners_fixture.h"
#include "tests/browser/owners/option_harness.h"

#include "browser/categories/objects_owner.h"
#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "boxes/base/boxes_hooks.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"

#include <set>

namespace qor::test::owners {
namespace {

using qor::owners::tag_label;

using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);
using details_fn = void (*)(object *, dictionary *, const char **, char *);
using submenu_fn = void (*)(object *, qlong, qlong *);

// The package name is taken off the front of the tag together with the blanks after it, and the
// first letter of what remains is made a capital. That is the label; the value is the same text
// with the name and blanks still in front. For "Ampl  delays" the label is "Delays" and the value
// "Ampl  Delays". A tag equal to the name leaves an empty label.
TEST(ObjectsOwnerTags, LabelsAndValuesTagsGive) {
    struct Case {
        const char *package, *tag, *label, *value;
    };
    const Case cases[] = {
        {"Ampl", "Ampl filters", "Filters", "Ampl Filters"},
        {"Ampl", "Ampl  delays", "Delays", "Ampl  Delays"}, // both blanks kept in the value
        {"Ampl", "utility", "Utility", "Utility"},
        {"Ampl", "Ampl", "", "Ampl"},
        {"Ampl", "Amplitude", "Itude", "AmplItude"}, // the name is a prefix of the text, not a word
        {"ampl", "Ampl filters", "Ampl filters", "Ampl filters"}, // the name is matched with its case
        {"Ampl", "\xc3\xa9tendue", "\xc3\xa9tendue", "\xc3\xa9tendue"}, // no byte of a longer character changed
        {"Ampl", "", "", ""},
    };
    for (const Case &c : cases) {
        // Names the package and tag in any failure, since all cases share the same two checks.
        SCOPED_TRACE(std::string(c.package) + " / " + c.tag);
        const auto t = tag_label(c.package, c.tag);
        EXPECT_EQ(t.label, c.label);
        EXPECT_EQ(t.value, c.value);
    }
}

// Stand-ins for the help patcher and reference page, and for the class
// reference's digests.
std::vector<std::string> g_opened;
dictionary *g_reference = nullptr;
// Answers for one name in the "box" namespace and gives null for the rest, which is how the test
// gets a class without a digest. Symbols are compared by pointer, as gensym gives one symbol for
// equal text.
dictionary *reference_of(symbol *name_space, symbol *name) {
    return name_space == gensym("box") && name == gensym("a<b>&c") ? g_reference : nullptr;
}

// Gives each test a new owner over the fixture index, with the calls that open help and reference
// pages replaced by ones that only record the name. The helpers call the owner's methods by name,
// as a browser would, and turn the results into plain strings and vectors.
class ObjectsOwner : public IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        qor::owners::objects_categoryowner_initclass();
        model = browsermodel_new();
        // An owner is looked up by its name and namespace and reads its packages only once. A new
        // number for each test gives an owner that has not read any, so no tabs carry over from an
        // earlier test's rows.
        ns = gensym(("objects_ns" + std::to_string(++serial)).c_str());
        owner = categoryowner_lookup(gensym("browser_objects"), ns);
        ASSERT_NE(owner, nullptr);
        // The calls are one set for the whole process, so the present ones are kept before they
        // are replaced, and TearDown puts them back.
        saved_calls = qor::owners::objects_owner_calls();
        // The word in front of the name lets one list show both which page was opened and in what
        // order.
        qor::owners::objects_owner_calls() = {[](const char *n) { g_opened.push_back(std::string("help ") + n); },
                                              [](const char *n) { g_opened.push_back(std::string("ref ") + n); }};
        // The list is global and would otherwise still hold what an earlier test opened.
        g_opened.clear();
        // Only the details test changes this hook, but it is saved for every test so that TearDown
        // can restore it without knowing which one ran.
        saved_refinfo = boxes_hooks().class_refinfo;
    }
    void TearDown() override {
        qor::owners::objects_owner_calls() = saved_calls;
        boxes_hooks().class_refinfo = saved_refinfo;
        object_free(model);
        IndexFixture::TearDown();
    }
    // Only name, package and tags must be given. The defaults make an ordinary row: no type, and
    // an empty status, which is not the same as a null one.
    struct Obj {
        const char *name, *package, *tags;
        const char *type = nullptr, *status = "";
    };
    // The name is stored as both file name and object name, and is remembered in `inserted` so
    // that search can tell these rows from the built-in ones.
    void objects(std::initializer_list<Obj> rows) {
        // A null pointer becomes an empty bound value and "" becomes empty text. The rows
        // "builtin" and "empty" need the two kept apart.
        auto text = [](const char *t) { return t ? db::BoundValue::of(std::string(t)) : db::BoundValue(); };
        for (const Obj &o : rows)
            if (inserted.insert(o.name), true)
                ASSERT_EQ(qor::index::query_bound(nullptr,
                                              "INSERT INTO _things (_filename, _path, _kind, _type, _package,"
                                              " _tags, _name, _status) VALUES (?, '/p', 'object', ?, ?, ?, ?, ?)",
                                              {text(o.name), text(o.type), text(o.package), text(o.tags),
                                               text(o.name), text(o.status)}),
                      0);
    }
    // Goes through the model, which is given the owner's name and namespace. Tests that read tabs,
    // sub-menus or labels call this first, because the owner builds them from this showing.
    void show() { object_method(model, gensym("basequery"), gensym("browser_objects"), ns); }
    // The pointer starts as null, so null comes back when the owner has nothing to read.
    const categoryowner_statement *base(qlong index) {
        const categoryowner_statement *sql = nullptr;
        reinterpret_cast<basequery_fn>(object_getmethod(owner, gensym("basequery")))(owner, index, &sql);
        return sql;
    }
    // The owner makes the dictionary and the fixture keeps it until its destructor. A test can
    // therefore pass the result straight to search without freeing it.
    dictionary *extra(qlong tab, qlong subtab) {
        dictionary *d = nullptr;
        object_method(owner, gensym("ouc_dictionary"), tab, subtab, &d);
        extras.push_back(d);
        return d;
    }
    static std::string entry(dictionary *d, const char *key) {
        symbol *s = nullptr;
        return dictionary_getsym(d, gensym(key), &s) == QERR_NONE && s ? s->name : "<none>";
    }
    qlong submenus(qlong tab) {
        // Starts at -1, so an owner that leaves the count unwritten is not mistaken for one that
        // answers zero.
        qlong n = -1;
        reinterpret_cast<submenu_fn>(object_getmethod(owner, gensym("submenucount")))(owner, tab, &n);
        return n;
    }
    // Reads the list inside the dictionary of one tab. A tab past the end, or one without the key,
    // gives an empty vector. The first tab, "All", is such a case.
    std::vector<std::string> subcategories(qlong tab) {
        dictionary *tabs = nullptr;
        object_method(owner, gensym("filtertab"), &tabs);
        qlong n = 0, m = 0;
        atom *av = nullptr, *subs = nullptr;
        std::vector<std::string> out;
        if (dictionary_getatoms(tabs, gensym("tabs"), &n, &av) == QERR_NONE && tab < n &&
            dictionary_getatoms(static_cast<dictionary *>(atom_getobj(av + tab)), gensym("subcategories"), &m,
                                &subs) == QERR_NONE)
            for (qlong i = 0; i < m; i++)
                out.emplace_back(atom_getsym(subs + i)->name);
        // The atoms were read out of this dictionary, so it is freed only after the names have
        // been copied.
        object_free(tabs);
        return out;
    }
    std::string statement(const char *text, dictionary *extras_for = nullptr) {
        const categoryowner_statement *sql = nullptr;
        reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")))(owner, gensym(text), extras_for, &sql);
        return sql ? sql->text : "<none>";
    }
    // The names of the test's own rows a search finds, in order; the
    // index holds a row for every built-in class as well (`builtins`).
    std::vector<std::string> search(const char *text, dictionary *extras_for = nullptr) {
        const categoryowner_statement *sql = nullptr;
        reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")))(owner, gensym(text), extras_for, &sql);
        object *result = nullptr;
        // No expected list holds "<failed>", so a statement that cannot run fails the comparison
        // even where an empty result is expected.
        if (!sql || qor::index::query_bound(&result, sql->text.c_str(), sql->values) != 0)
            return {"<failed>"};
        std::vector<std::string> names;
        // Counted anew each time, so the value belongs to the last search only.
        builtins = 0;
        while (char **r = db_result_nextrecord(result))
            if (inserted.count(r[0]))
                names.emplace_back(r[0]);
            else
                builtins++;
        // The records are read from this result, so the names are copied into strings before it
        // goes.
        object_free(result);
        return names;
    }
    // A null file leaves the key out of the record altogether, which is the case of a result
    // without a name.
    std::string details(const char *file) {
        dictionary *r = dictionary_new();
        if (file)
            dictionary_appendsym(r, gensym("filename"), gensym(file));
        const char *text = nullptr;
        // Starts as 1, so the check for 0 proves that the owner wrote it: the text stays the
        // owner's and must not be freed here. It is copied before the record is released.
        char mustfree = 1;
        reinterpret_cast<details_fn>(object_getmethod(owner, gensym("makedetails")))(owner, r, &text, &mustfree);
        EXPECT_EQ(mustfree, 0);
        std::string out = text ? text : "<null>";
        object_free(r);
        return out;
    }
    // Frees the dictionaries from extra() as well as those the tests build and add to `extras`
    // themselves, so neither may be freed in a test.
    ~ObjectsOwner() override {
        for (dictionary *d : extras)
            object_free(d);
    }

    object *model = nullptr;
    object *owner = nullptr;
    symbol *ns = nullptr;
    std::vector<dictionary *> extras;
    // Names of the rows the test added, used to sort a result into its own rows and the built-in
    // classes.
    std::set<std::string> inserted;
    size_t builtins = 0;
    qor::owners::ObjectsOwnerCalls saved_calls{};
    dictionary *(*saved_refinfo)(symbol *, symbol *) = nullptr;
    // Shared by all tests of the process and only ever counted up, so no two tests get the same
    // namespace.
    static inline int serial = 0;
};

TEST_F(ObjectsOwner, AttributesOfItsOwnAndOfTheFamily) {
    EXPECT_STREQ(object_classname(owner)->name, "objects_categoryowner");
    EXPECT_STREQ(object_attr_getsym(owner, gensym("label"))->name, "Objects");
    EXPECT_STREQ(object_attr_getsym(owner, gensym("description"))->name, "objects");
    EXPECT_STREQ(object_attr_getsym(owner, gensym("omnistring"))->name, "kind:object factory:true");
    EXPECT_STREQ(object_attr_getsym(owner, gensym("kind"))->name, "object");
    EXPECT_STREQ(object_attr_getsym(owner, gensym("rolename"))->name, "object");
    EXPECT_EQ(object_attr_getlong(owner, gensym("rowheight")), 22);
    EXPECT_EQ(object_attr_getlong(owner, gensym("detailsheight")), 60);
    EXPECT_EQ(object_attr_getchar(owner, gensym("multiselect")), 0);
    EXPECT_EQ(object_attr_getchar(owner, gensym("operators")), 0);
    EXPECT_EQ(object_attr_get(owner, gensym("prefix")), nullptr) << "the class has no prefix";
    // Set through the attribute and then read back from the statement, to show that both use the
    // same flag.
    object_attr_setchar(owner, gensym("operators"), 1);
    EXPECT_EQ(object_attr_getchar(owner, gensym("operators")), 1);
    EXPECT_EQ(statement("").find("NOT LIKE"), std::string::npos) << "the attribute is what the query reads";
    // Begins as a pointer that is not null, so finding null afterwards shows that the method wrote
    // its answer.
    void *preview = reinterpret_cast<void *>(1);
    object_method(owner, gensym("createpreviewcomponent"), nullptr, &preview);
    EXPECT_EQ(preview, nullptr);
    EXPECT_EQ(qor_exportobjects(gensym("anything")), 0);
    EXPECT_EQ(qor_exportobjects(nullptr), 0);
}

// A small index: packages with tags, one whose name holds a quote, those
// that get no tab, and rows of another type or no longer there.
class ObjectsOwnerIndex : public ObjectsOwner {
protected:
    void SetUp() override {
        ObjectsOwner::SetUp();
        // The rows differ in one respect at a time: tags parted by a comma with or without a
        // blank, a quote in a package name, a null or empty package, a type that is not listed,
        // and a status of "deleted". Changing one shifts the expected tabs, counts and searches in
        // the tests below.
        objects({{"lowpass~", "Ampl", "Ampl filters, Ampl  delays"},
                 {"echo~", "Ampl", "Ampl  delays"},
                 {"wug.matrix", "Ampl", "utility"},
                 {"plus", "Bx", "Math"},
                 {"minus", "Bx", "utility,Operator"},
                 {"times", "Bx", "utility, Math"}, // after a comma and a blank: not taken for one
                 {"quoted", "it's", "it's tools"},
                 {"builtin", nullptr, nullptr},
                 {"empty", "", "stray"},
                 {"probe", "testpackage", "testing"},
                 {"odd", "Ampl", "Ampl other", "TEXT"},         // a type of no object file
                 {"gone", "Ampl", "Ampl removed", nullptr, "deleted"}, // no longer there
                 {"ext", "Bx", "Bx externals", "iLaX"}});
    }
};

TEST_F(ObjectsOwnerIndex, PackagesAreTabsWithTheirLabelsAsSubMenus) {
    show();
    EXPECT_EQ(tab_labels(owner), (std::vector<std::string>{"All", "Ampl", "Bx", "it's"}))
        << "no tab for an empty name, none, or \"testpackage\"";
    // The labels come out sorted after "All". "lowpass~" gives two of them from its single tag
    // text. "Other" and "Removed" are absent because their rows have an unlisted type or are
    // marked deleted.
    EXPECT_EQ(subcategories(1), (std::vector<std::string>{"All", "Delays", "Filters", "Utility"}));
    // "ext" has a type too, but one that counts as an object file, so its label "Externals"
    // appears.
    EXPECT_EQ(subcategories(2), (std::vector<std::string>{"All", "Externals", "Math", "Operator", "Utility"}));
    EXPECT_EQ(subcategories(3), (std::vector<std::string>{"All", "Tools"})) << "tags of a quoted name read bound";
    EXPECT_EQ(subcategories(0), std::vector<std::string>{});
    // The count leaves out "All": the first package lists four entries and counts three. A tab
    // past the end or below zero counts none.
    const std::pair<qlong, qlong> counts[] = {{0, 0}, {1, 3}, {2, 4}, {3, 1}, {4, 0}, {-1, 0}};
    for (auto [tab, count] : counts)
        EXPECT_EQ(submenus(tab), count) << "tab " << tab;
    EXPECT_EQ(base(0), nullptr) << "read once for the life of the owner";

    struct Case {
        qlong tab, subtab;
        const char *category, *subcategory;
    };
    // The second number is a place in the lists above, so 2 in the first package is "Filters".
    // Place 9 does not exist and falls back to "All". The first tab never gives a subcategory,
    // whatever the number.
    const Case cases[] = {
        {0, 0, "All", "<none>"}, {0, 3, "All", "<none>"},   {1, 0, "Ampl", "All"},
        {1, 2, "Ampl", "Filters"}, {1, 9, "Ampl", "All"}, {3, 1, "it's", "Tools"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + "/" + std::to_string(c.subtab));
        dictionary *d = extra(c.tab, c.subtab);
        EXPECT_EQ(entry(d, "category"), c.category);
        EXPECT_EQ(entry(d, "subcategory"), c.subcategory);
    }

    // Another owner builds its tabs from its own first showing.
    object *other = categoryowner_lookup(gensym("browser_objects"), gensym("objects_other_ns"));
    // The rows are the same, but the tabs belong to the owner and not to the class, so the second
    // namespace needs its own showing.
    object_method(model, gensym("basequery"), gensym("browser_objects"), gensym("objects_other_ns"));
    EXPECT_EQ(tab_labels(other), (std::vector<std::string>{"All", "Ampl", "Bx", "it's"}));
}

TEST_F(ObjectsOwnerIndex, StatementsFindByPackageLabelNameAndOperators) {
    show();
    struct Case {
        const char *what, *text;
        qlong tab, subtab;
        std::vector<std::string> names;
    };
    // Operators are hidden here, by a tag that stands at the start or directly after a comma.
    // "plus" (tags "Math") and "minus" (tags "utility,Operator") drop out, while "times" stays
    // because a blank follows its comma. Labels are found by the same rule: "lowpass~" has the
    // delays tag after a comma and a blank, so only "echo~" is found for it. The "Utility" label
    // fits "minus" as well, but hiding operators removes that row.
    const Case cases[] = {
        {"everything but operators, untagged ones too", "", 0, 0,
         {"builtin", "echo~", "empty", "ext", "lowpass~", "probe", "quoted", "times", "wug.matrix"}},
        {"a package", "", 2, 0, {"ext", "times"}},
        {"a package named with a quote", "", 3, 0, {"quoted"}},
        {"a label at the start of the tags", "", 1, 2, {"lowpass~"}},
        {"a label after a comma only when no blank follows it", "", 1, 1, {"echo~"}},
        {"a label of a package's own tab", "", 2, 4, {"times"}},
        {"two letters: the start, or after a dot", "ma", 0, 0, {"wug.matrix"}},
        {"three letters anywhere", "pas", 0, 0, {"lowpass~"}},
        {"a name within a package", "e", 1, 0, {"echo~"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(search(c.text, extra(c.tab, c.subtab)), c.names);
    }
    search("", extra(0, 0));
    EXPECT_GT(builtins, 0u) << "the built-in classes, which have no tags, are listed with operators hidden";

    // Built by hand because extra() gives only labels that the package has.
    dictionary *unknown = dictionary_new();
    dictionary_appendsym(unknown, gensym("category"), gensym("Ampl"));
    dictionary_appendsym(unknown, gensym("subcategory"), gensym("Nothing such"));
    extras.push_back(unknown);
    EXPECT_EQ(search("", unknown), (std::vector<std::string>{"echo~", "lowpass~", "wug.matrix"}))
        << "a label the package lacks adds no condition";
    dictionary *first = dictionary_new();
    dictionary_appendsym(first, gensym("category"), gensym("All"));
    dictionary_appendsym(first, gensym("subcategory"), gensym("Filters"));
    extras.push_back(first);
    EXPECT_EQ(search("", first), std::vector<std::string>{"lowpass~"}) << "a label of the first package";
    dictionary *hostile = dictionary_new();
    // The quote would end a pasted string and make the condition true for every row. Bound as a
    // value, it is just the name of a package that does not exist, so nothing is found.
    dictionary_appendsym(hostile, gensym("category"), gensym("x' OR '1'='1"));
    extras.push_back(hostile);
    EXPECT_EQ(search("", hostile), std::vector<std::string>{});
    EXPECT_EQ(statement("", hostile).find("'1'"), std::string::npos) << "names are bound, never in the text";

    // With the flag on, the two rows missing from the earlier search of this package come back.
    object_attr_setchar(owner, gensym("operators"), 1);
    EXPECT_EQ(search("", extra(2, 0)), (std::vector<std::string>{"ext", "minus", "plus", "times"}));
}

TEST_F(ObjectsOwner, DetailsAreEscapedAndCarryTheClassDigest) {
    // With no hook set at all, the owner must still give the name and the dash, only without a
    // digest.
    boxes_hooks().class_refinfo = nullptr;
    EXPECT_EQ(details("a<b>&c"), "<b>a&lt;b&gt;&amp;c</b> - ") << "no reference: no digest";
    g_reference = dictionary_new();
    // The digest holds reserved characters of its own, so the test shows that both the name and
    // the digest are escaped, while the bold tags around the name stay as they are.
    dictionary_appendstring(g_reference, gensym("digest"), "Adds & compares <fast>");
    boxes_hooks().class_refinfo = reference_of;
    EXPECT_EQ(details("a<b>&c"), "<b>a&lt;b&gt;&amp;c</b> - Adds &amp; compares &lt;fast&gt;");
    EXPECT_EQ(details("unknown"), "<b>unknown</b> - ");
    EXPECT_EQ(details(nullptr), "") << "a result without a file name";
    object_free(g_reference);
    g_reference = nullptr;
}

// Making the details is what records the name, and the two commands then open the latest one. An
// argument to the command changes nothing: "ref" with "ignored" still opens "cycle~".
TEST_F(ObjectsOwner, HelpAndRefOpenTheObjectLastShown) {
    object_method(owner, gensym("help"));
    object_method(owner, gensym("ref"));
    EXPECT_EQ(g_opened, std::vector<std::string>{}) << "nothing before any details";
    details("first");
    details("cycle~");
    details(nullptr); // a result without a name leaves the last one shown
    object_method(owner, gensym("help"));
    object_method(owner, gensym("ref"), gensym("ignored"));
    EXPECT_EQ(g_opened, (std::vector<std::string>{"help cycle~", "ref cycle~"}));
}

TEST_F(ObjectsOwner, FreeingIsWrittenToTheLog) {
    PostCapture posts;
    // Made directly instead of through the lookup, so the test holds this owner itself and can
    // free it at once.
    object *own = qor::owners::owner_new("objects_categoryowner", gensym("browser_objects"), gensym("freed"));
    ASSERT_NE(own, nullptr);
    object_free(own);
    EXPECT_EQ(posts.count("objects_categoryowner_free", PostCapture::kSystemLog), 1u);
}

// Joins the index fixture, which supplies the owner, with the harness, which supplies the patcher
// and records what the browser is asked to do.
class ObjectsOption : public ObjectsOwner, public OptionHarness {
protected:
    void SetUp() override {
        ObjectsOwner::SetUp();
        open_option_patcher();
    }
    void TearDown() override {
        // The patcher is closed with the owner it was laid out for, before the base class takes
        // its own state down.
        close_option_patcher(owner);
        ObjectsOwner::TearDown();
    }
    void layout() { lay_out(owner); }
};

TEST_F(ObjectsOption, ShowMathOperatorsFollowsAndDrivesTheFlag) {
    layout();
    object *radio = box_of("radiogroup");
    object *comment = box_of("comment");
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(comment, nullptr);
    qrect r{};
    jbox_get_patching_rect(radio, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{15, 202, 24, 24}));
    jbox_get_patching_rect(comment, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y}), (std::vector<double>{33, 202}));
    EXPECT_GE(r.height, 24);
    EXPECT_STREQ(object_attr_getsym(comment, gensym("text"))->name, "Show Math Operators");
    EXPECT_EQ(value(radio), 0) << "operators are hidden at first";

    // The number is passed as a long because the call takes untyped arguments, where a plain int
    // could be read with the wrong width.
    object_method(radio, gensym("int"), 1L); // the person ticks the box
    EXPECT_EQ(heard, std::vector<std::string>{"sendquery"}) << "the tabs stay as they are";
    EXPECT_EQ(object_attr_getchar(owner, gensym("operators")), 1);
    EXPECT_EQ(statement("").find("NOT LIKE"), std::string::npos);

    // Changed behind the box's back: the box was last set to 1, so the 0 read after the next
    // layout can only come from the flag.
    object_attr_setchar(owner, gensym("operators"), 0);
    layout();
    EXPECT_EQ(value(radio), 0) << "every layout sets the box to the flag";
    // Still one radio group and one comment, so the second layout used the boxes again and the
    // pointers taken above stay good.
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
    object_method(owner, gensym("close"));
    EXPECT_EQ(box_of("radiogroup"), nullptr);
    EXPECT_EQ(box_of("comment"), nullptr);
}

} // namespace
} // namespace qor::test::owners
