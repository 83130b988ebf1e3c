#pragma once
// Checked reads of arrays that scenes fill: a bad index is a SceneError naming field and index.
#include <fmt/format.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/errors.hpp"

namespace hp {

template <class T>
const T& at(const std::vector<T>& list, long long index, std::string_view field) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw SceneError(fmt::format("{}[{}] out of range (size {})", field, index, list.size()));
    return list[static_cast<size_t>(index)];
}

template <class T>
T& at(std::vector<T>& list, long long index, std::string_view field) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw SceneError(fmt::format("{}[{}] out of range (size {})", field, index, list.size()));
    return list[static_cast<size_t>(index)];
}

}  // namespace hp

// at(field, index) with the field's own name in the message.
#define HP_AT(list, index) ::hp::at(list, index, #list)
