/*
** browser/results/photo2_component.cpp
** One tile of a "photogrid" box: its picture, its painting, its pointer
** handling, its preview and its drag.
*/
#include "browser/results/photo2_component.h"

#include "browser/results/photo2_component_cache.h"
#include "browser/results/photo_grid2_content_component.h"
#include "browser/results/result_context_menu.h"
#include "browser/results/result_drag.h"

#include "graphics/surface/surface_record.h"
#include "graphics/svg/svg_record.h"
#include "graphics/text/font_resolver.h"

#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws one tile of a picture grid and turns pointer events on it into selection, preview, menu
// and drag requests. The picture or drawing is loaded on the first paint that needs it and then
// kept, and a failure is remembered so that later paints show a substitute instead of trying
// again. Pointer handlers mostly change a few state flags and ask for a repaint, and paintTile
// reads those flags. The tile reaches its box through the content component, so a tile without
// content has no box and its handlers do little or nothing.
symbol *sym(const char *text) { return gensym(text); }

juce::Colour interface_colour(const char *name, juce::Colour otherwise) {
    jrgba c = {0, 0, 0, 0};
    if (jcolor_getcolor(sym(name), &c, nullptr) != QERR_NONE)
        return otherwise;
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Looks at the last four characters only and ignores case, so "A.SVG" counts as a drawing.
bool ends_with_svg(const std::string &name) {
    return name.size() >= 4 && juce::String(name.c_str() + name.size() - 4).equalsIgnoreCase(".svg");
}

// The picture a surface holds, the surface freed.
juce::Image taken(t_jsurface *surface) {
    if (!surface)
        return {};
    // The image shares its pixels by reference count, so this copy keeps them alive when the
    // surface is destroyed.
    juce::Image image = surface->image;
    jgraphics_surface_destroy(surface);
    return image;
}

// The value may be stored as a string or as a symbol, so both are tried. The pointer returned is
// borrowed, to be used before the dictionary is freed.
const char *text_of(dictionary *d, const char *key) {
    const char *text = nullptr;
    if (dictionary_getstring(d, sym(key), &text) == QERR_NONE && text)
        return text;
    symbol *s = nullptr;
    if (dictionary_getsym(d, sym(key), &s) == QERR_NONE && s)
        return s->name;
    return nullptr;
}

// The stored picture of a snippet file: its "patcher", that dictionary's
// "snippetinfo", and the base64 "image" of that.
juce::Image snippet_picture(const char *filename, int16_t path) {
    dictionary *file = nullptr;
    if (dictionary_read(filename, path, &file) != QERR_NONE || !file)
        return {};
    juce::Image image;
    object *patcher = nullptr, *info = nullptr;
    if (dictionary_getdictionary(file, sym("patcher"), &patcher) == QERR_NONE && patcher &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), sym("snippetinfo"), &info) ==
            QERR_NONE &&
        info)
        if (const char *text = text_of(reinterpret_cast<dictionary *>(info), "image"))
            image = taken(jgraphics_image_surface_create_from_base64(text, (unsigned long)std::strlen(text)));
    // The inner dictionaries and the text belong to this one, so it is freed only after the image
    // has been decoded, and they are not freed separately.
    object_free(file);
    return image;
}

} // namespace

// Nothing is read from disk here. svg_ is worked out from filename_, which therefore has to be
// declared before it in the class.
Photo2Component::Photo2Component(PhotoGrid2ContentComponent *content, int index, const char *filename,
                                 int16_t path, bool previews)
    : content_(content), index_(index), filename_(filename ? filename : ""), path_(path),
      svg_(ends_with_svg(filename_)), previews_(previews) {}

Photo2Component::~Photo2Component() { stopTimer(); }

t_photogrid *Photo2Component::box() const { return content_ ? content_->getBox() : nullptr; }

// Moves the tile to another place or detaches it with a null content. Hover, press, drag and
// preview state start afresh, while the thumbnail, the drawing and a recorded failure stay, so a
// tile put back need not load again.
void Photo2Component::setContent(PhotoGrid2ContentComponent *content, int index) {
    content_ = content;
    index_ = index;
    stopTimer();
    hovered_ = overButton_ = mouseDown_ = dragging_ = false;
    alpha_ = step_ = 0;
    started_ = playing_ = false;
}

