/*
** objects/widgets/svg_button_component.h
** The view of an "svgcolor" box: its drawing recoloured by the box's
** tables for the pointer and the on state, fitted into the box, at the
** opacity the pulse gives it. Recoloured copies are kept per state table
** until the tables or the file change, so hovering and pulsing never
** recolour again; the fitted copies are kept as pixels too, which the
** pulse blends at its opacity. It tells the box's clients what the mouse does and
** drags the box as a drop source. With a named drawing it cannot read it
** fills its area in the colour its tables give black. Main thread only.
*/
#pragma once

#include "graphics/svg/drawable_remapper.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

struct t_svgcolor;

class SvgButtonComponent : public juce::Component, public juce::Timer, public juce::TooltipClient {
public:
    SvgButtonComponent(t_svgcolor *box, object *view, symbol *filename);
    ~SvgButtonComponent() override;

    void setFilename(symbol *filename);
    // Drops the file's cached drawing and reads it again.
    void reload();
    // The tables changed: the kept copies go.
    void remapsChanged();
    void setToggle(bool toggle) { toggle_ = toggle; }
    void setState(int state);
    int getState() const { return state_; }
    void setKeepAspect(bool keep);
    void setDrawContentArea(bool draw);
    void setPulsating(bool on);
    float getAlpha() const { return alpha_; }
    bool hasDrawing() const;

    void mouseMove(const juce::MouseEvent &) override {}
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void timerCallback() override;
    juce::String getTooltip() override;

    // The state table the next paint applies.
    int chosenTable() const;

private:
    const juce::Drawable *copyFor(int table);
    void paintWithoutDrawing(juce::Graphics &, int table);
    void notify(const char *what);

    t_svgcolor *box_;
    object *view_;
    symbol *filename_;
    std::unique_ptr<DrawableRemapper> remapper_;
    std::array<std::unique_ptr<juce::Drawable>, 5> copies_; // by chosen table
    struct Rendered {
        juce::Image image;
        std::array<juce::Image, 11> faded; // by pulse step: 1 - 0.05 step
        juce::Rectangle<int> size;
        juce::Rectangle<float> target;
        float scale = 1;
    };
    std::array<Rendered, 5> rendered_; // the copies fitted, by chosen table
    bool toggle_ = false;
    int state_ = 0;
    bool keepAspect_ = true;
    float alpha_ = 1.0f;
    bool drawContentArea_ = false;
    float alphaStep_ = 0.05f;
    bool over_ = false;
    bool down_ = false;
};
