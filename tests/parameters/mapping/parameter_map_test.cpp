// The mapping table of a top-level patcher: one mapping per source type
// and parameter, its table form, and a state replacing the table.
#include "../../patcher/patcher_fixture.h"
#include "../record/registration_support.h"
#include "patcher/patcher_services.h"
#include "patcher/document/patcher_document.h"

#include "parameters/api/parameter_api.h"
#include "parameters/hub/parameter_hub.h"
#include "patcherview/view/view_hooks.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/hub/patcher_parameters.h"
#include "qor/dictionary.h"

#include <string>

namespace qor::test {
namespace {

// Describes one mapping. A null argument leaves its key out altogether, which is how the tests
// make incomplete descriptions. The caller frees the result.
dictionary *mapping(const char *type, const char *src, const char *dst, double zod = 1) {
    dictionary *d = dictionary_new();
    if (type)
        dictionary_appendsym(d, gensym("srctype"), gensym(type));
    if (src)
        dictionary_appendsym(d, gensym("srcname"), gensym(src));
    if (dst)
        dictionary_appendsym(d, gensym("dstname"), gensym(dst));
    dictionary_appendfloat(d, gensym("zod"), zod);
    return d;
}

// The table form as "type/param=srcname" entries, in order.
std::string table(object *p) {
    // Has the table write itself into an empty dictionary and flattens the nesting, source type,
    // then parameter, then mapping, into one string. Two mappings read as "midi/cutoff=7.ctrl
    // key/cutoff=a.key".
    dictionary *d = dictionary_new();
    parameter_map_appendtodictionary(p, d);
    std::string out;
    object *state = nullptr;
    // A table without the entry gives an empty string, which is what the last step of the first
    // test expects after deleting everything.
    if (dictionary_getdictionary(d, gensym("parameter_map"), &state) == QERR_NONE && state) {
        auto *sd = reinterpret_cast<dictionary *>(state);
        qlong nt = 0;
        symbol **types = nullptr;
        // The ordered keys keep the order in which entries were added; the comparisons in the
        // tests depend on it, for types as well as for parameters.
        dictionary_getkeys_ordered(sd, &nt, &types);
        for (qlong t = 0; t < nt; t++) {
            object *td = nullptr;
            dictionary_getdictionary(sd, types[t], &td);
            qlong nn = 0;
            symbol **names = nullptr;
            dictionary_getkeys_ordered(reinterpret_cast<dictionary *>(td), &nn, &names);
            for (qlong k = 0; k < nn; k++) {
                object *m = nullptr;
                symbol *src = nullptr;
                dictionary_getdictionary(reinterpret_cast<dictionary *>(td), names[k], &m);
                dictionary_getsym(reinterpret_cast<dictionary *>(m), gensym("srcname"), &src);
                EXPECT_FALSE(
                    dictionary_hasentry(reinterpret_cast<dictionary *>(m), gensym("dstname")))
                    << "the table form names no parameter inside a mapping";
                out += std::string(out.empty() ? "" : " ") + types[t]->name + "/" + names[k]->name +
                       "=" + (src ? src->name : "?");
            }
            // Each key array is allocated by its call and freed here. The nested dictionaries are
            // only borrowed from d and go when d is freed.
            dictionary_freekeys(reinterpret_cast<dictionary *>(td), nn, names);
        }
        dictionary_freekeys(sd, nt, types);
    }
    object_free(d);
    return out;
}

class ParameterMap : public PatcherTest {};

TEST_F(ParameterMap, OneMappingPerTypeAndParameter) {
    object *p = patcher();
    object *sub = subpatcher(p);
    // With p as its parent, the subpatcher has p as its top-level patcher, whose table the edits
    // below must reach.
    patcher_setparent(sub, p);
    struct Step {
        const char *op; // c create, d delete
        dictionary *m;
        qerr result;
        std::string after;
    };
    // The steps share one table, so each expected string builds on the steps before it and their
    // order matters. Creating midi/cutoff a second time replaces 7.ctrl with 8.ctrl in the same
    // place. A description without a source or a type gives -1 and changes nothing, and so does
    // deleting a mapping that is not there.
    const Step steps[] = {
        {"c", mapping("midi", "7.ctrl", "cutoff"), 0, "midi/cutoff=7.ctrl"},
        {"c", mapping("key", "a.key", "cutoff"), 0, "midi/cutoff=7.ctrl key/cutoff=a.key"},
        {"c", mapping("midi", "8.ctrl", "cutoff"), 0, "midi/cutoff=8.ctrl key/cutoff=a.key"},
        {"c", mapping("midi", nullptr, "reso"), -1, "midi/cutoff=8.ctrl key/cutoff=a.key"},
        {"c", mapping(nullptr, "1.ctrl", "reso"), -1, "midi/cutoff=8.ctrl key/cutoff=a.key"},
        {"d", mapping("midi", "whatever", "reso"), -1, "midi/cutoff=8.ctrl key/cutoff=a.key"},
        {"d", mapping("key", "a.key", "cutoff"), 0, "midi/cutoff=8.ctrl"},
        {"d", mapping("midi", "8.ctrl", "cutoff"), 0, ""},
    };
    for (const Step &s : steps) {
        // Edits through a subpatcher reach its top-level patcher's table.
        qerr r = s.op[0] == 'c' ? parameter_map_docreate_direct(sub, s.m)
                                : parameter_map_dodelete_direct(sub, s.m);
        EXPECT_EQ(r, s.result) << s.after;
        EXPECT_EQ(table(p), s.after);
        // Neither creating nor deleting keeps the dictionary, so each step's own is freed once it
        // has been used.
        object_free(s.m);
    }
    object_free(sub);
}

TEST_F(ParameterMap, UpdateNeedsTheOldMappingAndAStateReplacesTheTable) {
    object *p = patcher();
    dictionary *a = mapping("midi", "7.ctrl", "cutoff");
    dictionary *b = mapping("key", "q.key", "reso");
    ASSERT_EQ(parameter_map_docreate_direct(p, a), 0);
    // The old mapping comes first and the new one second. Here the old one is b, which was never
    // created, so the update is refused before anything is changed.
    EXPECT_EQ(parameter_map_doupdate_direct(p, b, a), -1) << "the old one is not there";
    EXPECT_EQ(table(p), "midi/cutoff=7.ctrl");
    // The new mapping may differ in both type and parameter: midi/cutoff goes and key/reso takes
    // its place.
    EXPECT_EQ(parameter_map_doupdate_direct(p, a, b), 0);
    EXPECT_EQ(table(p), "key/reso=q.key");
    EXPECT_EQ(parameter_map_ismapped(p, gensym("key"), gensym("reso")), 1);
    EXPECT_EQ(parameter_map_ismapped(p, gensym("midi"), gensym("cutoff")), 0);

    dictionary *state = dictionary_new();
    // Adds cutoff again after reso, so the saved state holds two types and its order, key before
    // midi, can be checked in the second patcher.
    ASSERT_EQ(parameter_map_docreate_direct(p, a), 0);
    parameter_map_appendtodictionary(p, state);
    object *q = patcher();
    // With 0 as the last argument every mapping is taken over, even though q has neither
    // parameter.
    ASSERT_EQ(parameter_map_fromdictionary_direct(q, state, 0), 0);
    EXPECT_EQ(table(q), "key/reso=q.key midi/cutoff=7.ctrl");
    dictionary *nothing = dictionary_new();
    parameter_map_fromdictionary_direct(q, nothing, 0);
    EXPECT_EQ(table(q), "key/reso=q.key midi/cutoff=7.ctrl") << "no table form changes nothing";

    // Only reso is registered in q. With 1 as the last argument below, the same state therefore
    // keeps key/reso and drops midi/cutoff.
    register_parameter(&box(q)->b.b_ob, "reso");
    ASSERT_EQ(parameter_map_fromdictionary_direct(q, state, 1), 0);
    EXPECT_EQ(table(q), "key/reso=q.key") << "only parameters the patcher has";
    for (dictionary *d : {a, b, state, nothing})
        object_free(d);
}

// The table travels with the document of its top-level patcher: written
// also without a parameter hub, read back on load, and neither written
// nor replaced through a subpatcher's document.
TEST_F(ParameterMap, ADocumentCarriesTheTableOfItsTopLevelPatcher) {
    object *p = patcher();
    dictionary *a = mapping("midi", "7.ctrl", "cutoff");
    dictionary *b = mapping("key", "q.key", "reso");
    ASSERT_EQ(parameter_map_docreate_direct(p, a), 0);
    ASSERT_EQ(parameter_map_docreate_direct(p, b), 0);
    // Asking with 0 does not make a hub. The check makes sure the document below is written from a
    // patcher that has none.
    ASSERT_EQ(parameter_get_hub_for_patcher(p, 0), nullptr);
    dictionary *doc = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p, doc), 0);
    object *inner = nullptr;
    // The document wraps its content in a patcher entry, and the table is found inside that rather
    // than at the top of the document.
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("patcher"), &inner), 0);
    EXPECT_TRUE(
        dictionary_hasentry(reinterpret_cast<dictionary *>(inner), gensym("parameter_map")));

    atom arg;
    atom_setobj(&arg, doc);
    // Passing the document as the one argument makes a patcher from it, as loading does.
    object *loaded = patcher(1, &arg);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(table(loaded), "midi/cutoff=7.ctrl key/reso=q.key");

    // A subpatcher neither writes its top-level patcher's table nor takes
    // one from a document pasted into it.
    object *top = patcher();
    object *sub = subpatcher(top);
    patcher_setparent(sub, top);
    dictionary *c = mapping("midi", "1.ctrl", "gain");
    // The top patcher gets a mapping of its own, different from both in doc, so a table wrongly
    // written or replaced through the subpatcher would show.
    ASSERT_EQ(parameter_map_docreate_direct(top, c), 0);
    dictionary *subdoc = dictionary_new();
    jpatcher_appendtodictionary(sub, subdoc);
    object *subinner = nullptr;
    dictionary_getdictionary(subdoc, gensym("patcher"), &subinner);
    ASSERT_TRUE(subinner);
    EXPECT_FALSE(
        dictionary_hasentry(reinterpret_cast<dictionary *>(subinner), gensym("parameter_map")));
    // The pasted document carries midi/cutoff and key/reso, and the top-level table must still
    // hold only its own midi/gain afterwards.
    jpatcher_pastefromdictionary(sub, doc);
    EXPECT_EQ(table(top), "midi/gain=1.ctrl");
    object_free(sub);
    for (dictionary *d : {a, b, c, doc, subdoc})
        object_free(d);
}

