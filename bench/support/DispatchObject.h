// What every object a benchmark's child process serves by dispatch id has:
// the interfaces it answers (IUnknown, IDispatch, and one more whose calls
// all go through Invoke, when given) and a reference count that deletes it
// with its last reference. The derived class gives Invoke; the calls a
// client makes through the other interface's proxy reach it by dispatch id.
#pragma once

#include <atomic>

#include "platform/Com.h"
#include "platform/Dispatch.h"

namespace zuvo::bench {

class DispatchObject : public IDispatch {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch && !(m_also && iid == *m_also)) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }

protected:
    // `also`: the further interface the object answers with its dispatch one.
    explicit DispatchObject(const IID* also = nullptr) : m_also(also) {}
    virtual ~DispatchObject() = default;

private:
    const IID* m_also;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace zuvo::bench
