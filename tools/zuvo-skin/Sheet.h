// The contact sheet: every picture of a list on one PNG, each with its id,
// kind and role under it, so that a reviewer sees a whole skin at once.
#pragma once

#include <string>
#include <vector>

#include "Pictures.h"

namespace zuvo::skin {

// Writes the sheet of `rows` to `path` (replaced whole); false with the
// reason in `error`.
bool WriteSheet(const std::vector<PictureRow>& rows, const std::string& path, std::string& error);

}  // namespace zuvo::skin
