// Card pictures and drawing: the faces, back, shadow, letters and deck-side
// model loaded from the current deck's files, each texture prepared as a
// card-sized quad, and the drawing of cards, piles and empty places that every
// group's Render and every flying card of an animation ends in.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngMain.h"
#include "EngMemory.h"

namespace
{
// Indexed by rank - 1, so rank 10 gives 't' and rank 12 gives 'q'. A high ace, rank 14, has no
// letter of its own and is sent back to index 0.
const char k_rank_letters[] = "a23456789tjqk";
// Indexed by the suit number: 0 h, 1 s, 2 d, 3 c. The order must agree with the suit numbering and
// with the names of the face files.
const char k_suit_letters[] = "hsdc";

void SetWorld(const EngMatrix& m)
{
    if (eng_main_device) eng_main_device->SetWorldMatrixFromFloats(m.m);
}

// The model loader calls this with the context given in LoadModel, which is the Cards object. The
// cast only fits the callback's signature; the returned text may lie in a member buffer and is not
// the caller's to free.
char* MaterialOverwriteCB(EngXfile*, int, char*, char* texture_name, void* context1, void*)
{
    Cards* cards = static_cast<Cards*>(context1);
    return cards ? const_cast<char*>(cards->MaterialOverwrite(texture_name)) : nullptr;
}
} // namespace

// Builds a two-letter file name, rank then suit, in m_letters: suit 0 rank 12 gives "qh" and suit
// 2 rank 10 gives "td". The next call overwrites the buffer, so use or copy the result first. A
// bad rank or suit is logged and leaves '?' in its place instead of failing.
const char* Cards::GetCardFilenameLetters(int suit, int rank)
{
    m_letters[0] = m_letters[1] = '?';
    m_letters[2] = 0;
    // Ranks 0 and -1 stand for whole-deck pictures, and the suit is ignored for them.
    if (rank == 0)
    {
        m_letters[0] = 'b';
        m_letters[1] = 'a';
        return m_letters;
    }
    if (rank == -1)
    {
        m_letters[0] = 'd';
        m_letters[1] = 's';
        return m_letters;
    }
    if (rank >= 1 && rank <= 14)
        m_letters[0] = k_rank_letters[rank == 14 ? 0 : rank - 1];
    else
        DebugError(ENG_FN, "Invalid rank specified");
    if (suit >= 0 && suit <= 3)
        m_letters[1] = k_suit_letters[suit];
    else
        DebugError(ENG_FN, "Invalid suit specified");
    return m_letters;
}

// LoadCardBack, LoadCardShadow and MaterialOverwrite get their file names from this callback, so
// it must be set before them. Its number argument is 0 for the back, 1 for the fallback back, 2
// for the shadow and 3 for the deck side.
void Cards::SetTextureFilenameCB(CardsTextureFilenameCB callback, void* user)
{
    m_texture_file_cb = callback;
    m_texture_file_user = user;
}

// The two options go into each texture load here, and the first also decides whether RenderBegin
// and RenderEnd switch blending.
void Cards::SetTextureDefaults()
{
    EngSafeStrcpy(m_texture_ext, ".tga", sizeof(m_texture_ext));
    m_texture_options[0] = 1;
    m_texture_options[1] = 9;
}

// The first three are sizes and w is a common factor that LoadModel multiplies into each. A zero
// or negative argument keeps the value already set.
void Cards::SetModelDimensions(float x, float y, float z, float w)
{
    if (x > 0) m_model_dims[0] = x;
    if (y > 0) m_model_dims[1] = y;
    if (z > 0) m_model_dims[2] = z;
    if (w > 0) m_model_dims[3] = w;
}

void Cards::SetRenderSelectedCardExtraCB(CardsSelectedCardCB callback, void* user)
{
    m_selected_card_cb = callback;
    m_selected_card_user = user;
}

