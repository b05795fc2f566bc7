// The peg board: a 121-hole board for games to 121 and a 61-hole board for
// games to 61, drawn flat over the table. Each side has two pegs; on every
// score the back peg leaps over the front one to the new total. The holes are
// fractions of the board rectangle worked out by rule, the same rule the
// data step draws the board pictures with.
#include <cmath>
#include <cstring>

#include "Cameras.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "UserInfoRecords.h"

namespace
{
const float pi = 3.14159265f;
// Index of the last entry in each side's hole list, so a list needs 122 places with hole 0 as the
// start. On the short board the pegs of any total from 61 up are sent to this entry too.
const int game_hole = 121;

bool ValidSide(int side)
{
    return side == 0 || side == 1;
}
} // namespace

// Writes fractions of the board, not table units, so no layout is needed yet. Hole 0 holds the
// front peg at zero points, and m_start_places the back peg until that side has scored. The result
// depends on LongGame alone, so calling it again is harmless.
void Cribbage::BoardSetupHoles()
{
    if (m_gen->LongGame)
    {
        static const float start[2][2] = {{0.15f, 0.95f}, {0.25f, 0.95f}};
        static const float second[2][2] = {{0.15f, 0.97f}, {0.25f, 0.97f}};
        static const float left[2] = {0.15f, 0.25f}, right[2] = {0.84f, 0.74f}, middle[2] = {0.445f, 0.545f};
        static const float top_arc[2][2] = {{0.345f, 0.085f}, {0.245f, 0.055f}};
        static const float bottom_arc[2][2] = {{0.1975f, 0.045f}, {0.0975f, 0.0225f}};
        for (int side = 0; side < GEN_NUM_SIDES; side++)
        {
            float(*h)[2] = m_holes[side];
            h[0][0] = start[side][0];
            h[0][1] = start[side][1];
            m_start_places[side][0] = second[side][0];
            m_start_places[side][1] = second[side][1];
            // One pass fills three straight runs sharing their heights: 1 to 35 climb the left, 46
            // to 80 come down the right, 86 to 120 climb the middle. For i = 4 the height is 0.81,
            // for i = 5 it is 0.89 - 0.10 - 0.01 = 0.78, so that step is 0.03 instead of 0.02.
            for (int i = 0; i <= 34; i++)
            {
                // A gap after every five holes.
                const float a = 0.89f - 0.02f * (float)i - 0.01f * (float)(i / 5);
                h[1 + i][0] = left[side];
                h[1 + i][1] = a;
                h[80 - i][0] = right[side];
                h[80 - i][1] = a;
                h[86 + i][0] = middle[side];
                h[86 + i][1] = a;
            }
            // Holes 36 to 45 round the top from left to right. For side 0, j = 0 gives x = 0.492 -
            // 0.345 = 0.147 and j = 9 gives 0.837. The sine is subtracted because a smaller y is
            // higher on the board.
            for (int j = 0; j <= 9; j++)
            {
                const float t = (float)j * pi / 9.0f;
                h[36 + j][0] = 0.492f - cosf(t) * top_arc[side][0];
                h[36 + j][1] = 0.12f - sinf(t) * top_arc[side][1];
            }
            for (int k = 0; k <= 4; k++)
            {
                const float t = (float)k * pi / 4.0f;
                h[81 + k][0] = 0.6425f + cosf(t) * bottom_arc[side][0];
                h[81 + k][1] = 0.92f + sinf(t) * bottom_arc[side][1];
            }
        }
        // Both sides share the finishing hole, midway between the middle columns. Its height hangs
        // on side 0's hole 120, at 0.15, giving 0.11, so the columns must be filled first.
        for (int side = 0; side < GEN_NUM_SIDES; side++)
        {
            m_holes[side][game_hole][0] = 0.495f;
            m_holes[side][game_hole][1] = m_holes[0][120][1] - 0.04f;
        }
        return;
    }
    static const float start[2][2] = {{0.5f, 0.95f}, {0.5f, 0.89f}};
    static const float second[2][2] = {{0.5f, 0.93f}, {0.5f, 0.87f}};
    static const float outer[2] = {0.22f, 0.78f}, inner[2] = {0.35f, 0.65f};
    for (int side = 0; side < GEN_NUM_SIDES; side++)
    {
        float(*h)[2] = m_holes[side];
        h[0][0] = start[side][0];
        h[0][1] = start[side][1];
        m_start_places[side][0] = second[side][0];
        m_start_places[side][1] = second[side][1];
        for (int n = 1; n <= 30; n++)
        {
            const int group = (n - 1) / 5, step = (n - 1) % 5;
            h[n][0] = outer[side];
            h[n][1] = 0.95f - 0.157f * (float)group - 0.029f * (float)step;
        }
        // The inner column runs back beside the outer one: hole 31 takes the height of hole 30 and
        // hole 60 that of hole 1. The second lap below then copies these sixty places, so the
        // order of the loops matters.
        for (int k = 0; k < 30; k++)
        {
            h[31 + k][0] = inner[side];
            h[31 + k][1] = h[30 - k][1];
        }
        for (int n = 61; n <= 120; n++)
        {
            h[n][0] = h[n - 60][0];
            h[n][1] = h[n - 60][1];
        }
        h[game_hole][0] = h[0][0];
        h[game_hole][1] = h[0][1];
    }
}

