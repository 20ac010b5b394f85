// The outside-hosts table: product defaults, overrides by environment and by
// the machine's hosts file (environment first), refusal of unreadable
// overrides, and the routing of a default endpoint to its override.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MachineRootFixture.h"
#include "platform/OutsideHosts.h"

using namespace zuvo::net;

namespace {

// The tests set an override in the environment or the hosts file, then ask the table for an
// endpoint and compare the host and port it fills in. A lookup has to see an override made just
// before it, as no reload step lies between. Environment variables outlive a test within the
// process, so they are cleared after each one.
class OutsideHosts : public zuvo::test::MachineRootTest {
protected:
    void TearDown() override {
        for (const std::string& name : OutsideHostNames()) unsetenv(("ZUVO_HOST_" + name).c_str());
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a lookup can read it.
    void WriteHostsFile(const std::string& text) {
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << text;
    }
};

TEST_F(OutsideHosts, DefaultsStayOffPublicHosts) {
    for (const std::string& name : OutsideHostNames()) {
        HostPort hp;
        ASSERT_TRUE(OutsideHost(name, hp)) << name;
        EXPECT_NE(hp.port, 0);
        // The size is tested first because substr would throw on a host shorter than the eight
        // characters of ".example".
        EXPECT_TRUE(hp.host.size() > 8 && hp.host.substr(hp.host.size() - 8) == ".example") << hp.host;
    }
    HostPort web;
    ASSERT_TRUE(OutsideHostDefault("web", web));
    EXPECT_EQ(web.port, 80);
    HostPort none;
    std::string why;
    EXPECT_FALSE(OutsideHost("NOSUCH", none, &why));
    EXPECT_FALSE(why.empty());
}

TEST_F(OutsideHosts, EnvironmentBeatsFileWhichBeatsDefault) {
    // One key is upper case with spaces round the equals sign, the other lower case without, so
    // both forms must be read.
    WriteHostsFile("; the simulated machine's world\n[hosts]\nWEB = 127.0.0.5:8080\nftp=127.0.0.6\n");
    HostPort hp;
    ASSERT_TRUE(OutsideHost(hosts::kWeb, hp));
    EXPECT_EQ(hp.host, "127.0.0.5");
    EXPECT_EQ(hp.port, 8080);
    ASSERT_TRUE(OutsideHost(hosts::kFtp, hp));
    EXPECT_EQ(hp.host, "127.0.0.6");
    EXPECT_EQ(hp.port, 21);  // the port left out keeps the default

    setenv("ZUVO_HOST_WEB", "[::1]:9000", 1);
    ASSERT_TRUE(OutsideHost(hosts::kWeb, hp));
    EXPECT_EQ(hp.host, "[::1]");
    EXPECT_EQ(hp.port, 9000);
}

TEST_F(OutsideHosts, UnreadableOverrideDisablesTheEntry) {
    setenv("ZUVO_HOST_DOWNLOAD", "127.0.0.1:99999", 1);
    // Recognisable values show below that a failed call leaves its output alone.
    HostPort hp{"unchanged", 1};
    std::string why;
    EXPECT_FALSE(OutsideHost(hosts::kDownload, hp, &why));
    EXPECT_NE(why.find("ZUVO_HOST_DOWNLOAD"), std::string::npos) << why;
    HostPort def;
    OutsideHostDefault(hosts::kDownload, def);
    // Routing fails too instead of falling back to the default, so a mistyped override cannot let
    // a request out to the default host.
    EXPECT_FALSE(RouteOutsideEndpoint(def.host, def.port, hp));
    EXPECT_EQ(hp.host, "unchanged");
}

TEST_F(OutsideHosts, RoutesOnlyAnEntrysDefaultEndpoint) {
    setenv("ZUVO_HOST_WEB", "127.0.0.9:8081", 1);
    HostPort def;
    ASSERT_TRUE(OutsideHostDefault(hosts::kWeb, def));
    std::string upper = def.host;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    HostPort hp;
    ASSERT_TRUE(RouteOutsideEndpoint(upper, def.port, hp));
    EXPECT_EQ(hp.host, "127.0.0.9");
    EXPECT_EQ(hp.port, 8081);
    // True means that hp holds the endpoint to use, not that an override was applied.
    ASSERT_TRUE(RouteOutsideEndpoint(def.host, 8080, hp));  // another port: not the entry
    EXPECT_EQ(hp.host, def.host);
    EXPECT_EQ(hp.port, 8080);
    ASSERT_TRUE(RouteOutsideEndpoint("127.0.0.1", 80, hp));
    EXPECT_EQ(hp.host, "127.0.0.1");
}

TEST(ParseHostPort, AcceptsNamesAddressesAndPortsOnly) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // The 80 passed below fills in only a port left out entirely: "[::1]" gets it, while "host:"
    // is refused. 65536 is one past the 16-bit range and would wrap to 0 if narrowed unchecked.
    for (Case c : {Case{"example.test", true, "example.test", 80}, Case{" 127.0.0.1:8080 ", true, "127.0.0.1", 8080},
                   Case{"[::1]", true, "[::1]", 80}, Case{"[::1]:1", true, "[::1]", 1}, Case{"host:0", false, "", 0},
                   Case{"host:65536", false, "", 0}, Case{"host:", false, "", 0}, Case{"ho st", false, "", 0},
                   Case{"", false, "", 0}, Case{"[zz]", false, "", 0}, Case{"host:12ab", false, "", 0},
                   Case{"http://host", false, "", 0}}) {
        HostPort hp;
        EXPECT_EQ(ParseHostPort(c.text, 80, hp), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(hp.host, c.host) << c.text;
            EXPECT_EQ(hp.port, c.port) << c.text;
        }
    }
}

}  // namespace
