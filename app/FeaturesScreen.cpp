/*
 * Shows a list of feature pages one at a time, each with a title, heading, picture and optional
 * action link. AddFeature fills the list, which owns the texts until RemoveAllFeatures, and
 * m_current picks the page, with -1 for none. StartingCB and Page both load the current picture
 * before ShowFeature puts the page on the buttons. StartPulse holds back the Done button while
 * TickCB throbs the action button. Leaving through Done empties the list, so it has to be filled
 * again before the next showing.
 */
#include "FeaturesScreen.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngMisc.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "Various.h"

namespace
{
// text_r serves for red, green and blue alike, so a row can only have grey text, from 0 for black
// to 1 for white.
#define FEATURES_ROW(member, id, kind, texbut, caption, x, y, w, h, text_r, text_a, sx, sy)                            \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", text_r, text_r, text_r, text_a, sx, sy, 1, 0, 0, 0, 0,  \
            0, 0                                                                                                       \
    }

// clang-format off
const _ScreenRow k_features_rows[] = {
    FEATURES_ROW(FEATURES_TITLE, "Title", MWIN_BUTTON_STATIC, "Back1", "FEATURE", 55, 15, 530, 45, 1, 0.8f, 1.6f,
                 1.74f),
    FEATURES_ROW(FEATURES_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 55, 65, 530, 400, 0, 0.7f, 0.9f, 1.8f),
    FEATURES_ROW(FEATURES_HEADING, "Heading", MWIN_BUTTON_STATIC, "Black", "Heading", 105, 75, 430, 35, 1, 0.75f, 1.3f,
                 1.42f),
    FEATURES_ROW(FEATURES_PICFRAME, "PicFrame", MWIN_BUTTON_STATIC, "Back3", "", 74, 127, 492, 281, 1, 0.7f, 1, 1.1f),
    FEATURES_ROW(FEATURES_PIC, "Pic", MWIN_BUTTON_STATIC, "Black", "", 75, 130, 490, 275, 1, 0.7f, 1, 1.1f),
    FEATURES_ROW(FEATURES_PREV, "Prev", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "<", 75, 75, 25, 35, 1, 0.7f, 1, 1.1f),
    FEATURES_ROW(FEATURES_NEXT, "Next", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", ">", 540, 75, 25, 35, 1, 0.7f, 1,
                 1.1f),
    FEATURES_ROW(FEATURES_ACTION, "Action", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Action", 65, 425, 125, 30, 1,
                 0.7f, 1, 1.1f),
    FEATURES_ROW(FEATURES_DONE, "Done", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 515, 425, 60, 30, 1, 0.7f, 1,
                 1.1f),
};
// clang-format on
const _ScreenTable k_features_normal = {
    0, 0, 640, 480, k_features_rows, (int)(sizeof(k_features_rows) / sizeof(k_features_rows[0]))};
// Only the first of the five layout entries has a table; the other four are null.
const _ScreenDef k_features_def = {"Features",
                                   "MainWin",
                                   0,
                                   "MWIN_TEXBUT_NONE",
                                   "MWIN_TEXBUT_NONE",
                                   "",
                                   {&k_features_normal, nullptr, nullptr, nullptr, nullptr},
                                   FEATURES_NUM_MEMBERS};

// Null stays null and does not become an empty string. ShowFeature relies on the difference: a
// null action hides its button, while an empty one still shows it.
char* CopyText(const char* text)
{
    return text ? EngMallocStringFromString(text, 1, ENG_FN) : nullptr;
}

// Loops over the addresses of the members, so that each pointer is cleared in the record itself
// and not just in a copy.
void FreeTexts(_FeatureInfo* feature)
{
    for (char** text : {&feature->Title, &feature->Heading, &feature->Picture, &feature->Action, &feature->Link})
    {
        EngFree(*text, 0, ENG_FN);
        *text = nullptr;
    }
}
} // namespace

FeaturesCollectionController::FeaturesCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_features_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* FeaturesCollectionController::GetDef()
{
    return &k_features_def;
}

// Starts without a page and without a pulse, which an end time of exactly 0.0 marks, and with
// arrows that stay active at both ends of the list.
FeaturesCC::FeaturesCC(MWinScreens* screens)
    : FeaturesCollectionController(screens), m_current(-1), m_fixed_navigation(1), m_later_caption(0), m_pulse_end(0.0),
      m_pulse_phase(0.0f)
{
}