void Cribbage::BoardGetHole(int side, int hole, float* fx, float* fy) const
{
    if (!ValidSide(side)) side = 0;
    if (hole < 0) hole = 0;
    if (hole > game_hole) hole = game_hole;
    if (fx) *fx = m_holes[side][hole][0];
    if (fy) *fy = m_holes[side][hole][1];
}

// The pegs come last because they need both the hole fractions and the board rectangle held in the
// layout.
bool Cribbage::BoardSetupLayout()
{
    if (!m_user_info || !m_game->IsUserLoaded())
    {
        DebugError(ENG_FN, "User not loaded");
        return false;
    }
    if (m_layout) GameLayoutSetFixedValues(m_layout);
    BoardSetupHoles();
    BoardUpdatePegs();
    return true;
}

namespace
{
// A place as fractions of the board to the board rectangle. Both run y
// downward, as a flat quad's own position does: the quad turns it into the
// table's upward y when drawn, for the board and the pegs alike.
void BoardToTable(const _GameRect& board, float fx, float fy, float* x, float* y)
{
    *x = board.x + fx * board.w;
    *y = board.y + fy * board.h;
}
} // namespace

// Peg 0 stands at the current total and peg 1 at the previous one. The totals in the game record
// are themselves clamped to 0 and the winning score, so this changes more than the picture.
void Cribbage::BoardUpdatePegs()
{
    _GameVars* v = m_vars;
    BoardSetupHoles();
    const int winning = GetWinningScore();
    for (int side = 0; side < GEN_NUM_SIDES; side++)
    {
        if (v->Scores[side] > winning) v->Scores[side] = (EngInt16)winning;
        if (v->PrevScores[side] > winning) v->PrevScores[side] = (EngInt16)winning;
        if (v->Scores[side] < 0) v->Scores[side] = 0;
        if (v->PrevScores[side] < 0) v->PrevScores[side] = 0;
        const int score = v->Scores[side], prev = v->PrevScores[side];
        const int front = !m_gen->LongGame && score >= 61 ? game_hole : score;
        float fx = 0, fy = 0;
        BoardGetHole(side, front, &fx, &fy);
        float* peg = m_pegs[side][0];
        if (m_layout) BoardToTable(m_layout->Board, fx, fy, &peg[0], &peg[1]);
        peg[2] = 1.0f;
        // With totals 7 and 0 the back peg stands in hole 0. Only when both totals are zero does
        // it take the separate start place, since the front peg then fills hole 0.
        if (prev > 0)
            BoardGetHole(side, !m_gen->LongGame && prev >= 61 ? game_hole : prev, &fx, &fy);
        else if (score > 0)
            BoardGetHole(side, 0, &fx, &fy);
        else
        {
            fx = m_start_places[side][0];
            fy = m_start_places[side][1];
        }
        peg = m_pegs[side][1];
        if (m_layout) BoardToTable(m_layout->Board, fx, fy, &peg[0], &peg[1]);
        peg[2] = 1.0f;
    }
}