bool Photo2Component::isOnScreen() const {
    // The bounds are relative to the parent, so the visible area has to be in the content's own
    // coordinates.
    return content_ && content_->isShowing() && content_->visibleArea().intersects(getBounds());
}

// Gives the square part of the picture that fills the tile. A picture of 300 by 200 gives a side
// of 200, starting at x = 50 when centred and at the left edge otherwise.
juce::Rectangle<int> Photo2Component::fillSource(int iw, int ih, bool centred) {
    const int side = std::min(iw, ih);
    if (!centred)
        return {0, 0, side, side};
    if (iw > ih)
        return {iw / 2 - side / 2, 0, side, side};
    return {0, ih / 2 - side / 2, side, side};
}

// Gives the area a whole picture takes, from the top left corner. In a tile of 100 by 100, a
// picture of 400 by 200 becomes 100 by 50, one of 50 by 200 becomes 25 by 100, and one of 50 by 40
// keeps its size, since small pictures are not enlarged.
juce::Rectangle<int> Photo2Component::fitArea(int iw, int ih, int w, int h) {
    if (iw <= 0 || ih <= 0)
        return {};
    const double a = double(iw) / ih;
    if (iw >= w && ih >= h)
        return a > 1 ? juce::Rectangle<int>(0, 0, w, int(h / a)) : juce::Rectangle<int>(0, 0, int(w * a), h);
    if (iw <= w && ih <= h)
        return {0, 0, iw, ih};
    if (iw < w)
        return {0, 0, int(double(iw) * h / ih), h};
    return {0, 0, w, int(double(ih) * w / iw)};
}

