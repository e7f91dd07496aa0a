// A table component that draws nothing: it records every notification it
// hears, keeps a selection and the enabled states as the list box would,
// and is made by the data view's component factory while a
// RecordingComponents is in scope.
#pragma once

#include "dataview/table/jdataview_internal.h"
#include "qor/symbol.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

// Each name goes into heard in the order it arrives, and only the names handled below have their
// data read. The enabled states and the selection are kept apart, so disabling a row leaves it
// selected.
struct RecordingComponent : DataViewTarget {
    RecordingComponent(t_jdataview *dv, object *v) : DataViewTarget(dv), view(v) {}

    void handleNotification(t_jdataview *dv, symbol *name, void *data) override {
        heard.push_back(name->name);
        const std::string n = name->name;
        if (n == "rowenabled" || n == "cellenabled") {
            auto *d = static_cast<t_celldesc *>(data);
            // The descriptor gives the row as an id within its section. It is turned into the row
            // reference first, because rowEnabled and cellEnabled look rows up by reference.
            const auto cell = std::make_pair(d->column, jdataview_id2row(dv, d->section, d->row));
            if (d->enabled)
                disabled.erase(cell);
            else
                disabled.insert(cell);
        } else if (n == "wantfree") {
            forgetDataView();
        }
        // The descriptor is copied by value, so a test can still read it in cells after the
        // notification has returned.
        if (n == "rowchanged" || n == "columnchanged" || n == "selectcell" || n == "editcell")
            cells.push_back(*static_cast<t_celldesc *>(data));
    }
    object *patcherView() const override { return view; }
    void patchervis(object *) override { heard.push_back("<patchervis>"); }

    // Returns the rows by ascending row id, not in the order they were selected: rows with ids 5
    // and then 2 come back as 2, 5. Pairing the id with the reference lets the default pair
    // ordering do the sort.
    std::vector<t_rowref> selectedRows() const override {
        std::vector<std::pair<qlong, t_rowref>> order;
        for (auto [section, row] : selection)
            order.emplace_back(jdataview_row2id(dataView(), row, nullptr), row);
        std::sort(order.begin(), order.end());
        std::vector<t_rowref> out;
        for (auto &o : order)
            out.push_back(o.second);
        return out;
    }
    void selectRow(t_jdataview_section *section, t_rowref row, bool deselectOthers) override {
        // A selection lies within one section, so a row of another section clears it even when
        // deselectOthers is false. Checking the first entry is enough because all entries share
        // its section.
        if (deselectOthers || (!selection.empty() && selection.front().first != section))
            selection.clear();
        // Selecting a row twice leaves one entry.
        if (std::find(selection.begin(), selection.end(), std::make_pair(section, row)) ==
            selection.end())
            selection.emplace_back(section, row);
    }
    void deselectAll() override { selection.clear(); }
    // The header shows the columns in stored order.
    qlong headerColumnCount() const override { return jdataview_getnumcolumns(dataView()); }
    qlong headerColumnId(qlong n) const override {
        const auto columns = jdataview_columns(dataView());
        return n >= 0 && n < qlong(columns.size()) ? jcolumn_getid(columns[size_t(n)]) : -1;
    }
    void forceCellVisible(t_jcolumn *, t_jdataview_section *, t_rowref row) override {
        shown.push_back(row);
    }

    bool rowEnabled(t_rowref row) const { return !disabled.count({-1, row}); }
    // A disabled row disables its cells without touching their own entries, so a cell disabled by
    // itself is still disabled once its row is enabled again.
    bool cellEnabled(t_jdataview *dv, const char *colname, t_rowref row) const {
        return rowEnabled(row) && !disabled.count({jdataview_colname2id(dv, gensym(colname)), row});
    }
    // What it heard, and forgets it.
    std::vector<std::string> take() { return std::exchange(heard, {}); }

    object *view;
    std::vector<std::string> heard;
    std::vector<t_celldesc> cells;
    std::vector<std::pair<t_jdataview_section *, t_rowref>> selection;
    // Holds column id and row; column -1 stands for the whole row, and an absent pair means
    // enabled.
    std::set<std::pair<qlong, t_rowref>> disabled;
    std::vector<t_rowref> shown;
};

// Installs the factory for its lifetime and owns what it makes.
class RecordingComponents {
public:
    RecordingComponents() { old_ = jdataview_setcomponentfactory(make); }
    ~RecordingComponents() {
        // The old factory returns before the components are destroyed; pointers handed out by show
        // end here.
        jdataview_setcomponentfactory(old_);
        made().clear();
    }
    RecordingComponents(const RecordingComponents &) = delete;
    RecordingComponents &operator=(const RecordingComponents &) = delete;

    // The component of a new (fake) view of the data view.
    static RecordingComponent *show(t_jdataview *dv, object *view = nullptr) {
        // The factory appends to this list, so its growth tells whether this call made a
        // component.
        const size_t before = made().size();
        jdataview_patchervis(dv, view, nullptr);
        return made().size() > before ? made().back().get() : nullptr;
    }

private:
    // The factory is a static function that gets no instance, so the list it fills is static too.
    static std::vector<std::unique_ptr<RecordingComponent>> &made() {
        static std::vector<std::unique_ptr<RecordingComponent>> all;
        return all;
    }
    static DataViewTarget *make(t_jdataview *dv, object *view, object *) {
        made().push_back(std::make_unique<RecordingComponent>(dv, view));
        return made().back().get();
    }
    DataViewComponentFactory old_ = nullptr;
};

} // namespace qor::test
