// The engine's operating mode, its default and manual access points and the
// login request.
#pragma once

#include "EngineApi.h"

struct SAPInfo;

class ENGINE_API CDatabaseManager {
public:
    static CDatabaseManager& GetInstance();

    // The access point the engine is connected to or connecting to; null
    // when there is none.
    SAPInfo* GetDefaultAP();

    CDatabaseManager(const CDatabaseManager&) = delete;
    CDatabaseManager& operator=(const CDatabaseManager&) = delete;

private:
    CDatabaseManager() = default;
    ~CDatabaseManager() = default;

    SAPInfo* m_pDefaultAP = nullptr;
};
