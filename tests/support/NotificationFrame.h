#pragma once
// A card's parameter notification (0x9E) carrying the given (id, value)
// triples, each value as a 12-bit number under the tag nibble 1, as the card
// sends it. count, when not -1, is the triple count the frame claims.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "plugin/model/ParamPacking.h"

inline qv::model::ParamFrame NotificationFrame(std::initializer_list<std::pair<int, int>> triples, int count = -1) {
    qv::model::ParamFrame frame{};
    frame[0] = 0x9E;
    frame[4] = static_cast<std::uint8_t>(count >= 0 ? count : static_cast<int>(triples.size()));
    std::size_t at = 5;
    for (const auto& [id, value] : triples) {
        frame[at++] = static_cast<std::uint8_t>(id);
        frame[at++] = static_cast<std::uint8_t>(0x10 | ((value >> 8) & 0x0F));
        frame[at++] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return frame;
}
