// An array of records: a Hessian list typed "[" and the item record's full
// name, with its item count ("l") and the items. The array owns its items.
#pragma once

#include <new>

#include "CZuvoHesName.h"
#include "CZuvoHesObject.h"
#include "ZuvoHesStatus.h"

class HESSIAN_API CZuvoHesArrayBase : public CZuvoHesObject {
public:
    CZuvoHesArrayBase() = default;
    ~CZuvoHesArrayBase() override;

    int Write(CZuvoOutput& output) override;
    // Clears the array first; on a failure the array is left empty.
    int Read(CZuvoHesReadContext& context) override;
    // true: absent and empty; false: present.
    int SetNull(bool null) override;

    virtual CZuvoHesName GetItemNamespace() const = 0;
    virtual CZuvoHesName GetItemClassName() const = 0;
    // A new item in its initial state, owned by the caller until added.
    virtual int CreateItem(CZuvoHesObject** item) = 0;

    // Takes ownership of the item and makes the array present. When the
    // array cannot grow (ZUVO_HES_E_NO_MEMORY) or the item is null, the
    // array is unchanged and the caller keeps the item.
    int Add(CZuvoHesObject* item);
    int GetCount() const { return static_cast<int>(m_count); }
    // Null outside 0 to GetCount()-1.
    CZuvoHesObject* GetItem(int index) const;
    // Deletes every item, last first, and makes the array present and empty.
    void Clear();

protected:
    // The item type of a received list must match exactly; false only for
    // the array that skips unknown lists.
    bool m_bCheckType = true;

private:
    void DeleteItems();

    CZuvoHesObject** m_ppItems = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// T is a record class (or the skipping value) with the class-wide names
// sm_namespace and sm_className.
template <class T>
class CZuvoHesArray : public CZuvoHesArrayBase {
public:
    CZuvoHesName GetItemNamespace() const override { return T::sm_namespace; }
    CZuvoHesName GetItemClassName() const override { return T::sm_className; }
    int CreateItem(CZuvoHesObject** item) override {
        T* created = new (std::nothrow) T();
        if (created == nullptr) return ZUVO_HES_E_NO_MEMORY;
        *item = created;
        return ZUVO_HES_OK;
    }
    // The item as its record class; null outside the array.
    T* GetAt(int index) const { return static_cast<T*>(GetItem(index)); }
};
