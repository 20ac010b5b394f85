// The postal address of an access point, as the server knows it.
#pragma once

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CApAddressInformation {
public:
    static constexpr unsigned COUNTRY_CHARS = 33;
    static constexpr unsigned STATE_CHARS = 33;
    static constexpr unsigned CITY_CHARS = 51;
    static constexpr unsigned ADDRESS_CHARS = 401;

    CApAddressInformation() { Nullify(); }
    ~CApAddressInformation() { Nullify(); }
    CApAddressInformation(const CApAddressInformation&) = default;
    CApAddressInformation& operator=(const CApAddressInformation&) = default;

    // Setters keep at most capacity - 1 characters of the length given.
    const WCHAR* GetCountry() const { return m_country; }
    void SetCountry(const WCHAR* text, unsigned length);
    const WCHAR* GetState() const { return m_state; }
    void SetState(const WCHAR* text, unsigned length);
    const WCHAR* GetCity() const { return m_city; }
    void SetCity(const WCHAR* text, unsigned length);
    const WCHAR* GetAddress() const { return m_address; }
    void SetAddress(const WCHAR* text, unsigned length);

protected:
    void Nullify();

private:
    WCHAR m_country[COUNTRY_CHARS];
    WCHAR m_state[STATE_CHARS];
    WCHAR m_city[CITY_CHARS];
    WCHAR m_address[ADDRESS_CHARS];
};
