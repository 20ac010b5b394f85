// The user's login credentials for Wi-Fi providers, one element per provider
// name, in the encrypted "ZuvoProviderAutoLogin.inf" in the data folder;
// saved after every change (owner-only file). Passwords are never traced.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "CAutoLoginData.h"
#include "CCredentialFile.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class ILock;

class RECORDSTORE_API SProviderAutoLoginElement : public SAutoLoginElement {
public:
    const std::u16string& GetProvider() const { return m_provider; }
    void SetProvider(const std::u16string& v) { m_provider = v; }

private:
    std::u16string m_provider;
};

class RECORDSTORE_API CProviderAutoLoginData : protected CCredentialFile {
public:
    static const WCHAR* const sm_prefs_file;              // "ZuvoProviderAutoLogin.inf"
    static const WCHAR* const sm_prefs_file_unencrypted;  // "ZuvoProviderAutoLogin.inf.enc"
    static constexpr char sm_bracket_open = '{';
    static constexpr char sm_bracket_close = '}';

    static CProviderAutoLoginData& GetInstance();
    virtual ~CProviderAutoLoginData();

    // Replaces the provider's user, password, valid and set (keeping its
    // place), or appends a copy.
    void AddElement(const SProviderAutoLoginElement& element);
    bool GetData(const std::u16string& provider, SProviderAutoLoginElement& out) const;
    void DeleteCredentials(const std::u16string& provider);
    bool MarkCredentialsValidity(const std::u16string& provider, bool valid);
    // Whether any provider's credentials are set.
    bool IsPremiumUser() const;
    // The first call saves and marks the store terminated; always true.
    bool Terminate();

protected:
    void SetCredentials(const std::u16string& provider, const std::string& user, const std::string& password);
    bool AreCredentialsSet(const std::u16string& provider) const;
    bool AreCredentialsValid(const std::u16string& provider) const;

private:
    friend class CProviderAutoLoginDataProbe;  // tests make fresh objects per machine root

    CProviderAutoLoginData();
    CProviderAutoLoginData(const CProviderAutoLoginData&);
    CProviderAutoLoginData& operator=(const CProviderAutoLoginData&);

    void SetPath();
    void Load();
    bool LoadAutoLoginData(const std::vector<BYTE>& plain);
    bool Save();
    const SProviderAutoLoginElement* Find(const std::u16string& provider) const;
    SProviderAutoLoginElement* Find(const std::u16string& provider);

    ILock* m_lock;
    std::list<SProviderAutoLoginElement> m_elements;
    bool m_terminated = false;
};
