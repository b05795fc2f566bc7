#pragma once
// The card engine object, owned by the game: card geometry and untidiness
// shared by all cards and groups, the callbacks the game hooks into card
// placing, the drawing hand-off and the texture-loading settings.
#include "Card.h"
#include "CardGroup.h"
#include "CardsDecks.h"
#include "CardsGenerate.h"
#include "EngMath.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "EngXfile.h"

class CardsRegistry;

typedef void (*CardsSetupCardGroupCB)(CardGroup* group, void* user);
typedef void (*CardsCardAdjustmentCB)(Card* card, void* user);
typedef void (*CardsSelectedCardCB)(Card* card, void* user);
// Folder of a kind of file, or null.
typedef const char* (*CardsPathCB)(int path_kind);
// File of a kind of model, or null.
typedef const char* (*CardsModelFileCB)(int model_kind);
// Path of a kind of texture, or null; may ask for it to be shrunk to half size.
typedef const char* (*CardsTextureFilenameCB)(CardsRegistry* game, Cards* engine, int texture_kind, char* shrink,
                                              char custom, void* user);

#define CARDS_TEXTURE_EXT_SIZE 5
#define CARDS_NUM_ANIMS 4

enum _CardsAnimKind : EngInt32
{
    CARDS_ANIM_NONE = 0,
    CARDS_ANIM_MOVE = 1,
    CARDS_ANIM_REALIGN = 2,
    CARDS_ANIM_SWAP = 3,
};

// One moving card of an animation.
struct _CardsAnimCard
{
    CardGroup* from_group;
    CardGroup* to_group;
    _Vector3d group_start;
    _Vector3d group_end;
    _Vector3d group_delta;
    float group_start_angle;
    float group_end_angle;
    float group_angle_delta; // within -pi..pi
    _Vector3d group_pos_now;
    float group_angle_now;
    EngInt32 from_index; // -1: none
    EngInt32 to_index;   // -1: none
    Card card;           // the source card; this copy lands in the target
    Card target;         // the target slot as it will be, with the face the card will show
    Card drawn;          // what is drawn while flying
    EngUInt8 state;      // 0 not started, 1 flying, 2 landed, 3 finished
    float progress;
    _Vector3d start_pos;
    _Vector3d end_pos;
    _Vector3d pos_delta;
    _Vector3d start_rot;
    _Vector3d end_rot;
    _Vector3d rot_delta;
    EngUInt8 visible;
    float card_speed;
    _Vector3d pos_now;
    _Vector3d rot_now;
    _Vector3d scale_now;   // x and y both 0: no scale
    EngInt32 pickup_sound; // sound number + 1; 0 none
    EngInt32 drop_sound;
    EngUInt8 turned;
};

typedef void (*CardsAnimEndCB)(int slot, void* user);
typedef void (*CardsAnimStateCB)(int slot, char on, char ended, void* user);
typedef void (*CardsPlaySoundCB)(int sound, void* user);
// The sound number of one card of the running animation, or -1 for none.
typedef int (*CardsAnimCardSoundCB)(_CardsAnimCard* anim_card, int index, void* user);

// One animation slot; all zero while off.
struct _CardsAnimSlot
{
    EngUInt8 on;
    _CardsAnimKind kind;
    EngInt32 card_count;
    _CardsAnimCard cards[CARDGROUP_MAX_CARDS];
    CardGroup work_group; // placed anew for each card drawn
    EngUInt8 vert_turn;
    EngUInt8 flip_side;
    EngInt32 next_card; // the card moving (one by one) or the number started (timed)
    float timed_accumulator;
    EngInt32 at_once;
    EngUInt8 as_a_group;
    EngUInt8 group_order; // 1: cards land in their own order, else in reverse
    EngUInt8 timed;
    EngUInt8 all_landed;
    float speed;
    CardsAnimEndCB end_cb;
    void* end_user;
    EngUInt8 realign_uses_gaps;
    float realign_gaps[4];
};

class Cards
{
  public:
    explicit Cards(CardsRegistry* game);
    ~Cards();
    Cards(const Cards&) = delete;
    Cards& operator=(const Cards&) = delete;

