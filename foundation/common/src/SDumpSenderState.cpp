#include "SDumpSenderState.h"

#include <cstring>
#include <new>

#include "platform/Sync.h"

SDumpSenderState::SDumpSenderState(const SDumpSenderState& other) { *this = other; }

SDumpSenderState& SDumpSenderState::operator=(const SDumpSenderState& other) {
    if (this == &other) return *this;
    DropPacket();
    if (other.packet && other.packetLength) {
        packet = new (std::nothrow) unsigned char[other.packetLength];
        if (packet) {
            std::memcpy(packet, other.packet, other.packetLength);
            packetLength = other.packetLength;
        }
    }
    packetReady = other.packetReady.load() && packet != nullptr;
    threadId = 0;  // the other object's upload thread is not this one's
    remoteName = other.remoteName;
    clientId = other.clientId;
    userId = other.userId;
    userName = other.userName;
    return *this;
}

SDumpSenderState::~SDumpSenderState() {
    WaitForUpload();
    DropPacket();
}

void SDumpSenderState::DropPacket() {
    packetReady = false;
    delete[] packet;
    packet = nullptr;
    packetLength = 0;
}

void SDumpSenderState::WaitForUpload() {
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}
