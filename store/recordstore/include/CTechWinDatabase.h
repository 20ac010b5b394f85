// The diagnostic report messages made for the technician window while it is
// open, kept until a client collects them (at most 1001; one more empties
// the list). The store owns the messages it holds.
#pragma once

#include <list>
#include <vector>

#include "RecordStoreApi.h"

class CC2AMsg;
class ILock;

class RECORDSTORE_API CTechWinDatabase {
public:
    // Messages a list holds before the next one empties it.
    static constexpr unsigned MAX_REPORTS = 1001;

    static CTechWinDatabase& GetInstance();
    virtual ~CTechWinDatabase();

    // Takes ownership of msg. With the window closed the list is emptied and
    // msg deleted; a full list is emptied and msg deleted.
    void AddBaseReport(CC2AMsg* msg);
    // Appends every held message, in order, to out (the caller owns them
    // then) and empties the list.
    void GetBaseReportList(std::vector<CC2AMsg*>* out);
    void ClearBaseReportList();

protected:
    CTechWinDatabase();

private:
    friend class CTechWinDatabaseProbe;

    CTechWinDatabase(const CTechWinDatabase&);
    CTechWinDatabase& operator=(const CTechWinDatabase&);

    ILock* m_lock;
    std::list<CC2AMsg*> m_reports;
};
