// Creating the device: the display's offer is read from SDL, matched against
// the window's request, and the back-end is created with the result.
#include <SDL.h>
#include <vector>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDeviceSettings.h"
#include "EngMisc.h"
#include "EngWindow_PC.h"

namespace
{
// Multisample counts the renderer offers; OpenGL has no query before a context exists.
const int k_sample_counts[] = {2, 4, 8};

int BitDepthOfFormat(Uint32 format)
{
    const int bits = SDL_BITSPERPIXEL(format);
    return bits == 24 ? 32 : bits;
}
} // namespace

bool EngDeviceDX9::SetupCreate(char windowed, int width, int height, int bit_depth, int)
{
    EngWindow* window = m_front ? m_front->GetWindow() : nullptr;
    std::vector<_DXUTDisplayMode> modes;
    _DXUTAdapterInfo adapter = {width, height, 32, nullptr, 0, k_sample_counts, 3};
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        {
            adapter.desktop_width = desktop.w;
            adapter.desktop_height = desktop.h;
            adapter.desktop_bit_depth = BitDepthOfFormat(desktop.format);
        }
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; i++)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                modes.push_back({mode.w, mode.h, BitDepthOfFormat(mode.format), mode.refresh_rate});
        }
    }
    adapter.modes = modes.data();
    adapter.num_modes = (int)modes.size();
    const _DXUTDeviceSettings request = {windowed, width, height, bit_depth, 0,
                                         eng_screen_aa_type > 1 ? eng_screen_aa_type : 0};
    _DXUTDeviceSettings chosen;
    if (!DXUTFindValidDeviceSettings(&chosen, &request, &adapter))
    {
        DebugError(ENG_FN, "Could not find valid settings");
        EngMiscShowPopupMessage(3, "EngDeviceDX9::Create", "Could not find valid settings");
        return false;
    }
    // Creating the device for the window.
    m_backend = PlatRenderCreateBackend();
    if (!m_backend->Create(EngWindowGetSDLWindow_PC(window), chosen.width, chosen.height,
                           chosen.aa_samples))
    {
        delete m_backend;
        m_backend = nullptr;
        if (chosen.aa_samples)
            EngMiscShowPopupMessage(3, "Cannot Create Direct 3D Device",
                                    "Try turning off anti aliasing, or running in a lower resolution.");
        else
            EngMiscShowPopupMessage(3, "EngDeviceDX9::DoChangeDevice", "Could not create the Direct3D device");
        DebugError(ENG_FN, "Could not change device (%s)", SDL_GetError());
        return false;
    }
    m_backend->SetMultisample(chosen.aa_samples != 0);
    m_initialised = 1;
    // The engine uses the size actually created.
    if (window)
        window->UpdateScreenValues(m_backend->GetBackBufferWidth(), m_backend->GetBackBufferHeight(), chosen.windowed,
                                   chosen.bit_depth, 0);
    return true;
}
