// The version the runner reports with --version.
#pragma once

namespace qv::app {

inline constexpr const char* kVersion = "0.1.0";

}  // namespace qv::app
