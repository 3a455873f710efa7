// Memory figures: what the memory check of the programs asks of the heap.
#pragma once
#include <stdint.h>

// Total free memory in bytes.
uint64_t MemoryFree();
// Largest block that can still be allocated, in bytes.
uint64_t MemoryLargestBlock();
