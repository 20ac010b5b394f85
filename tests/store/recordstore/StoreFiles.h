// Writing and reading files of the data folder in the store's tests, through
// the product's own paths.
#pragma once

#include <memory>
#include <string>

#include "CClassFactory.h"
#include "IBinaryFile.h"
#include "NFileOpers.h"

namespace zuvo::test {

inline std::u16string DataPath(const char16_t* name) { return NFileOpers::GetFullPath(name); }

inline bool WriteDataFile(const char16_t* name, const std::string& bytes) {
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file->Create(DataPath(name).c_str(), EAccessWrite, EOpenCreate, false)) return false;
    file->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    file->Close();
    return true;
}

inline std::string ReadDataFile(const char16_t* name) {
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    if (!file->Create(DataPath(name).c_str(), EAccessRead, EOpenExisting, false)) return {};
    std::string bytes(file->GetSize(), '\0');
    DWORD got = file->Read(bytes.data(), static_cast<DWORD>(bytes.size()));
    bytes.resize(got);
    return bytes;
}

}  // namespace zuvo::test
