// The echo class that the out-of-process COM tests and benchmark serve from
// a program of their own (EchoServer.cpp): its ids, its dispatch ids and a
// typed dual interface.
#pragma once

#include "platform/Dispatch.h"

namespace zuvo::test::echo {

// {6A1E0C3B-5D2F-4B8E-9C41-7F3A2B1D0E55}
inline constexpr CLSID kClsid = {0x6A1E0C3B, 0x5D2F, 0x4B8E, {0x9C, 0x41, 0x7F, 0x3A, 0x2B, 0x1D, 0x0E, 0x55}};
// {6A1E0C3B-5D2F-4B8E-9C41-7F3A2B1D0E56}
inline constexpr IID kIidTyped = {0x6A1E0C3B, 0x5D2F, 0x4B8E, {0x9C, 0x41, 0x7F, 0x3A, 0x2B, 0x1D, 0x0E, 0x56}};
// {6A1E0C3B-5D2F-4B8E-9C41-7F3A2B1D0E57}: an interface nobody has.
inline constexpr IID kIidNone = {0x6A1E0C3B, 0x5D2F, 0x4B8E, {0x9C, 0x41, 0x7F, 0x3A, 0x2B, 0x1D, 0x0E, 0x57}};
// {6A1E0C3B-5D2F-4B8E-9C41-7F3A2B1D0E58}: the AppID.
inline constexpr GUID kAppId = {0x6A1E0C3B, 0x5D2F, 0x4B8E, {0x9C, 0x41, 0x7F, 0x3A, 0x2B, 0x1D, 0x0E, 0x58}};

enum Dispid : DISPID {
    kEcho = 1,         // the argument back
    kSleep = 2,        // sleeps the argument's VT_I4 milliseconds, then echoes
    kLiveObjects = 3,  // VT_I4: the server's live echo objects
    kCallerUid = 4,    // VT_I4: CurrentCaller's uid
    kConnection = 5,   // VT_I8: CurrentCaller's connection id
    kPid = 6,          // VT_I4: the server's process id
    kBig = 7,          // VT_BSTR of the argument's VT_I4 characters
    kRefuse = 8,       // the argument back with the failure 0x80140001
};
inline constexpr HRESULT kRefused = static_cast<HRESULT>(0x80140001u);

// The typed view: its one method is dispatch id kEcho.
struct IEchoTyped : IDispatch {
    virtual HRESULT Echo(VARIANT in, VARIANT* out) = 0;

protected:
    ~IEchoTyped() = default;
};

}  // namespace zuvo::test::echo
