/*
** dataview/console/qor_window_event_viewer_model.cpp
** Filtering, measuring and counting the lines of the rows a console
** viewer shows, their colours, their time stamps, and what their clicks
** and hovering tell the owner.
*/
#include "dataview/console/qor_window_event_viewer_model.h"

#include "dataview/console/qorwindow.h"

#include "files/files_entries.h"
#include "graphics/color/color_convert.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/qorpcre.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace qor {
namespace {

// Turns the console's rows into the list a viewer draws. Filters choose the rows, a cache keeps
// each one's text and prefix widths, and line counts follow from those at the current width. rows_
// and lines_ run in parallel, and rowsSeen_ marks how much of the console's list has been
// filtered. A font change measures again, a width change only recounts lines, and a filter change
// rebuilds both lists. Clicks and hovering go to the owner as messages, and so do colour questions
// it has a method for.
constexpr int kReservedWidth = 15;

juce::Font bold_of(const juce::Font &font) { return font.boldened(); }

// Rows of a wrapped text at a width, by the toolkit's own layout.
juce::Rectangle<float> laid_out(const juce::Font &font, const juce::String &text, float width) {
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, 0, 0, width, juce::Justification::left, 0.0f);
    return glyphs.getBoundingBox(0, -1, true);
}

// The viewer box's kind table, for a model that has no box to ask.
juce::Colour fallback_background(const Postrow *row, int index) {
    const bool odd = index % 2 != 0;
    switch (row ? row->kind : 0) {
    case 1:
    case 3:
        return theme_colour(odd ? "qorwindow_errorbackground2" : "qorwindow_errorbackground");
    case 2:
        return theme_colour(odd ? "qorwindow_warningbackground2" : "qorwindow_warningbackground1");
    default:
        return odd ? juce::Colour(0xfff4f4f4) : juce::Colours::white;
    }
}

juce::Colour fallback_text(const Postrow *row) {
    switch (row ? row->kind : 0) {
    case 1:
        return theme_colour("qorwindow_errortext");
    case 2:
        return theme_colour("qorwindow_warningtext");
    case 3:
        return theme_colour("qorwindow_bugtext");
    default:
        return theme_colour("qorwindow_posttext");
    }
}

} // namespace

// Without an owner the font is the default sans serif at 12. No rows are listed yet: they arrive
// with the first addNewRows or filterChanged.
QorWindowEventViewerModel::QorWindowEventViewerModel(_qorwindow *console, object *owner)
    : console_(console), owner_(owner), font_(12.0f) {
    rowCache_.reserve(101);
    nameCache_.reserve(101);
    symbol *name = owner ? object_attr_getsym(owner, gensym("fontname")) : nullptr;
    const double size = owner ? object_attr_getfloat(owner, gensym("fontsize")) : 0.0;
    juce::Font font(name && name->name[0] ? juce::String(name->name)
                                          : juce::Font::getDefaultSansSerifFontName(),
                    static_cast<float>(size > 0 ? size : 12.0), juce::Font::plain);
    setFont(font);
}

QorWindowEventViewerModel::~QorWindowEventViewerModel() {
    if (regex_)
        object_free(regex_);
}

int QorWindowEventViewerModel::getNumRows() {
    cachedRows_ = static_cast<int>(rows_.size());
    return cachedRows_;
}

Postrow *QorWindowEventViewerModel::getRow(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[static_cast<size_t>(row)]
                                                               : nullptr;
}

// For an index outside the list the three outputs stay as the caller set them.
void QorWindowEventViewerModel::getDataForRow(int index, juce::String &name, float &prefixWidth,
                                              juce::String &text) {
    Postrow *row = getRow(index);
    if (!row)
        return;
    name = juce::String::fromUTF8(postrow_getname(row)->name);
    auto found = rowCache_.find(row);
    prefixWidth = found == rowCache_.end() ? 0.0f : found->second.prefixWidth;
    text = juce::String::fromUTF8(row->text);
}

long QorWindowEventViewerModel::getBadgeForRow(int index) const {
    Postrow *row = getRow(index);
    return row ? static_cast<long>(row->value) : 0;
}

