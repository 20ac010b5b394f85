// The client's connection to one server object (see ComClient.cpp).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ComRemote.h"
#include "platform/VariantCodec.h"

namespace zuvo::com::detail {

// A reply as it arrived.
struct Answer {
    int32_t value = 0;
    uint32_t object = 0;
    std::vector<uint8_t> payload;
};

struct ClientConnection {
    struct Pending {
        bool done = false;
        HRESULT failure = S_OK;  // the transport's failure, when done without a reply
        Answer answer;
    };

    int fd = -1;  // non-blocking; closed with the connection
    std::mutex lock;
    std::condition_variable answered;
    HRESULT broken = S_OK;  // why no call can be made any more
    bool reading = false;   // a caller reads the socket now
    uint32_t nextCall = 1;
    int inFlight = 0;
    std::unordered_map<uint32_t, Pending*> pending;
    ReadBuffer in;  // touched only by the reading caller
    std::mutex sendLock;

    ~ClientConnection();
    // Sends a request and waits for its reply until `deadline`: the
    // transport's failure (RPC_E_TIMEOUT, RPC_E_DISCONNECTED, E_ACCESSDENIED
    // for a refusal, the codec's for an argument that cannot cross) or S_OK
    // with the reply in `answer`.
    HRESULT Request(wire::Kind kind, uint32_t object, int32_t value, const VARIANT* arg, const IID* iid,
                    uint64_t deadline, Answer& answer);
    // Fails every pending and later call with `why` (under `lock`).
    void Break(HRESULT why);

private:
    HRESULT Wait(std::unique_lock<std::mutex>& l, Pending& p, uint32_t id, uint64_t deadline);
};

uint64_t CallDeadline();

// Asks the server for an object on an admitted connection and makes its proxy.
HRESULT CreateOnConnection(std::shared_ptr<ClientConnection> connection, REFIID iid, void** object);

}  // namespace zuvo::com::detail
