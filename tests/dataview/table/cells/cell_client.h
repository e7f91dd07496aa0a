/*
** tests/dataview/table/cells/cell_client.h
** A data view whose client answers every cell question the cell
** components ask and records each change it hears as "begin c:r",
** "value c:r <atoms>", "end c:r" and "selected c:r". Each cell's value is
** a list of atoms (text "<column><row>" until set); a client may answer
** more atoms than the room it is given, as a careless one would.
*/
#pragma once

#include "tests/dataview/table/table_client.h"

#include "dataview/table/cells/data_table_component.h"

#include "qor/atom.h"
#include "qor/stringobj.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace qor::test {

// The test's side of the client: a test fills in the answers, and reads heard and rooms
// afterwards.
struct CellState {
    struct Kind {
        qlong kind = 0;
        qlong options = 0;
    };
    // A column missing here is entered on the first question with kind 0 and options 0.
    std::map<std::string, Kind> kinds; // by column
    std::map<std::pair<std::string, intptr_t>, std::vector<atom>> values;
    std::vector<std::string> heard;
    std::vector<atom> choices;
    std::vector<char> enabled; // per choice; empty: every choice enabled
    qlong current = -1;
    std::vector<symbol *> units;
    std::string filter;
    std::string description = "what the cell holds";
    bool editable = true;
    std::vector<long> rooms; // the room each "getcellvalue" was given
    std::vector<uint32_t> filetypes; // the types a "choose" button offers
    std::vector<object *> font_targets; // what "getfonttarget" names
};

// The state belongs to the fixture and is not freed with the client. It must be set before the
// view asks anything, as the methods use it unchecked.
struct CellClient {
    object ob;
    CellState *state;
};