// A box's parameter name is its entry (or its object's) in the patcher's
// hub; the views ask through their hooks, so a real mapping reaches them.
TEST_F(ParameterMap, ABoxIsKnownByItsHubEntryAndTheViewsSeeItsMappings) {
    object *p = patcher();
    TestBox *held = box(p), *named = box(p), *other = box(p);
    // A lookup in a patcher without a hub gives null rather than making one; the hub is made on
    // the next line, by asking with 1.
    EXPECT_EQ(parameter_api_getparamname(p, &named->b.b_ob), nullptr) << "no hub yet";
    object *hub = parameter_get_hub_for_patcher(p, 1);
    ASSERT_NE(hub, nullptr);
    register_parameter(&named->b.b_ob, "cutoff");
    register_parameter(&held->b.b_ob, "reso"); // its object is itself
    EXPECT_EQ(parameter_api_getparamname(p, &named->b.b_ob), gensym("cutoff"));
    EXPECT_EQ(parameter_api_getparamname(p, &held->b.b_ob), gensym("reso"));
    // A box that was never registered has no name, even though the hub now exists. A null patcher
    // or a null box gives null as well.
    EXPECT_EQ(parameter_api_getparamname(p, &other->b.b_ob), nullptr);
    EXPECT_EQ(parameter_api_getparamname(nullptr, &other->b.b_ob), nullptr);
    EXPECT_EQ(parameter_api_getparamname(p, nullptr), nullptr);

    dictionary *m = mapping("midi", "7.ctrl", "cutoff");
    ASSERT_EQ(parameter_map_docreate_direct(p, m), 0);
    object_free(m);
    const qor::ViewHooks &hooks = qor::view_hooks();
    // The hooks are function pointers, so both are checked before the calls below go through them.
    ASSERT_NE(hooks.parameter_getparamname, nullptr);
    ASSERT_NE(hooks.parameter_ismapped, nullptr);
    // The name from one hook is passed to the other, the way a view finds out whether a box is
    // mapped. Only midi is mapped for cutoff, so key gives 0.
    symbol *name = hooks.parameter_getparamname(p, &named->b.b_ob);
    EXPECT_EQ(hooks.parameter_ismapped(p, gensym("midi"), name), 1);
    EXPECT_EQ(hooks.parameter_ismapped(p, gensym("key"), name), 0);
}

} // namespace
} // namespace qor::test
