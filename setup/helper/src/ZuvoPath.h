// The program folder as an entry of the machine's PATH value: entries are
// separated by ";" and compared whole, case ignored, so another entry whose
// name merely contains the folder ("...\Zuvo2\bin") is never taken for it.
#pragma once

#include <string>
#include <string_view>

namespace helper {

// Where the first entry equal to `folder` starts, or npos.
size_t FindPathEntry(std::u16string_view path, std::u16string_view folder);

// The value with the folder added at its end ("<path>;<folder>"); false when
// it is an entry already.
bool AddPathEntry(std::u16string_view path, std::u16string_view folder, std::u16string& changed);

// The value without the first entry equal to the folder; false when there is
// none. One ";" stays between the neighbours; when the folder came first, the
// rest keeps its leading separator.
bool RemovePathEntry(std::u16string_view path, std::u16string_view folder, std::u16string& changed);

}  // namespace helper
