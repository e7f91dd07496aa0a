// An object's parameter from its creation: saved settings, class-wide
// defaults and the creation settings combined into the record; parameter
// mode off and on again; settings read and written by info code; and what
// the record reports back to its object.
#include "parameters/objects/object_parameter_fixture.h"

#include "parameters/objects/parameter_contextmenu.h"

#include "qor/eventcontext.h"

#include <cmath>

namespace qor::test::objparam {
namespace {

// Checks how an object's parameter record comes about and how the object and record talk to each
// other afterwards. A typical case packs settings into a dictionary, makes a dial or a boxed
// object from it, fetches the record with param_object_from_owner, and compares its fields with
// what the object's calls report. The settings must be in place before parameter mode goes on,
// since the record reads them at that point. Later cases switch the mode, send reports by hand,
// and put a small logging device on the record to see which calls reach it.
dictionary *settings(std::initializer_list<std::pair<const char *, const char *>> entries) {
    dictionary *d = dictionary_new();
    for (const auto &[key, text] : entries) {
        atom a;
        const std::string t = text;
        // The text decides the atom's type, and the dot is looked for first: "-10." becomes the
        // float -10, "4" the long 4 and "Gain" a symbol. A text with a dot must therefore be a
        // number, because std::stod throws on anything else.
        if (t.find('.') != std::string::npos)
            atom_setfloat(&a, std::stod(t));
        else if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-'))
            atom_setlong(&a, std::stol(t));
        else
            atom_setsym(&a, S(text));
        dictionary_appendatom(d, S(key), &a);
    }
    return d;
}

// Takes numbers only: "50." is stored as a float and "5" as a long. The setting goes on the class
// and outlives the test, so use it on a class whose other users expect it. The function returns
// void because ASSERT_EQ needs that.
void set_prototype(qorclass *c, const char *name, const char *text) {
    atom a;
    const std::string t = text;
    if (t.find('.') != std::string::npos)
        atom_setfloat(&a, std::stod(t));
    else
        atom_setlong(&a, std::stol(t));
    ASSERT_EQ(class_parameter_setinfo(c, param_object_symbol2infocode(S(name)), 1, &a), 0);
}

TEST_F(ObjectParameterTest, RecordIsMadeFromSavedSettingsPrototypeAndCreationSettings) {
    // The prototype class gives unit style 5 and a maximum of 50 to every
    // new object that does not say otherwise.
    set_prototype(proto_dial_class(), "parameter_unitstyle", "5");
    set_prototype(proto_dial_class(), "parameter_mmax", "50.");
    // One row holds the settings to save and the record fields expected from them. Where a row
    // saves nothing for a field, the expected number is the prototype's or the general default:
    // the fourth row saves only a type, so mmax is 50 and unitstyle 5 from the prototype, while
    // mmin stays 0.
    struct Case {
        const char *name;
        const char *cls;
        dictionary *saved; // null: made with parameter mode on and nothing saved
        int type, type_enable;
        double mmin, mmax, liveval, exponent;
        int unitstyle;
        const char *longname; // null: none saved, so the box's scripting name
    };
    // Made in an open patcher, a record without a saved long name joins its
    // device under its box's scripting name.
    const Case cases[] = {
        {"nothing saved: a Blob the class may retype", "objparam_dial", nullptr, 3, 2, 0, 127, 0,
         1, 10, nullptr},
        {"saved Int with range, value and name", "objparam_dial",
         settings({{"parameter_type", "1"},
                   {"parameter_mmin", "-10."},
                   {"parameter_mmax", "10."},
                   {"parameter_qorval", "4."},
                   {"parameter_longname", "Gain"},
                   {"parameter_unitstyle", "4"}}),
         1, 2, -10, 10, 4, 1, 4, "Gain"},
        {"an exponent saved as the long 0 loads as 1", "objparam_dial",
         settings({{"parameter_type", "0"}, {"parameter_exponent", "0"}}), 0, 2, 0, 127, 0, 1,
         10, nullptr},
        {"prototype fills what nothing saved says", "objparam_protodial",
         settings({{"parameter_type", "0"}}), 0, 2, 0, 50, 0, 1, 5, nullptr},
        {"saved settings win over the prototype", "objparam_protodial",
         settings({{"parameter_type", "0"}, {"parameter_unitstyle", "2"},
                   {"parameter_mmax", "20."}}),
         0, 2, 0, 20, 0, 1, 2, nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The row without settings gets a plain dictionary, as with_saved would dereference the
        // null pointer. The enable flag is then added by hand, so both branches create the box
        // with parameter mode on.
        dictionary *d = k.saved ? with_saved(k.saved) : dictionary_new();
        if (!k.saved)
            dictionary_appendlong(d, S("parameter_enable"), 1);
        object *box = dial(p, d, k.cls);
        ASSERT_NE(box, nullptr);
        param_object *r = param_object_from_owner(box);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, k.type);
        EXPECT_EQ(r->type_enable, k.type_enable);
        EXPECT_DOUBLE_EQ(r->mmin, k.mmin);
        EXPECT_DOUBLE_EQ(r->mmax, k.mmax);
        EXPECT_DOUBLE_EQ(r->liveval, k.liveval);
        EXPECT_DOUBLE_EQ(r->exponent, k.exponent);
        EXPECT_EQ(r->unitstyle, k.unitstyle);
        symbol *varname = jbox_get_varname(box);
        // The expected long name is the saved one if the row has it, otherwise the scripting name
        // the patcher gave this box, which is why it is looked up at run time.
        EXPECT_STREQ(r->longname->name, k.longname ? k.longname : varname ? varname->name : "");
        EXPECT_EQ(object_parameter_is_initialized(box), 1);
        EXPECT_EQ(object_attr_getlong(box, S("parameter_enable")), 1);
        EXPECT_TRUE(attr_param_is(object_attr_get(box, S("valueof"))));
        // The creation settings are used up.
        void *info = nullptr;
        // The lookup returns zero when it finds the key, so a nonzero result shows that the entry
        // is gone.
        EXPECT_NE(object_obex_lookup(box, S("_parameter_initinfo"), &info), 0);
    }
}

TEST_F(ObjectParameterTest, CreationSettingsFixTheTypeOverWhatWasSaved) {
    struct Case {
        const char *name;
        qlong type, flags;
        int want_type, want_type_enable;
        bool mappable_hidden;
    };
    // Each row is traced against a saved type of 0. With flags 1 the class's type stays, so 3
    // gives type 3 and type_enable 0. With flags 0 the saved type wins, so 1 gives type 0 and
    // type_enable 2.
    const Case cases[] = {
        {"fixed Blob", 3, 1, 3, 0, true},
        {"fixed File", 4, 1, 4, 0, false},
        {"class-given type, not fixed", 1, 0, 0, 2, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        object *o = num(p);
        ASSERT_NE(o, nullptr);
        // This has to come before enable, because the record is formed when the mode goes on and
        // takes the creation settings then.
        ASSERT_EQ(object_parameter_init_flags(o, k.type, k.flags), 0);
        // A document saved it as a Float: only a fixed type overrides that.
        object_obex_store(o, S("saved_attribute_attributes"),
                          [] {
                              // The saved settings are put straight on the object under the key a
                              // loaded document would use, so no box dictionary is needed for this
                              // case.
                              dictionary *saved = dictionary_new();
                              dictionary *v = settings({{"parameter_type", "0"}});
                              dictionary_appenddictionary(saved, S("valueof"), &v->d_ob);
                              return saved;
                          }());
        enable(o, 1);
        param_object *r = param_object_from_owner(o);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, k.want_type);
        EXPECT_EQ(r->type_enable, k.want_type_enable);
        EXPECT_EQ(object_attr_attr_getlong(o, S("parameter_mappable"), S("invisible")) != 0,
                  k.mappable_hidden);
    }
    // A null object is refused with -1 rather than dereferenced.
    EXPECT_EQ(object_parameter_init_flags(nullptr, 0, 0), -1);
}

TEST_F(ObjectParameterTest, ObjectBoxObjectGetsItsRecordThroughItsBox) {
    object *box = nullptr;
    // An object box keeps its object's attributes apart from its own.
    dictionary *extra =
        with_saved(settings({{"parameter_type", "1"}, {"parameter_mmax", "9."}}), false);
    // The enable flag goes into this inner dictionary, while the saved parameter settings stay at
    // the box's level. That is why with_saved was called with false.
    dictionary *own = dictionary_new();
    dictionary_appendlong(own, S("parameter_enable"), 1);
    dictionary_appenddictionary(extra, S("saved_object_attributes"), &own->d_ob);
    object *o = num(p, extra, &box);
    ASSERT_NE(o, nullptr);
    param_object *r = param_object_from_owner(o);
    ASSERT_NE(r, nullptr);
    // The owner is the object inside the box, not the box, although the settings came from the
    // box's dictionary.
    EXPECT_EQ(r->owner, o);
    EXPECT_EQ(r->type, 1);
    EXPECT_DOUBLE_EQ(r->mmax, 9);
    // The saved "valueof" settings were handed to the record, not left behind.
    dictionary *saved = nullptr;
    object_obex_lookup(box, S("saved_attribute_attributes"), reinterpret_cast<void **>(&saved));
    // The outer dictionary may be gone altogether or may remain for other attributes; both are
    // accepted as long as it no longer holds "valueof".
    if (saved) {
        EXPECT_FALSE(dictionary_hasentry(saved, S("valueof")));
    }
}

TEST_F(ObjectParameterTest, ModeOffAndOnAgainKeepsTheRecord) {
    object *box = dial(p, with_saved(settings({{"parameter_type", "0"},
                                               {"parameter_longname", "Cutoff"}})));
    param_object *r = param_object_from_owner(box);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(object_attr_attr_getlong(box, S("_parameter_order"), S("invisible")), 0);

    enable(box, 0);
    // Switching off keeps the same record and marks it bogus. The pointer r therefore stays good
    // through the rest of the test, and the checks after switching on again can compare against
    // it.
    EXPECT_EQ(param_object_from_owner(box), r);
    EXPECT_EQ(r->bogus, 1);
    EXPECT_EQ(object_attr_getlong(box, S("parameter_enable")), 0);
    EXPECT_EQ(object_attr_get(box, S("valueof")), nullptr);
    // The link is cut on both sides: the object loses its "valueof" attribute and the record
    // forgets it.
    EXPECT_EQ(r->valueof, nullptr);
    EXPECT_NE(object_attr_attr_getlong(box, S("_parameter_order"), S("invisible")), 0);
    EXPECT_NE(object_attr_attr_getlong(box, S("annotation_name"), S("invisible")), 0);
    // Every call answers as for an object without a parameter.
    qlong n = 0;
    atom *v = nullptr;
    EXPECT_EQ(object_parameter_getinfo(box, param_object_symbol2infocode(S("parameter_order")),
                                       &n, &v),
              -1);
    atom one;
    atom_setlong(&one, 3);
    EXPECT_EQ(object_parameter_setinfo(box, param_object_symbol2infocode(S("parameter_order")),
                                       1, &one),
              -1);
    EXPECT_EQ(object_parameter_string_get(box, nullptr, 0), -1);
    double value = 0;
    EXPECT_EQ(object_parameter_stringtovalue(box, &value, "3"), -1);
    EXPECT_EQ(object_parameter_is_parameter(box), 0);
    EXPECT_EQ(object_parameter_get_order(box), 0);
    EXPECT_EQ(object_parameter_current_to_initial(box), -1);
    EXPECT_EQ(object_parameter_wants_focus(box), -1);

    enable(box, 1);
    EXPECT_EQ(param_object_from_owner(box), r);
    EXPECT_EQ(r->bogus, 0);
    EXPECT_EQ(r->owner, box);
    EXPECT_TRUE(attr_param_is(object_attr_get(box, S("valueof"))));
    // No settings are supplied the second time, so the name can only have survived in the record
    // itself.
    EXPECT_STREQ(r->longname->name, "Cutoff");
    EXPECT_EQ(object_attr_attr_getlong(box, S("_parameter_order"), S("invisible")), 0);
    EXPECT_EQ(object_parameter_is_parameter(box), 1);
    // The record kept its place in the hub while the mode was off.
    EXPECT_EQ(object_parameter_is_initialized(box), 1);
}

TEST_F(ObjectParameterTest, InfoCodesReadAndWriteTheRecord) {
    object *box = dial(p, with_saved(settings({{"parameter_type", "0"},
                                               {"parameter_mmin", "0."},
                                               {"parameter_mmax", "10."},
                                               {"parameter_qorval", "2.5"},
                                               {"parameter_order", "7"}})));
    param_object *r = param_object_from_owner(box);
    ASSERT_NE(r, nullptr);
    struct Read {
        qlong code;
        qerr result;
        std::vector<std::string> value;
    };
    // The range is 0 to 10 and the value 2.5, so code 41 reads 2.5 / 10 = 0.25, while codes 40 and
    // 42 read 2.5 itself. A code that cannot be read gives -1 and no atoms.
    const Read reads[] = {
        {41, 0, {"0.25"}},
        {42, 0, {"2.5"}},
        {40, 0, {"2.5"}},
        {param_object_symbol2infocode(S("parameter_order")), 0, {"7"}},
        {19, -1, {}},
        {35, 0, {"0"}}, // the device state its hub gives: no host device
    };
    for (const Read &k : reads) {
        SCOPED_TRACE(k.code);
        // Both start empty, so a failed read leaves nothing to list and compares equal to the
        // row's empty vector.
        qlong n = 0;
        atom *v = nullptr;
        EXPECT_EQ(object_parameter_getinfo(box, k.code, &n, &v), k.result);
        EXPECT_EQ(atoms_text(n, v), k.value);
        sysmem_freeptr(v);
    }
    {
        // Without parameter mode there is no hub to ask.
        object *plain = dial(p, dictionary_new());
        ASSERT_NE(plain, nullptr);
        qlong n = 0;
        atom *v = nullptr;
        EXPECT_EQ(object_parameter_getinfo(plain, 35, &n, &v), -1);
        sysmem_freeptr(v);
    }
    const qlong order = param_object_symbol2infocode(S("parameter_order"));
    atom a;
    atom_setlong(&a, 12);
    EXPECT_EQ(object_parameter_setinfo(box, order, 1, &a), 0);
    EXPECT_EQ(r->order, 12);
    EXPECT_EQ(object_parameter_get_order(box), 12);
    // Code 35 could be read above but cannot be written, and 19 can be neither. A write without
    // atoms is refused as well, even for a setting that is writable.
    EXPECT_EQ(object_parameter_setinfo(box, 35, 1, &a), -1);
    EXPECT_EQ(object_parameter_setinfo(box, 19, 1, &a), -1);
    EXPECT_EQ(object_parameter_setinfo(box, order, 0, nullptr), -1);
    // A read-only setting stays as it is and the call still succeeds.
    object *attr = object_attr_get(r, S("parameter_order"));
    ASSERT_NE(attr, nullptr);
    object_attr_addattr_parse(r, S("parameter_order"), S("readonly"), S("long"), 0, "1");
    atom_setlong(&a, 99);
    EXPECT_EQ(object_parameter_setinfo(box, order, 1, &a), 0);
    // The 99 was dropped without an error, so a caller cannot tell from the result whether the
    // value changed.
    EXPECT_EQ(r->order, 12);
    EXPECT_STREQ(object_parameter_type2symbol(order)->name, "parameter_order");
    // An unknown code still gives a symbol and not null, since its name is read directly.
    EXPECT_STREQ(object_parameter_type2symbol(100000)->name, "");
}

TEST_F(ObjectParameterTest, RecordReportsReachTheObjectAsInfoAndTouchTheMirror) {
    object *box = dial(p, with_saved(settings({{"parameter_type", "0"}})));
    param_object *r = param_object_from_owner(box);
    ASSERT_NE(r, nullptr);
    // The record is changed first because the report carries no value: object_parameter_notify is
    // given the attribute and reads the current 3 from the record.
    object_attr_setlong(r, S("parameter_unitstyle"), 3);
    t_parameter_notify_data info{};
    object *attr = object_attr_get(r, S("parameter_unitstyle"));
    EXPECT_EQ(object_parameter_notify(box, S("x"), S("attr_modified"), r, attr, &info), 1);
    EXPECT_EQ(info.type, param_object_symbol2infocode(S("parameter_unitstyle")));
    EXPECT_EQ(atoms_text(info.ac, info.av), std::vector<std::string>{"3"});
    // The atoms in info belong to the caller, who frees them before the structure is used for the
    // next report.
    sysmem_freeptr(info.av);

    // For this message the data argument is the state number itself, cast to a pointer, and not an
    // address. It comes back as the single atom 2 under code 35.
    EXPECT_EQ(object_parameter_notify(box, S("x"), S("devicestatechanged"), r,
                                      reinterpret_cast<void *>(qlong(2)), &info),
              1);
    EXPECT_EQ(info.type, 35);
    EXPECT_EQ(atoms_text(info.ac, info.av), std::vector<std::string>{"2"});
    sysmem_freeptr(info.av);

    // Only a record's own reports count.
    EXPECT_EQ(object_parameter_notify(box, S("x"), S("attr_modified"), box, attr, &info), 0);
    // A report from another sender returns 0 and also resets info, which still held code 35 from
    // the call before. A caller may therefore test the type alone.
    EXPECT_EQ(info.type, -1);
    EXPECT_EQ(info.ac, 0);
}

TEST_F(ObjectParameterTest, MappableIsKeptPerObjectAndMappingContextIsSeen) {
    object *box = dial(p);
    EXPECT_EQ(object_attr_getlong(box, S("parameter_mappable")), 1);
    object_attr_setlong(box, S("parameter_mappable"), 0);
    qlong kept = -1;
    // The setting is stored in the object's own extension under the attribute's name, so it does
    // not affect other objects of the class.
    EXPECT_EQ(object_obex_lookuplong(box, S("parameter_mappable"), &kept), 0);
    EXPECT_EQ(kept, 0);
    // Setting the attribute with no atoms removes the object's own choice, and the default of 1
    // shows again.
    object_attr_setvalueof(box, S("parameter_mappable"), 0, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("parameter_mappable")), 1);

