// The Java peer that plays the service's servers on 127.0.0.2 for every test
// of one binary. A JVM and its peer cost more than most scenarios that use
// them, so CTest starts one per binary (zuvo_java_peer_fixture in
// tests/CMakeLists.txt: `zuvo-java-peer-fixture start <binary>.javapeer`)
// and the binary's tests that use it hold one RESOURCE_LOCK, since its
// controls and request lists are shared. Each such test calls Reset() first:
// the peer then answers as a new one (no queued control, no scripted value,
// no request recorded, session ids from the start) whose connect replies
// name the verification sites the test worlds serve.
//
// A binary run by hand (no fixture's file, or its peer gone) starts a peer
// of its own on first use, kept until the process ends, and so does every
// process when ZUVO_SHARED_JAVA_PEER=off (each test then pays for its peer,
// for comparing). The test target defines ZUVO_JAVA and
// ZUVO_HESSIAN_PEER_CLASSPATH (zuvo_java_peer_fixture does).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EngineScenario.h"
#include "HessianPeer.h"
#include "LoopbackHttp.h"
#include "platform/OutsideHosts.h"

namespace zuvo::test {

class SharedServerPeer {
public:
    static constexpr const char* kAddress = "127.0.0.2";

    // The binary's peer (see above). Call it in the test's own process (an
    // engine scenario's parent), not in a body's child.
    static SharedServerPeer& Get() {
        static SharedServerPeer peer;
        return peer;
    }

    bool Ready() const { return m_port > 0; }
    int Port() const { return m_port; }
    // Whether the CTest fixture's peer is the one in use.
    bool Shared() const { return !m_own; }

    // The peer as it started, its connect replies handing out the
    // verification sites a test world serves (WorldSites); false (with the
    // reason) when it did not answer.
    bool Reset(std::string* why = nullptr) const {
        if (!Ready()) {
            if (why) *why = "the Java peer did not start";
            return false;
        }
        // A Hessian 1.0 call of "reset" without arguments.
        static const std::string call = std::string("c\x01\x00m\x00\x05reset", 11) + "z";
        const HttpReply reply = HttpPost(kAddress, m_port, HessianPeer::kPath, call, 30000);
        const bool ok = reply.ok && reply.status == 200 && reply.body.size() > 3 &&
                        reply.body.compare(0, 3, std::string("r\x01\x00", 3)) == 0 && reply.body[3] != 'f';
        if (!ok && why)
            *why = "the Java peer on " + std::string(kAddress) + ":" + std::to_string(m_port) +
                   " did not take its reset (HTTP " + std::to_string(reply.status) + ")";
        return ok && Call("connectValue", {"sites", WorldSites()}, why);
    }

    // The product's own verification sites, which every world of an engine
    // scenario serves (the test page with its phrase, the probes' icons):
    // the peer's own default names hosts that no world serves, so once the
    // engine took a connect reply its internet checks got 404 and the
    // network read as one without internet.
    static std::string WorldSites() {
        zuvo::net::HostPort site, one, two;
        zuvo::net::OutsideHostDefault(zuvo::net::hosts::kSite, site);
        zuvo::net::OutsideHostDefault(zuvo::net::hosts::kProbeOne, one);
        zuvo::net::OutsideHostDefault(zuvo::net::hosts::kProbeTwo, two);
        return site.host + "/test.html=Zuvo test page.," + one.host + "/favicon.ico|Content-Type|image/x-icon," +
               two.host + "/favicon.ico|Content-Type|image/x-icon";
    }

private:
    // A Hessian 1.0 call of `method` with ASCII text arguments; whether the
    // peer answered it without a fault.
    bool Call(const std::string& method, const std::vector<std::string>& texts, std::string* why) const {
        auto sized = [](char tag, const std::string& text) {
            return std::string(1, tag) + static_cast<char>(text.size() >> 8) + static_cast<char>(text.size() & 0xFF) +
                   text;
        };
        std::string call = std::string("c\x01\x00", 3) + sized('m', method);
        for (const std::string& text : texts) call += sized('S', text);
        call += "z";
        const HttpReply reply = HttpPost(kAddress, m_port, HessianPeer::kPath, call, 30000);
        const bool ok = reply.ok && reply.status == 200 && reply.body.size() > 3 &&
                        reply.body.compare(0, 3, std::string("r\x01\x00", 3)) == 0 && reply.body[3] != 'f';
        if (!ok && why)
            *why = "the Java peer did not take its " + method + " (HTTP " + std::to_string(reply.status) + ")";
        return ok;
    }

    SharedServerPeer() {
        const char* mode = std::getenv("ZUVO_SHARED_JAVA_PEER");
        if (!(mode && std::strcmp(mode, "off") == 0) && AttachToFixture() && Reset()) return;
        m_own = std::make_unique<HessianPeer>(kAddress);
        m_port = m_own->Port();
    }

    // The fixture's peer, when its file names one that runs.
    bool AttachToFixture() {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return false;
        std::ifstream in(exe.string() + ".javapeer/peer.txt");
        long pid = 0;
        int port = 0;
        std::string address;
        if (!(in >> pid >> port >> address) || pid <= 0 || port <= 0 || address != kAddress) return false;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
        m_port = port;
        return true;
    }

    int m_port = 0;
    std::unique_ptr<HessianPeer> m_own;
};

// In an engine scenario's parent: the binary's peer, reset, named as the
// service's server (SERVER) of the scenario; then RunBody. False, with a
// test failure added, when the peer is not usable.
inline bool UseSharedServerPeer(EngineScenario& scenario) {
    if (EngineScenario::InChild()) return true;
    SharedServerPeer& peer = SharedServerPeer::Get();
    std::string why;
    if (!peer.Reset(&why)) {
        ADD_FAILURE() << why;
        return false;
    }
    scenario.Host("SERVER", std::string(SharedServerPeer::kAddress) + ":" + std::to_string(peer.Port()));
    return true;
}

}  // namespace zuvo::test
