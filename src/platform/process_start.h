// What a program does first, before anything else runs in it.
#pragma once

namespace tarvelo::platform {

// Keeps memory the program frees for its next use instead of giving it back to the system at
// once. A backup moves its data through buffers of up to a few MiB, freed and asked for again
// thousands of times; given back, each comes back as fresh pages whose every first touch is
// slow on some machines (on a virtual machine here, writing 300 MB of files took 4% less time
// kept). Up to 64 MiB stays with the program; ReleaseFreeMemory hands it back. Call it first
// thing in main.
void KeepFreedMemory();
// Gives memory freed and kept back to the system: for a program that stays open after its work.
void ReleaseFreeMemory();

}  // namespace tarvelo::platform