    EXPECT_EQ(object_parameter_enable_inmapping(), 0);
    eventcontext_begin(EVENTCONTEXT_MAPPING, EVENTCONTEXT_VARIANT_MAPPING, nullptr, nullptr);
    // The mouse context is opened inside the mapping one. The answer stays 1, so an enclosing
    // mapping context counts and not just the innermost.
    eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_MOUSE, nullptr, nullptr);
    EXPECT_EQ(object_parameter_enable_inmapping(), 1);
    // Two begins need two ends; a context left open would still be there for tests that run later
    // in the process.
    eventcontext_end();
    eventcontext_end();
    EXPECT_EQ(object_parameter_enable_inmapping(), 0);
}

TEST_F(ObjectParameterTest, DictionaryProcessLeavesOutMirrorKeys) {
    object *box = dial(p, with_saved(settings({{"parameter_type", "0"}})));
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("_parameter_order"), 5);
    dictionary_appendlong(d, S("parameter_mappable"), 0);
    EXPECT_EQ(object_parameter_dictionary_process(box, d), 0);
    // The two keys are treated differently. The mirror key is taken out and its 5 never reaches
    // the record, whose order stays 0, while "parameter_mappable" is applied to the object.
    EXPECT_FALSE(dictionary_hasentry(d, S("_parameter_order")));
    EXPECT_EQ(param_object_from_owner(box)->order, 0);
    EXPECT_EQ(object_attr_getlong(box, S("parameter_mappable")), 0);
    // Processing edits the dictionary but does not take it over, so the test frees it.
    object_free(d);
}

} // namespace
} // namespace qor::test::objparam