    void Init();
    void ResetCatalogueAndGenerator();
    void DecksInit();
    void GenerateResetState();
    void ResetCardTextureLoading();

    void SetSetupCardGroupCB(CardsSetupCardGroupCB callback, void* user);
    void SetCardAdjustmentCB(CardsCardAdjustmentCB callback, void* user);
    void SetViewport(_Dimension* viewport) { m_viewport = viewport; }
    float GetCardWidth() const { return m_card_width; }
    float GetCardHeight() const { return m_card_height; }
    // Sizes taken when positive; the halves follow.
    void SetCardDimensions(float width, float height, float thickness, float pile_x, float pile_y, float pile_third);
    CardsRegistry* GetGame() const { return m_game; }

    // Deck catalogue: folders, the deck list and the element lists.
    bool DecksSetPaths(const char* settings_folder, const char* elements_folder, const char* custom_decks_folder,
                       const char* deck_gen_folder);
    bool DecksSetDeckGenPath(const char* folder);
    const char* DecksGetDeckGenPath();
    bool DecksSetUseFourColours(bool on);
    bool DecksGetUseFourColours() const { return m_catalogue.four_colours; }
    bool DecksGetDecksDesktop();
    const char* DecksGetDeckNameDesktop(int n);
    bool DecksGetUserDecksFolder(char* buffer, int size, char root, char create);
    const char* DecksGetUserDecksDirectory(const char* deck_name, char create, char root);
    void DecksUpdateCardBacksAndSidesForAllDecksWithCurrentDecksCardBack();
    bool DecksGetMobileDecks();
    const char* DecksGetDeckNameHandheld(int n);
    const char* DecksGetDeckNameTablet(int n);
    int DecksGetNumDecks() const { return m_catalogue.num_decks; }
    int DecksGetNumStandardDecks() const { return m_catalogue.num_standard_decks; }
    // DECKS_ROOT_STANDARD, the user decks root, or -1 outside the list.
    int DecksGetDeckRoot(int n) const;
    const _CardsDeckCatalogue* DecksGetCatalogue() const { return &m_catalogue; }

    // A deck's settings file.
    bool DecksLoadDeckSettings(int deck);
    bool DecksSaveDeckSettings(int deck);
    _McgSettings* DecksGetMcgSettings() { return &m_mcg_settings; }
    _DgSettings* DecksGetDgSettings() { return &m_dg_settings; }

    // The folder generated faces are written to and read from.
    bool GenerateSetGeneratedCardsPath(const char* folder, const char* name, bool create, EngUInt8 flag);
    const char* GenerateGetGeneratedCardsPath();
    // Makes deck n the current deck and points the cache at its folder, creating it.
    bool DecksUpdateGeneratedPathForDeck(int deck);

    // The generation run: texture size by quality, the cache check, the deck's
    // element slots with the ace rule, and generating a deck when its cache is stale.
    bool DecksSetGenerateQuality(int quality, EngInt8 print);
    bool GenerateDeleteGeneratedCards();
    bool GenerateIsRegenerationNeeded();
    void DecksSetupAcesSettings();
    bool DecksSetupElementFiles(int deck, EngInt8 print);
    // -1 error, 0 the cache is good, 1 generated (or, reporting only, would be).
    EngInt8 DecksGenerateDeckIfNeeded(int deck, EngInt8 print, bool report_only);

