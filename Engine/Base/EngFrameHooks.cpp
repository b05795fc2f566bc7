/*
 * Holds one process-wide hook table by value, so the installer's struct may be temporary.
 */
#include "EngFrameHooks.h"

EngSharedDouble eng_main_time = 0.0;

namespace
{
EngFrameHooks g_hooks = {};
} // namespace

void EngFrameSetHooks(const EngFrameHooks* hooks)
{
    g_hooks = hooks ? *hooks : EngFrameHooks{};
}

const EngFrameHooks& EngFrameGetHooks()
{
    return g_hooks;
}
