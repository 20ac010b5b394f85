// The engine's operating mode and the access points the connection manager
// works with (the default, the manual and the premium spot that waits for
// the user's answer), and the login request of the next server login.
//
// Every engine thread reads the mode, and the connection manager and the
// client manager write it, without a lock: the mode flags are one atomic
// word, changed with one compare-and-swap, so a reader sees a whole mode
// and a writer decides "changed" on exactly the value it replaced. The
// access points are kept as BSSIDs and looked up in the knowledge base on
// each read: the knowledge base frees a record some scans after it ages
// out, and a manual or waiting access point may be out of range that long.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "CA2CLoginReq.h"
#include "EngineApi.h"

struct SAPInfo;

class ENGINE_API CDatabaseManager {
public:
    static CDatabaseManager& GetInstance();

    // The access point the engine is connected or connecting to; null when
    // there is none or its record has left the knowledge base.
    SAPInfo* GetDefaultAP();
    // Makes ap the default access point (null: none); leaving a default
    // access point records the disconnection, none at all resets every
    // access point's connection state. Leaves disconnected and idle mode.
    void SetDefaultAP(SAPInfo* ap);
    // Whether SetDefaultAP has been called at least once.
    bool IsSetDefaultAP();
    SAPInfo* GetManualAP();
    bool IsManualMode();
    bool IsIdleMode();
    bool IsDisconnectedMode();
    bool IsWaitToUserInput();
    SAPInfo* GetWaitUserInputAP();
    // In manual mode: go back to automatic mode once the manual access point is gone.
    bool SwitchToAutoMode();

    // The mode changes; each tells the clients (C2A 22) when the mode flags change.
    void SetAutoMode();
    void SetManualAP(SAPInfo* ap, bool switchToAuto);
    void SetDisconnectedMode();
    void SetIdleMode();
    // Idle mode while the user is asked about the premium spot ap.
    void SetWaitToUserInput(SAPInfo* ap);

    // Whether ap is the default access point and its connection counts as
    // standing in the current mode.
    bool IsAPConnected(SAPInfo* ap);

    CDatabaseManager(const CDatabaseManager&) = delete;
    CDatabaseManager& operator=(const CDatabaseManager&) = delete;

private:
    CDatabaseManager() = default;
    ~CDatabaseManager() = default;

    // Applies change to the mode word atomically; whether the flags the
    // clients see (disconnected, manual, idle) changed.
    template <class Change>
    bool UpdateFlags(Change change);
    void ModeChanged(bool changed);

    // A BSSID as a word: 0 is none, otherwise the six bytes with a marker bit.
    std::atomic<uint64_t> m_defaultAP{0};
    std::atomic<uint64_t> m_manualAP{0};
    std::atomic<uint64_t> m_waitUserInputAP{0};
    std::atomic<uint32_t> m_flags{0};
};

// The login request the next server login sends: the user's credentials as
// the engine core stored them, or the guest account. Written and read as a
// whole under one lock; readers get a copy. Holds a password: never traced.
class ENGINE_API CDatabaseManagerGeneric {
public:
    static CDatabaseManagerGeneric& GetInstance();

    CA2CLoginReq GetLoginReqInfo() const;
    void SetLoginReqInfo(const CA2CLoginReq& request);
    // The built-in guest account (the store's guest name and password), as
    // the login request of a guest login.
    static CA2CLoginReq GuestLoginReq();

    CDatabaseManagerGeneric(const CDatabaseManagerGeneric&) = delete;
    CDatabaseManagerGeneric& operator=(const CDatabaseManagerGeneric&) = delete;

private:
    CDatabaseManagerGeneric();
    ~CDatabaseManagerGeneric() = default;

    mutable std::mutex m_lock;
    CA2CLoginReq m_loginReq;
};
