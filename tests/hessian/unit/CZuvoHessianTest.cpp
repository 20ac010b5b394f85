// The RPC facade where no peer is needed: its life cycle, calls that cannot
// be made, and a cancel that races with the replacement of the proxy.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "CZuvoHessian.h"
#include "FreePort.h"
#include "MachineRootFixture.h"
#include "hessian_proxy.h"
#include "io_exception.h"
#include "platform/OutsideHosts.h"

using namespace hessian::wrappers;

namespace {

constexpr const char* kPath = "/remoting/HessianService";

class Facade : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        zuvo::net::HostPort server;
        ASSERT_TRUE(zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server));
        m_server = server.host;
        // The product's server is a loopback port where nothing listens.
        setenv("ZUVO_HOST_SERVER", ("127.0.0.1:" + std::to_string(zuvo::test::FreePort())).c_str(), 1);
    }
    void TearDown() override { unsetenv("ZUVO_HOST_SERVER"); }

    std::string m_server;
};

TEST_F(Facade, WithoutAConnectionNothingIsCalledOrCancelled) {
    CZuvoHessian facade;
    EXPECT_EQ(facade.GetHessianProxy(), nullptr);
    facade.CancelCurrentCall();
    Object* const untouched = reinterpret_cast<Object*>(0x1);
    Object* out = untouched;
    EXPECT_FALSE(facade.CallMethod("sendClientRequest", &out, nullptr));
    EXPECT_EQ(out, untouched);
    CZuvoHessian::FreeObject(nullptr);

    CZuvoHessian halfNamed(m_server.c_str(), nullptr);
    EXPECT_EQ(halfNamed.GetHessianProxy(), nullptr);
}

TEST_F(Facade, ANewConnectionReplacesTheProxyAndANullNameKeepsIt) {
    CZuvoHessian facade(m_server.c_str(), kPath);
    hessian::hessian_proxy* first = facade.GetHessianProxy();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cookie()[0], u'\0');

    EXPECT_FALSE(facade.CreateConnection(nullptr, kPath));
    EXPECT_FALSE(facade.CreateConnection(m_server.c_str(), nullptr));
    EXPECT_EQ(facade.GetHessianProxy(), first);

    EXPECT_TRUE(facade.CreateConnection("10.1.2.3", kPath));
    EXPECT_NE(facade.GetHessianProxy(), nullptr);
}

TEST_F(Facade, AServerThatDoesNotAnswerFailsTheCall) {
    CZuvoHessian facade(m_server.c_str(), kPath);
    Binary packet("\x01\x02\x03");
    List args({&packet});
    Object* const untouched = reinterpret_cast<Object*>(0x1);
    Object* out = untouched;
    EXPECT_FALSE(facade.CallMethod("sendClientRequest", &out, &args));
    EXPECT_EQ(out, untouched);
    // Nowhere to put a result is no reason to fail before the call either.
    EXPECT_FALSE(facade.CallMethod("sendClientRequest", nullptr, &args));
}

TEST_F(Facade, AnArgumentOfNoKnownClassThrowsBeforeAnythingIsSent) {
    CZuvoHessian facade(m_server.c_str(), kPath);
    Fault fault("E1", "not a value a call can carry");
    Object bare;
    for (Object* arg : {static_cast<Object*>(&fault), &bare}) {
        List args({arg});
        Object* out = nullptr;
        EXPECT_THROW(facade.CallMethod("sendClientRequest", &out, &args), hessian::exceptions::io_exception);
        EXPECT_EQ(out, nullptr);
    }
}

// Another thread cancels while the owner keeps replacing the proxy, as the
// engine's cancel does while its server thread reconnects for each packet:
// a cancel must never reach a proxy being deleted (the sanitizers watch).
TEST_F(Facade, CancelRacesSafelyWithReconnection) {
    CZuvoHessian facade(m_server.c_str(), kPath);
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        while (!stop.load()) facade.CancelCurrentCall();
    });
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(facade.CreateConnection(m_server.c_str(), kPath));
    stop = true;
    canceller.join();
}

}  // namespace