namespace qor::test::objparam {
namespace {

// A host device that offers one item and notes what it is asked.
struct Device {
    object ob;
    // The device only borrows this list from the test. The pointer must be set right after
    // object_alloc, because both methods write through it unchecked.
    std::vector<std::string> *heard;
};
void *device_items(Device *x, qlong index, qlong *count, char **items, char **, char *) {
    x->heard->push_back("items " + std::to_string(index));
    if (count && items) {
        // The caller gets a pointer to this text and reads it after the call, so it is static. It
        // is an array because the items are plain char pointers, which a string literal cannot
        // initialise.
        static char text[] = "Show Automation";
        items[0] = text;
        *count = 1;
    }
    return nullptr;
}
void *device_action(Device *x, qlong index, qlong action) {
    x->heard->push_back("action " + std::to_string(index) + " " + std::to_string(action));
    return nullptr;
}
qorclass *device_class() {
    static qorclass *c = [] {
        // There is no maker, so a device is made with object_alloc and filled in by hand. It is
        // registered apart from the box classes.
        qorclass *k = class_new("objparam_device", nullptr, nullptr, sizeof(Device), nullptr, 0);
        class_addmethod(k, M(device_items), "contextmenu_items", ATOM_CANT, 0);
        class_addmethod(k, M(device_action), "contextmenu_action", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(ObjectParameterTest, ContextMenuItemsComeFromTheHostDeviceOfAnAutomatedParameter) {
    object *box = dial(p, with_saved(settings_type(0)));
    param_object *r = param_object_from_owner(box);
    ASSERT_NE(r, nullptr);
    std::vector<std::string> heard;
    auto *device = static_cast<Device *>(object_alloc(device_class()));
    device->heard = &heard;
    char *items[4] = {};
    char *shortcuts[4] = {};
    char checked[4] = {};
    // Starting from 7 shows that the call itself writes the 0 when there are no items.
    qlong count = 7;
    // Without a device: no items.
    object_parameter_getcontextmenuitems(box, &count, items, shortcuts, checked);
    EXPECT_EQ(count, 0);
    r->device = &device->ob;
    r->device_valid = 1;
    // A device, but the parameter is not automated (no index yet).
    object_parameter_getcontextmenuitems(box, &count, items, shortcuts, checked);
    EXPECT_EQ(count, 0);
    // The index is the last condition to be met, and it is also the number handed on to the
    // device, as the log shows with "items 4".
    r->index = 4;
    object_parameter_getcontextmenuitems(box, &count, items, shortcuts, checked);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(items[0], "Show Automation");
    object_parameter_contextaction(box, 0);
    // The log holds two entries for four calls: the two item requests made before the index was
    // set never reached the device. In "action 4 0" the 4 is the parameter's index and the 0 the
    // chosen item.
    EXPECT_EQ(heard, (std::vector<std::string>{"items 4", "action 4 0"}));
    // The record is put back to having no device before the device is freed, so it is not left
    // pointing at a dead object when the box goes.
    r->device = nullptr;
    r->device_valid = 0;
    r->index = -1;
    object_free(&device->ob);
}

TEST_F(ObjectParameterTest, CurrentValueBecomesTheInitialValue) {
    object *box = dial(p, with_saved(settings_type(0)));
    param_object *r = param_object_from_owner(box);
    // The value is written directly into the struct, so the record is not told of it. The call
    // below has to fetch the 42 from the object.
    reinterpret_cast<Dial *>(box)->value = 42;
    EXPECT_EQ(object_parameter_current_to_initial(box), 0);
    // The initial value is read through the object's "valueof" attribute, where parameter settings
    // appear as attributes. Being a float, 42 prints without a decimal point.
    EXPECT_EQ(words(object_attr_get(box, S("valueof")), "parameter_initial"),
              std::vector<std::string>{"42"});
    // Storing an initial value also turns on its use; the saved settings named only a type.
    EXPECT_EQ(r->initial_enable, 1);
}

} // namespace
} // namespace qor::test::objparam
