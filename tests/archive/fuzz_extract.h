// One fuzz input: an arbitrary archive image handed to the lookup (and through it to
// the decoder). Shared by the mutation test and the libFuzzer entry point.
#pragma once

#include <cstddef>
#include <cstdint>

void FuzzArchiveImage(const uint8_t* data, size_t size);
