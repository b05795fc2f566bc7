/*
 * Fits a requested display mode to what the adapter offers, as a pure calculation with no state of
 * its own. The work is done on a copy of the request, so out is written only on success and may be
 * the same object as in.
 */
#include "EngDeviceSettings.h"

#include <cstdlib>

bool DXUTFindValidDeviceSettings(_DXUTDeviceSettings* out, const _DXUTDeviceSettings* in,
                                 const _DXUTAdapterInfo* adapter)
{
    if (!out || !in || !adapter) return false;
    _DXUTDeviceSettings result = *in;
    result.refresh_rate = 0;
    if (in->aa_samples > 1)
    {
        bool offered = false;
        for (int i = 0; i < adapter->num_sample_counts; i++)
            if (adapter->sample_counts[i] == in->aa_samples) offered = true;
        if (!offered) return false;
    }
    else
        result.aa_samples = 0;
    if (in->windowed)
    {
        result.bit_depth = adapter->desktop_bit_depth;
        // A desktop size of 0 means that it is not known, and the requested size then passes
        // uncapped.
        if (adapter->desktop_width > 0 && result.width > adapter->desktop_width) result.width = adapter->desktop_width;
        if (adapter->desktop_height > 0 && result.height > adapter->desktop_height)
            result.height = adapter->desktop_height;
    }
    else
    {
        if (adapter->num_modes < 1) return false;
        int depth = in->bit_depth > 0 ? in->bit_depth : adapter->desktop_bit_depth;
        if (depth == 24) depth = 32;
        result.bit_depth = depth;
        int best = -1;
        long best_score = 0;
        for (int i = 0; i < adapter->num_modes; i++)
        {
            const _DXUTDisplayMode& mode = adapter->modes[i];
            const int mode_depth = mode.bit_depth == 24 ? 32 : mode.bit_depth;
            if (mode_depth != depth) continue;
            // For a request of 1280 x 720, a 1280 x 800 mode scores 80 and a 1024 x 768 mode
            // scores 256 + 48 = 304, so the first is taken.
            const long score = labs((long)mode.width - in->width) + labs((long)mode.height - in->height);
            if (best < 0 || score < best_score)
            {
                best = i;
                best_score = score;
                if (score == 0) break;
            }
        }
        if (best >= 0)
        {
            result.width = adapter->modes[best].width;
            result.height = adapter->modes[best].height;
        }
    }
    if (result.width < 1 || result.height < 1) return false;
    *out = result;
    return true;
}
