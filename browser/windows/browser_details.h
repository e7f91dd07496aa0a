/*
** browser/windows/browser_details.h
** The file browser's details box "browserdetails" ("box"): the details
** text of a result in the owners' small markup, "<b>" and "</b>" around
** bold runs and "<br />" between lines, with "&amp;", "&lt;", "&gt;" and
** "&quot;" for the characters they stand for. "text" is its attribute;
** "prepend2" puts a text before it.
*/
#pragma once

#include "qor/types.h"

#include <string>
#include <vector>

extern "C" void browserdetails_initclass(void);

namespace qor::browserwindow {

struct DetailsRun {
    std::string text; // plain UTF-8, entities resolved
    bool bold;
    bool linebreak; // a line break before the run
};

/* The runs of a details text; unknown tags are dropped. */
std::vector<DetailsRun> details_runs(const char *markup);

} // namespace qor::browserwindow
