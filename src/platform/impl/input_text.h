// Typed text arrives from the window system as UTF-8; game text is Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// Characters Windows-1252 cannot hold, and broken sequences, are dropped.
std::string typedTextToCp1252(std::string_view text);

}  // namespace tessaly