    // Card-face generator: composes the faces, back and side from the element
    // slots into the cache folder.
    bool GenerateSetCardTextureSize(int size, EngUInt8 halving, int blur_passes);
    int GenerateGetCardTextureSize() const { return m_gen.texture_size; }
    int GenerateGetBlurPasses() const { return m_gen.blur_passes; }
    bool GenerateSetElementPathAndFilename(int slot, const char* folder, const char* name);
    bool GenerateSetElementFilename(int slot, const char* path);
    EngInt8 GenerateSetFrontElementsPath(const char* folder, bool log);
    bool GenerateCheckElementFileExists(int slot, bool log);
    const char* GenerateGetElementFilename(int slot, bool log);
    const char* GenerateLoadElementTexture(int slot, EngTexture* texture, bool name_only);
    bool GenerateLoadElementPart(int slot);
    EngInt8 GeneratePrepareForGenerating();
    bool GenerateSetupSuitAndRankDatas();
    bool GenerateASingleCard(int suit, int rank);
    EngInt8 GenerateAllCards();
    void GenerateFreeElementParts();
    void GenerateSetForceRegenerate() { m_gen.force_regenerate = true; }
    _McgSettings* GenerateGetWorkingSettings() { return &m_gen.settings; }
    const _CardsElementPart* GenerateGetElementPart(int slot) const;
    void GenerateSetRanksAndSuitsOptions(bool on, int size);
    bool GenerateRankAndSuitsTex();
    bool GenerateCreateRanksAndSuitsTexture();
    void SetRanksAndSuitsTextureColour(float r, float g, float b, float a);
    void RenderRankOrSuitIcon(int suit, int rank, float x, float y, float w, float h);
    void FreeRanksAndSuitsTexture();

    // Card pictures: file names, loading and the card-sized quads they are drawn as.
    const char* GetCardFilenameLetters(int suit, int rank);
    void SetPathCB(CardsPathCB callback) { m_path_cb = callback; }
    void SetModelFileCB(CardsModelFileCB callback) { m_model_file_cb = callback; }
    void SetTextureFilenameCB(CardsTextureFilenameCB callback, void* user);
    void SetTextureDefaults();
    void SetModelDimensions(float x, float y, float z, float w);
    const char* GetTextureFileName(const char* name, int path_kind, char png);
    const char* GetCardFacePicName(int suit, int rank);
    bool LoadCardFace(int suit, int rank);
    bool LoadCardBack(CardsRegistry* game);
    bool LoadCardShadow(CardsRegistry* game);
    bool LoadLettersTexture();
    bool LoadModel(CardsRegistry* game, int model_kind, EngXfile* model);
    const char* MaterialOverwrite(const char* material_file);
    bool LoadDeckSide(CardsRegistry* game, float x, float y, float z);
    void SetupTextureForCardDrawing(EngTexture* texture, char flipped, char keep_settings);
    void DestroyGraphics();
    EngTexture* GetFaceTexture(int render_num);
    EngTexture* GetBackTexture() { return &m_back_texture; }
    EngXfile* GetDeckSideModel() { return &m_deck_side; }

    // Drawing: the groups and cards are handed to these.
    void RenderBegin();
    void RenderEnd();
    void RenderCardGroup(CardGroup* group);
    void RenderCard(CardGroup* group, int index, Card* card);
    // A card's face, or the part of it given as left, top, right and bottom
    // fractions (null: all of it), as a flat picture in the current world
    // space: its top left corner at (x, y) with y growing downwards, tinted.
    // The face's own set-up for the table is kept.
    void RenderFaceFlat(int suit, int rank, const float* part, float x, float y, float w, float h, float r, float g,
                        float b, float a);
    void RenderPile(CardGroup* group);
    void RenderPileSide(CardGroup* group);
    void RenderEmptyMarker(CardGroup* group);
    void SetFaceOverride(EngInt8 value) { m_face_override = value; }
    EngInt8 GetFaceOverride() const { return m_face_override; }
    void ShowAllFacesUp() { m_face_override = 1; }
    void ResetFaceOverride() { m_face_override = 0; }
    void SetRenderSelectedCardExtraCB(CardsSelectedCardCB callback, void* user);

