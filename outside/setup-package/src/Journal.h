// The run's journal: every change the runner is about to make, written to
// the program folder and flushed before the change, so that a failed run is
// undone in reverse and a killed run is undone by the next one. A finished
// run writes its commit record first: from then on the journal is completed
// (the moved-aside files and the runner's own files deleted, the emptied
// folders removed) instead of undone, so every kill leaves a journal from
// which the next run reaches the state before the run or the state after it.
#pragma once

#include <string>
#include <vector>

#include "platform/Registry.h"

namespace zuvo::setup {

inline constexpr const char* kJournalName = "Setup.journal";
inline constexpr const char* kMovedAside = ".zuvo-old";
inline constexpr const char* kWrittenAside = ".zuvo-new";

// Counts the runner's changes to files, the registry and the services; with
// ZUVO_SETUP_KILL_AT=K in its environment the runner kills itself right
// before its K-th change (the tests' sweep of every point a kill may hit).
void BeforeChange();

// What a journal may name: the program folder's own files (relative names
// without "." or ".." parts), the folders that lead to it, and these
// registry keys (or the missing parents a write made), files outside the
// folder and services. A journal that names anything else is not undone.
struct JournalBounds {
    std::vector<std::u16string> machineKeys;
    std::vector<std::u16string> userKeys;
    std::vector<std::string> outsideFiles;
    std::vector<std::u16string> services;
};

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
    // it cannot be made. `in` is the folder it is made in when that is not
    // yet the program folder's place (its folders are renamed there next).
    bool Create(const std::vector<std::string>& lines = {}, const std::string& in = {});

    // Each records one change before it is made; false when the record
    // could not be written and flushed (the change must then not be made).
    bool FolderMade(const std::string& hostPath);  // a folder the run makes (host path)
    bool FileNew(const std::string& rel);          // a file that was not there
    bool FileMoved(const std::string& rel);        // an existing file moved aside as "<rel>.zuvo-old"
    // A whole key (and its missing parents) that the run writes as one: a
    // roll-back deletes it and writes it back as it was. Only for keys that
    // are the installation's own (its service and class entries, its
    // uninstall entry), which no one else writes.
    bool Key(HKEY hive, const std::u16string& path);
    // Values of a key others write too (the user's settings, the machine's
    // values and PATH), before the run writes or removes them: each with its
    // content or its absence, and the key's missing parents, which the write
    // may make. A roll-back puts back only these values, and each only while
    // it still holds what the run left in it (`ValuesLeft`), so what others
    // wrote meanwhile stays; a missing parent goes again only when empty.
    bool Values(HKEY hive, const std::u16string& key, const std::vector<std::u16string>& names);
    // The same values as the run's change left them.
    bool ValuesLeft(HKEY hive, const std::u16string& key, const std::vector<std::u16string>& names);
    // A file outside the folder, with its content, and the folders above it
    // that are missing (the change may make them; a roll-back removes them).
    bool OutsideFile(const std::string& hostPath);
    // An empty folder above an outside file, about to be removed.
    bool OutsideFolderRemoved(const std::string& hostPath);
    bool ServiceWasRunning(const std::u16string& name);
    bool ServiceWasStopped(const std::u16string& name);
    // Several records with one flush: the plan of the extraction.
    bool Batch(const std::vector<std::string>& lines);
    static std::string NewLine(const std::string& rel);
    static std::string MovedLine(const std::string& rel);
    static std::string FolderLine(const std::string& hostPath);

    void Limit(JournalBounds bounds) { m_bounds = std::move(bounds); }

    // Undoes every record in reverse and removes the journal; a committed
    // journal is completed instead (`completed` then true). False with `why`
    // when neither the state before nor the state after can be reached (the
    // journal then stays).
    bool RollBack(std::string& why, bool& completed);
    // A finished run: writes the commit record (with `last`, files of the
    // program folder deleted after the moved-aside ones: the runner's own),
    // then completes it. `committed` tells whether the record was written:
    // when not, nothing was completed and the run is still to be undone.
    bool Commit(std::string& why, const std::vector<std::string>& last, bool& committed);

private:
    bool Append(const std::string& lines, long count);
    bool ReadLines(std::vector<std::string>& lines) const;
    bool Complete(const std::vector<std::string>& lines, std::string& why);
    bool Undo(const std::vector<std::string>& lines, std::string& why);
    bool Check(const std::vector<std::string>& lines, std::string& why) const;
    bool RemoveJournal(const std::vector<std::string>& chain, std::string& why);
    std::string Path() const { return m_folder + "/" + kJournalName; }

    std::string m_folder;
    int m_fd = -1;
    JournalBounds m_bounds;
};

}  // namespace zuvo::setup