int QorWindowEventViewerModel::getLinesForRow(int row) const {
    return row >= 0 && static_cast<size_t>(row) < lines_.size() ? lines_[static_cast<size_t>(row)]
                                                                : 0;
}

// Asks the owner only when it has a method of that name. The row index travels as a pointer-sized
// integer because the message's arguments are pointers.
juce::Colour QorWindowEventViewerModel::askColour(const char *message, int row,
                                                  juce::Colour fallback) {
    if (!owner_ || !object_getmethod(owner_, gensym(message)))
        return fallback;
    jrgba colour{};
    object_method(owner_, gensym(message), reinterpret_cast<void *>(static_cast<intptr_t>(row)),
                  &colour);
    return juce_color_from_jrgba(&colour);
}

juce::Colour QorWindowEventViewerModel::getBackgroundRowColor(int row) {
    return askColour("background", row, fallback_background(getRow(row), row));
}

juce::Colour QorWindowEventViewerModel::getSelectedBackgroundRowColor(int row) {
    jrgba colour = jrgba_from_juce_color(theme_colour("qorwindow_selection_background"));
    if (owner_)
        object_attr_getjrgba(owner_, gensym("selectionbg"), &colour);
    // Odd rows are slightly brighter, so the striping still shows within a selection.
    if (row % 2 != 0) {
        jrgba brighter{};
        jgraphics_jrgba_brighter(&brighter, &colour, 0.05);
        colour = brighter;
    }
    // Only an owner that has a focused attribute, and has it at 0, gets the half-transparent
    // colour; one without the attribute keeps the full colour.
    if (owner_ && object_attr_getlong(owner_, gensym("focused")) == 0 &&
        object_attr_get(owner_, gensym("focused")))
        colour.alpha = 0.5;
    return juce_color_from_jrgba(&colour);
}

juce::Colour QorWindowEventViewerModel::getBackgroundColor() {
    jrgba colour = jrgba_from_juce_color(juce::Colours::white);
    if (owner_)
        object_attr_getjrgba(owner_, gensym("bgcolor"), &colour);
    return juce_color_from_jrgba(&colour);
}

juce::Colour QorWindowEventViewerModel::getTextRowColor(int row) {
    return askColour("textcolor", row, fallback_text(getRow(row)));
}

juce::Colour QorWindowEventViewerModel::getObjectTextColor(int index, bool highlighted) {
    Postrow *row = getRow(index);
    // The highlight needs a poster that still lives, so a row whose object is gone keeps the
    // normal colour even under the mouse.
    const bool hilite = highlighted && row && postrow_poster(row);
    juce::Colour normal = theme_colour("qorwindow_postobject");
    juce::Colour light = theme_colour("qorwindow_postobject_hilite");
    if (owner_ && object_getmethod(owner_, gensym("name_textcolor"))) {
        jrgba a{}, b{};
        object_method(owner_, gensym("name_textcolor"),
                      reinterpret_cast<void *>(static_cast<intptr_t>(index)), &a, &b);
        normal = juce_color_from_jrgba(&a);
        light = juce_color_from_jrgba(&b);
    }
    return hilite ? light : normal;
}

void QorWindowEventViewerModel::setFont(const juce::Font &font) {
    font_ = font;
    fixedWidth_ = jfont_isfixedwidth(font.getTypefaceName().toRawUTF8()) != 0;
    if (fixedWidth_)
        charWidth_ = font_.getStringWidthFloat("m");
    // The order matters: widthChanged counts lines from the widths and the time stamp width that
    // fontChanged has just measured.
    fontChanged();
    widthChanged();
}

void QorWindowEventViewerModel::fontChanged() {
    rowCache_.clear();
    nameCache_.clear();
    // One fixed label sets the room for every stamp, so a row's line count does not change as it
    // ages.
    timeStampWidth_ = font_.getStringWidthFloat(">5 mins");
    // Only listed rows are measured here; the cache was emptied, so add measures the others when a
    // filter lets them in.
    for (Postrow *row : rows_)
        rowCache_[row] = measure(row);
}

