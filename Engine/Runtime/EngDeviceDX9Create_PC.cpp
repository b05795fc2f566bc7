// Creating the device: the display's offer is matched against the window's
// request, and the back-end is created with the result.
#include <SDL.h>
#include <vector>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDeviceSettings.h"
#include "EngMisc.h"
#include "EngWindow_PC.h"
#include "PlatDisplay.h"

bool EngDeviceDX9::SetupCreate(char windowed, int width, int height, int bit_depth, int)
{
    EngWindow* window = m_front ? m_front->GetWindow() : nullptr;
    std::vector<_DXUTDisplayMode> modes;
    // Without samples asked for, the renderer's offer is not needed (finding
    // it out makes windows of its own).
    static const std::vector<int> no_samples;
    const std::vector<int>& sample_counts = eng_screen_aa_type > 1 ? PlatDisplayGetSampleCounts() : no_samples;
    _DXUTAdapterInfo adapter = {width, height, 32, nullptr, 0, sample_counts.data(), (int)sample_counts.size()};
    std::vector<PlatDisplayMode> offered;
    PlatDisplayMode desktop;
    bool have_desktop = false;
    if (PlatDisplayGetModes(&offered, &desktop, &have_desktop))
    {
        if (have_desktop)
        {
            adapter.desktop_width = desktop.width;
            adapter.desktop_height = desktop.height;
            adapter.desktop_bit_depth = desktop.bit_depth;
        }
        for (const PlatDisplayMode& mode : offered)
            modes.push_back({mode.width, mode.height, mode.bit_depth, mode.refresh_rate});
    }
    adapter.modes = modes.data();
    adapter.num_modes = (int)modes.size();
    const _DXUTDeviceSettings request = {windowed,  width, height,
                                         bit_depth, 0,     eng_screen_aa_type > 1 ? eng_screen_aa_type : 0};
    _DXUTDeviceSettings chosen;
    if (!DXUTFindValidDeviceSettings(&chosen, &request, &adapter))
    {
        DebugError(ENG_FN, "Could not find valid settings");
        EngMiscShowPopupMessage(3, "EngDeviceDX9::Create", "Could not find valid settings");
        return false;
    }
    // Creating the device for the window. A driver may refuse samples that it
    // offered: the device is then made without them rather than not at all.
    m_backend = PlatRenderCreateBackend();
    SDL_Window* sdl_window = EngWindowGetSDLWindow_PC(window);
    bool created = m_backend->Create(sdl_window, chosen.width, chosen.height, chosen.aa_samples);
    if (!created && chosen.aa_samples)
    {
        DebugError(ENG_FN, "Could not create the device with %d samples (%s); creating it without", chosen.aa_samples,
                   SDL_GetError());
        chosen.aa_samples = 0;
        eng_screen_aa_type = 0;
        eng_screen_aa_quality = 0;
        created = m_backend->Create(sdl_window, chosen.width, chosen.height, 0);
    }
    if (!created)
    {
        delete m_backend;
        m_backend = nullptr;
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
