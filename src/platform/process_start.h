// What a program does first, before anything else runs in it.
#pragma once

namespace tarvelo::platform {

// Asks for the heap in large pages where the system hands them out on request. Loading the
// directory of an archive with 100,000 entries touches some 40 MB of fresh memory, and on
// machines where every first touch of a 4 KiB page is slow that costs more than the work on
// it. The C library takes this setting only when a program starts, so the program is started
// again once, at once, with the setting added; the environment is then put back as the user
// gave it, so that programs run from here (archivers, scripts) see no difference. Call it
// first thing in main; it returns in the program that goes on (after a failed restart too).
void StartWithLargeHeapPages(char** argv);

}  // namespace tarvelo::platform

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
