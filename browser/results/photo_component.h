/*
** browser/results/photo_component.h
** One tile of a legacy photo grid: a file's picture scaled to the tile
** once, or what the owner paints for an item it manages; its pointer
** handling, its drag and its tooltip (the file name, under the tile).
*/
#pragma once

#include "graphics/lookandfeel/qor_tooltip_client.h"

#include "qor/jgraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

class PhotoGridContentComponent;

class PhotoComponent : public juce::Component, public QorTooltipClient {
public:
    PhotoComponent(PhotoGridContentComponent *content, int index, const char *filename, int16_t path);
    ~PhotoComponent() override;

    int getIndex() const { return index_; }
    bool hasSurface() const { return surface_ != nullptr; }
    bool hasThumbnail() const { return thumbnail_.isValid(); }
    int getSurfaceWidth() const { return surfaceWidth_; }
    int getSurfaceHeight() const { return surfaceHeight_; }
    double getLastPaintWidth() const { return paintWidth_; }

    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;

    juce::String getTooltip() override;
    void updateTooltipBounds(const juce::String &text, juce::Point<int> position, juce::Rectangle<int> area,
                             juce::Rectangle<int> &bounds) override;

private:
    void report(const char *selector, const juce::MouseEvent &e);
    void paintByOwner(juce::Graphics &g);
    void paintTile(juce::Graphics &g, bool framed);

    PhotoGridContentComponent *content_;
    t_jsurface *surface_ = nullptr;
    int index_;
    bool mouseDown_ = false;
    bool dragging_ = false;
    std::string filename_;
    int16_t path_;
    juce::Image thumbnail_;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    double paintWidth_ = 0;
};