// Joins folder, name and extension into m_texture_path, which the next call overwrites. Returns
// null when the name is empty or has 60 characters or more, or when a folder is needed and no path
// callback is set. A null folder from the callback leaves the bare file name.
const char* Cards::GetTextureFileName(const char* name, int path_kind, char png)
{
    if (!name || !name[0] || strlen(name) >= 60)
    {
        DebugError(ENG_FN, "Invalid prefix");
        return nullptr;
    }
    char file[80];
    snprintf(file, sizeof(file), "%s%s", name, png ? ".png" : m_texture_ext);
    // Faces come from the current deck's cache folder once one is set; the
    // desktop always draws generated faces.
    if (path_kind == 4 && m_generated_cards_path_set)
    {
        snprintf(m_texture_path, sizeof(m_texture_path), "%s/%s", m_generated_cards_path, file);
        return m_texture_path;
    }
    if (!m_path_cb)
    {
        DebugError(ENG_FN, "No path filename cb setup");
        return nullptr;
    }
    const char* folder = m_path_cb(path_kind);
    if (folder)
        snprintf(m_texture_path, sizeof(m_texture_path), "%s/%s", folder, file);
    else
        EngSafeStrcpy(m_texture_path, file, sizeof(m_texture_path));
    return m_texture_path;
}

// The path callback is required here even when a cache folder is set and GetTextureFileName would
// not need it.
const char* Cards::GetCardFacePicName(int suit, int rank)
{
    if (!m_path_cb)
    {
        DebugError(ENG_FN, "No path filename cb setup");
        return nullptr;
    }
    return GetTextureFileName(GetCardFilenameLetters(suit, rank), 4, 0);
}

// Slots run from 0 to 55; other numbers give null, which callers must test.
EngTexture* Cards::GetFaceTexture(int render_num)
{
    return render_num >= 0 && render_num < 56 ? &m_face_textures[render_num] : nullptr;
}

// Loads one face into the slot that DrawFace later finds through the card's render_num. With
// models in use it succeeds without loading anything.
bool Cards::LoadCardFace(int suit, int rank)
{
    // Rank 14 is turned into rank 1, so a high and a low ace share one slot; the file letters make
    // the same turn, so both also share one picture.
    const int number = suit >= 0 && suit <= 3 && rank >= 1 && rank <= 14
                           ? CardsGetNumberFromSuitAndRank((_CardsSuit)suit, (_CardsRank)(rank == 14 ? 1 : rank))
                           : -1;
    if (number < 0 || number >= 56)
    {
        DebugError(ENG_FN, "Could not get mod tex num for [%d,%d]", suit, rank);
        return false;
    }
    m_faces_from_sheet = 0;
    if (m_use_models) return true;
    const char* name = GetCardFacePicName(suit, rank);
    if (!name)
    {
        DebugError(ENG_FN, "Cannot get card face pic name for card [%d,%d]", suit, rank);
        return false;
    }
    EngTexture& texture = m_face_textures[number];
    // The old picture is let go before the new one is read, so a failed load does not leave the
    // previous deck's face in the slot.
    texture.Destroy();
    if (!texture.LoadFromFile(name, (char)m_texture_options[0], (char)m_texture_options[1]))
    {
        DebugError(ENG_FN, "Could not load card texture [%d:%d]", suit, rank);
        return false;
    }
    SetupTextureForCardDrawing(&texture, 0, 0);
    return true;
}

