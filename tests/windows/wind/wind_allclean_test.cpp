// Marking every window clean: the application's "clean" reaches the
// patcher each window shows, and windows showing nothing are passed by.
#include "core/classes/class_record.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"
#include "windows/windows_entries.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/window.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// A document that records every value its "dirty" attribute is given.
struct Doc {
    object ob;
    char dirty;
    // Borrowed from the test that makes the document, which must set it before a window shows the
    // document: the setter writes through it without a null check. The vector has to outlive the
    // document's use.
    std::vector<qlong> *heard;
};

// Stands in for the attribute's plain store. It logs the first value and then leaves the field at
// 0 whatever was sent, so the log, not the field, tells how often and with what the attribute was
// set. A call without values logs nothing.
qerr doc_setdirty(Doc *x, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        x->heard->push_back(atom_getlong(argv));
    x->dirty = 0;
    return QERR_NONE;
}

qorclass *doc_class() {
    // The static local builds the class once for both tests. It is not registered under a name, so
    // instances are allocated straight from the pointer.
    static qorclass *c = [] {
        qorclass *k = class_new("wind_allclean_test_doc", nullptr, nullptr, sizeof(Doc), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("dirty"), gensym("char"), 0, nullptr,
                                         qor::as_method(doc_setdirty), offsetof(Doc, dirty)));
        return k;
    }();
    return c;
}

TEST(WindAllClean, TheApplicationsCleanReachesEveryWindowsPatcher) {
    qor::test::boot();
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    jwind_initclass();
    // Cleaning goes over all windows, so leftovers from earlier tests are closed first.
    jwind_closeall();
    std::vector<qlong> first, second;
    auto *a = static_cast<Doc *>(object_alloc(doc_class()));
    auto *b = static_cast<Doc *>(object_alloc(doc_class()));
    a->heard = &first;
    b->heard = &second;
    qor::test::owned_window("a", &a->ob);
    // Made between the two windows with documents, so that a walk ending at a window without a
    // patcher would miss one of them.
    qor::test::owned_window("empty");
    qor::test::owned_window("b", &b->ob);

    object_method(app, gensym("clean"));
    EXPECT_EQ(first, std::vector<qlong>{0});
    EXPECT_EQ(second, std::vector<qlong>{0});

    // The direct call sets the attribute again although the first pass already left it at 0: one
    // entry becomes two.
    wind_allclean();
    EXPECT_EQ(first.size(), 2u);
    // The windows go before the documents they show are freed.
    jwind_closeall();
    object_free(a);
    object_free(b);
}

TEST(WindClean, OneWindowsPatcherAndNothingElse) {
    qor::test::boot();
    jwind_initclass();
    jwind_closeall();
    std::vector<qlong> mine, other;
    auto *a = static_cast<Doc *>(object_alloc(doc_class()));
    auto *b = static_cast<Doc *>(object_alloc(doc_class()));
    a->heard = &mine;
    b->heard = &other;
    t_jwind *window = qor::test::owned_window("a", &a->ob);
    qor::test::owned_window("b", &b->ob);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(wind_clean(nullptr, nullptr, &window->w_ob), 0);
    EXPECT_EQ(mine, std::vector<qlong>{0});
    EXPECT_TRUE(other.empty());
    // Neither a window showing nothing nor null stops a walk.
    EXPECT_EQ(wind_clean(nullptr, nullptr, &qor::test::owned_window("empty")->w_ob), 0);
    EXPECT_EQ(wind_clean(nullptr, nullptr, nullptr), 0);
    // Still the single entry from the first call, so neither the empty window nor null led back to
    // this document.
    EXPECT_EQ(mine.size(), 1u);
    jwind_closeall();
    object_free(a);
    object_free(b);
}

} // namespace
