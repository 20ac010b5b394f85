// Machine-hive settings of the captive-portal client (application key):
//   "Captive CA File"          a PEM file of CA certificates trusted besides
//                              the system's (a test or private CA); read by
//                              the TLS checks (platform/TlsTrust.h)
//   "Captive Plain Http Hosts" host names, separated by ';', whose WISPr
//                              login may be sent over plain http
#pragma once

#include <string>

namespace NHotspotGateSettings {

// True when the login URL is https, or plain http to a host the setting
// allows (ASCII case ignored).
bool MaySendCredentials(const std::string& loginUrl);
// The host of an http or https URL (no user part, no port); empty otherwise.
std::string UrlHost(const std::string& url);

}  // namespace NHotspotGateSettings

namespace NHotspotGateSettings {
// "http://" + the service's test-page host (its web site) + "/test.html".
std::string TestPageUrl();
// The web site's host name sent as the login's originating server.
std::string WebSiteHost();
}  // namespace NHotspotGateSettings