namespace cell_client {

inline std::string at(symbol *col, t_rowref row) { return std::string(col->name) + ":" + std::to_string(row_number(row)); }

// Numbers in their shortest form, so expectations read as typed.
inline std::string text_of(long argc, const atom *argv) {
    // Atoms are joined by single blanks, and no atoms give an empty text. With %g the float 1.0
    // reads "1", just like the whole number 1, and 0.5 reads "0.5". A symbol longer than 63
    // characters is cut.
    std::string out;
    for (long i = 0; i < argc; i++) {
        char one[64];
        if (atom_gettype(argv + i) == ATOM_FLOAT)
            std::snprintf(one, sizeof one, "%g", atom_getfloat(argv + i));
        else if (atom_gettype(argv + i) == ATOM_LONG)
            std::snprintf(one, sizeof one, "%ld", long(atom_getlong(argv + i)));
        else
            std::snprintf(one, sizeof one, "%s", atom_getsym(argv + i)->name);
        out += (i ? " " : "") + std::string(one);
    }
    return out;
}

// A cell asked for the first time gets one symbol made of its column and row, such as "a2", and
// keeps it from then on. The reference stays good while other cells are added, since a map does
// not move its entries.
inline std::vector<atom> &value(CellClient *x, symbol *col, t_rowref row) {
    auto key = std::make_pair(std::string(col->name), row_number(row));
    auto it = x->state->values.find(key);
    if (it == x->state->values.end()) {
        atom a;
        atom_setsym(&a, gensym((std::string(col->name) + std::to_string(row_number(row))).c_str()));
        it = x->state->values.emplace(key, std::vector<atom>{a}).first;
    }
    return it->second;
}

inline void getcelltext(CellClient *x, symbol *col, t_rowref row, char *text, qlong maxlen) {
    const std::vector<atom> &v = value(x, col, row);
    atoms_totext(text, maxlen, qlong(v.size()), v.data());
}
inline void getcellvalue(CellClient *x, symbol *col, t_rowref row, qlong *argc, atom *argv) {
    const std::vector<atom> &v = value(x, col, row);
    // Noted before argc is overwritten: on the way in it is the room, on the way out the count.
    // With room for 2 and a value of 3 atoms, 2 are copied and 3 is answered, so the caller must
    // limit the count itself.
    x->state->rooms.push_back(long(*argc));
    std::copy_n(v.begin(), std::min<size_t>(v.size(), size_t(*argc)), argv);
    *argc = qlong(v.size()); // the whole count, whatever the room
}
inline void setvalue(CellClient *x, symbol *col, t_rowref row, qlong argc, atom *argv) {
    std::string shown = text_of(long(argc), argv);
    // A string object and a symbol containing a blank are marked, so the single symbol "a b" is
    // recorded as "symbol a b" and cannot be taken for the two atoms a and b.
    if (argc == 1 && atom_gettype(argv) == ATOM_OBJ)
        shown = std::string("string ") + string_getptr(reinterpret_cast<stringobj *>(atom_getobj(argv)));
    else if (argc == 1 && atom_gettype(argv) == ATOM_SYM && std::strchr(atom_getsym(argv)->name, ' '))
        shown = std::string("symbol ") + atom_getsym(argv)->name;
    x->state->heard.push_back("value " + at(col, row) + (shown.empty() ? "" : " " + shown));
    // A string object is recorded but does not become the cell's value, so later questions still
    // get the earlier atoms.
    if (argc == 1 && atom_gettype(argv) == ATOM_OBJ)
        return;
    value(x, col, row).assign(argv, argv + argc);
}
inline void begin(CellClient *x, symbol *col, t_rowref row) { x->state->heard.push_back("begin " + at(col, row)); }
inline void end(CellClient *x, symbol *col, t_rowref row) { x->state->heard.push_back("end " + at(col, row)); }
inline void selected(CellClient *x, symbol *col, t_rowref row) {
    x->state->heard.push_back("selected " + at(col, row));
}
// The kind depends on the column alone, and the last argument is left as the caller set it.
inline void rowcomponent(CellClient *x, symbol *col, t_rowref, qlong *kind, qlong *options, symbol **) {
    const CellState::Kind k = x->state->kinds[col->name];
    *kind = k.kind;
    *options = k.options;
}
inline void *getcelleditable(CellClient *x, symbol *, t_rowref) {
    return reinterpret_cast<void *>(intptr_t(x->state->editable ? 1 : 0));
}
inline void getcellmenu(CellClient *x, symbol *, t_rowref, qlong *argc, atom *argv, char **enabled,
                        qlong *current) {
    const std::vector<atom> &c = x->state->choices;
    // The caller may pass null if it does not want the flags. When every choice is enabled no
    // array is made, and the caller's pointer stays as it was.
    if (enabled && !x->state->enabled.empty()) {
        *enabled = static_cast<char *>(sysmem_newptr(qlong(x->state->enabled.size())));
        std::copy(x->state->enabled.begin(), x->state->enabled.end(), *enabled);
    }
    std::copy_n(c.begin(), std::min<size_t>(c.size(), size_t(*argc)), argv);
    *argc = qlong(c.size());
    *current = x->state->current;
}
// Room for one atom more than needed keeps the allocation from being empty when there are no
// units.
inline void getcellunitsyms(CellClient *x, symbol *, t_rowref, qlong *count, atom **syms) {
    const auto &u = x->state->units;
    *count = qlong(u.size());
    *syms = static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom) * (u.size() + 1))));
    for (size_t i = 0; i < u.size(); i++)
        atom_setsym(*syms + i, u[i]);
}
// Setting mustfree hands the array over to the caller, which then has to free it.
inline void getcellfiletypes(CellClient *x, symbol *, t_rowref, qlong *count, uint32_t **types, char *mustfree) {
    const auto &t = x->state->filetypes;
    *count = qlong(t.size());
    *types = static_cast<uint32_t *>(sysmem_newptr(qlong(sizeof(uint32_t) * (t.size() + 1))));
    std::copy(t.begin(), t.end(), *types);
    *mustfree = 1;
}
inline symbol *getcellfilterval(CellClient *x, symbol *, t_rowref) { return gensym(x->state->filter.c_str()); }
inline void getcelldescription(CellClient *x, symbol *, t_rowref, char *text, qlong size) {
    std::snprintf(text, size_t(size), "%s", x->state->description.c_str());
}
// The text goes through gensym because the caller gets a bare pointer: a symbol's name stays valid
// even if the description changes later.
inline void cellclue(CellClient *x, symbol *, t_rowref, char **title, char **text, char *ismessage, char *) {
    *title = const_cast<char *>("clue");
    *text = const_cast<char *>(gensym(x->state->description.c_str())->name);
    *ismessage = 0;
}

// A new array the data view frees; no view shows the targets.
inline void getfonttarget(CellClient *x, qlong *count, atom **atoms, object **view) {
    // Without targets the answer is a count of 0 and a null array, so nothing is allocated.
    const auto &targets = x->state->font_targets;
    *count = qlong(targets.size());
    *atoms = targets.empty() ? nullptr : static_cast<atom *>(sysmem_newptr(sizeof(atom) * targets.size()));
    for (size_t i = 0; i < targets.size(); ++i)
        atom_setobj(*atoms + i, targets[i]);
    *view = nullptr;
}

} // namespace cell_client

