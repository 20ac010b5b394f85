// The test side of the Java peer that plays the service's servers: its
// controls and what it has received, reached from the engine's process at
// 127.0.0.2, port 80 (the address routing sends that to the peer's port).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CZuvoHessian.h"
#include "HessianPeer.h"
#include "HessianValues.h"

namespace zuvo::test {

class ServerPeerControl {
public:
    ServerPeerControl() { m_facade.CreateConnection("127.0.0.2", HessianPeer::kPath); }

    // The peer as it started: no queued control, no scripted value, no
    // request recorded, session ids from the start (a peer shared by the
    // tests of a binary: SharedServerPeer.h).
    void Reset() { Call("reset", {}); }
    // The next `count` CCMP replies changed by `mode` (CcmpServer's modes).
    void Ccmp(const std::string& mode, int count) {
        Call("ccmpControl", {new hessian::wrappers::String(mode), new hessian::wrappers::Integer(count)});
    }
    // A login account the service's server knows from now on (until a
    // reset), with the user number its logins get: an account the
    // community's server registered.
    void AddUser(const std::string& user, int number) {
        Call("addUser", {new hessian::wrappers::String(user), new hessian::wrappers::Integer(number)});
    }
    // The status and description of the next typed reply (for a topology
    // reply: its header's session).
    void NextReply(int status, const std::string& text) {
        Call("nextReply", {new hessian::wrappers::Integer(status), new hessian::wrappers::String(text)});
    }
    // One value of every later connect reply (ExchangePeer's keys).
    void ConnectValue(const std::string& key, const std::string& value) {
        Call("connectValue", {new hessian::wrappers::String(key), new hessian::wrappers::String(value)});
    }
    // Partition files every later topology reply names, under url.
    void TopologyFiles(const std::string& url, const std::string& commaNames) {
        Call("topologyFiles", {new hessian::wrappers::String(url), new hessian::wrappers::String(commaNames)});
    }
    // An element every later topology reply carries for this BSSID.
    void TopologyElement(const std::string& bssid, int64_t cnr) {
        Call("topologyElement", {new hessian::wrappers::String(bssid), new hessian::wrappers::Long(cnr)});
    }
    // The postal address of the elements TopologyElement chose.
    void TopologyAddress(const std::string& country, const std::string& state, const std::string& city,
                         const std::string& address) {
        Call("topologyAddress", {new hessian::wrappers::String(country), new hessian::wrappers::String(state),
                                 new hessian::wrappers::String(city), new hessian::wrappers::String(address)});
    }
    // The next request of the exchange method ("zuvoClConnectV2", ...)
    // changed by mode ("hold:<ms>": its reply held back; "hold": held until
    // ReleaseExchange, at most 60 s).
    void ExchangeControl(const std::string& method, const std::string& mode) {
        Call("exchangeControl", {new hessian::wrappers::String(method), new hessian::wrappers::String(mode)});
    }
    // Lets the method's reply held by "hold" go (or drops that control when
    // no request has taken it yet).
    void ReleaseExchange(const std::string& method) {
        Call("exchangeRelease", {new hessian::wrappers::String(method)});
    }
    // Every service request received, in order.
    std::vector<std::string> Exchanges() {
        std::vector<std::string> names;
        hessian::wrappers::Object* out = nullptr;
        EXPECT_TRUE(m_facade.CallMethod("exchanges", &out, nullptr));
        if (auto* list = dynamic_cast<hessian::wrappers::List*>(out)) {
            for (auto* item : list->value())
                if (auto* text = dynamic_cast<hessian::wrappers::String*>(item)) names.push_back(text->value());
        }
        FreeTree(out);
        return names;
    }
    // One CCMP request as the peer read it: its type and its fields by name
    // (texts and byte fields as their bytes, numbers in decimal).
    struct SCcmpRequest {
        int type = -1;
        std::map<std::string, std::string> fields;
    };
    // Every CCMP request received, in order.
    std::vector<SCcmpRequest> CcmpRequests() {
        std::vector<SCcmpRequest> requests;
        hessian::wrappers::Object* out = nullptr;
        EXPECT_TRUE(m_facade.CallMethod("ccmpRequests", &out, nullptr));
        if (auto* list = dynamic_cast<hessian::wrappers::List*>(out)) {
            for (auto* item : list->elements()) {
                auto* entry = dynamic_cast<hessian::wrappers::Map*>(item);
                if (!entry) continue;
                SCcmpRequest request;
                const auto& parts = entry->entries();
                if (auto type = parts.find("type"); type != parts.end())
                    if (auto* number = dynamic_cast<hessian::wrappers::Integer*>(type->second))
                        request.type = number->value();
                if (auto fields = parts.find("fields"); fields != parts.end())
                    if (auto* map = dynamic_cast<hessian::wrappers::Map*>(fields->second))
                        for (const auto& [name, value] : map->entries()) request.fields[name] = Text(value);
                requests.push_back(std::move(request));
            }
        }
        FreeTree(out);
        return requests;
    }
    // Every typed request since the peer's start or reset as the peer
    // decoded it, oldest first (the peer keeps the last 512).
    std::vector<std::string> DescribedExchanges() {
        std::vector<std::string> texts;
        hessian::wrappers::Object* out = nullptr;
        EXPECT_TRUE(m_facade.CallMethod("describedExchanges", &out, nullptr));
        if (auto* list = dynamic_cast<hessian::wrappers::List*>(out)) {
            for (auto* item : list->elements())
                if (auto* text = dynamic_cast<hessian::wrappers::String*>(item)) texts.push_back(text->value());
        }
        FreeTree(out);
        return texts;
    }
    // The last typed request as the peer decoded it ("" when none).
    std::string LastExchange() {
        std::string text;
        hessian::wrappers::Object* out = nullptr;
        EXPECT_TRUE(m_facade.CallMethod("lastExchange", &out, nullptr));
        if (auto* s = dynamic_cast<hessian::wrappers::String*>(out)) text = s->value();
        FreeTree(out);
        return text;
    }

private:
    static std::string Text(const hessian::wrappers::Object* value) {
        if (auto* text = dynamic_cast<const hessian::wrappers::String*>(value)) return text->value();
        if (auto* bytes = dynamic_cast<const hessian::wrappers::Binary*>(value)) return bytes->value();
        if (auto* number = dynamic_cast<const hessian::wrappers::Integer*>(value))
            return std::to_string(number->value());
        if (auto* number = dynamic_cast<const hessian::wrappers::Long*>(value)) return std::to_string(number->value());
        if (auto* flag = dynamic_cast<const hessian::wrappers::Boolean*>(value))
            return flag->value() ? "true" : "false";
        return Describe(value);
    }

    void Call(const char* method, hessian::wrappers::List::list_type values) {
        hessian::wrappers::List args(std::move(values));
        hessian::wrappers::Object* out = nullptr;
        EXPECT_TRUE(m_facade.CallMethod(method, &out, &args)) << method;
        for (auto* v : args.value()) FreeTree(v);
        FreeTree(out);
    }

    CZuvoHessian m_facade;
};

}  // namespace zuvo::test
