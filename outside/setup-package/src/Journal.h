// The run's journal: every change the runner is about to make, written to
// the program folder and flushed before the change, so that a failed run is
// undone in reverse and a killed run is undone by the next one.
#pragma once

#include <string>
#include <vector>

#include "platform/Registry.h"

namespace zuvo::setup {

inline constexpr const char* kJournalName = "Setup.journal";
inline constexpr const char* kMovedAside = ".zuvo-old";

// A registry key with its values and subkeys, as it was; `existed` false
// when there was none.
struct KeyState {
    std::u16string name;  // a subkey's own name (the top key's is its path)
    bool existed = false;
    struct Value {
        std::u16string name;
        DWORD type = 0;
        std::string data;
    };
    std::vector<Value> values;
    std::vector<KeyState> subkeys;
};

// Reads the key's state (a missing key reads as not existing).
KeyState ReadKeyState(HKEY hive, const std::u16string& path);
// Puts the key back as it was: deleted when it did not exist, else
// rewritten whole. ERROR_SUCCESS or the registry's error.
LONG RestoreKeyState(HKEY hive, const std::u16string& path, const KeyState& state);

class Journal {
public:
    // The journal of the program folder `folder` (a host path).
    explicit Journal(std::string folder) : m_folder(std::move(folder)) {}
    ~Journal();

    bool Exists() const;
    // Starts a new journal holding `lines` (the folders the run made for
    // it), flushed once when there are any; false, and no journal left, when
    // it cannot be made.
    bool Create(const std::vector<std::string>& lines = {});

    // Each records one change before it is made; false when the record
    // could not be written and flushed (the change must then not be made).
    bool FolderMade(const std::string& hostPath);  // a folder the run makes (host path)
    bool FileNew(const std::string& rel);          // a file that was not there
    bool FileMoved(const std::string& rel);        // an existing file moved aside as "<rel>.zuvo-old"
    bool Key(HKEY hive, const std::u16string& path);
    bool OutsideFile(const std::string& hostPath);  // a file outside the folder, with its content
    bool ServiceWasRunning(const std::u16string& name);
    bool ServiceWasStopped(const std::u16string& name);
    // Several records with one flush: the plan of the extraction.
    bool Batch(const std::vector<std::string>& lines);
    static std::string NewLine(const std::string& rel);
    static std::string MovedLine(const std::string& rel);
    static std::string FolderLine(const std::string& hostPath);

    // Undoes every record in reverse and removes the journal. False with
    // `why` when something could not be put back (the journal then stays).
    bool RollBack(std::string& why);
    // A finished run: removes the moved-aside files and the journal.
    bool Commit(std::string& why);

private:
    bool Append(const std::string& lines, long count);
    bool ReadLines(std::vector<std::string>& lines) const;
    std::string Path() const { return m_folder + "/" + kJournalName; }

    std::string m_folder;
    int m_fd = -1;
};

}  // namespace zuvo::setup