FeaturesCC::~FeaturesCC()
{
    Cleanup();
}

// Stores copies, so the caller keeps ownership of its own strings. Any argument may be null.
bool FeaturesCC::AddFeature(const char* title, const char* heading, const char* picture, const char* action,
                            const char* link)
{
    _FeatureInfo feature;
    memset(&feature, 0, sizeof(feature));
    // The count before adding is the position the record will get: with three entries present it
    // is 3. GetFeature and RemoveAllFeatures compare the two to detect a damaged record.
    feature.Index = m_features.GetNumEntries();
    feature.Title = CopyText(title);
    feature.Heading = CopyText(heading);
    feature.Picture = CopyText(picture);
    feature.Action = CopyText(action);
    feature.Link = CopyText(link);
    // The list did not take the record, so the copies have to be freed here or they would leak.
    if (m_features.Add(&feature, (int)sizeof(feature)) < 0)
    {
        FreeTexts(&feature);
        return false;
    }
    return true;
}

// Returns the list's own entry, or null for a bad index or a damaged record. Callers must not free
// it or keep it beyond RemoveAllFeatures.
_FeatureInfo* FeaturesCC::GetFeature(int index)
{
    if (index < 0 || index >= m_features.GetNumEntries()) return nullptr;
    int size = 0;
    _FeatureInfo* feature = (_FeatureInfo*)m_features.GetEntryData(index, &size);
    if (!feature || size != (int)sizeof(_FeatureInfo)) return nullptr;
    if (feature->Index != index)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return nullptr;
    }
    return feature;
}

void FeaturesCC::RemoveAllFeatures()
{
    m_picture.Destroy();
    for (int i = 0; i < m_features.GetNumEntries(); i++)
    {
        int size = 0;
        _FeatureInfo* feature = (_FeatureInfo*)m_features.GetEntryData(i, &size);
        if (!feature || size != (int)sizeof(_FeatureInfo)) continue;
        // A damaged record's texts cannot be trusted: they are left alone.
        if (feature->Index != i)
        {
            DebugError(ENG_FN, "Invalid entry %d (%d).", i, feature->Index);
            continue;
        }
        FreeTexts(feature);
    }
    m_features.RemoveAllEntries();
    // Makes the next StartingCB begin at the first page again.
    m_current = -1;
}

// A page without a picture returns before m_picture is touched, so an earlier picture stays loaded
// unless the caller has destroyed it, as Page does.
void FeaturesCC::LoadPicture()
{
    if (m_current < 0) return;
    _FeatureInfo* feature = GetFeature(m_current);
    if (!feature || !feature->Picture || !feature->Picture[0]) return;
    m_picture.Destroy();
    m_picture.LoadFromFile(feature->Picture, 0, 2, 0);
}

void FeaturesCC::ShowFeature()
{
    _FeatureInfo* feature = m_current >= 0 ? GetFeature(m_current) : nullptr;
    if (MWinButton* title = GetButton(FEATURES_TITLE)) title->SetText(feature && feature->Title ? feature->Title : "");
    if (MWinButton* heading = GetButton(FEATURES_HEADING))
        heading->SetText(feature && feature->Heading ? feature->Heading : "");
    if (MWinButton* action = GetButton(FEATURES_ACTION))
    {
        if (feature && feature->Action)
        {
            action->SetText(feature->Action);
            const _Dimension* area = action->GetAreaP();
            // The text is set first because the width is measured from it. A text 95 wide gives a
            // button 125 wide, with its left edge unchanged.
            action->SetArea(area->x, area->y, action->GetTextWidth() + 30.0f, area->h);
            action->Show();
        }
        else
        {
            action->SetText("");
            action->Hide();
        }
    }
    MWinButton* prev = GetButton(FEATURES_PREV);
    MWinButton* next = GetButton(FEATURES_NEXT);
    const int count = m_features.GetNumEntries();
    for (MWinButton* arrow : {prev, next})
    {
        if (!arrow) continue;
        if (m_current >= 0 && count >= 2)
        {
            arrow->Show();
            // Fixed navigation keeps both arrows active, which suits the wrapping in Page. Without
            // it, the first of three pages has only next active and the last only prev.
            const bool active = m_fixed_navigation || (arrow == prev ? m_current > 0 : m_current < count - 1);
            if (active)
                arrow->Activate();
            else
                arrow->Deactivate();
        }
        else
            arrow->Hide();
    }
    if (MWinButton* pic = GetButton(FEATURES_PIC))
    {
        pic->SetBackTexButToNone();
        if (m_picture.IsCreated())
            pic->PictureAttachTextureToButton(&m_picture, 2);
        else
            pic->PictureClear();
    }
}