// Tries up to three files in order: the custom back, the normal one and the fallback. A file can
// be passed over because it is not there or because it does not load, so both are tested. The old
// back is kept if the callback cannot name the normal or fallback file.
bool Cards::LoadCardBack(CardsRegistry* game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (!game) return false;
    if (m_use_models) return true;
    if (!m_texture_file_cb)
    {
        DebugError(ENG_FN, "Texture filename CB not setup");
        return false;
    }
    char shrink = 0, shrink_custom = 0, shrink_fallback = 0;
    char custom[1024] = {0}, normal[1024] = {0}, fallback[1024] = {0};
    // Each name is copied before the callback is asked again, so the three stay apart even if it
    // answers from one shared buffer.
    if (const char* n = m_texture_file_cb(game, this, 0, &shrink_custom, 1, m_texture_file_user))
        EngSafeStrcpy(custom, n, sizeof(custom));
    const char* n = m_texture_file_cb(game, this, 0, &shrink, 0, m_texture_file_user);
    if (!n)
    {
        DebugError(ENG_FN, "No texture filename (normal)");
        return false;
    }
    EngSafeStrcpy(normal, n, sizeof(normal));
    // When no different custom back is set, the name is blanked so that the normal file is not
    // tried twice.
    if (strcmp(custom, normal) == 0) custom[0] = 0;
    n = m_texture_file_cb(game, this, 1, &shrink_fallback, 0, m_texture_file_user);
    if (!n)
    {
        DebugError(ENG_FN, "No texture filename (fallback)");
        return false;
    }
    EngSafeStrcpy(fallback, n, sizeof(fallback));
    m_back_texture.Destroy();
    const char* file = custom[0] ? custom : normal;
    if (custom[0] && !EngFileExists(custom, 0))
    {
        DebugError(ENG_FN, "Custom file does not exist - using normal.");
        file = normal;
    }
    if (!EngFileExists(file, 0))
    {
        DebugError(ENG_FN, "Normal texture does not exist - using fallback");
        file = fallback;
    }
    auto load = [&](const char* path, char half) -> bool
    {
        const char a = (char)m_texture_options[0], t = (char)m_texture_options[1];
        return half ? m_back_texture.LoadFromFileAndShrinkToHalfSize(path, a, t) != 0
                    : m_back_texture.LoadFromFile(path, a, t) != 0;
    };
    // These compare addresses, not text: file points at one of the three buffers, and the shrink
    // flag that came with that buffer must go with it.
    bool loaded = load(file, file == custom ? shrink_custom : file == fallback ? shrink_fallback : shrink);
    if (!loaded && file == custom)
    {
        DebugError(ENG_FN, "Could not load custom texture - trying normal");
        file = normal;
        loaded = load(file, shrink);
    }
    // Reached also after the normal retry above. With a custom file that exists but does not load,
    // the path is custom, normal, then fallback; with a normal file that does not load, it is
    // normal, then fallback.
    if (!loaded && file != fallback)
    {
        DebugError(ENG_FN, "Could not load normal texture - trying fallback");
        file = fallback;
        loaded = load(file, shrink_fallback);
    }
    if (!loaded)
    {
        DebugError(ENG_FN, "Could not load texture");
        return false;
    }
    // Flipped is 1, so the back keeps the texture coordinates it already has, while the faces get
    // theirs set.
    SetupTextureForCardDrawing(&m_back_texture, 1, 0);
    return true;
}

bool Cards::LoadCardShadow(CardsRegistry* game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (!game) return false;
    if (m_use_models) return true;
    if (!m_texture_file_cb)
    {
        DebugError(ENG_FN, "Texture filename CB not setup");
        return false;
    }
    char shrink = 0;
    const char* file = m_texture_file_cb(game, this, 2, &shrink, 0, m_texture_file_user);
    // No name means no shadow picture: it returns false without logging and leaves the present
    // shadow alone.
    if (!file) return false;
    m_shadow_texture.Destroy();
    if (!m_shadow_texture.LoadFromFile(file, (char)m_texture_options[0], (char)m_texture_options[1]))
    {
        DebugError(ENG_FN, "Could not load card shadow texture");
        return false;
    }
    SetupTextureForCardDrawing(&m_shadow_texture, 1, 0);
    return true;
}