juce::Image Photo2Component::scaled(const juce::Image &picture, int w, int h, juce::Colour background, bool fit,
                                    bool centred) {
    if (!picture.isValid() || w <= 0 || h <= 0)
        return {};
    juce::Image out(picture.hasAlphaChannel() ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
    juce::Graphics g(out);
    // The background shows wherever a fitted picture leaves room or the picture itself is
    // transparent.
    g.fillAll(background);
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    const int iw = picture.getWidth(), ih = picture.getHeight();
    // Centring matters only when filling; a fitted picture stays at the top left.
    if (!fit) {
        const juce::Rectangle<int> from = fillSource(iw, ih, centred);
        g.drawImage(picture, 0, 0, w, h, from.getX(), from.getY(), from.getWidth(), from.getHeight());
    } else {
        const juce::Rectangle<int> to = fitArea(iw, ih, w, h);
        g.drawImage(picture, to.getX(), to.getY(), to.getWidth(), to.getHeight(), 0, 0, iw, ih);
    }
    return out;
}

// The supplier's picture when the box has one, else one by the box's kind.
juce::Image Photo2Component::picture(int index) {
    t_photogrid *x = box();
    if (!x)
        return {};
    // A supplier has the last word: if it gives no surface, or does not answer the question, the
    // result is empty and the box's kind is not tried.
    if (x->imagesupplier) {
        t_jsurface *surface = nullptr;
        qor::results::ask_object(x->imagesupplier, sym("supplyimage"), qlong(index), filename_.c_str(),
                                 qlong(path_), &surface);
        return taken(surface);
    }
    if (filename_.empty())
        return {};
    if (x->kind == sym("imagefile"))
        return taken(jgraphics_image_surface_create_from_file(filename_.c_str(), path_));
    if (x->kind == sym("snippetfile"))
        return snippet_picture(filename_.c_str(), path_);
    return {};
}

bool Photo2Component::makeThumbnail(int w, int h) {
    t_photogrid *x = box();
    if (!x || w <= 0 || h <= 0)
        return false;
    const juce::Image image = picture(index_);
    if (!image.isValid()) {
        // An error is posted only where a picture could be expected; a tile without a file name,
        // or a box of another kind without a supplier, fails silently.
        if (!filename_.empty() && (x->imagesupplier || x->kind == sym("imagefile") || x->kind == sym("snippetfile")))
            object_error(&x->b.b_ob, "no picture could be made of \"%s\"", filename_.c_str());
        return false;
    }
    // The size of the original is noted here because the thumbnail no longer tells it.
    pictureWidth_ = image.getWidth();
    pictureHeight_ = image.getHeight();
    thumbnail_ = scaled(image, w, h, qor::photogrid::colour(x->imagebgcolor), x->scalingmode != 0,
                        x->centeringmode != 0);
    return thumbnail_.isValid();
}

// A drawing recoloured: its black becomes the results' light row colour,
// so that it reads on the browser's dark tiles in every theme. The copy is
// made again only when that colour changes.
void Photo2Component::paintSvg(juce::Graphics &g, const juce::Drawable *drawing, juce::Rectangle<float> within) {
    const juce::Colour to = interface_colour("patcherbrowser_results_lightrowbg", juce::Colours::white);
    // The tile's own drawing and the failure sign share this one slot, so the source pointer is
    // part of the test along with the colour.
    if (!remapped_ || remappedTo_ != to || remappedFrom_ != drawing) {
        DrawableRemapper remapper(drawing);
        remapper.setMapColor(juce::Colours::black, to);
        remapped_ = remapper.createRemappedCopy();
        remappedTo_ = to;
        remappedFrom_ = drawing;
    }
    if (remapped_)
        remapped_->drawWithin(g, within, juce::RectanglePlacement::centred, 1.0f);
}

void Photo2Component::paintTitle(juce::Graphics &g, juce::Colour colour) {
    t_photogrid *x = box();
    if (!x)
        return;
    char *title = nullptr, *subtitle = nullptr;
    qlong mustfree = 0;
    // When the box does not answer, the pointers stay null and the texts come out empty.
    qor::results::ask_object(&x->b.b_ob, sym("gettext"), qlong(index_), &title, &subtitle, &mustfree);
    // The text is copied into a String here, which is why the title can be freed before drawing.
    const juce::String shownTitle = juce::String::fromUTF8(title ? title : "");
    const juce::String shownSubtitle = juce::String::fromUTF8(subtitle ? subtitle : "");
    if (title && mustfree)
        sysmem_freeptr(title);
    const int w = getWidth() - 2, half = (getHeight() - 2) / 2;
    g.setColour(colour);
    g.setFont(qor::resolved_font(sym("Arial"), 12.0f, true, false));
    if (shownSubtitle.isEmpty()) {
        g.drawText(shownTitle, 1, half, w, half, juce::Justification::centred, true);
        return;
    }
    g.drawText(shownTitle, 1, 1, w, half, juce::Justification::centred, true);
    g.setFont(qor::resolved_font(sym("Arial"), 12.0f, false, false));
    g.drawText(shownSubtitle, 1, half, w, half, juce::Justification::centred, true);
}

void Photo2Component::paintPlayButton(juce::Graphics &g) {
    const int w = getWidth();
    g.setColour(juce::Colours::white.withAlpha(overButton_ ? 0.8f : 0.6f));
    g.drawEllipse(playButton(w).toFloat(), 4.0f);
    const float x = float(w / 2 - 5);
    // Two bars show while a preview plays, a triangle otherwise. In a tile 100 wide x is 45, so
    // the bars cover 45 to 49 and 51 to 55.
    if (started_ && playing_) {
        g.fillRect(x, 27.0f, 4.0f, 10.0f);
        g.fillRect(x + 6, 27.0f, 4.0f, 10.0f);
        return;
    }
    juce::Path triangle;
    triangle.addTriangle(x + 1, 27, x + 10, 32, x + 1, 37);
    g.fillPath(triangle);
}

// The tile's own file read as a drawing, once; a file that gives none
// fails the tile.
void Photo2Component::loadDrawing() {
    if (t_jsvg *svg = jsvg_create_from_file(filename_.c_str(), path_)) {
        // The drawing is copied because the original goes with the svg object destroyed just
        // below.
        if (svg->drawable)
            drawing_ = svg->drawable->createCopy();
        jsvg_destroy(svg);
    }
    if (!drawing_) {
        failed_ = true;
        if (t_photogrid *x = box())
            object_error(&x->b.b_ob, "no drawing could be read from \"%s\"", filename_.c_str());
    }
}

// Paints the tile in layers: the picture, then the hover shade with its title, then the selection
// frame. With asDragged set only the picture is painted, so a drag image carries no hover or
// selection marks.
void Photo2Component::paintTile(juce::Graphics &g, bool asDragged) {
    t_photogrid *x = box();
    const int w = getWidth(), h = getHeight();
    // The thumbnail is two pixels smaller each way, so a tile this small has no room for one.
    // Leaving here also keeps a tile that has no size yet from being marked as failed.
    if (!x || w <= 2 || h <= 2)
        return;
    if (svg_ && !failed_ && !drawing_)
        loadDrawing();
    if (svg_ && drawing_)
        paintSvg(g, drawing_.get(), juce::Rectangle<float>(0, 0, float(w), float(h)));
    if (!svg_ && !thumbnail_.isValid() && !failed_ && !makeThumbnail(w - 2, h - 2))
        failed_ = true;
    // The sign takes the middle 60 percent, from 20 to 80 in a tile 100 wide. The title is shown
    // without hovering, and the return skips the shade and the selection frame.
    if (failed_) {
        const juce::Drawable *no = static_cast<const juce::Drawable *>(jsvg_load_drawable(sym("no.svg"), nullptr));
        if (no)
            paintSvg(g, no, juce::Rectangle<float>(0.2f * w, 0.2f * h, 0.6f * w, 0.6f * h));
        paintTitle(g, juce::Colours::white);
        return;
    }
    if (!svg_) {
        // Only a tile with a cache key reports that it was painted.
        if (Photo2ComponentCache *cache = cacheKey_ ? Photo2ComponentCache::get() : nullptr)
            cache->painted(this);
        juce::Image shown = thumbnail_;
        // Once a preview has started, each paint asks for the current picture. The thumbnail stays
        // in reserve for when none comes, and an empty answer ends the playing state only if no
        // read is pending.
        if (previews_ && started_) {
            const juce::Image fresh = scaled(picture(index_), w - 2, h - 2, qor::photogrid::colour(x->imagebgcolor),
                                             x->scalingmode != 0, x->centeringmode != 0);
            if (fresh.isValid())
                shown = fresh;
            else if (!x->readpending)
                playing_ = false;
        }
        g.drawImage(shown, 0, 0, shown.getWidth(), shown.getHeight(), 1, 1, w - 2, h - 2);
    }
    if (asDragged)
        return;
    if (alpha_ > 0) {
        g.setColour(juce::Colour(40, 40, 40).withAlpha(alpha_));
        g.fillRect(0, 0, w - 2, h - 2);
        if (hovered_) {
            paintTitle(g, juce::Colours::white);
            if (previews_)
                paintPlayButton(g);
        }
    }
    // Checked on every paint, so a change of selection shows only after the tile is repainted.
    if (content_ && content_->getSelection().contains(index_)) {
        g.setColour(interface_colour("patcher_box_selection", juce::Colours::blue));
        g.drawRect(juce::Rectangle<int>(0, 0, int(w - 1.5), int(h - 1.5)), 3);
    }
}

void Photo2Component::paint(juce::Graphics &g) { paintTile(g, false); }

void Photo2Component::mouseEnter(const juce::MouseEvent &) {
    if (content_)
        content_->tileEntered(index_);
    hovered_ = true;
    // The shade starts one step in rather than at zero, so the repaint below already shows the
    // hover.
    alpha_ = step_ = kHoverStep;
    startTimer(kHoverPeriodMs);
    repaint();
}

void Photo2Component::mouseExit(const juce::MouseEvent &) {
    // Clearing the flag drops the title and button at the next repaint, while the timer takes the
    // shade down step by step.
    hovered_ = overButton_ = false;
    step_ = -kHoverStep;
    startTimer(kHoverPeriodMs);
}

void Photo2Component::timerCallback() {
    // Repeated float additions may miss the limit by a hair, so the test allows 1e-4, and the
    // value is then set exactly to the end it reached.
    if ((step_ > 0 && alpha_ >= kHoverMost - 1e-4f) || (step_ < 0 && alpha_ <= 1e-4f)) {
        alpha_ = step_ > 0 ? kHoverMost : 0.0f;
        stopTimer();
        return;
    }
    if (step_ == 0)
        return;
    alpha_ += step_;
    repaint();
}

void Photo2Component::mouseMove(const juce::MouseEvent &e) {
    const bool over = previews_ && playButton(getWidth()).contains(e.getPosition());
    // Repaints only when the pointer crosses the button's edge, not on every move.
    if (over == overButton_)
        return;
    overButton_ = over;
    repaint();
}

// Turning the preview off clears only playing_. started_ stays set, so the tile goes on asking for
// the current picture instead of going back to its thumbnail.
void Photo2Component::play(bool on) {
    playing_ = on;
    if (on)
        started_ = true;
    if (content_)
        content_->setPreviewing(index_);
    t_photogrid *x = box();
    if (x && x->imagesupplier)
        qor::results::ask_object(x->imagesupplier, sym("playpreview"), &x->b.b_ob, qlong(index_), filename_.c_str(),
                                 qlong(path_), qlong(on ? 1 : 0));
}

void Photo2Component::mouseDown(const juce::MouseEvent &e) {
    t_photogrid *x = box();
    if (!x)
        return;
    if (e.mods.isPopupMenu()) {
        // The menu's loop may take the grid, or the box, away.
        const int index = index_;
        // The pointer turns null if the tile is deleted while the menu is open, so it has to be
        // tested before box() is called. Comparing the box also catches a tile that was detached
        // or moved meanwhile.
        juce::Component::SafePointer<Photo2Component> self(this);
        const int chosen = qor::results::context_menu_choice(&x->b.b_ob, sym("getcontextmenu"), qlong(index));
        // Menu choices count from 1, with 0 for none, while the box is given a position from 0:
        // choice 3 is sent as 2.
        if (chosen > 0 && self && box() == x)
            qor::results::ask_object(&x->b.b_ob, sym("contextmenu"), qlong(index), qlong(chosen - 1));
        return;
    }
    mouseDown_ = true;
    // A press on the button only toggles the preview; it neither changes the selection nor sends
    // the press to the box.
    if (previews_ && playButton(getWidth()).contains(e.getPosition())) {
        play(!playing_);
        repaint();
        return;
    }
    // A box was found above, so content_ is not null here. The selection changes first, so the
    // box's "mouse" method already sees the new one.
    content_->selectByModifiers(index_, e.mods);
    // The last argument is 1 for a press and 0 for the release sent by mouseUp; a double click
    // arrives with a count of 2.
    qor::results::ask_object(&x->b.b_ob, sym("mouse"), qlong(index_), qlong(e.getNumberOfClicks()), qlong(1));
}

void Photo2Component::mouseUp(const juce::MouseEvent &) {
    mouseDown_ = false;
    if (t_photogrid *x = box()) {
        qor::results::ask_object(&x->b.b_ob, sym("mouse"), qlong(index_), qlong(0), qlong(0));
        // Sent at every release with or without a drag, so a receiver cannot count on an earlier
        // "dragstart".
        qor::results::ask_object(&x->b.b_ob, sym("dragend"));
    }
    dragging_ = false;
    repaint();
}

void Photo2Component::mouseDrag(const juce::MouseEvent &e) {
    t_photogrid *x = box();
    // dragging_ stays set until the release, which allows one drag for each press. A failed tile
    // cannot be dragged.
    if (!x || dragging_ || failed_ || !e.mouseWasDraggedSinceMouseDown())
        return;
    const juce::String description =
        qor::results::drag_description(&x->b.b_ob, sym("getdrag"), content_->getSelection().indices());
    if (description.isEmpty())
        return;
    // Set before the container and image are checked, so a failure there is not tried again until
    // the next press, whereas an empty description is asked for again at the next move.
    dragging_ = true;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    juce::Point<int> offset;
    juce::Image image = content_->dragImage(index_, offset);
    if (!image.isValid())
        return;
    image.multiplyAllAlphas(0.6f);
    // Sent only once the description, container and image are all at hand.
    qor::results::ask_object(&x->b.b_ob, sym("dragstart"));
    // Keeps the image under the pointer where the tile was grabbed. An offset of (10, 0) and a
    // press at (20, 30) put the image's corner at (-30, -30) from the pointer.
    const juce::Point<int> fromPointer = -(offset + e.getMouseDownPosition());
    container->startDragging(description, this, juce::ScaledImage(image), true, &fromPointer);
}