// Once the previous total equals the current one, a later rise in Scores moves only the front peg
// on and leaves the back peg where the front one was.
void Cribbage::BoardPegDone(int side)
{
    if (!ValidSide(side)) return;
    m_vars->PrevScores[side] = m_vars->Scores[side];
    BoardUpdatePegs();
}

// Moves only the back peg and leaves the totals alone: with previous 6, current 10 and 4 points it
// travels from hole 6 to 14. True means arrived; a bad side also returns true, so a caller waiting
// for the end is not held up. PegProgress is not reset here, so it must be zero when a new move
// starts.
bool Cribbage::BoardMovePeg(int side, float speed)
{
    _GameVars* v = m_vars;
    if (!ValidSide(side)) return true;
    int target = v->Scores[side] + v->ScorePoints;
    if (m_gen->LongGame)
    {
        if (target > game_hole) target = game_hole;
    }
    else if (target > 60)
        target = game_hole;
    if (target < 0) target = 0;
    float to_x = 0, to_y = 0;
    BoardGetHole(side, target, &to_x, &to_y);
    // The back peg leaves from where it stands.
    float from_x = 0, from_y = 0;
    const int prev = v->PrevScores[side];
    if (prev > 0)
        BoardGetHole(side, !m_gen->LongGame && prev >= 61 ? game_hole : prev, &from_x, &from_y);
    else if (v->Scores[side] > 0)
        BoardGetHole(side, 0, &from_x, &from_y);
    else
    {
        from_x = m_start_places[side][0];
        from_y = m_start_places[side][1];
    }
    v->PegProgress += speed * eng_frame_time;
    if (v->PegProgress > 1.0f) v->PegProgress = 1.0f;
    if (v->PegProgress < 0.0f) v->PegProgress = 0.0f;
    const float t = v->PegProgress;
    float* peg = m_pegs[side][1];
    if (m_layout)
        BoardToTable(m_layout->Board, from_x + (to_x - from_x) * t, from_y + (to_y - from_y) * t, &peg[0], &peg[1]);
    // The sine makes the peg swell to 1.5 times its size halfway and return to normal at the end,
    // which looks like a leap.
    peg[2] = 1.0f + 0.5f * sinf(pi * t);
    return t >= 1.0f;
}

void Cribbage::BoardGetPeg(int side, int index, float* x, float* y, float* scale) const
{
    if (!ValidSide(side)) side = 0;
    if (index != 1) index = 0;
    if (x) *x = m_pegs[side][index][0];
    if (y) *y = m_pegs[side][index][1];
    if (scale) *scale = m_pegs[side][index][2];
}

// Part 0 loads the picture only, part 1 works out the holes and the position only, and -1 does
// both.
bool Cribbage::BoardLoadTexture(int part)
{
    if (part == 0 || part == -1)
    {
        const char* path = m_gen->LongGame ? "Data\\Main\\0167.dat" : "Data\\Main\\0168.dat";
        if (!m_board_texture.LoadFromFile(path, 1, 2, 0))
        {
            DebugError(ENG_FN, "Cannot load %s", path);
            return false;
        }
        if (part == 0) return true;
    }
    BoardSetupHoles();
    BoardSetPosition();
    return true;
}

void Cribbage::BoardSetPosition()
{
    if (!m_layout || !m_board_texture.IsCreated()) return;
    const _GameRect& b = m_layout->Board;
    m_board_texture.PositionPure(b.x, b.y, b.w, b.h);
}

