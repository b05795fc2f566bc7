#pragma once
// A decorative frame that groups other buttons of a window: with a caption, a
// title bar carrying the caption above a body; without one, a single framed
// background. It takes no clicks and never the keyboard focus; keys pressed
// over it go to its key callback.
#include "MWinButton.h"

class MWinFrameButton : public MWinButton
{
  public:
    MWinFrameButton(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, const char* caption, float x,
                    float y, float w, float h);
    ~MWinFrameButton() override;

    void PositionUpdated() override;
    void Render() override;
    char HandleMouseButtonPressed(char button, char pressed, char extra) override;
    void CancelPress() override;
    char HandleMouseMove() override;
    char HandleKeyDown(int key) override;
    char IsCapturingInput() override;
    void MouseEntered() override;
    void MouseLeft() override;
};