// Being an inline function, it has one static for all the test files that include it, so they
// share a single class. The names "setvalue", "begin", "end" and "rowcomponent" must match those
// that cells() gives to its columns.
inline qorclass *cell_client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("cell", "client").c_str(), nullptr, nullptr, sizeof(CellClient), nullptr, 0);
        using namespace cell_client;
        class_addmethod(k, M(getcelltext), "getcelltext", ATOM_CANT, 0);
        class_addmethod(k, M(getcellvalue), "getcellvalue", ATOM_CANT, 0);
        class_addmethod(k, M(setvalue), "setvalue", ATOM_CANT, 0);
        class_addmethod(k, M(begin), "begin", ATOM_CANT, 0);
        class_addmethod(k, M(end), "end", ATOM_CANT, 0);
        class_addmethod(k, M(selected), "selected", ATOM_CANT, 0);
        class_addmethod(k, M(rowcomponent), "rowcomponent", ATOM_CANT, 0);
        class_addmethod(k, M(getcelleditable), "getcelleditable", ATOM_CANT, 0);
        class_addmethod(k, M(getcellmenu), "getcellmenu", ATOM_CANT, 0);
        class_addmethod(k, M(getcellunitsyms), "getcellunitsyms", ATOM_CANT, 0);
        class_addmethod(k, M(getcellfilterval), "getcellfilterval", ATOM_CANT, 0);
        class_addmethod(k, M(getcellfiletypes), "getcellfiletypes", ATOM_CANT, 0);
        class_addmethod(k, M(getcelldescription), "getcelldescription", ATOM_CANT, 0);
        class_addmethod(k, M(cellclue), "cellclue", ATOM_CANT, 0);
        class_addmethod(k, M(getfonttarget), "getfonttarget", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A data view over the cell client with one column per call to cells().
class CellComponents : public testing::Test {
protected:
    void SetUp() override {
        boot();
        client = static_cast<CellClient *>(object_alloc(cell_client_class()));
        // Comes before the client is given to the view, so that even the first question finds its
        // answers.
        client->state = &state;
        dv = jdataview_new();
        ASSERT_NE(dv, nullptr);
        jdataview_setclient(dv, &client->ob);
    }
    void TearDown() override {
        object_free(dv);
        object_free(client);
    }
    // A column whose cells are of that kind with those options.
    int cells(const char *name, qlong kind, qlong options, int width = 120) {
        // The column's name is also the key under which rowcomponent finds the kind. The id
        // returned is what cell() takes as its column.
        t_jcolumn *c = jdataview_addcolumn(dv, gensym(name), nullptr);
        jcolumn_setwidth(c, width);
        jcolumn_setvaluemsg(c, gensym("setvalue"), gensym("begin"), gensym("end"));
        jcolumn_setrowcomponentmsg(c, gensym("rowcomponent"));
        state.kinds[name] = {kind, options};
        return int(jcolumn_getid(c));
    }
    // Numbers the rows from 1 to n, the same numbers that appear in heard.
    void rows(int n) {
        for (int i = 1; i <= n; i++)
            jdataview_addrow(dv, row_ref(i));
    }
    // Call it after cells() and rows(). Updating the content at once lets cell() find components
    // without waiting for a message loop.
    DataViewComponent *show() {
        table = ShownTables::show(dv, 400, 200);
        if (table)
            table->getTable()->updateContent();
        return table;
    }
    void *first() { return jdataview_getnthsection(dv, 0); }
    // Needs show() first, as table is null until then. The result is null if the component there
    // is of another type, so tests can check the type this way too.
    template <typename T> T *cell(int column, int row) {
        return dynamic_cast<T *>(table->getTable()->getSectionCellComponent(first(), column, row));
    }
    // Parses the text into atoms, so "1 2.5 x" becomes a whole number, a float and a symbol. It
    // writes to the state directly: nothing is added to heard, and the default value is not used
    // for this cell.
    void set(const char *column, intptr_t row, const char *text) {
        qlong n = 0;
        atom *parsed = nullptr;
        atom_setparse(&n, &parsed, text);
        state.values[{column, row}].assign(parsed, parsed + n);
        if (parsed)
            sysmem_freeptr(parsed);
    }

    // Must stay the first member: members are destroyed in reverse order, so JUCE is still running
    // while the shown tables go.
    juce::ScopedJuceInitialiser_GUI ui;
    ShownTables tables;
    CellState state;
    CellClient *client = nullptr;
    t_jdataview *dv = nullptr;
    DataViewComponent *table = nullptr;
};

} // namespace qor::test
