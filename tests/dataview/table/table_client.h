/*
** tests/dataview/table/table_client.h
** A data view with a client for the table component's tests: rows are
** 1-based numbers, each column's cell text is "<column><row>" unless set,
** and the client records what it is told. Tables made while a
** ShownTables lives are real table components without a view, owned by
** it; they are freed after the data view.
*/
#pragma once

#include "dataview/table/data_view_component.h"
#include "dataview/table/jdataview_internal.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "support/boot.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

// A row reference is a pointer type that here carries the number itself, so it must not be
// dereferenced. Number 0 would be the null pointer; the fixture counts from 1.
inline t_rowref row_ref(intptr_t n) { return reinterpret_cast<t_rowref>(n); }
inline intptr_t row_number(t_rowref r) { return reinterpret_cast<intptr_t>(r); }

// What the client answers and hears. The fixture owns it and the client only points to it, so
// texts and heard entries survive a remake of the client.
struct TableState {
    std::map<std::pair<std::string, intptr_t>, std::string> texts;
    std::vector<std::string> heard;
    std::map<intptr_t, object *> rowObjects;
    object *dragReceiver = nullptr;
    // Row 3 of column "a" reads "a3" without an entry. An entry holding an empty string counts as
    // set and gives an empty cell.
    std::string textOf(const std::string &column, intptr_t row) const {
        auto it = texts.find({column, row});
        return it != texts.end() ? it->second : column + std::to_string(row);
    }
};

// The object comes first so that the struct and its object share one address; the casts from
// object_alloc and the calls to object_free depend on it.
struct TableClient {
    object ob;
    TableState *state;
};

namespace table_client {

inline void said(TableClient *x, std::string what) { x->state->heard.push_back(std::move(what)); }
// Column "a" and row 3 give "a:3", the form tests compare with the heard lines.
inline std::string cell(symbol *col, t_rowref row) { return std::string(col->name) + ":" + std::to_string(row_number(row)); }

// The text is cut to maxlen including the terminator: "a1000" with a maxlen of 4 leaves "a10". The
// fixed "%s" keeps a percent sign in a cell's text from being read as a format.
inline void getcelltext(TableClient *x, symbol *col, t_rowref row, char *text, qlong maxlen) {
    std::snprintf(text, size_t(maxlen), "%s", x->state->textOf(col->name, row_number(row)).c_str());
}
inline void selected(TableClient *x, symbol *col, t_rowref row) { said(x, "selected " + cell(col, row)); }
inline void selectedrow(TableClient *x, t_rowref row) { said(x, "selectedrow " + std::to_string(row_number(row))); }
inline void unselected(TableClient *x) { said(x, "unselected"); }
inline void doubleclick(TableClient *x, symbol *col, t_rowref row) { said(x, "doubleclick " + cell(col, row)); }
inline void contextualclick(TableClient *x, symbol *col, t_rowref row) {
    said(x, "contextualclick " + cell(col, row));
}
inline void clicked(TableClient *x, symbol *col, t_rowref row, double, double) {
    said(x, "clicked " + std::string(col->name) + ":" + std::to_string(row_number(row)));
}
// Rows without an entry answer null, meaning no object.
inline void *getrowobject(TableClient *x, t_rowref row) {
    auto it = x->state->rowObjects.find(row_number(row));
    return it != x->state->rowObjects.end() ? it->second : nullptr;
}
inline void getcellcolor(TableClient *, symbol *col, t_rowref, qlong odd, jrgba *c) {
    // Column "a" red, others blue; the parity in green.
    *c = {col == gensym("a") ? 1.0 : 0.0, odd ? 1.0 : 0.0, col == gensym("a") ? 0.0 : 1.0, 1.0};
}
inline void *dragreceiver(TableClient *x) { return x->state->dragReceiver; }
inline void focusgained(TableClient *x, object *) { said(x, "focusgained"); }
inline void focuslost(TableClient *x, object *) { said(x, "focuslost"); }

} // namespace table_client