void QorWindowEventViewerModel::widthChanged() {
    lines_.resize(rows_.size());
    // Each listed row must already be in rowCache_, since [] would add a default entry and the
    // count would come out wrong. add and fontChanged see to that.
    for (size_t i = 0; i < rows_.size(); ++i)
        lines_[i] = calculateRowLines(rows_[i], rowCache_[rows_[i]]);
}

void QorWindowEventViewerModel::setDestinationWidth(int width) {
    if (width == destinationWidth_)
        return;
    destinationWidth_ = width;
    widthChanged();
}

void QorWindowEventViewerModel::setShowTimes(bool show) {
    if (show == showTimes_)
        return;
    showTimes_ = show;
    widthChanged();
}

QorWindowEventViewerModel::Measure QorWindowEventViewerModel::measure(Postrow *row) {
    if (fixedWidth_)
        return measureFixedWidth(row);
    Measure m{0.0f, 0};
    symbol *name = postrow_getname(row);
    // Many rows share a poster name, so its width is kept per symbol. It depends on the font,
    // which is why fontChanged empties this cache.
    auto found = nameCache_.find(name);
    if (found != nameCache_.end()) {
        m.prefixWidth = found->second;
    } else {
        const juce::String label = juce::String::fromUTF8(name->name);
        m.prefixWidth = label.isEmpty() ? 0.0f
                                        : bold_of(font_).getStringWidthFloat(
                                              label + juce::String::fromUTF8(" \xe2\x80\xa2 "));
        nameCache_[name] = m.prefixWidth;
    }
    // The badge adds its digits plus 4, but no less than 1.05 times the bold font's height, and
    // then a gap of 5. A value of 0 has no badge.
    if (row->value != 0) {
        const juce::Font bold = bold_of(font_);
        m.prefixWidth +=
            std::max(bold.getStringWidthFloat(juce::String(static_cast<juce::int64>(row->value))) +
                         4.0f,
                     bold.getHeight() * 1.5f * 0.7f) +
            5.0f;
    }
    const juce::String text = juce::String::fromUTF8(row->text);
    // Text with line breaks is laid out at a width meant to be too large for wrapping, so the
    // result is the width of its longest line.
    if (text.containsChar('\n'))
        m.textWidth = static_cast<int>(std::ceil(laid_out(font_, text, 32767.0f).getWidth()));
    else
        m.textWidth = static_cast<int>(std::ceil(font_.getStringWidthFloat(text)));
    return m;
}

// Counts characters instead of laying out text. With a character width of 7, the name "print"
// takes (5 + 3) * 7 = 56, the 3 being the separator. At font height 12, a badge of 42 adds
// max(12.6, 2 * 7 + 4) + 5 = 23.
QorWindowEventViewerModel::Measure QorWindowEventViewerModel::measureFixedWidth(Postrow *row) {
    Measure m{0.0f, 0};
    const juce::String name = juce::String::fromUTF8(postrow_getname(row)->name);
    if (name.isNotEmpty())
        m.prefixWidth = static_cast<float>(name.length() + 3) * charWidth_;
    if (row->value != 0) {
        const juce::String value(static_cast<juce::int64>(row->value));
        m.prefixWidth += std::max(font_.getHeight() * 1.5f * 0.7f,
                                  static_cast<float>(value.length()) * charWidth_ + 4.0f) +
                         5.0f;
    }
    const juce::String text = juce::String::fromUTF8(row->text);
    int longest = 0;
    for (const juce::String &line : juce::StringArray::fromLines(text))
        longest = std::max(longest, line.length());
    m.textWidth = static_cast<int>(std::ceil(static_cast<float>(longest) * charWidth_));
    return m;
}

