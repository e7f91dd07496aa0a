// The program's own parameter-enabled boxes (the chooser and the "dict"
// object) given parameter mode in an open patcher, as a person types or
// switches it: the record joins its device at once under the box's
// scripting name, made unique in the device, and the hub lists it; turned
// off and on again it keeps its name.
#include "../hub/hub_fixture.h"

#include "objects/chooser/chooser.h"
#include "objects/objects_entries.h"
#include "support/private_display.h"

#include "qor/jbox.h"
#include "qor/parameter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test::hubtest {
namespace {

// The chooser's class speaks to a display: the process's own, as for the
// window tests after it.
class ParameterModeInOpenPatcher : protected PrivateDisplayFirst, public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        chooser_initclass();
        dictobj_initclass();
    }
    static param_object *record_of(object *box) {
        object *o = box ? jbox_get_object(box) : nullptr;
        return o ? reinterpret_cast<param_object *>(object_parameter_getparameter(o)) : nullptr;
    }
    static bool registered(param_object *r) { return r && r->hubname && r->hubname->name[0]; }
    bool listed_name(const std::string &name) {
        const std::vector<std::string> names = listed();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(ParameterModeInOpenPatcher, TypedBoxesJoinTheirDeviceUnderUniqueNames) {
    struct Case {
        const char *text, *longname;
    };
    const Case cases[] = {
        {"chooser @items a, b @parameter_enable 1", "chooser"},
        {"chooser @items c @parameter_enable 1", "chooser[1]"},
        {"dict @parameter_enable 1", "dict"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        object *box = make_object_box(p, k.text);
        ASSERT_NE(box, nullptr);
        param_object *r = record_of(box);
        ASSERT_NE(r, nullptr) << "the class is parameter-enabled";
        EXPECT_TRUE(registered(r));
        EXPECT_EQ(std::string(r->longname->name), k.longname);
    }
    gather_swap();
    for (const Case &k : cases)
        EXPECT_TRUE(listed_name(k.longname)) << k.longname;
    // Without parameter mode a box has no record and the device none.
    object *plain = make_object_box(p, "chooser @items d");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(record_of(plain), nullptr);
}

TEST_F(ParameterModeInOpenPatcher, SwitchedOnLaterItRegistersAndKeepsItsNameThroughOffAndOn) {
    object *box = make_object_box(p, "chooser @items a, b");
    ASSERT_NE(box, nullptr);
    jbox_set_varname(box, S("picker"));
    ASSERT_EQ(record_of(box), nullptr);
    object *chooser = jbox_get_object(box);
    object_attr_setlong(chooser, S("parameter_enable"), 1);
    param_object *r = record_of(box);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(registered(r));
    EXPECT_EQ(r->longname, S("picker")) << "the box's scripting name";
    object_attr_setlong(chooser, S("parameter_enable"), 0);
    object_attr_setlong(chooser, S("parameter_enable"), 1);
    EXPECT_EQ(record_of(box), r) << "the same record";
    EXPECT_TRUE(registered(r));
    EXPECT_EQ(r->longname, S("picker"));
    gather_swap();
    EXPECT_TRUE(listed_name("picker"));
}

} // namespace
} // namespace qor::test::hubtest