// The client class; with colours by cell it also answers "getcellcolor".
inline qorclass *table_client_class(bool colourByCell) {
    // Each variant is built once and shared by later clients. There are two classes because the
    // plain one must lack "getcellcolor" altogether, not just answer it with nothing.
    static qorclass *classes[2] = {nullptr, nullptr};
    // A reference to the slot, so that the assignment below also fills the cache.
    qorclass *&c = classes[colourByCell ? 1 : 0];
    if (c)
        return c;
    c = class_new(unique_name("tbl", "client").c_str(), nullptr, nullptr, sizeof(TableClient), nullptr, 0);
    using namespace table_client;
    // These methods take plain C arguments instead of atoms, so each signature above has to match
    // what the data view passes; no conversion happens on the way.
    class_addmethod(c, M(getcelltext), "getcelltext", ATOM_CANT, 0);
    class_addmethod(c, M(selected), "selected", ATOM_CANT, 0);
    class_addmethod(c, M(selectedrow), "selectedrow", ATOM_CANT, 0);
    class_addmethod(c, M(unselected), "unselected", ATOM_CANT, 0);
    class_addmethod(c, M(doubleclick), "doubleclick", ATOM_CANT, 0);
    class_addmethod(c, M(contextualclick), "contextualclick", ATOM_CANT, 0);
    class_addmethod(c, M(clicked), "clicked", ATOM_CANT, 0);
    class_addmethod(c, M(getrowobject), "getrowobject", ATOM_CANT, 0);
    class_addmethod(c, M(dragreceiver), "dragreceiver", ATOM_CANT, 0);
    class_addmethod(c, M(focusgained), "focusgained", ATOM_CANT, 0);
    class_addmethod(c, M(focuslost), "focuslost", ATOM_CANT, 0);
    if (colourByCell)
        class_addmethod(c, M(getcellcolor), "getcellcolor", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// Hears the notifications of what it is attached to.
struct TableListener {
    object ob;
    // Borrowed, so the vector must outlive the listener. The fixture frees its listener in
    // TearDown, while its own vector still exists.
    std::vector<std::string> *heard;
};
inline void table_listener_notify(TableListener *x, symbol *s, symbol *msg, void *, void *) {
    (void)s;
    // Only the message name is kept; sender and data are dropped.
    x->heard->push_back(msg->name);
}
inline TableListener *new_table_listener(std::vector<std::string> *heard) {
    static qorclass *c = nullptr;
    if (!c) {
        c = class_new(unique_name("tbl", "listener").c_str(), nullptr, nullptr, sizeof(TableListener), nullptr, 0);
        class_addmethod(c, M(table_listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    // The caller owns the new listener and frees it with object_free.
    auto *x = static_cast<TableListener *>(object_alloc(c));
    x->heard = heard;
    return x;
}

// Real table components for a data view without a view, owned here.
class ShownTables {
public:
    ShownTables() { old_ = jdataview_setcomponentfactory(make); }
    ~ShownTables() {
        jdataview_setcomponentfactory(old_);
        // Destroys the tables, so the data view should already be freed by now; the fixture does
        // that in TearDown, before its members go.
        made().clear();
    }
    ShownTables(const ShownTables &) = delete;
    ShownTables &operator=(const ShownTables &) = delete;

    // Returns null when the data view made no table. The pointer stays owned by the list, so
    // callers must not delete it.
    static DataViewComponent *show(t_jdataview *dv, int width = 300, int height = 200) {
        const size_t before = made().size();
        jdataview_patchervis(dv, nullptr, nullptr);
        if (made().size() == before)
            return nullptr;
        DataViewComponent *c = made().back().get();
        // There is no parent to lay the table out, so it gets its size here.
        c->setSize(width, height);
        return c;
    }

private:
    static std::vector<std::unique_ptr<DataViewComponent>> &made() {
        static std::vector<std::unique_ptr<DataViewComponent>> all;
        return all;
    }
    static DataViewTarget *make(t_jdataview *dv, object *, object *) {
        made().push_back(std::make_unique<DataViewComponent>(dv));
        return made().back().get();
    }
    DataViewComponentFactory old_ = nullptr;
};

// A data view with the client and its columns and rows as a test makes
// them; tables made through ShownTables.
class TableComponent : public testing::Test {
protected:
    void SetUp() override {
        // The runtime has to be up before the client class and the data view can be created.
        boot();
        make(false);
    }
    void make(bool colourByCell) {
        client = static_cast<TableClient *>(object_alloc(table_client_class(colourByCell)));
        // The state is set before the client is attached, because the handlers use it without a
        // null check.
        client->state = &state;
        dv = jdataview_new();
        ASSERT_NE(dv, nullptr);
        jdataview_setclient(dv, &client->ob);
    }
    // Again with a client that colours by cell.
    void remake(bool colourByCell) {
        // The data view goes before the client it refers to. Columns and rows go with it and must
        // be added again, while the row counter runs on.
        object_free(dv);
        object_free(client);
        make(colourByCell);
    }
    // The listener goes first, while the data view it is attached to still exists, and the client
    // last.
    void TearDown() override {
        if (listener)
            object_free(listener);
        object_free(dv);
        object_free(client);
    }
    t_jcolumn *column(const char *name, qlong width = 80) {
        t_jcolumn *c = jdataview_addcolumn(dv, gensym(name), nullptr);
        jcolumn_setwidth(c, width);
        return c;
    }
    // Numbers continue from call to call, also across sections: rows(3) adds 1 to 3, and a
    // following rows(2, section) adds 4 and 5. A row number therefore names one row in the whole
    // test.
    void rows(int n, t_jdataview_section *section = nullptr) {
        for (int i = 0; i < n; i++, next++)
            section ? jdataview_addrowtosection(dv, section, row_ref(next)) : jdataview_addrow(dv, row_ref(next));
    }
    // The result refers to the live list, so a test can clear it between steps. Call it once per
    // test, since TearDown frees only the listener held in the member.
    std::vector<std::string> &attach() {
        listener = new_table_listener(&notified);
        object_attach_byptr_register(listener, dv, gensym("nobox"));
        return notified;
    }

    // Declared first so that it is destroyed last: the tables are JUCE components and need JUCE
    // running until they are gone.
    juce::ScopedJuceInitialiser_GUI ui;
    ShownTables tables; // outlives the data view
    TableState state;
    TableClient *client = nullptr;
    t_jdataview *dv = nullptr;
    TableListener *listener = nullptr;
    std::vector<std::string> notified;
    intptr_t next = 1;
};


} // namespace qor::test
