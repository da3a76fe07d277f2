// Text arriving from outside (command line, replay files) is UTF-8; the game keeps
// Windows-1252 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// nullopt when the text is not valid UTF-8 or holds a character Windows-1252 lacks.
std::optional<std::string> utf8ToCp1252(std::string_view text);

}  // namespace tessaly