    // Animations: four slots running side by side; the next start call fills
    // the current slot. A slot above 3 is refused with a log line.
    void AnimInit();
    void SetAnimationSetupNumber(int slot);
    bool AnimIsOn(int slot);
    bool AnimIsAnyOn();
    bool IsAnimating() { return AnimIsAnyOn(); }
    void AnimEnd(int slot, char call_callbacks);
    void AnimEndSlot0(char call_callbacks) { AnimEnd(0, call_callbacks); }
    void AnimCancel(int slot);
    void AnimCancelAll();
    bool DoAnimTick(int slot);
    bool DoAnimTickAll();
    void AnimDoRender(int slot);
    bool AnimSetSoundsForAllCardsCB(CardsAnimCardSoundCB pickup, CardsAnimCardSoundCB drop, void* user);
    void SetAnimSpeed(float speed);
    float GetAnimSpeed() const { return m_anim_speed; }
    // The float every card's progress is multiplied by; null: the engine's own speed value.
    void SetAnimSpeedPointer(float* speed);
    void SetAnimLift(float lift) { m_anim_lift = lift; }
    void SetAnimTimedMoveFactor(float factor) { m_anim_timed_move_factor = factor; }
    void SetAnimEndedCB(CardsAnimStateCB callback, void* user);
    void SetPlaySoundCB(CardsPlaySoundCB callback, void* user);
    CardsPlaySoundCB GetPlaySoundCB() const { return m_play_sound_cb; }
    const _CardsAnimSlot* GetAnimSlot(int slot) const;
    // Card index of the animation just set up (the current slot), to adjust
    // before it flies; null outside its cards.
    _CardsAnimCard* AnimGetCurrentCard(int index);

    // face: 0 face down, 1 face up; with the top bit set (-1) the card keeps its face.
    bool AnimMoveCardsFromGroupToGroup(int count, int at_once, char timed, int order, CardGroup* from, CardGroup* to,
                                       int from_index, char face, float speed, CardsAnimEndCB end_cb, void* user,
                                       char adjust_target);
    bool AnimMoveOneCardFromGroupToGroup(CardGroup* from, CardGroup* to, int from_index, char face, float speed,
                                         CardsAnimEndCB end_cb, void* user, char adjust_target);
    bool AnimMoveCardsToEndOfGroup(int count, int at_once, int order, CardGroup* from, CardGroup* to, char face,
                                   float speed, CardsAnimEndCB end_cb, void* user, char adjust_target);
    bool AnimMoveOneCardToEndOfGroup(CardGroup* from, CardGroup* to, char face, float speed, CardsAnimEndCB end_cb,
                                     void* user, char adjust_target);
    bool AnimMoveCardsBetweenGroupsBegin(int count, int at_once, float speed, CardsAnimEndCB end_cb, void* user);
    bool AnimMoveCardsBetweenGroupsAddCard(CardGroup* from, int from_index, CardGroup* to, int to_index, char face,
                                           char adjust_target);
    bool AnimMoveCardsBetweenGroupsEnd(char timed);
    // face_change: 0 unchanged, 1 turn over, 2 face down, 3 face up.
    bool AnimRelaignCardsInGroup(CardGroup* group, float speed, int face_change, CardsAnimEndCB end_cb, void* user,
                                 char adjust_target, char use_gaps, float face_up_gap_fraction, float face_up_gap,
                                 float face_down_gap_fraction, float face_down_gap);
    bool AnimSwapTwoCardsInAGroup(CardGroup* group, int index_a, int index_b, float speed, CardsAnimEndCB end_cb,
                                  void* user, char adjust_targets);
    bool AnimStart(float speed, CardsAnimEndCB end_cb, void* user);
    void AnimTickGetCardRenderPosAndRots(int slot, _CardsAnimCard* anim_card);
    void AnimPlayCardSound(int sound, int kind, _CardsAnimCard* anim_card, char picked_up);
    void AnimRenderCard(int slot, _CardsAnimCard* anim_card);

    // Card geometry.
    float m_card_width;
    float m_card_height;
    float m_card_thickness;
    float m_half_card_width;
    float m_half_card_height;
    float m_half_card_thickness;
    float m_pile_side_x;
    float m_pile_side_y;
    float m_pile_side_third;
    char m_use_models;
    char m_ace_high;
    EngUInt8 m_texture_options[2];

    // Callbacks into the game.
    CardsSetupCardGroupCB m_setup_card_group_cb;
    void* m_setup_card_group_user;
    CardsCardAdjustmentCB m_card_adjustment_cb;
    void* m_card_adjustment_user;
    _Dimension* m_viewport;

    // Limits used by groups that have none of their own.
    char m_vert_limit_on;
    float m_vert_limit;
    char m_horz_limit_on;
    float m_horz_limit;