bool Cards::LoadLettersTexture()
{
    if (m_letters_texture.IsCreated())
    {
        DebugError(ENG_FN, "Warning: Already loaded.");
        m_letters_texture.Destroy();
    }
    if (!m_path_cb)
    {
        DebugError(ENG_FN, "No path filename cb setup");
        return false;
    }
    const char* folder = m_path_cb(6);
    char path[1024];
    if (folder)
        snprintf(path, sizeof(path), "%s\\Letters.png", folder);
    else
        snprintf(path, sizeof(path), "Letters.png");
    // A folder without the letters picture is not logged as an error; the caller learns of it only
    // through the result.
    if (!EngFileExists(path, 0)) return false;
    if (!m_letters_texture.LoadFromFile(path, (char)m_texture_options[0], (char)m_texture_options[1]))
    {
        DebugError(ENG_FN, "Could not load letters texture");
        return false;
    }
    SetupTextureForCardDrawing(&m_letters_texture, 0, 0);
    return true;
}

// Swaps the texture names written in a model file for the current deck's files. The match is
// exact, case included, and a name that is not listed gives null. "Blank" comes back in
// m_texture_path, so it lasts only until the next file name is built.
const char* Cards::MaterialOverwrite(const char* material_file)
{
    if (!m_texture_file_cb)
    {
        DebugError(ENG_FN, "Texture Filename CB not setup");
        return nullptr;
    }
    if (!material_file) return nullptr;
    char shrink = 0;
    if (strcmp(material_file, "DeckSide.bmp") == 0)
        return m_texture_file_cb(m_game, this, 3, &shrink, 0, m_texture_file_user);
    if (strcmp(material_file, "Back.bmp") == 0)
        return m_texture_file_cb(m_game, this, 0, &shrink, 0, m_texture_file_user);
    if (strcmp(material_file, "Blank.png") == 0 || strcmp(material_file, "Blank.bmp") == 0)
        return GetTextureFileName("Blank", 6, 0);
    return nullptr;
}

// Kind 0 is the deck side and takes its folder from path kind 0; kinds 1 to 3 use path kind 5. The
// old model is destroyed only once a file name is known, so an early failure keeps it.
bool Cards::LoadModel(CardsRegistry*, int model_kind, EngXfile* model)
{
    if (!m_path_cb || !m_model_file_cb)
    {
        DebugError(ENG_FN, "No path or xfile filename callback specified");
        return false;
    }
    if (!model)
    {
        DebugError(ENG_FN, "Invalid xfile");
        return false;
    }
    if (model_kind < 0 || model_kind > 3)
    {
        DebugError(ENG_FN, "Unknown xfile type [%d]", model_kind);
        return false;
    }
    const char* folder = m_path_cb(model_kind == 0 ? 0 : 5);
    const char* file = m_model_file_cb(model_kind);
    if (!file) return false;
    // With sizes 2, 3 and 0.5 and a factor of 1.5, the model is loaded at 3, 4.5 and 0.75.
    const float w = m_model_dims[3];
    model->Destroy();
    return model->LoadFromFile(folder ? folder : "", file, m_model_dims[0] * w, m_model_dims[1] * w,
                               m_model_dims[2] * w, nullptr, (char)m_texture_options[0], (char)m_texture_options[1],
                               MaterialOverwriteCB, this, nullptr) != 0;
}

// Borrows the shared model sizes for one load. Zero is taken as a real size here, unlike in
// SetModelDimensions; a negative argument keeps the current one.
bool Cards::LoadDeckSide(CardsRegistry* game, float x, float y, float z)
{
    float saved[3] = {m_model_dims[0], m_model_dims[1], m_model_dims[2]};
    if (x >= 0) m_model_dims[0] = x;
    if (y >= 0) m_model_dims[1] = y;
    if (z >= 0) m_model_dims[2] = z;
    const bool ok = LoadModel(game, 0, &m_deck_side);
    // Put back whether or not the load worked, since the next LoadModel reads the same fields. The
    // factor in the fourth place was not changed.
    memcpy(m_model_dims, saved, sizeof(saved));
    if (!ok) DebugError(ENG_FN, "Could not load deck side");
    return ok;
}