int QorWindowEventViewerModel::calculateRowLines(Postrow *row, const Measure &m) const {
    float reserved = kReservedWidth;
    if (showTimes_)
        reserved += timeStampWidth_ + 12.0f;
    const juce::String text = juce::String::fromUTF8(row->text);
    // Skips the costly layout when everything fits. At width 300 without stamps, 285 is left; a
    // text of 200 with a prefix of 60 fits, so the row has one line plus one per line break.
    if (static_cast<float>(destinationWidth_) - reserved >
        static_cast<float>(m.textWidth) + m.prefixWidth)
        return 1 + text.retainCharacters("\n").length();
    // A view narrower than the prefix would give a negative width: 50 - (15 + 60) is -25, which
    // becomes 1.
    const float width =
        std::max(1.0f, static_cast<float>(destinationWidth_) - (reserved + m.prefixWidth));
    const float height = laid_out(font_, text, width).getHeight();
    // The added 1 keeps a height just short of a whole number of lines from losing one. At font
    // height 12, 35.5 gives 36.5 / 12, cut to 3.
    return std::max(1, static_cast<int>((height + 1.0f) / font_.getHeight()));
}

void QorWindowEventViewerModel::recalculateLastRow() {
    if (rows_.empty())
        return;
    Postrow *last = rows_.back();
    // Overwrites the cached widths, because postrow_appendtext may have lengthened the row's text
    // since it was measured.
    rowCache_[last] = measure(last);
    const int count = calculateRowLines(last, rowCache_[last]);
    if (lines_.size() < rows_.size())
        lines_.push_back(count);
    else
        lines_.back() = count;
}

void QorWindowEventViewerModel::selectionChanged() {
    if (owner_)
        object_method(owner_, gensym("selectionchanged"));
}

void QorWindowEventViewerModel::rowClicked(int row, const juce::MouseEvent &e) {
    if (!owner_ || !e.mods.isPopupMenu())
        return;
    const auto at = e.getScreenPosition();
    object_method(owner_, gensym("contextmenu"), getRow(row),
                  reinterpret_cast<void *>(static_cast<intptr_t>(at.x)),
                  reinterpret_cast<void *>(static_cast<intptr_t>(at.y)));
}

void QorWindowEventViewerModel::rowDoubleClicked(int row) {
    if (owner_)
        object_method(owner_, gensym("rowdoubleclicked"),
                      reinterpret_cast<void *>(static_cast<intptr_t>(row)));
}

// Sends null when the row is out of range or its poster is gone, so the owner also hears that
// there is nothing to tinge.
void QorWindowEventViewerModel::mouseIsOverRow(int row) {
    if (owner_)
        object_method(owner_, gensym("tinge"), postrow_poster(getRow(row)));
}

void QorWindowEventViewerModel::openFiles(const juce::StringArray &files) {
    for (const juce::String &file : files) {
        short path = 0;
        char name[PATH_CHARS_MAX] = {};
        // A file whose path cannot be resolved is skipped, and the rest are still opened.
        if (path_frompathname(file.toRawUTF8(), &path, name) == QERR_NONE)
            dropload(name, path);
    }
}

// The tests run upwards, so each needs only its upper bound. 0.75 gives "< 1 min", 1.9 gives "1
// min", 2.7 is cut to "2 mins", and exactly 5 is still "5 mins".
juce::String QorWindowEventViewerModel::timeStampText(double minutes) {
    if (minutes < 0.5)
        return "< 30 s";
    if (minutes < 1)
        return "< 1 min";
    if (minutes < 2)
        return "1 min";
    if (minutes <= 5)
        return juce::String(static_cast<int>(minutes)) + " mins";
    return ">5 mins";
}

juce::String QorWindowEventViewerModel::getTimeStampForRow(int index) const {
    Postrow *row = getRow(index);
    if (!row)
        return {};
    double now = 0;
    clock_getftime(&now);
    // Times are in milliseconds: a row made 150000 ms ago is 2.5 minutes old and shows "2 mins".
    return timeStampText((now - row->time) / 60000.0);
}

void QorWindowEventViewerModel::setTextFilter(const juce::String &text) {
    if (text == textFilter_)
        return;
    textFilter_ = text;
    checkForRegularExpression();
    filterChanged();
}

void QorWindowEventViewerModel::checkForRegularExpression() {
    if (regex_) {
        object_free(regex_);
        regex_ = nullptr;
    }
    // "/ab/" becomes the pattern "ab", while "//" is too short and stays plain text. If no regex
    // comes back, matches searches for the filter as typed, slashes included.
    if (textFilter_.length() > 2 && textFilter_.startsWithChar('/') &&
        textFilter_.endsWithChar('/'))
        regex_ =
            qorpcre_new(textFilter_.substring(1, textFilter_.length() - 1).toRawUTF8(), nullptr);
}

