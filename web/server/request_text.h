// Text from a request quoted in an answer: at most a number of bytes, cut on a character boundary and
// made valid UTF-8, so that an answer quoting any request can be written as JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fennow_web {

// The text with every byte that does not belong to a valid UTF-8 sequence replaced by U+FFFD, cut
// after the last whole character that fits in maxBytes.
std::string quoted(std::string_view text, std::size_t maxBytes);

}  // namespace fennow_web
