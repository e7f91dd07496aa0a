/*
** browser/results/photo2_component.h
** One tile of a "photogrid" box: a square thumbnail of an image file, an
** SVG drawing, a snippet's stored picture or a frame the image supplier
** hands over, scaled to fill or fit the tile; its title and play button
** under a fading overlay while the pointer is over it, its selection
** frame, its presses, previews and drags. A tile made from a result
** belongs to the tile cache and may move between grids; one added by
** name or by a drop belongs to the grid that made it.
*/
#pragma once

#include "browser/results/photogrid_record.h"

#include "graphics/svg/drawable_remapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>
#include <string>

class PhotoGrid2ContentComponent;
class Photo2ComponentCache;

class Photo2Component : public juce::Component, private juce::Timer {
public:
    static constexpr float kHoverStep = 0.2f;
    static constexpr float kHoverMost = 0.4f;
    static constexpr int kHoverPeriodMs = 100;

    Photo2Component(PhotoGrid2ContentComponent *content, int index, const char *filename, int16_t path,
                    bool previews);
    ~Photo2Component() override;

    // Where a picture iw x ih goes in a w x h thumbnail: in fill mode the
    // square of the picture that covers it (centred along the longer
    // side, or from the top-left corner), in fit mode the whole picture
    // at the thumbnail's top-left corner keeping its proportions.
    static juce::Rectangle<int> fillSource(int iw, int ih, bool centred);
    static juce::Rectangle<int> fitArea(int iw, int ih, int w, int h);
    // The thumbnail of a picture: `background` behind it, the picture
    // scaled into it by the box's modes with medium resampling.
    static juce::Image scaled(const juce::Image &picture, int w, int h, juce::Colour background, bool fit,
                              bool centred);
    // The play button's area in a tile w wide.
    static juce::Rectangle<int> playButton(int w) { return {w / 2 - 12, 20, 24, 24}; }

    // Moving into a grid (null: into none) under an index of it.
    void setContent(PhotoGrid2ContentComponent *content, int index);
    PhotoGrid2ContentComponent *getContent() const { return content_; }
    int getIndex() const { return index_; }
    const std::string &getFileName() const { return filename_; }
    int16_t getPath() const { return path_; }

    // Whether the tile cache holds it.
    bool isCached() const { return cacheKey_ != nullptr; }
    bool hasThumbnail() const { return thumbnail_.isValid(); }
    const juce::Image &getThumbnail() const { return thumbnail_; }
    bool hasFailed() const { return failed_; }
    bool isSvg() const { return svg_; }
    juce::Point<int> getPictureSize() const { return {pictureWidth_, pictureHeight_}; }
    float getOverlayAlpha() const { return alpha_; }
    bool isHovered() const { return hovered_; }
    bool isPreviewStarted() const { return started_; }
    bool isPlaying() const { return playing_; }
    void stopPreview() { started_ = playing_ = false; }
    void clearPlaying() { playing_ = false; }
    // Whether a grid shows it within its viewport now.
    bool isOnScreen() const;

    // The tile as the grid shows it, or as a drag shows it (no frame, no
    // overlay).
    void paintTile(juce::Graphics &g, bool asDragged);
    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    // One step of the hover fade.
    void timerCallback() override;
    bool isFading() const { return isTimerRunning(); }

private:
    friend class Photo2ComponentCache;

    t_photogrid *box() const;
    bool makeThumbnail(int w, int h);
    juce::Image picture(int index);
    void paintSvg(juce::Graphics &g, const juce::Drawable *drawing, juce::Rectangle<float> within);
    void paintTitle(juce::Graphics &g, juce::Colour colour);
    void paintPlayButton(juce::Graphics &g);
    void play(bool on);
    void loadDrawing();

    PhotoGrid2ContentComponent *content_;
    int index_;
    bool mouseDown_ = false;
    bool dragging_ = false;
    std::string filename_;
    int16_t path_;
    juce::Image thumbnail_;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    bool failed_ = false;
    bool svg_ = false;
    bool hovered_ = false;
    bool started_ = false;
    bool playing_ = false;
    bool previews_ = false;
    bool overButton_ = false;
    float alpha_ = 0;
    float step_ = 0;
    std::unique_ptr<juce::Drawable> drawing_;
    std::unique_ptr<juce::Drawable> remapped_;
    juce::Colour remappedTo_;
    const juce::Drawable *remappedFrom_ = nullptr;

    // The cache's bookkeeping.
    symbol *cacheKey_ = nullptr;
    bool aged_ = false;
    std::list<Photo2Component *>::iterator age_;
};
