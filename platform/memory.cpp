// Memory figures come from the backend (MemAvailable on Linux, a set figure in tests).
#include "platform/memory.h"

#include "platform/backend.h"

// Total free memory in bytes.
uint64_t MemoryFree() { return Platform.memAvailable(); }

// Largest block that can still be allocated: Linux has one flat heap, so the same figure.
uint64_t MemoryLargestBlock() { return Platform.memAvailable(); }
