/*
** tests/browser/results/results_test_controller.h
** A controller for result views under test: fixed rows in fixed colours,
** a sub-menu on row 1, a preview on row 3, drags from rows 0 and 2, and
** a log of every report it is sent, one line each ("itemselected 2").
** Made in the "nobox" name space under a prefix of its own choosing; one
** of another prefix than "results" logs "wrong prefix" when it is asked
** a "results_" question.
*/
#pragma once

#include "browser/results/preview_component.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qor::test {

struct ResultsTestController {
    object ob;
    std::vector<std::string> *log;
    qlong count;
    object *dragged; // what rows 0 and 2 give a drag
};

// The row colours it answers: backgrounds alternate, the frame is
// yellow when selected, the text white.
inline const juce::Colour kEvenRow(200, 60, 60), kOddRow(60, 60, 200), kFrame(250, 250, 0),
    kRowText(255, 255, 255), kPreview(0, 200, 0);

// The preview row 3 shows: filled green, its reloads logged with its id.
class TestPreview : public PreviewComponent {
public:
    explicit TestPreview(std::vector<std::string> *log) : log_(log) {}
    void reload() override { log_->push_back("reload " + getComponentID().toStdString()); }
    void paint(juce::Graphics &g) override { g.fillAll(kPreview); }

private:
    std::vector<std::string> *log_;
};

namespace results_test {

using C = ResultsTestController;

inline void note(C *x, const std::string &line) { x->log->push_back(line); }

inline jrgba rgba(juce::Colour c) { return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()}; }

// Made by results_test_controller alone, never by name.
inline void *ctl_new() { return nullptr; }

inline void ctl_free(C *x) { delete x->log; }

inline void ctl_wrong(C *x) { note(x, "wrong prefix"); }

inline void ctl_count(C *x, qlong *out) { *out = x->count; }

// Row texts are handed over to be freed, so the list's freeing is tested.
inline void ctl_getitem(C *, qlong row, qlong, char **text, char **, char **, qlong *mustfree) {
    const std::string t = "row " + std::to_string(row);
    char *copy = static_cast<char *>(sysmem_newptr(qlong(t.size() + 1)));
    std::memcpy(copy, t.c_str(), t.size() + 1);
    *text = copy;
    *mustfree = 1;
}

inline void ctl_itemcolors(C *, qlong row, qlong selected, jrgba *bg, jrgba *sel, jrgba *text) {
    *bg = rgba(row % 2 ? kOddRow : kEvenRow);
    *sel = selected ? rgba(kFrame) : jrgba{0, 0, 0, 0};
    *text = rgba(kRowText);
}

inline void ctl_submenucount(C *, qlong row, qlong *out) { *out = row == 1 ? 2 : 0; }

inline void ctl_submenupopup(C *x, qlong row, qrect *r) {
    note(x, "popup " + std::to_string(row) + " " + std::to_string(int(r->width)) + "x" +
                std::to_string(int(r->height)));
}

inline void ctl_preview(C *x, qlong row, juce::Component **out) { *out = row == 3 ? new TestPreview(x->log) : nullptr; }

inline void ctl_rowfilename(C *, qlong row, char **out) {
    static char names[8][16];
    std::snprintf(names[row & 7], sizeof names[0], "file%ld.png", long(row));
    *out = names[row & 7];
}

inline void ctl_report(C *x, const char *what, qlong row) { note(x, std::string(what) + " " + std::to_string(row)); }
inline void ctl_displayinfo(C *x, qlong row) { ctl_report(x, "displayinfo", row); }
inline void ctl_dblclick(C *x, qlong row) { ctl_report(x, "itemdblclick", row); }
inline void ctl_selected(C *x, qlong row) { ctl_report(x, "itemselected", row); }

inline void ctl_getcontextmenu(C *, qlong, qlong *count, symbol ***items) {
    *count = 2;
    *items = reinterpret_cast<symbol **>(sysmem_newptr(2 * sizeof(symbol *)));
    (*items)[0] = gensym("alpha");
    (*items)[1] = gensym("beta");
}

inline void ctl_contextmenu(C *x, qlong row, qlong id) {
    note(x, "contextmenu " + std::to_string(row) + " " + std::to_string(id));
}

inline void ctl_getdrag(C *x, qlong row, object **out) {
    note(x, "getdrag " + std::to_string(row));
    *out = row == 0 || row == 2 ? x->dragged : nullptr;
}

std::map<std::string, qorclass *> &classes() {
    static std::map<std::string, qorclass *> made;
    return made;
}

inline qorclass *class_for(const char *prefix) {
    auto &made = classes();
    if (auto found = made.find(prefix); found != made.end())
        return found->second;
    const std::string name = std::string("resultstest_") + prefix;
    qorclass *c = class_new(name.c_str(), qor::as_method(ctl_new), qor::as_method(ctl_free), sizeof(C), nullptr, 0);
    const struct {
        const char *name;
        method m;
    } answers[] = {
        {"count", qor::as_method(ctl_count)},
        {"getitem", qor::as_method(ctl_getitem)},
        {"itemcolors", qor::as_method(ctl_itemcolors)},
        {"itemsubmenucount", qor::as_method(ctl_submenucount)},
        {"itemsubmenupopup", qor::as_method(ctl_submenupopup)},
        {"previewcomponent", qor::as_method(ctl_preview)},
        {"rowfilename", qor::as_method(ctl_rowfilename)},
        {"displayinfo", qor::as_method(ctl_displayinfo)},
        {"itemdblclick", qor::as_method(ctl_dblclick)},
        {"itemselected", qor::as_method(ctl_selected)},
        {"getcontextmenu", qor::as_method(ctl_getcontextmenu)},
        {"contextmenu", qor::as_method(ctl_contextmenu)},
        {"getdrag", qor::as_method(ctl_getdrag)},
    };
    for (const auto &a : answers)
        class_addmethod(c, a.m, (std::string(prefix) + "_" + a.name).c_str(), ATOM_CANT, 0);
    // A list of another prefix that asked the usual ones would be heard.
    if (std::strcmp(prefix, "results") != 0)
        for (const auto &a : answers)
            class_addmethod(c, qor::as_method(ctl_wrong), (std::string("results_") + a.name).c_str(), ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    made.emplace(prefix, c);
    return c;
}

} // namespace results_test

inline ResultsTestController *results_test_controller(const char *name, const char *prefix) {
    auto *x = static_cast<ResultsTestController *>(object_alloc(results_test::class_for(prefix)));
    x->log = new std::vector<std::string>;
    x->count = 4;
    x->dragged = nullptr;
    gensym(name)->thing = &x->ob;
    return x;
}

inline int logged(const ResultsTestController *x, const std::string &start) {
    int n = 0;
    for (const std::string &line : *x->log)
        if (line.rfind(start, 0) == 0)
            ++n;
    return n;
}

} // namespace qor::test
