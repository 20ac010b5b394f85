// What the server and the client ends of out-of-process COM share: the
// class's socket and lock names, time, and descriptor I/O with deadlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/ComWire.h"

namespace zuvo::com::detail {

// "<root>/services/com-<class id>.sock": in the folder where only root and
// the root's owner make names. Empty when the folder is refused (or cannot
// be made, with `make`). A path of any length is bound and connected through
// net::SocketName.
std::string ClassSocketPath(REFCLSID clsid, bool make);
// The lock file beside it that makes concurrent activations spawn one server.
std::string ClassLockPath(REFCLSID clsid);

// Whether this process may serve classes: root or the machine root's owner.
bool MayServe();

uint64_t NowMs();

// Writes the whole buffer to a non-blocking socket by `deadlineMs`
// (monotonic); false when the peer is gone or the deadline passes.
bool SendAll(int fd, const uint8_t* data, size_t size, uint64_t deadlineMs);

// Bytes read from a non-blocking socket and not yet taken as frames.
struct ReadBuffer {
    std::vector<uint8_t> bytes;  // [start, end) unread; the rest room to read into
    size_t start = 0;
    size_t end = 0;
    // Takes the first whole frame into `frame` (a copy); Complete, NeedMore or Bad.
    wire::ParseResult Take(std::vector<uint8_t>& frame);
    bool Empty() const { return start == end; }
    // The whole size of the frame at the start, once its length field is
    // read; 0 before.
    size_t NextFrameSize() const;
    // Gives back the room of a large buffer that holds nothing.
    void ReleaseIfLarge(size_t keep);
    // Reads what the socket has (once); 1 bytes read, 0 nothing yet, -1 end or error.
    int Fill(int fd);
};

// A frame taken by ReadBuffer::Take, parsed again (it is known to be whole).
wire::Frame View(const std::vector<uint8_t>& frame);

// Called by the client to find a class that this process serves itself.
bool ServedHere(REFCLSID clsid, IClassFactory** factory);

// The client's end: a proxy for the class through its socket, activating it
// when nothing listens (see CoCreateInstance).
HRESULT CreateRemote(REFCLSID clsid, REFIID iid, void** object);

}  // namespace zuvo::com::detail
