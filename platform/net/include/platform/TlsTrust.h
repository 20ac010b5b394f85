// The certificate checks of the product's TLS connections over libcurl: the
// platform's web requests (platform/Internet.h) and the captive-portal
// client's transport both take them from here, so both trust the same
// authorities. The peer's certificate and its host name are always checked,
// against the system's authorities and, besides them, the PEM file of extra
// authorities that the machine-hive value "Captive CA File" (under
// Software\Telvora\Zuvo) names: a test's or a private CA. Nothing here
// switches a check off.
#pragma once

#include <string>

typedef void CURL;

namespace zuvo::net {

inline constexpr char16_t kExtraAuthorityKey[] = u"Software\\Telvora\\Zuvo";
inline constexpr char16_t kExtraAuthorityValue[] = u"Captive CA File";

// The host path of the extra authority file, read as every path of the
// product is (platform/Paths.h: a Windows path, or a host path as it
// stands, any characters); empty when the value is missing, empty or no
// string.
std::string ExtraAuthorityFile();

// Sets the checks on a curl easy handle: the peer's certificate and host
// name verified, against the system's authorities plus the extra authority
// file when one is set (read now).
void RequireVerifiedPeer(CURL* easy);

}  // namespace zuvo::net