void FeaturesCC::StartingCB(void*)
{
    if (m_current < 0) m_current = 0;
    LoadPicture();
    if (MWinButton* done = GetButton(FEATURES_DONE))
    {
        done->SetText(m_later_caption ? "Maybe Later" : "Back");
        const _Dimension* area = done->GetAreaP();
        // The right edge is kept and the button grows to the left. From x 515 and width 60 the
        // edge is 575, so a text 50 wide gives width 80 and x 495.
        const float right = area->x + area->w;
        const float width = done->GetTextWidth() + 30.0f;
        done->SetArea(right - width, area->y, width, area->h);
        done->SetEscapeButtonForParentWindow();
    }
    MWinButton* action = GetButton(FEATURES_ACTION);
    MWinButton* prev = GetButton(FEATURES_PREV);
    // With fewer than two pages ShowFeature hides the arrows, so the action button moves to the
    // left edge that prev would have had.
    if (action && prev && m_features.GetNumEntries() < 2)
        action->SetPosition(prev->GetAreaP()->x, action->GetAreaP()->y);
    ShowFeature();
}

// A zero or negative time makes the pulse due at once. Done stays inactive until TickCB sees the
// end time pass, so the pulse depends on TickCB being called.
void FeaturesCC::StartPulse(double seconds)
{
    m_pulse_end = eng_main_time + (seconds > 0 ? seconds : 0);
    m_pulse_phase = 0.0f;
    if (MWinButton* done = GetButton(FEATURES_DONE)) done->Deactivate();
}

void FeaturesCC::TickCB()
{
    if (m_pulse_end == 0.0) return;
    MWinButton* action = GetButton(FEATURES_ACTION);
    if (EngDue(m_pulse_end))
    {
        if (MWinButton* done = GetButton(FEATURES_DONE)) done->Activate();
        if (action) action->SetAlpha(1.0f);
        m_pulse_end = 0.0;
        return;
    }
    // The phase step is scaled by the frame time, so the speed does not hang on the frame rate. A
    // throb of 0 gives alpha 0.7 and a throb of 1 gives 1.0.
    const float throb = EngMiscGetThrobValue(&m_pulse_phase, 3.0f * eng_frame_time, nullptr);
    if (action) action->SetAlpha(0.7f + 0.3f * throb);
}

// Wraps at both ends: with three pages, a step of 1 from page 2 gives 3 and then 0, and a step of
// -1 from page 0 gives -1 and then 2.
void FeaturesCC::Page(int step)
{
    const int count = m_features.GetNumEntries();
    if (count <= 0) return;
    m_current += step;
    if (m_current < 0) m_current = count - 1;
    if (m_current >= count) m_current = 0;
    m_picture.Destroy();
    LoadPicture();
    ShowFeature();
}

// Returns 1 for the four buttons handled here, even when the click has no effect, and 0 for
// anything else.
char FeaturesCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(FEATURES_DONE))
    {
        // Leaving waits for the pulse to end.
        if (m_pulse_end != 0.0) return 1;
        RemoveAllFeatures();
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    if (button == GetButton(FEATURES_PREV))
    {
        Page(-1);
        return 1;
    }
    if (button == GetButton(FEATURES_NEXT))
    {
        Page(1);
        return 1;
    }
    if (button == GetButton(FEATURES_ACTION))
    {
        _FeatureInfo* feature = m_current >= 0 ? GetFeature(m_current) : nullptr;
        // A missing or empty link makes the click do nothing, though it still counts as handled.
        if (feature && feature->Link && feature->Link[0]) VariousGoOnline(nullptr, nullptr, feature->Link, 0, 0, 1, 0);
        return 1;
    }
    return 0;
}
