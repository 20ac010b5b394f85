// The engine's COM object in the service's process: each method through its
// vtable slot, through IDispatch::Invoke by dispatch id and through the
// typed proxy reaches the same operation and gives the same HRESULT and
// answer; bad input, unknown ids, names, the class factory and the module's
// lock count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZuvoEng.h"
#include "CZuvoEngParser.h"
#include "EngineScenario.h"
#include "NucleusEngine.h"
#include "ServiceScenario.h"
#include "TraceWatch.h"
#include "platform/Atl.h"
#include "platform/Bstr.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo_eng_object_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;

HRESULT ByDispid(IDispatch* d, DISPID id, const VARIANT& in, VARIANT* out) {
    VARIANT arg = in;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, out, nullptr, nullptr);
}

// What a call answered: its HRESULT and the error code in its output.
struct SAnswer {
    HRESULT hr;
    bool codePresent;
    ze::EERROR_CODE code;
    bool operator==(const SAnswer&) const = default;
};

// The operations named by the refusal traces (805) kept since the last
// call, one entry per trace.
std::vector<std::string> RefusalsSince(zuvo::test::EngineRunner& engine) {
    std::vector<std::string> names;
    for (const auto& record : engine.Traces().Records())
        if (record.header.size() == 8 && record.MessageId() == 805)
            names.push_back(record.payload.empty() ? std::string() : record.payload[0]);
    engine.Traces().Clear();
    return names;
}

CComPtr<IZuvoEng> NewObject() {
    CComPtr<IZuvoEng> object;
    EXPECT_EQ(CZuvoEng::CreateInstance(IID_IZuvoEng, reinterpret_cast<void**>(&object)), S_OK);
    return object;
}

TEST(ZuvoEngObject, EveryMethodAnswersAlikeByVtableAndByDispatchId) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);

    CComModule module;
    BEGIN_OBJECT_MAP(objectMap)
    OBJECT_ENTRY(CLSID_ZuvoEng, CZuvoEng)
    END_OBJECT_MAP()
    ASSERT_EQ(module.Init(objectMap), S_OK);

    CComPtr<IZuvoEng> object = NewObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(module.GetLockCount(), 1);
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(object.QueryInterface(IID_IDispatch, &dispatch), S_OK);

    // Init and GetZuvoVersion by both ways.
    ze::CIntKey initIn;
    initIn.SetIntKey("sdk-client");
    initIn.SetIsInternal(false);
    CComVariant initVariant;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyToVariant(initIn, &initVariant));
    CComVariant opened;
    ASSERT_EQ(ByDispid(dispatch, 1, initVariant, &opened), S_OK);
    ze::CIntKey openedKey;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyFromVariant(opened, &openedKey));
    const std::string key = openedKey.GetIntKey();
    ASSERT_EQ(key.size(), 38u);
    CComVariant keyVariant;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyToVariant(sc::Key(key), &keyVariant));
    for (bool viaDispatch : {false, true}) {
        CComVariant answer;
        ASSERT_EQ(
            viaDispatch ? ByDispid(dispatch, 21, keyVariant, &answer) : object->GetZuvoVersion(keyVariant, &answer),
            S_OK);
        ze::CZuvoVersion version;
        ASSERT_TRUE(ze::CZuvoEngParser::ZuvoVersionFromVariant(answer, &version));
        EXPECT_EQ(version.GetVersion(), 3930);
        EXPECT_EQ(version.GetVersionStr(), "3.9.3.0");
    }

    // The typed proxy clients get, here over the object's own IDispatch:
    // its slots must name the same dispatch ids as the object's.
    CComPtr<IZuvoEng> proxy;
    proxy.Attach(new zuvo::warden::CZuvoEngProxy(dispatch));

    // A key nobody opened: every method but Init and DeInit (which open
    // and close sessions) refuses with its output's error code, and every
    // one answers alike all three ways, each reaching that row's operation.
    const std::string unknown = "{00000000-0000-0000-0000-000000000000}";
