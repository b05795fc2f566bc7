#pragma once
// A colour chooser: three sliders stacked in its area (hue, saturation and
// brightness), each over a gradient of what moving it would give. The colour
// is held as red, green and blue from 0 to 1, written to a bound three-float
// variable and reported through the button's callback. The sliders belong to
// the chooser, not to the window's list: the chooser passes input to them.
#include "MWinButton.h"

class MWinHorzScrollbar;

#define MWIN_COLOUR_IMAGE_W 256
#define MWIN_COLOUR_IMAGE_H 32
#define MWIN_COLOUR_IMAGE_SIZE (MWIN_COLOUR_IMAGE_W * MWIN_COLOUR_IMAGE_H * 3)

class MWinColour : public MWinButton
{
  public:
    MWinColour(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, const char* caption, float x, float y,
               float w, float h);
    ~MWinColour() override;

    void PositionUpdated() override;
    void Render() override;
    char HandleMouseButtonPressed(char button, char pressed, char extra) override;
    char HandleDoubleClick(char button) override;
    void CancelPress() override;
    char HandleMouseMove() override;
    char HandleMouseWheel(int count) override;
    char HandleKeyDown(int key) override;
    char IsCapturingInput() override;
    void MouseEntered() override;
    void MouseLeft() override;

    // Outside 0 to 1 (without a bound variable) or not a number: refused.
    bool Set(float r, float g, float b, char notify);
    // Null sets white.
    bool SetColourVec(const float* rgb, char notify);
    bool RegisterColourVariable(float* rgb);
    void UpdateFromRegisteredVariable(char notify);
    void UpdateFromScrollbars(char notify);
    void CreateScrollbarsIfNeeded();
    // Rebuilds the gradients (after the hue table was made).
    void UpdateColourFromHSB(char notify);

    void GetColour(float* rgb) const;
    float GetHuePosition() const { return m_hue; }
    float GetSaturation() const { return m_saturation; }
    float GetBrightness() const { return m_brightness; }
    MWinHorzScrollbar* GetScrollbar(int n) const { return n >= 0 && n < 3 ? m_sliders[n] : nullptr; }
    const unsigned char* GetGradient(int n) const { return n >= 0 && n < 3 ? m_images[n] : nullptr; }

    // The sliders' callback: user is the slider's index, context the chooser.
    static void ScrollbarCallback(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value, void* context);

  private:
    void UpdateColour();
    void UpdateScrollbarsFromColour();
    void BuildGradients();
    void WriteColourVariable();
    bool AnySliderDragging() const;
    // In a window with a controller the sliders' callbacks reach only the
    // controller: the chooser follows their positions itself.
    void FollowSlidersForController();

    float m_rgb[3] = {0.5f, 0.5f, 0.5f};
    float m_var_scale = 1, m_var_offset = 0;
    float m_hue = 127.5f, m_saturation = 0.5f, m_brightness = 0.5f;
    unsigned char* m_images[3] = {nullptr, nullptr, nullptr};
    MWinHorzScrollbar* m_sliders[3] = {nullptr, nullptr, nullptr};
    float* m_colour_var = nullptr;
};
