/*
** patcherview/text/section_rows.h
** The flat rows of a sectioned list and the selection's moves over them,
** shared by the plain sectioned list and the sectioned table: a model of
** either kind answers the same questions about its sections, so one walk
** serves both.
**
** A section occupies its header row (when shown) and, when open, its
** rows, cut to the model's default showing count unless it shows all.
*/
#pragma once

namespace qor::sections {

template <class Model> int header_rows(Model &m, void *section) {
    return m.isSectionHeaderVisible(section) ? 1 : 0;
}

template <class Model> int row_count(Model &m, void *section) {
    const int h = header_rows(m, section);
    if (!m.isSectionOpen(section))
        return h;
    int n = m.getNumRowsForSection(section);
    const int d = m.getSectionDefaultShowingItemCount(section);
    if (d != 0 && d < n && !m.sectionShowsAll(section))
        n = d;
    return n + h;
}

template <class Model> int total_rows(Model &m) {
    int total = 0;
    for (int i = 0, n = m.getNumSections(); i < n; i++)
        total += row_count(m, m.getSectionAtIndex(i));
    return total;
}

struct Place {
    void *section = nullptr;
    int row = 0; // within the section; -1 for its header
    bool header = false;
};

// The section holding a flat row; no section past the last one.
template <class Model> Place place_of(Model &m, int flatRow) {
    Place at;
    if (flatRow < 0)
        return at;
    int start = 0;
    for (int i = 0, n = m.getNumSections(); i < n; i++) {
        void *s = m.getSectionAtIndex(i);
        const int count = row_count(m, s);
        if (flatRow < start + count) {
            const int h = header_rows(m, s);
            at.section = s;
            at.row = flatRow - start - h;
            at.header = h && flatRow == start;
            return at;
        }
        start += count;
    }
    return at;
}

// The first flat row of a section (its header when shown); -1 when the
// model has no such section.
template <class Model> int section_start(Model &m, void *section) {
    int start = 0;
    for (int i = 0, n = m.getNumSections(); i < n; i++) {
        void *s = m.getSectionAtIndex(i);
        if (s == section)
            return start;
        start += row_count(m, s);
    }
    return -1;
}

// What a selection move asks of its list: the rows, the selection, and
// the model's two rules (wrapping round, and a "top" above the first row
// that stands for no selection).
struct MoveRules {
    bool circular = false;
    bool topSelectable = false;
};

template <class List, class Model> bool takes_selection(List &, Model &m, int row) {
    const Place at = place_of(m, row);
    return at.section && (!at.header || m.sectionHeaderIsSelectable(at.section));
}

template <class List> void select_alone(List &list, int row) {
    list.selectRow(row, false, true);
    list.scrollToEnsureRowIsOnscreen(row);
}

// Down from the selected row to the next row that takes the selection.
template <class List, class Model> void select_next(List &list, Model &m, MoveRules rules) {
    const int total = total_rows(m);
    if (total == 0)
        return;
    const int from = list.getSelectedRow();
    bool wrapped = false;
    for (int row = from + 1;; row++) {
        if (row >= total) {
            if (!rules.circular)
                return;
            if (rules.topSelectable) {
                list.deselectAllRows();
                m.topWasSelected();
                return;
            }
            if (wrapped)
                return;
            wrapped = true;
            row = 0;
        }
        if (row == from)
            return;
        if (takes_selection(list, m, row)) {
            select_alone(list, row);
            return;
        }
    }
}

// Up from the selected row; above the first row (or an unselectable first
// header) lies the top.
template <class List, class Model> void select_previous(List &list, Model &m, MoveRules rules) {
    const int total = total_rows(m);
    if (total == 0)
        return;
    int from = list.getSelectedRow();
    if (from < 0) {
        if (!rules.circular)
            return;
        from = total;
    }
    void *first = m.getNumSections() ? m.getSectionAtIndex(0) : nullptr;
    const int top = first && header_rows(m, first) && !m.sectionHeaderIsSelectable(first) ? 1 : 0;
    bool wrapped = false;
    for (int row = from - 1;; row--) {
        if (row < top) {
            if (rules.topSelectable) {
                list.deselectAllRows();
                m.topWasSelected();
                return;
            }
            if (wrapped || !rules.circular)
                return;
            wrapped = true;
            row = total - 1;
        }
        if (row == from)
            return;
        if (takes_selection(list, m, row)) {
            select_alone(list, row);
            return;
        }
    }
}

// The vertical position (0 to 1) that brings a flat row to the top.
inline double header_position(int row, int total, int onScreen) {
    if (total <= onScreen)
        return 0;
    const double p = double(row) / double(total - onScreen);
    return p < 0 ? 0 : p > 1 ? 1 : p;
}

} // namespace qor::sections