#define ZUVO_ENG_OBJECT_ROW(id, Name, In, Out, Access)                               \
    {                                                                                \
        ze::C##In in;                                                                \
        in.SetIntKey(unknown);                                                       \
        CComVariant request;                                                         \
        ASSERT_TRUE(ze::CZuvoEngParser::In##ToVariant(in, &request)) << #Name;       \
        RefusalsSince(engine);                                                       \
        SAnswer answers[3];                                                          \
        for (int way = 0; way < 3; ++way) {                                          \
            CComVariant reply;                                                       \
            const HRESULT hr = way == 0   ? object->Name(request, &reply)            \
                               : way == 1 ? ByDispid(dispatch, id, request, &reply)  \
                                          : proxy->Name(request, &reply);            \
            ze::C##Out out;                                                          \
            EXPECT_TRUE(ze::CZuvoEngParser::Out##FromVariant(reply, &out)) << #Name; \
            answers[way] = {hr, out.IsExistErrorCode(), out.GetErrorCode()};         \
        }                                                                            \
        EXPECT_EQ(answers[0], answers[1]) << #Name;                                  \
        EXPECT_EQ(answers[0], answers[2]) << #Name;                                  \
        if (std::string(#Name) != "Init" && std::string(#Name) != "DeInit") {        \
            EXPECT_EQ(answers[0].hr, zuvo::warden::kOperationRefused) << #Name;      \
            EXPECT_TRUE(answers[0].codePresent) << #Name;                            \
            EXPECT_EQ(answers[0].code, ze::ERROR_CODE_KEY_NOT_VALID) << #Name;       \
            EXPECT_EQ(RefusalsSince(engine), std::vector<std::string>(3, #Name));    \
        }                                                                            \
    }
    ZUVO_ENG_OPERATIONS(ZUVO_ENG_OBJECT_ROW)
#undef ZUVO_ENG_OBJECT_ROW

    // Preferences with a time-out out of the options dialog's range are the
    // caller's bad argument; within it they are taken.
    {
        const std::string internal = sc::OpenInternalSession();
        for (LONG manualConnect : {0L, 1000L, 999L}) {
            ze::CPreferences prefs;
            prefs.SetIntKey(internal);
            prefs.SetManualConnectTimeout(manualConnect);
            prefs.SetManualObtainTimeout(90);
            prefs.SetAutoConnectTimeout(5);
            prefs.SetAutoObtainTimeout(30);
            prefs.SetDisconnectTimeout(10);
            prefs.SetAutoHttpDetectFirstTimeout(20);
            prefs.SetAutoHttpDetectTimeout(60);
            prefs.SetManualHttpDetectTimeout(120);
            prefs.SetHttpDelayTimeout(5);
            CComVariant request, reply;
            ASSERT_TRUE(ze::CZuvoEngParser::PreferencesToVariant(prefs, &request));
            const HRESULT hr = object->IntSetPreferences(request, &reply);
            ze::CErrorCode answer;
            EXPECT_TRUE(ze::CZuvoEngParser::ErrorCodeFromVariant(reply, &answer));
            if (manualConnect == 999) {
                EXPECT_EQ(hr, S_OK);
            } else {
                EXPECT_EQ(hr, E_INVALIDARG) << manualConnect;
                EXPECT_EQ(answer.GetErrorCode(), ze::ERROR_CODE_INVALID_INPUT) << manualConnect;
            }
        }
    }

    // The session opened above works on, and closes.
    CComVariant closed;
    EXPECT_EQ(object->DeInit(keyVariant, &closed), S_OK);

    proxy.Release();
    dispatch.Release();
    object.Release();
    EXPECT_EQ(module.GetLockCount(), 0);
    module.Term();
}

TEST(ZuvoEngObject, BadInputAndUnknownIdsCallNothing) {
    // No engine runs: a call that reached the engine core would start it.
    CComPtr<IZuvoEng> object = NewObject();
    ASSERT_TRUE(object);
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(object.QueryInterface(IID_IDispatch, &dispatch), S_OK);

    struct SBadInput {
        const char* what;
        VARTYPE vt;
    } const inputs[] = {{"empty", VT_EMPTY}, {"a number", VT_I4}, {"a string", VT_BSTR}};
    for (const auto& input : inputs) {
        CComVariant in;
        if (input.vt == VT_I4) in = CComVariant(LONG{7});
        if (input.vt == VT_BSTR) in = CComVariant(u"not a matrix");
        for (DISPID id : {1, 8, 43, 67}) {
            CComVariant out;
            EXPECT_EQ(ByDispid(dispatch, id, in, &out), zuvo::warden::kValueNotCoded) << input.what << " " << id;
            EXPECT_EQ(out.vt, VT_EMPTY) << input.what << " " << id;
        }
        CComVariant direct;
        EXPECT_EQ(object->GetZuvoStatus(in, &direct), zuvo::warden::kValueNotCoded) << input.what;
    }
    EXPECT_FALSE(ze::CZuvoEngInt::NeedToTerminate);

    // Ids outside 1 to 67, and argument shapes Invoke does not take.
    CComVariant in, out;
    for (DISPID id : {-1, 0, 68, 1000}) EXPECT_EQ(ByDispid(dispatch, id, in, &out), DISP_E_MEMBERNOTFOUND) << id;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(dispatch->Invoke(8, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &out, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);

    // Names resolve through the same table, in any case.
    struct SName {
        const char16_t* name;
        HRESULT hr;
        DISPID id;
    } const names[] = {{u"Init", S_OK, 1},
                       {u"getzuvostatus", S_OK, 8},
                       {u"UnRegisterCallbacks", S_OK, 67},
                       {u"Nope", DISP_E_UNKNOWNNAME, -1}};
    for (const auto& n : names) {
        LPOLESTR asked = const_cast<LPOLESTR>(n.name);
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &asked, 1, LOCALE_USER_DEFAULT, &id), n.hr);
        EXPECT_EQ(id, n.id);
    }
    UINT count = 9;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    // Interfaces: IUnknown is one identity; others are refused.
    CComPtr<IUnknown> a, b;
    ASSERT_EQ(object.QueryInterface(IID_IUnknown, &a), S_OK);
    ASSERT_EQ(dispatch.QueryInterface(IID_IUnknown, &b), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(a), static_cast<IUnknown*>(b));
    CComPtr<IUnknown> factory;
    EXPECT_EQ(object.QueryInterface(IID_IClassFactory, &factory), E_NOINTERFACE);
}

TEST(ZuvoEngObject, TheClassFactoryMakesObjectsAndRefusesAggregation) {
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CZuvoEng::_ClassFactoryCreator(IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    CComPtr<IZuvoEng> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IZuvoEng, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_TRUE(object);
    void* refused = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(object, IID_IUnknown, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    void* noInterface = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &noInterface), E_NOINTERFACE);
    EXPECT_EQ(noInterface, nullptr);
}

}  // namespace zuvo_eng_object_test
