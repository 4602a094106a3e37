// Binary resources embedded into the program (raw data by numeric id).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The bytes of resource `id`; empty when the program has no such resource.
std::string_view GetResourceData(int32_t id);
