// A new untitled patcher: named by the window layer (or "Untitled" when
// there is none), unlocked, a top-level patcher of its own.
#include "patcher/clipboard/clipboard_hooks.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_default.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace {

// Three cases each install a nextuntitled hook and make one patcher. A hook that returns a symbol
// has its name used as it is, so "Untitled 3" comes through unchanged; a missing hook and a hook
// that returns null both end in plain "Untitled".
TEST(PatcherNewDefault, ANewPatcherIsUntitledUnlockedAndOnItsOwn) {
    jpatcher_api_init();
    // Both hook tables outlive the test, so the values changed here are copied first and put back
    // after the loop; otherwise later tests would get the last case's null-returning hook.
    const auto saved_clipboard = qor::clipboard_hooks();
    const auto saved_view_new = qor::patchers_hooks().view_new;
    qor::patchers_hooks().view_new = nullptr;
    const struct Case {
        symbol *(*next)();
        const char *name;
    } cases[] = {
        {[] { return gensym("Untitled 3"); }, "Untitled 3"},
        {nullptr, "Untitled"},
        {[]() -> symbol * { return nullptr; }, "Untitled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qor::clipboard_hooks().nextuntitled = c.next;
        object *p = jpatcher_newdefault();
        ASSERT_TRUE(jpatcher_is_patcher(p));
        EXPECT_STREQ(object_attr_getsym(p, gensym("name"))->name, c.name);
        EXPECT_EQ(object_attr_getlong(p, gensym("locked")), 0);
        EXPECT_EQ(jpatcher_get_parentpatcher(p), nullptr);
        object_free(p);
    }
    qor::clipboard_hooks() = saved_clipboard;
    qor::patchers_hooks().view_new = saved_view_new;
}

} // namespace
