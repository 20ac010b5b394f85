// The wait cursor for the life of an object (through the application's
// BeginWaitCursor/EndWaitCursor, which nest).
#pragma once

// Shows the wait cursor for the object's life.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again after something changed the cursor.
    void Restore();
};
