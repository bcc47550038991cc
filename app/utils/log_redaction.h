#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// Makes a text safe for logs and crash reports: signed addresses lose their query, bearer tokens,
// JWTs and token-like key/value pairs are masked, the home folder is shown as "~", and the text is
// cut to a bounded length.
std::string redactForLog(std::string_view text);

// The same with an explicit home folder, for tests.
std::string redactForLog(std::string_view text, std::string_view homeFolder);

}  // namespace vorlane
