#pragma once

#include <cstddef>

void Min_Max(std::size_t NumElements);
