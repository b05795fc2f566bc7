/*
 * Draws one black quad over the 640 x 480 layout area with blending on, its opacity limited to 0
 * to 1. The quad and its created flag live in a single static state, and destroying clears the
 * flag so that the next dim builds the quad again.
 */
#include "EngDim.h"

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngRenderAccess.h"
#include "EngVertexBufferDX9.h"

namespace
{
struct DimState
{
    EngVertexBufferDX9 quad{"EngDim"};
    char created = 0;
};

DimState& Dim()
{
    static DimState state;
    return state;
}
} // namespace

void EngDimScreen(float alpha)
{
    if (EngRenderIsDX9()) EngDimScreen_DX9(alpha);
}

void EngDimDestroy()
{
    // Released whatever the renderer kind: the quad belongs to the device.
    EngDimDestroy_DX9();
}

char EngDimCreateVertexBuffer_DX9()
{
    DimState& dim = Dim();
    if (dim.created) return 1;
    if (!dim.quad.Create(EVBT_POS_COL_2D, nullptr))
    {
        DebugError(ENG_FN, "Could not create VB");
        return 0;
    }
    dim.quad.SetPositionsRatioed(0.0f, 0.0f, 640.0f, 480.0f);
    dim.created = 1;
    return 1;
}

void EngDimSetAlpha_DX9(float alpha)
{
    Dim().quad.SetColour(0.0f, 0.0f, 0.0f, alpha);
}

void EngDimScreen_DX9(float alpha)
{
    if (!EngRenderGetBackend() || !eng_main_device) return;
    if (!EngDimCreateVertexBuffer_DX9()) return;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    EngDimSetAlpha_DX9(alpha);
    // The blending state is put back only if this save succeeded; otherwise there would be nothing
    // of ours to restore.
    bool saved = eng_main_device->SaveOrRestoreBlendingState(1);
    eng_main_device->EnableBlendingType(0);
    Dim().quad.Draw();
    if (saved) eng_main_device->SaveOrRestoreBlendingState(0);
}

void EngDimDestroy_DX9()
{
    Dim().quad.Destroy();
    Dim().created = 0;
}
