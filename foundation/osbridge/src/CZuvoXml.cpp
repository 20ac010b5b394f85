#include "CZuvoXml.h"

#include <new>

#include "platform/Text.h"
#include "platform/Xml.h"

IZuvoXml::~IZuvoXml() = default;

CZuvoXml::CZuvoXml() {
    // A document that cannot be made leaves the object answering false.
    auto* doc = new (std::nothrow) zuvo::shell::XmlDocument;
    if (doc && doc->Valid()) m_doc = doc;
    else delete doc;
}

CZuvoXml::CZuvoXml(const CZuvoXml& other) : IZuvoXml(other), m_parsed(other.m_parsed), m_released(other.m_released) {
    if (other.m_doc) m_doc = new (std::nothrow) zuvo::shell::XmlDocument(*other.m_doc);
}

CZuvoXml& CZuvoXml::operator=(const CZuvoXml& other) {
    if (this != &other) {
        Release();
        m_parsed = other.m_parsed;
        m_released = other.m_released;
        m_doc = other.m_doc ? new (std::nothrow) zuvo::shell::XmlDocument(*other.m_doc) : nullptr;
    }
    return *this;
}

CZuvoXml::~CZuvoXml() {
    if (!m_released) Release();
}

void CZuvoXml::Release() {
    delete m_doc;
    m_doc = nullptr;
    m_released = true;
}

bool CZuvoXml::ToXml(CZuvoString* out) {
    if (!out) return false;
    out->Empty();
    if (!m_doc || !m_parsed) return false;
    try {
        std::u16string xml;
        if (!m_doc->Xml(xml)) return false;
        out->Assign(xml.data(), xml.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool CZuvoXml::Parse(const WCHAR* xml) {
    if (!m_doc || m_parsed || !xml) return false;
    try {
        m_parsed = m_doc->LoadXml(xml);
    } catch (...) {
        return false;
    }
    return m_parsed;
}

bool CZuvoXml::ParseFile(const WCHAR* path) {
    if (!m_doc || m_parsed || !path) return false;
    try {
        m_parsed = m_doc->Load(path);
    } catch (...) {
        return false;
    }
    return m_parsed;
}

bool CZuvoXml::GetElement(const WCHAR* xpath, CZuvoString* out, bool text) {
    if (!out) return false;
    out->Empty();
    if (!m_doc || !m_parsed || !xpath) return false;
    try {
        zuvo::shell::XmlNode node;
        if (!m_doc->SelectSingleNode(xpath, node)) return false;
        const std::u16string& value = text ? node.text : node.xml;
        out->Assign(value.data(), value.size());
        return true;
    } catch (...) {
        return false;
    }
}

bool CZuvoXml::GetElements(const WCHAR* xpath, std::vector<CZuvoString>* out, bool text) {
    if (!out) return false;
    out->clear();
    if (!m_doc || !m_parsed || !xpath) return false;
    try {
        // Nodes read before a node that could not be read stay in the list.
        std::vector<zuvo::shell::XmlNode> nodes;
        bool ok = m_doc->SelectNodes(xpath, nodes);
        for (const auto& node : nodes) {
            const std::u16string& value = text ? node.text : node.xml;
            out->emplace_back(value.data(), value.size());
        }
        return ok && !nodes.empty();
    } catch (...) {
        return false;
    }
}

bool CZuvoXml::GetElementXml(const WCHAR* xpath, CZuvoString* out) { return GetElement(xpath, out, false); }
bool CZuvoXml::GetElementText(const WCHAR* xpath, CZuvoString* out) { return GetElement(xpath, out, true); }
bool CZuvoXml::GetElementsXml(const WCHAR* xpath, std::vector<CZuvoString>* out) {
    return GetElements(xpath, out, false);
}
bool CZuvoXml::GetElementsText(const WCHAR* xpath, std::vector<CZuvoString>* out) {
    return GetElements(xpath, out, true);
}
