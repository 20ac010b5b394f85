// The latest software-update notice of the servers, kept for the whole
// process: the server side stores it, the engine core reads it for the
// desktop application. Every operation holds the object's lock.
#pragma once

#include "EngineApi.h"
#include "SVerUpdateParams.h"
#include "platform/WinTypes.h"

class ILock;

class ENGINE_API CSoftwareUpdateParams : private zuvo_data_layer::SVerUpdateParams {
public:
    // updateKind values.
    enum : int32_t { UPDATE_NONE = 0, UPDATE_OPTIONAL = 1, UPDATE_CRITICAL = 2, UPDATE_SILENT = 3 };

    static CSoftwareUpdateParams& GetInstance();

    // Copies p; a size below SVerUpdateParams::min_size becomes that size, a
    // port of 0 becomes 80.
    void SetData(const zuvo_data_layer::SVerUpdateParams& p);
    void GetData(zuvo_data_layer::SVerUpdateParams& out);
    bool IsUpdateAvailable();
    bool IsUpdateOptional();
    bool IsUpdateCritical();
    bool IsUpdateSilent();
    void DebugSetOptionalUpdate();
    void DebugSetForceUpdate();
    void DebugSetSilentUpdate();
    // "host/path": host is the text before the first "/" (all of it without
    // one); the path, the text after it, is set only when there is a "/".
    void DebugSetVersionUpdatePath(const WCHAR* text);
    // Once: releases the lock. The destructor calls it.
    void Terminate();

    CSoftwareUpdateParams(const CSoftwareUpdateParams&) = delete;
    CSoftwareUpdateParams& operator=(const CSoftwareUpdateParams&) = delete;

private:
    CSoftwareUpdateParams();
    ~CSoftwareUpdateParams();
    int32_t Kind();
    void SetKind(int32_t kind);

    bool m_bReleased = false;
    ILock* m_pLock;
};
