// Names the resource compiler knows without a header: window, dialog and control
// styles, system commands and the standard dialog command ids, with the values
// the 16-bit system gave them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<std::uint32_t> standardConstant(std::string_view name);

} // namespace rc
