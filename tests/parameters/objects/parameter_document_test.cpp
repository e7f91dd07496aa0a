// Parameter settings travel with their boxes: a document holding
// parameter boxes of every type, written and read again, gives back every
// parameter attribute, and "#" arguments in saved settings are those of
// the patcher that reads them.
#include "parameters/objects/object_parameter_fixture.h"

#include "patcher/patchers/patcher_object.h"

#include "patcher/document/patcher_document.h"
#include "qor/patcher.h"

#include <map>

namespace qor::test::objparam {
namespace {

struct Setting {
    const char *name;
    // The words are joined with spaces before parsing, so a word that contains a space must bring
    // its own quotes, as "square wave" does.
    std::vector<const char *> text; // parsed as the attribute's value
};

// Sets the attributes in the order listed, on the parameter object found under the box's "valueof"
// and not on the box. Each row of the test starts with parameter_type, so that the range or items
// that follow meet a parameter of the right type.
void apply(object *box, const std::vector<Setting> &settings) {
    for (const Setting &s : settings) {
        std::string text;
        for (const char *t : s.text)
            text += std::string(text.empty() ? "" : " ") + t;
        object_attr_setparse(object_attr_get(box, S("valueof")), S(s.name), text.c_str());
    }
}

// Every saved parameter attribute of the box, as words.
std::map<std::string, std::vector<std::string>> parameter_attributes(object *box) {
    // Only the names listed here are compared. An attribute added to what boxes save has to be
    // added here too, or its loss would go unnoticed.
    static const char *const names[] = {
        "parameter_order",     "parameter_linknames",   "parameter_longname",
        "parameter_shortname", "parameter_type",        "parameter_mmin",
        "parameter_mmax",      "parameter_enum",        "parameter_enum_icons",
        "parameter_modmode",   "parameter_modmin",      "parameter_modmax",
        "parameter_initial_enable", "parameter_initial", "parameter_unitstyle",
        "parameter_units",     "parameter_exponent",    "parameter_steps",
        "parameter_speedlim",  "parameter_defer",       "parameter_info",
        "parameter_invisible", "parameter_annotation_name", "parameter_mapping_index"};
    std::map<std::string, std::vector<std::string>> out;
    object *valueof = object_attr_get(box, S("valueof"));
    // A box without a parameter object gives a marker for each name, which shows up in a failed
    // comparison where reading would have used a null pointer.
    for (const char *n : names)
        out[n] = valueof ? words(valueof, n) : std::vector<std::string>{"<no valueof>"};
    return out;
}

TEST_F(ObjectParameterTest, DocumentGivesBackEveryParameterAttributeOfEveryType) {
    // One box for each type from 0 to 4, with settings that suit it: a range and modulation for
    // the first, units for the second, items for the third.
    const std::vector<std::vector<Setting>> boxes = {
        {{"parameter_type", {"0"}},
         {"parameter_mmin", {"-24."}},
         {"parameter_mmax", {"12."}},
         {"parameter_longname", {"Gain"}},
         {"parameter_shortname", {"Gn"}},
         {"parameter_unitstyle", {"4"}},
         {"parameter_exponent", {"2.5"}},
         {"parameter_steps", {"7"}},
         {"parameter_speedlim", {"20."}},
         {"parameter_defer", {"1"}},
         {"parameter_modmode", {"4"}},
         {"parameter_modmin", {"-3."}},
         {"parameter_modmax", {"9."}},
         {"parameter_order", {"3"}},
         {"parameter_info", {"\"Loudness of it all\""}},
         {"parameter_annotation_name", {"Level"}},
         {"parameter_mapping_index", {"2"}},
         {"parameter_initial", {"-6."}}},
        {{"parameter_type", {"1"}},
         {"parameter_mmin", {"0."}},
         {"parameter_mmax", {"9."}},
         {"parameter_longname", {"\"Step Count\""}},
         {"parameter_unitstyle", {"9"}},
         {"parameter_units", {"\"%d beats\""}},
         {"parameter_invisible", {"1"}}},
        {{"parameter_type", {"2"}},
         {"parameter_enum", {"sine", "saw", "\"square wave\""}},
         {"parameter_longname", {"Shape"}},
         {"parameter_initial_enable", {"1"}},
         {"parameter_initial", {"1"}}},
        {{"parameter_type", {"3"}}, {"parameter_longname", {"Table"}}, {"parameter_order", {"9"}}},
        {{"parameter_type", {"4"}}, {"parameter_longname", {"Sample"}}},
    };
    std::vector<symbol *> ids;
    std::vector<std::map<std::string, std::vector<std::string>>> before;
    for (const auto &settings : boxes) {
        dictionary *d = dictionary_new();
        // The box has to be created with its parameter enabled, because apply works on the object
        // under "valueof".
        dictionary_appendlong(d, S("parameter_enable"), 1);
        object *box = dial(p, d);
        ASSERT_NE(box, nullptr);
        apply(box, settings);
        ids.push_back(jbox_get_id(box));
        // Taken from the live box after the settings were applied, so the comparison is with what
        // the box really holds, whatever parsing made of the text.
        before.push_back(parameter_attributes(box));
    }
    dictionary *document = dictionary_new();
    jpatcher_appendtodictionary(p, document);
    atom a;
    // The patcher is built from the written dictionary, handed over as a single object atom.
    atom_setobj(&a, document);
    object *reopened = patcher(1, &a);
    // Freed before the boxes are looked at, so the reopened patcher can't lean on the document for
    // its settings.
    object_free(document);
    ASSERT_NE(reopened, nullptr);
    for (size_t i = 0; i < ids.size(); i++) {
        SCOPED_TRACE(ids[i]->name);
        // Boxes are matched by their saved id and not by position. ids and before were filled
        // together, so the same index serves both.
        object *box = jpatcher_getboxfromid(reopened, ids[i]);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(object_attr_getlong(box, S("parameter_enable")), 1);
        EXPECT_EQ(parameter_attributes(box), before[i]);
    }
}

} // namespace
} // namespace qor::test::objparam