// Makes the texture a quad centred on the origin, so a card's matrix turns it about its own
// middle. keep_settings sets the corners only, leaving normal, draw direction and texture
// coordinates as they are. A texture that is null or not created is skipped.
void Cards::SetupTextureForCardDrawing(EngTexture* texture, char flipped, char keep_settings)
{
    if (!texture || !texture->IsCreated()) return;
    const _Vector3d a = {-m_half_card_width, m_half_card_height, 0.0f};
    const _Vector3d b = {m_half_card_width, -m_half_card_height, 0.0f};
    texture->SetPositions3d(0, &a, &b);
    if (!keep_settings)
    {
        texture->SetNormal(0.0f, 0.0f, -1.0f);
        texture->Set3dDrawDir(0);
        if (!flipped) texture->SetTextureCoordinates(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

// The callbacks, options and sizes stay set, so the Load methods can be called again afterwards.
void Cards::DestroyGraphics()
{
    m_deck_side.Destroy();
    for (EngTexture& texture : m_face_textures)
        texture.Destroy();
    m_back_texture.Destroy();
    m_shadow_texture.Destroy();
    m_letters_texture.Destroy();
}

// Pairs with RenderEnd, which tests the same fields. Those fields must not change between the two,
// or blending would be left on or switched off without having been on.
void Cards::RenderBegin()
{
    if (!m_use_models && m_texture_options[0] && eng_main_device) eng_main_device->EnableBlendingType(0);
}

void Cards::RenderEnd()
{
    if (!m_use_models && m_texture_options[0] && eng_main_device) eng_main_device->DisableBlending();
}

void Cards::DrawFace(const Card* card)
{
    if (m_use_models)
    {
        DebugError(ENG_FN, "Models not implemented");
        return;
    }
    if (EngTexture* texture = GetFaceTexture(card->render_num)) texture->Draw();
}

// Draws a face, or a part of it, as a tinted flat rectangle. A null part means the whole picture,
// 0,0 to 1,1. It borrows the shared face texture, so position and colour must be put back before
// the table's cards are drawn.
void Cards::RenderFaceFlat(int suit, int rank, const float* part, float x, float y, float w, float h, float r, float g,
                           float b, float a)
{
    if (m_use_models || rank < CARDS_RANK_ACE || w <= 0.0f || h <= 0.0f) return;
    EngTexture* texture = GetFaceTexture(CardsGetNumberFromSuitAndRank((_CardsSuit)suit, (_CardsRank)rank));
    if (!texture || !texture->IsCreated()) return;
    static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (!part) part = whole;
    texture->PositionPure(x, y, w, h);
    texture->DrawWithTextureCoordinatesAndColour(part[0], part[1], part[2], part[3], r, g, b, a);
    // The same texture lies on the card on the table.
    texture->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    SetupTextureForCardDrawing(texture, 0, 0);
}

void Cards::DrawBack()
{
    if (m_use_models)
    {
        DebugError(ENG_FN, "Models not implemented");
        return;
    }
    m_back_texture.Draw();
}

// Draws one card with its own matrix followed by the group's, so the card moves with its group.
// With a null group the card's matrix alone places it in the world. Blending is not touched here;
// RenderCardGroup sets it around its calls.
void Cards::RenderCard(CardGroup* group, int, Card* card)
{
    if (!card || card->hidden) return;
    EngMatrix m;
    m.CopyFrom(&card->matrix);
    if (group) m.Multiply(&group->matrix);
    // Both sides are drawn, with the back given a half turn about the card's own Y axis before the
    // card is placed. The side that counts as up, by face_up, is drawn last, over the other.
    // m_face_override plays no part here.
    if (card->both_sides)
    {
        EngMatrix turned;
        turned.SetRotationY(3.14159265f);
        turned.Multiply(&m);
        if (card->face_up)
        {
            SetWorld(turned);
            DrawBack();
            SetWorld(m);
            DrawFace(card);
        }
        else
        {
            SetWorld(m);
            DrawFace(card);
            SetWorld(turned);
            DrawBack();
        }
        if (card->selected && m_selected_card_cb)
        {
            // The face-down branch ends with the turned matrix set, so the card's own is restored
            // before the callback draws its extra.
            if (!card->face_up) SetWorld(m);
            m_selected_card_cb(card, m_selected_card_user);
        }
        return;
    }
    SetWorld(m);
    // An override of 1 forces the face and -1 the back; otherwise face_up decides. A face-down
    // card with override 1 fails both tests and shows its face.
    if ((!card->face_up && m_face_override != 1) || m_face_override == -1)
        DrawBack();
    else
        DrawFace(card);
    if (card->selected && m_selected_card_cb) m_selected_card_cb(card, m_selected_card_user);
}

// Stretches the deck-side model to the group's stack_height, so that height must be up to date
// first. One card or none has no side.
void Cards::RenderPileSide(CardGroup* group)
{
    if (!group || group->num_cards <= 1) return;
    EngMatrix m;
    m.SetScale(m_pile_side_x, m_pile_side_y, group->stack_height);
    m.Multiply(&group->matrix);
    SetWorld(m);
    m_deck_side.Draw();
}

// Draws a pile without drawing each card: the side model for the bulk and real cards for the top
// two.
void Cards::RenderPile(CardGroup* group)
{
    if (!group) return;
    const int count = group->num_cards;
    if (count <= 0)
    {
        if (group->show_empty_marker) RenderEmptyMarker(group);
        return;
    }
    // With two cards the side would stand for just one, and RenderPileSide draws nothing for that,
    // so both cards are drawn directly.
    if (count <= 2)
    {
        for (int i = 0; i < count; i++)
            RenderCard(group, i, &group->cards[i]);
        return;
    }
    // The side stands for every card but the top one; the top two are drawn
    // so that a card lifted off the top shows the one below.
    const float height = group->stack_height;
    // The count is lowered for a moment because both calls below read it from the group. A pile of
    // 5 gets the side of 4 cards, then count and height are restored and cards 3 and 4 are drawn.
    group->num_cards = count - 1;
    group->UpdateStackHeight();
    RenderPileSide(group);
    group->num_cards = count;
    group->stack_height = height;
    RenderCard(group, count - 2, &group->cards[count - 2]);
    RenderCard(group, count - 1, &group->cards[count - 1]);
}

// Places the marker from the group's angle and position, not from its matrix. The rotation comes
// before the translation, so the marker turns in place and does not swing round the world's
// origin.
void Cards::RenderEmptyMarker(CardGroup* group)
{
    if (!group) return;
    if (group->marker_model > 0 && m_use_models)
    {
        DebugError(ENG_FN, "Models not implemented");
        return;
    }
    if (!group->marker_texture || !group->marker_texture->IsCreated()) return;
    EngMatrix m, turn;
    m.SetRotationZ(group->angle);
    turn.SetTranslation(group->position.x, group->position.y, group->position.z);
    m.Multiply(&turn);
    SetWorld(m);
    group->marker_texture->Draw();
}

// Cards outside a pile are drawn from index 0 up, so later cards are drawn over earlier ones. An
// empty group shows its marker only if it asks for one.
void Cards::RenderCardGroup(CardGroup* group)
{
    if (!group) return;
    RenderBegin();
    if (group->alignment == CARDS_ALIGN_PILE)
        RenderPile(group);
    else if (group->num_cards <= 0)
    {
        if (group->show_empty_marker) RenderEmptyMarker(group);
    }
    else
        for (int i = 0; i < group->num_cards; i++)
            RenderCard(group, i, &group->cards[i]);
    RenderEnd();
}
