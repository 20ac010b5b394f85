// The name of a client session's named event of one callback number, which
// the engine's client-event channel signals and the session's waiting
// thread waits on: "Global\ZUVO_CALLBACK<number>_<session key>". Tests and
// benchmarks open or signal it as the engine would.
#pragma once

#include <string>

namespace zuvo::test {

inline std::u16string CallbackEventName(int number, const std::string& sessionKey) {
    std::u16string name = u"Global\\ZUVO_CALLBACK";
    for (char c : std::to_string(number) + "_" + sessionKey)
        name += static_cast<char16_t>(static_cast<unsigned char>(c));
    return name;
}

}  // namespace zuvo::test
