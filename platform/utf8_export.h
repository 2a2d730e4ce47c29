// Text in the locale's encoding as Unicode (UTF-8), for formats that are
// UTF-8 whatever the locale (JSON). A byte that is not valid in the
// locale's encoding becomes the private-use character U+EF00 + the byte
// (U+EF80 to U+EFFF), so that the result is always valid UTF-8 and the
// bytes can be told and restored.
#pragma once

#include <string>
#include <string_view>

std::string external_to_utf8(std::string_view external);
