// One internal test operation: an optional sleep in milliseconds, with its
// text and XML forms.
#pragma once

#include "CZuvoString.h"
#include "VariantKitApi.h"

namespace zuvo {

class VARIANTKIT_API CInternalTestOperator {
public:
    // No sleep (the stored number is 0).
    CInternalTestOperator();
    // A sleep of the given milliseconds.
    CInternalTestOperator(LONG sleep);
    CInternalTestOperator(const CInternalTestOperator& other);
    // Copies the sleep and its presence, not the compare-state flag.
    CInternalTestOperator& operator=(const CInternalTestOperator& other);

    const LONG& GetSleep() const;
    void SetSleep(const LONG& sleep);
    // Marks the sleep absent; the stored number stays.
    void ResetSleep();
    void ResetAll();
    bool IsExistSleep() const;
    void SetCompareState(bool compare);

    // Equal when both presence flags and both stored numbers are equal (the
    // numbers are compared also when absent).
    bool operator==(const CInternalTestOperator& other) const;
    bool operator!=(const CInternalTestOperator& other) const;

    CZuvoString ToString() const;
    // Appends <InternalTestOperator> with a <sleep> element when present.
    void ToXml(CZuvoString* out) const;
    // Reads //InternalTestOperator/sleep; true also without it (no sleep),
    // false when the text is not XML.
    bool FromXml(const CZuvoString& xml);

private:
    LONG m_sleep = 0;
    bool m_hasSleep = false;
    bool m_compareState = true;
};

}  // namespace zuvo