// A pattern that hits the matcher's limits counts as no match.
bool QorWindowEventViewerModel::matches(const char *text) const {
    if (regex_) {
        atomarray *found = nullptr;
        const qerr err = qorpcre_execute(regex_, text, &found, nullptr);
        if (found)
            object_free(found);
        return err == QERR_NONE && found;
    }
    return juce::String::fromUTF8(text).containsIgnoreCase(textFilter_);
}

// All filters must agree. The text filter passes when either the shown name or the row's text
// matches.
bool QorWindowEventViewerModel::performFilter(Postrow *row) {
    if (textFilter_.isNotEmpty()) {
        symbol *name = postrow_getname(row);
        if (!(name->name[0] && matches(name->name)) && !matches(row->text))
            return false;
    }
    if (kindFilter != -1 && kindFilter != row->kind)
        return false;
    // With no patcher, class or object filter, rows without a living poster still pass. Any such
    // filter needs the poster itself, so those rows drop out below.
    if (patcherList.empty() && !thisPatcher && classList.empty() && objectList.empty())
        return true;
    object *poster = postrow_poster(row);
    if (!poster)
        return false;
    object *p = object_patcher(poster);
    auto listed = [&](object *patcher) {
        return std::find(patcherList.begin(), patcherList.end(), patcher) != patcherList.end();
    };
    // The list widens thisPatcher: with thisPatcher A and a list of B, posters in A or B pass.
    // Without thisPatcher only B passes, and with neither set the patcher does not matter.
    if (thisPatcher ? (p != thisPatcher && !listed(p)) : (!patcherList.empty() && !listed(p)))
        return false;
    // Compares the class recorded at posting, not the shown name, so a patcher's row is matched by
    // jpatcher.
    if (!classList.empty() &&
        std::find(classList.begin(), classList.end(), row->classname) == classList.end())
        return false;
    if (!objectList.empty() &&
        std::find(objectList.begin(), objectList.end(), poster) == objectList.end())
        return false;
    return true;
}

// Appends to rows_ and lines_ together, which keeps their indexes matched. Rows measured under an
// earlier filter reuse their cached widths.
void QorWindowEventViewerModel::add(Postrow *row) {
    rows_.push_back(row);
    auto found = rowCache_.find(row);
    if (found == rowCache_.end())
        found = rowCache_.emplace(row, measure(row)).first;
    lines_.push_back(calculateRowLines(row, found->second));
}

void QorWindowEventViewerModel::applyFilter(size_t first, size_t end) {
    if (!console_)
        return;
    const auto &all = console_->state->rows;
    end = std::min(end, all.size());
    for (size_t i = first; i < end; ++i)
        if (performFilter(all[i]))
            add(all[i]);
}

void QorWindowEventViewerModel::filterChanged() {
    rows_.clear();
    lines_.clear();
    const size_t count = console_ ? console_->state->rows.size() : 0;
    applyFilter(0, count);
    // Counts the console's rows, not the listed ones: if 12 of 100 pass, this is 100.
    rowsSeen_ = count;
}

void QorWindowEventViewerModel::addNewRows() {
    const size_t count = console_ ? console_->state->rows.size() : 0;
    // Fewer rows than already seen means some were removed, so the old position no longer holds
    // and filtering starts over.
    if (count < rowsSeen_) {
        filterChanged();
        return;
    }
    applyFilter(rowsSeen_, count);
    rowsSeen_ = count;
}

// Only empties the lists. thisPatcher and kindFilter stay as they are, and the shown rows change
// only once filterChanged runs.
void QorWindowEventViewerModel::clearFilterList() {
    patcherList.clear();
    classList.clear();
    objectList.clear();
}

void QorWindowEventViewerModel::forgetMeasurements() {
    // The cache is keyed by row address, and a new row may be made where a freed one was and would
    // inherit its widths. Name widths depend only on symbol and font, so they stay.
    rowCache_.clear();
    filterChanged();
}

} // namespace qor
