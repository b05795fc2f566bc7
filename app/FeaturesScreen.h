#pragma once
// The features showcase ("mFET"): a full-screen page per feature with its
// title, heading, picture and an optional button that opens a web page,
// paged with "<" and ">", and a button to leave. The program adds no
// features of its own; a caller fills the list before showing it.
#include "EngList.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "MainScreen.h"
#include "ScreenLayouts.h"

enum FeaturesMember
{
    FEATURES_TITLE,
    FEATURES_BG,
    FEATURES_HEADING,
    FEATURES_PICFRAME,
    FEATURES_PIC,
    FEATURES_PREV,
    FEATURES_NEXT,
    FEATURES_ACTION,
    FEATURES_DONE,
    FEATURES_NUM_MEMBERS
};

// One feature; its texts belong to the record.
struct _FeatureInfo
{
    EngInt32 Index; // its place in the list; any other value marks a damaged record
    EngInt32 Value;
    char* Title;
    char* Heading;
    char* Picture;
    char* Action; // caption of the action button; none hides it
    char* Link;
};

class FeaturesCollectionController : private ScreenPointers<FEATURES_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit FeaturesCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
};

class FeaturesCC : public FeaturesCollectionController
{
  public:
    explicit FeaturesCC(MWinScreens* screens);
    ~FeaturesCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // Appends a feature (texts copied; null for none). False when it could not be kept.
    bool AddFeature(const char* title, const char* heading, const char* picture, const char* action, const char* link);
    _FeatureInfo* GetFeature(int index);
    int GetNumFeatures() const { return m_features.GetNumEntries(); }
    void RemoveAllFeatures();
    void Cleanup() { RemoveAllFeatures(); }
    void LoadPicture();
    void ShowFeature();
    // The action button pulses, and leaving is refused, for this long (seconds).
    void StartPulse(double seconds);
    void SetLaterCaption(bool on) { m_later_caption = on ? 1 : 0; }
    void SetFixedNavigation(bool on) { m_fixed_navigation = on ? 1 : 0; }
    int GetCurrent() const { return m_current; }
    double GetPulseEnd() const { return m_pulse_end; }
    // The list as kept (tests damage a record through it).
    EngIndexedList* GetFeatureList() { return &m_features; }

  private:
    void Page(int step);

    EngIndexedList m_features;
    EngTexture m_picture;
    EngInt32 m_current;
    EngUInt8 m_fixed_navigation;
    EngUInt8 m_later_caption;
    double m_pulse_end;
    float m_pulse_phase;
};