    // Untidiness: jitter amounts count strictly between 0 and 1; angles in radians.
    char m_vert_jitter_on;
    float m_vert_jitter;
    char m_horz_jitter_on;
    float m_horz_jitter;
    char m_max_angle_pile_on;
    float m_max_angle_pile;
    char m_max_angle_spread_on;
    float m_max_angle_spread;
    char m_max_angle_spread_fan_on;
    float m_max_angle_spread_fan;

    // Texture loading.
    float m_model_dims[4]; // x, y, z and the scale w
    CardsPathCB m_path_cb;
    CardsModelFileCB m_model_file_cb;
    CardsTextureFilenameCB m_texture_file_cb;
    void* m_texture_file_user;
    char m_texture_ext[CARDS_TEXTURE_EXT_SIZE];
    char m_faces_from_sheet;
    char m_texture_path[1024];
    char m_letters[3];

    // Drawing state: 0 as the cards are, 1 every card face up, -1 every card as a back.
    EngInt8 m_face_override;
    CardsSelectedCardCB m_selected_card_cb;
    void* m_selected_card_user;

    // Animation settings.
    float m_anim_speed;
    float* m_anim_speed_ptr;
    float m_anim_timed_move_factor; // cards started per second per unit of speed
    float m_anim_lift;              // added to the arc of a moving card
    EngUInt8 m_anim_vert_turn;
    EngInt32 m_anim_current;
    CardsAnimStateCB m_anim_state_cb;
    void* m_anim_state_user;
    CardsPlaySoundCB m_play_sound_cb;
    void* m_play_sound_user;

    // Deck catalogue and the chosen deck's settings.
    _CardsDeckCatalogue m_catalogue;
    _McgSettings m_mcg_settings;
    _DgSettings m_dg_settings;
    // The cache folder of generated faces, and the flag the texture loader reads.
    char m_generated_cards_path[512];
    bool m_generated_cards_path_set;
    EngUInt8 m_generated_cards_flag;
    // Face generator.
    _CardsElementPart m_elements[CARDS_NUM_ELEMENT_SLOTS];
    _CardsGenerator m_gen;

  private:
    bool DecksGetTypes();
    bool DecksSettingsFolderOf(int deck, const char* caller, char* folder, int size);
    bool GenerateSlotValid(int slot, const char* caller);
    bool GenerateFindElementFile(int slot, bool loader_order, char* out, int size);
    bool GenerateLoadElementTgaData(int slot);
    bool GenerateDrawLayer(EngTga* canvas, EngTga* source, int src_x, int src_y, int src_w, int src_h, int x, int y,
                           int w, int h, bool turned, _EngTgaAlphaType mode, float opacity);
    bool AnimSlotValid(int slot, const char* caller);
    void AnimClearSlot(int slot);
    float AnimSpeedFactor() const;
    void AnimBeginFlight(_CardsAnimCard* anim_card, char end_from_target);
    bool AnimTakeFromSource(int slot, _CardsAnimCard* anim_card, const char* missing_message);
    bool AnimLandingAllowed(int slot, _CardsAnimCard* anim_card);
    bool AnimLandCard(int slot, _CardsAnimCard* anim_card);
    void AnimReturnFlyingCards(int slot);
    void AnimAbortMove(int slot);
    void AnimFinishMove(int slot);
    void AnimTickMoveOneByOne(int slot);
    void AnimTickMoveGroup(int slot);
    void AnimTickMoveOneByOneTimed(int slot);
    bool AnimTickMoveOneByOneTimedGetFinalPositions(int slot);
    void AnimTickRepositionAll(int slot);
    void AnimTickSwapTwoCards(int slot);

    void DrawFace(const Card* card);
    void DrawBack();

    EngXfile m_deck_side;
    EngTexture m_face_textures[56];
    EngTexture m_back_texture;
    EngTexture m_shadow_texture;
    EngTexture m_letters_texture;
    _CardsAnimSlot m_anims[CARDS_NUM_ANIMS];
    CardsRegistry* m_game;
};

// The switch that would shorten the card-back list: never set.
bool DecksUseShortCardBackList();
