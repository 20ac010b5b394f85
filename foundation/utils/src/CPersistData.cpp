#include "CPersistData.h"

#include <vector>

#include "IBinaryFile.h"

const unsigned int CPersistData::string_factor = 2;

namespace {

// Counts up to this many characters are read into a buffer on the stack.
constexpr DWORD kStackChars = 256;

void WriteCount(IBinaryFile* file, DWORD count) {
    BYTE b[4] = {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8), static_cast<BYTE>(count >> 16),
                 static_cast<BYTE>(count >> 24)};
    file->Write(b, sizeof b);
}

bool ReadCount(IBinaryFile* file, DWORD& count) {
    BYTE b[4];
    if (file->Read(b, sizeof b) != sizeof b) return false;
    count = b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24;
    return true;
}

// Reads count characters of `width` bytes into out. A count larger than
// what the file still holds moves to the end and reads nothing.
template <typename Char>
bool ReadChars(IBinaryFile* file, DWORD count, std::basic_string<Char>& out) {
    constexpr DWORD width = sizeof(Char) == 1 ? 1 : CPersistData::string_factor;
    DWORD position = file->GetPosition();
    DWORD size = file->GetSize();
    DWORD remaining = size > position ? size - position : 0;
    if (count > remaining / width) {
        file->MoveToEndOfFile();
        return false;
    }
    BYTE stackBuffer[kStackChars * 2];
    std::vector<BYTE> heapBuffer;
    BYTE* bytes = stackBuffer;
    if (count > kStackChars - 1) {
        heapBuffer.resize(static_cast<size_t>(count) * width);
        bytes = heapBuffer.data();
    }
    DWORD want = count * width;
    if (file->Read(bytes, want) != want) return false;
    out.resize(count);
    for (DWORD i = 0; i < count; ++i)
        out[i] = width == 1 ? static_cast<Char>(bytes[i]) : static_cast<Char>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

}  // namespace

void CPersistData::WriteString(IBinaryFile* file, const std::string& text) {
    if (!file) return;
    auto count = static_cast<DWORD>(text.size());
    WriteCount(file, count);
    if (count) file->Write(text.data(), count);
}

void CPersistData::WriteString(IBinaryFile* file, const std::u16string& text) {
    if (!file) return;
    auto count = static_cast<DWORD>(text.size());
    WriteCount(file, count);
    if (!count) return;
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(count) * string_factor);
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    file->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

void CPersistData::WriteString(IBinaryFile* file, const CZuvoString& text) {
    WriteString(file, std::u16string(text.c_str(), static_cast<size_t>(text.Length())));
}

void CPersistData::ReadString(IBinaryFile* file, std::string& text) {
    DWORD count;
    if (!file || !ReadCount(file, count) || count == 0) return;
    std::string read;
    if (ReadChars(file, count, read)) text = std::move(read);
}

void CPersistData::ReadString(IBinaryFile* file, std::u16string& text) {
    DWORD count;
    if (!file || !ReadCount(file, count) || count == 0) return;
    std::u16string read;
    if (ReadChars(file, count, read)) text = std::move(read);
}

void CPersistData::ReadString(IBinaryFile* file, CZuvoString& text) {
    std::u16string fresh;
    ReadString(file, fresh);
    text = CZuvoString(fresh.c_str(), fresh.size());
}
