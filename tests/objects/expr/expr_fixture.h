/*
** tests/objects/expr/expr_fixture.h
** Expressions as the engine sees them: a text compiled into a fresh
** expression object, its console lines caught; small stand-ins for the
** table storage ("tabledata") and the formatter bound to "__sxformat__",
** answering only what the engine asks of them.
*/
#pragma once

#include "objects/expr/expr_compile.h"
#include "tests/objects/tabledata_standin.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor::test::expr {

using qor::expr::Expr;
using qor::test::tabledata_class;
using qor::test::TableData;

// A table bound to a name while it lives; its clients hear "modified".
class NamedTable {
public:
    NamedTable(const char *name, std::vector<qlong> v) : values(std::move(v)), sym(gensym(name)) {
        data = static_cast<TableData *>(object_alloc(tabledata_class()));
        data->values = values.empty() ? nullptr : values.data();
        data->count = qlong(values.size());
        previous = sym->thing;
        sym->thing = &data->ob;
    }
    ~NamedTable() {
        sym->thing = previous;
        object_unregister(data);
        object_free(data);
    }
    NamedTable(const NamedTable &) = delete;
    NamedTable &operator=(const NamedTable &) = delete;
    std::vector<qlong> values;
    TableData *data;

private:
    symbol *sym;
    object *previous;
};

// The formatter's checksum: the low byte of a fixed mix of the three.
struct Formatter {
    object ob;
};
inline void *formatter_checksum(Formatter *, qlong a, qlong b, qlong c) {
    return reinterpret_cast<void *>(uintptr_t(a * 100 + b * 10 + c + 0x1200));
}
inline qorclass *formatter_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("expr_test_formatter", nullptr, nullptr, sizeof(Formatter), nullptr, 0);
        class_addmethod(k, M(formatter_checksum), "checksum", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Every line posted, one string each.
inline std::vector<std::string> texts(const PostCapture &posts) {
    std::vector<std::string> out;
    for (const auto &line : posts.lines())
        out.push_back(line.text);
    return out;
}

class ExprTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (Expr *x : made)
            object_free(x);
    }
    // The text compiled into a fresh object: the object, or null.
    Expr *compile(const char *text) {
        Expr *x = qor::expr::expr_alloc();
        EXPECT_NE(x, nullptr);
        if (!x)
            return nullptr;
        made.push_back(x);
        return qor::expr::ex_new(x, text) == 0 ? x : nullptr;
    }
    std::vector<Expr *> made;
};

} // namespace qor::test::expr
