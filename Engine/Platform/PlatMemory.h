#pragma once
// How the process's heap hands memory back to the system.

// Keeps freed memory with the process instead of returning it to the system
// at every free. A software OpenGL driver allocates and frees large blocks
// every frame; returning and refetching them from the system each time costs
// more than drawing. The heap starts with room for the start-up's pictures and
// textures, in huge pages where the system offers them. Called once at
// start-up; calling it again changes nothing.
void PlatMemorySetupAllocator();