// Parts 0, 1 and 2 in turn do in steps what -1 does at once. Part 0 also destroys the peg
// textures, so part 2 must follow it. The layout is set up before anything is destroyed, so a user
// who is not loaded leaves the old textures standing.
bool Cribbage::BoardCreateGraphics(int part)
{
    if (part == -1 || part == 0)
    {
        if (!BoardSetupLayout()) return false;
        BoardDestroyGraphics();
    }
    if (part == -1 || part == 0 || part == 1)
        if (!BoardLoadTexture(part)) return false;
    if (part == -1 || part == 2)
    {
        const int type = m_user_info ? m_user_info->Options.PegsType : 0;
        static const char* const files[3][2] = {{"Data\\Main\\0130.dat", "Data\\Main\\0131.dat"},
                                                {"Data\\Main\\0132.dat", "Data\\Main\\0133.dat"},
                                                {"Data\\Main\\0134.dat", "Data\\Main\\0135.dat"}};
        const int row = type == 0 ? 0 : type == 1 ? 1 : 2;
        // Textures 0 and 1 belong to side 0, 2 and 3 to side 1, matching the side * 2 + peg index
        // in BoardRender.
        for (int i = 0; i < 2 * GEN_NUM_SIDES; i++)
        {
            const char* path = files[row][i / 2];
            if (!m_peg_textures[i].LoadFromFile(path, 1, 2, 0))
            {
                DebugError(ENG_FN, "Cannot load %s", path);
                return false;
            }
        }
        BoardUpdatePegs();
    }
    return true;
}

// Rebuilds the textures when forced, when the game length has changed or when the board picture is
// absent; otherwise it only repositions the board. Forgetting the kind while the groups are not
// ready makes the first call afterwards rebuild.
void Cribbage::BoardUpdateGraphics(char force)
{
    if (!m_gen->GroupsReady)
    {
        m_board_kind = -1;
        return;
    }
    if (!force && m_board_kind == m_gen->LongGame && m_board_texture.IsCreated())
    {
        BoardSetPosition();
        return;
    }
    BoardDestroyGraphics();
    BoardCreateGraphics(-1);
    m_board_kind = m_gen->LongGame;
}

void Cribbage::SetupViewports()
{
    if (eng_main_device && m_user_info && m_game->IsUserLoaded()) BoardUpdateGraphics(0);
}

void Cribbage::BoardDestroyGraphics()
{
    m_board_texture.Destroy();
    for (EngTexture& texture : m_peg_textures)
        texture.Destroy();
}

void Cribbage::ResetViewports()
{
    m_board_kind = -1;
}

void Cribbage::BoardRender()
{
    EngDevice* device = eng_main_device;
    if (!device || !m_layout || !m_board_texture.IsCreated()) return;
    Cameras* cameras = m_game ? m_game->GetCameras(1) : nullptr;
    if (cameras) cameras->SetCamera(-1);
    device->EnableBlendingType(0);
    device->SuspendZBuffer();
    const bool lighting = device->TurnOffLightingIfOn();
    char modulation_was_off = 0;
    device->TurnOnAlphaModulationIfOff(&modulation_was_off);
    device->SetWorldMatrixToPosition(0.0f, 0.0f, 0.0f);
    BoardSetPosition();
    m_board_texture.DrawWithColour(1.0f, 1.0f, 1.0f, 1.0f);
    // The scoring side's pegs lie on top.
    const int top = m_vars->ScoreDisplayStep != 0 && m_vars->ScorePlayer == 1 ? 1 : 0;
    const int bottom = 1 - top;
    // Both front pegs are drawn before both back pegs, so a leaping back peg passes over the
    // others. With side 1 scoring the order is side 0 front, side 1 front, side 0 back, side 1
    // back.
    const int order[4][2] = {{bottom, 0}, {top, 0}, {bottom, 1}, {top, 1}};
    for (const auto& o : order)
    {
        EngTexture& texture = m_peg_textures[o[0] * 2 + o[1]];
        if (!texture.IsCreated()) continue;
        const float* peg = m_pegs[o[0]][o[1]];
        const float w = m_layout->PegSize[0] * peg[2], h = m_layout->PegSize[1] * peg[2];
        // The size grows with the peg's scale, and taking off half of it keeps the peg centred on
        // its hole.
        texture.PositionPure(peg[0] - w * 0.5f, peg[1] - h * 0.5f, w, h);
        texture.DrawWithColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Modulation and lighting go back only if this call changed them, so the caller's own settings
    // survive.
    if (modulation_was_off) device->TurnOffAlphaModulation();
    device->DisableBlending();
    device->ResumeZBuffer();
    if (lighting) device->TurnOnLighting();
}
