// The path of the intermediate file, built from TMP and the chosen name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_sink.h"
#include "platform/temp_file.h"

namespace corvane {

// The file name used when the command line gives no -t.
inline constexpr std::string_view kDefaultTempName = "cvn19921.018";

// Returns `tmp` (the value of TMP, nullopt when it is unset) joined to `name` by a '/',
// which is left out when `tmp` is empty or already ends in '/'.
std::string join_temp_path(const std::optional<std::string_view>& tmp, std::string_view name);

// Creates the intermediate file `name` in the directory named by TMP, empty and locked.
// Returns nullopt after printing "can't make tempfile" to `err`.
std::optional<TempFile> make_temp_path(std::string_view name, ByteSink& err);

}  // namespace corvane
