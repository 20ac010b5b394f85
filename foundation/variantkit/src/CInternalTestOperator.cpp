#include "CInternalTestOperator.h"

#include <memory>

#include "CClassFactory.h"
#include "CInternalTestOperation.h"
#include "IZuvoXml.h"
#include "NTimeMan.h"

namespace zuvo {

CInternalTestOperator::CInternalTestOperator() = default;

CInternalTestOperator::CInternalTestOperator(LONG sleep) : m_sleep(sleep), m_hasSleep(true) {}

CInternalTestOperator::CInternalTestOperator(const CInternalTestOperator& other)
    : m_sleep(other.m_sleep), m_hasSleep(other.m_hasSleep) {}

CInternalTestOperator& CInternalTestOperator::operator=(const CInternalTestOperator& other) {
    m_sleep = other.m_sleep;
    m_hasSleep = other.m_hasSleep;
    return *this;
}

const LONG& CInternalTestOperator::GetSleep() const { return m_sleep; }

void CInternalTestOperator::SetSleep(const LONG& sleep) {
    m_sleep = sleep;
    m_hasSleep = true;
}

void CInternalTestOperator::ResetSleep() { m_hasSleep = false; }
void CInternalTestOperator::ResetAll() { ResetSleep(); }
bool CInternalTestOperator::IsExistSleep() const { return m_hasSleep; }
void CInternalTestOperator::SetCompareState(bool compare) { m_compareState = compare; }

bool CInternalTestOperator::operator==(const CInternalTestOperator& other) const {
    return m_hasSleep == other.m_hasSleep && m_sleep == other.m_sleep;
}

bool CInternalTestOperator::operator!=(const CInternalTestOperator& other) const { return !(*this == other); }

CZuvoString CInternalTestOperator::ToString() const {
    CZuvoString text(u"[CInternalTestOperator:\n");
    if (m_hasSleep) {
        text += u"m_sleep=[";
        text += CZuvoString::FromLong(m_sleep);
        text += u"]\n";
    } else {
        text += u"m_sleep=[Empty]\n";
    }
    text += u"]\n";
    return text;
}

void CInternalTestOperator::ToXml(CZuvoString* out) const {
    if (!out) return;
    *out += u"<InternalTestOperator>\n";
    if (m_hasSleep) {
        *out += u"\t<sleep>";
        *out += CZuvoString::FromLong(m_sleep);
        *out += u"</sleep>\n";
    }
    *out += u"</InternalTestOperator>\n";
}

bool CInternalTestOperator::FromXml(const CZuvoString& xml) {
    m_hasSleep = false;
    std::unique_ptr<IZuvoXml> doc(dynamic_cast<IZuvoXml*>(CClassFactory::GetInterface(EInterfaceType::Xml)));
    if (!doc || !doc->Parse(xml)) return false;
    CZuvoString value;
    if (doc->GetElementText(u"//InternalTestOperator/sleep", &value)) SetSleep(CZuvoString::ToLong(value));
    return true;
}

void CInternalTestOperation::PerformOperation(const CInternalTestOperator& op) {
    // A negative sleep would be a wait of weeks as an unsigned count.
    if (op.IsExistSleep() && op.GetSleep() > 0) NTimeMan::ZuvoSleep(static_cast<DWORD>(op.GetSleep()));
}

}  // namespace zuvo
