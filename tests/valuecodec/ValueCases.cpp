#include "ValueCases.h"

#include <sstream>
#include <stdexcept>

#include "CZuvoEngParser.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::test::values {

using namespace zuvo::zuvoeng;

namespace {

template <typename C, auto To, auto VecTo, auto From, auto VecFrom, auto Row>
class Typed : public AnyValue {
public:
    std::unique_ptr<AnyValue> Fresh() const override { return std::make_unique<Typed>(); }
    std::unique_ptr<AnyValue> Clone() const override { return std::make_unique<Typed>(*this); }
    bool Decode(const VARIANT& in) override { return From(in, &m_value); }
    bool DecodeRow(const VARIANT& number, const VARIANT& value) override { return Row(number, value, &m_value); }
    bool Encode(VARIANT* out) const override { return To(m_value, out); }
    bool EncodeList(size_t copies, VARIANT* out) const override { return VecTo(std::vector<C>(copies, m_value), out); }
    bool DecodeList(const VARIANT& in, size_t* appended) const override {
        std::vector<C> items{C()};
        bool ok = VecFrom(in, &items);
        *appended = items.size() - 1;
        // Every appended item equals the list's first one here.
        for (size_t i = 1; i < items.size(); ++i) {
            if (items[i] != m_value) return false;
        }
        return ok && items[0] == C();
    }
    bool Equals(const AnyValue& other) const override {
        auto* o = dynamic_cast<const Typed*>(&other);
        return o && m_value == o->m_value;
    }
    void ResetAll() override { m_value.ResetAll(); }
    CZuvoString Text() const override { return m_value.ToString(); }
    void Xml(CZuvoString* out) const override { m_value.ToXml(out); }
    bool FromXml(const CZuvoString& xml) override { return m_value.FromXml(xml); }

private:
    C m_value;
};

#define CASE(X, rows)                                                                               \
    {                                                                                               \
        "C" #X, rows, [] {                                                                          \
            return std::unique_ptr<AnyValue>(                                                       \
                new Typed<C##X, &CZuvoEngParser::X##ToVariant, &CZuvoEngParser::X##VectorToVariant, \
                          &CZuvoEngParser::X##FromVariant, &CZuvoEngParser::X##VectorFromVariant,   \
                          &CZuvoEngParser::X##FromVariants>());                                     \
        }                                                                                           \
    }

struct RawCase {
    const char* name;
    const char* rows;
    std::unique_ptr<AnyValue> (*make)();
};

// The rows of every class: "element:code", "*" for a masked text form,
// "=Class" for the item class of a nested value or list.
const RawCase kClasses[] = {
    CASE(ApInfo, "bssid:N ssid:N enc_type:E enc_key:W* ap_type:E is_prefered:b int_key:N* error_code:E"),
    CASE(ApInfoExt,
         "bssid:N ssid:N aging:i num_of_connected_users:i cnr_id:l normal_rssi:f lat:d long:d enc_type:E "
         "is_wispr:b ap_type:E ap_info:E connection_type:E enc_key:W* ap_category:E ap_login_type:E ap_cost:E "
         "error_code:E connection_status:E is_preferred:b premium:b provider:W ad_hoc:b have_profile:b"),
    CASE(ApInfoVec, "ap_info_vec:L=CApInfo error_code:E"),
    CASE(ApInfoExtVec, "ap_info_ext_vec:L=CApInfoExt latest_partition_size:l error_code:E"),
    CASE(ApLocation, "lat:d long:d error_code:E"),
    CASE(ApType, "ap_type:E int_key:N*"),
    CASE(Ssid, "ssid:N int_key:N* enc_key:W*"),
    CASE(Bssid, "bssid:N int_key:N* enc_key:W*"),
    CASE(ZuvoStatus,
         "adapter_enabled:b other_wifi_manager:b wifi_service_started:b lan_connected:b wifi_service_enabled:b "
         "internet_connected:b measured_internet:b measured_bw:b error_code:E dhcp_service_started:b* "
         "hotspot_gate:b premium_user:b"),
    CASE(State, "state:b int_key:N* error_code:E"),
    CASE(Bandwidth, "bandwidth:l error_code:E"),
    CASE(ConnectionMode, "connection_mode:E error_code:E"),
    CASE(ConnectionStatus, "connection_status:E ap_info:M=CApInfo error_code:E"),
    CASE(StartupMode, "int_key:N* startup_mode:E error_code:E"),
    CASE(ZuvoVersion, "version:l version_str:N error_code:E"),
    CASE(OtherWifiManager, "other_wifi_manager:N error_code:E"),
    CASE(IntKey, "int_key:N* is_internal:b error_code:E"),
    CASE(UserInfo, "email:N password:N* int_key:N* nick_name:N who_see:E who_see_friends:E error_code:E"),
    CASE(PartitionInfo, "pid:l timestamp:u size:l error_code:E"),
    CASE(LoginState, "login_state:E status:l error_code:E"),
    CASE(AppSrv, "app_srv_ip_addr:N app_srv_port:i error_code:E"),
    CASE(ClientPrefs, "client_id:l session_id:l last_user_name:N user_id:l error_code:E"),
    CASE(ClientVersionUpdate, "client_version_update:E is_installer_ready:b installer_path:N error_code:E"),
    CASE(Status, "status:l error_code:E"),
    CASE(GeneralInfo, "num_of_clients:l error_code:E"),
    CASE(AutoLoginCred, "user:N password:N* shared:b int_key:N* bssid:N error_code:E provider:W"),
    CASE(AutoLoginState, "bssid:N state:b int_key:N*"),
    CASE(AutoLoginMsg, "bssid:N msg_type:l error_code:E"),
    CASE(OpenBrowserInfo, "url:N force:b error_code:E captive:b bssid:N"),
    CASE(TechWinDriverReport, "time:N status:l ao_id:l ssid:N details:N report_type:l ao_time:l"),
    CASE(TechWinHTTPReport, "description:N time:N"),
    CASE(TechWinServerReport, "time:N data:l report_type:l"),
    CASE(TechWinProtocolReport,
         "time:N id:l data_size:l expected_len:l result:l received_cookie:N report_type:l boot_time:l"),
    CASE(TechWinDownloadReport, "time:N description:N"),
    CASE(TechWinApReport,
         "ssid:N bssid:N f1_status:l f1_total:l f1_success:l f3_status:l f3_total:l f3_success:l ap_info:i "
         "ap_category:i roam_index:l is_selected:b accessibility:N rssi:d cnrid:l enc:N aging:l auto_connect:b "
         "lat:d long:d ap_login_type:i ap_cost:i ap_type:i"),
    CASE(TechWinGeneralReport,
         "gate_keeper_server:N zuvo_server:N internet_status:i skip_no_internet:i roam_reason:i ap_cache_size:l "
         "verified_partition_info_vec:L=CPartitionInfo roam_time:l captive_partition_info_vec:L=CPartitionInfo "
         "category_partition_info_vec:L=CPartitionInfo"),
    CASE(TechWinReport,
         "http_report_vec:L=CTechWinHTTPReport driver_report_vec:L=CTechWinDriverReport "
         "protocol_report_vec:L=CTechWinProtocolReport server_report_vec:L=CTechWinServerReport "
         "download_report_vec:L=CTechWinDownloadReport ap_report_vec:L=CTechWinApReport "
         "general_report:M=CTechWinGeneralReport error_code:E"),
    CASE(Preferences,
         "auto_other:b auto_accept:b auto_credentials:b int_key:N* detect_accept:b detect_credentials:b "
         "store_credentials:b manual_connect_timeout:i manual_obtain_timeout:i auto_connect_timeout:i "
         "auto_obtain_timeout:i auto_http_detect_first_timeout:i auto_http_detect_timeout:i disconnect_timeout:i "
         "manual_http_detect_timeout:i http_delay_timeout:i"),
    CASE(ApData, "ssid:N mac:N error_code:E"),
    CASE(ConfirmationData, "mac:N data:i int_key:N* disconnect:b"),
    CASE(ErrorCode, "error_code:E"),
    CASE(BrowserOpen, "bssid:N int_key:N* captive:b"),
    CASE(PremiumNotificationData, "ssid:W type:E error_code:E"),
    CASE(AutoConnectVec, "auto_connect_vec:S error_code:E"),
    CASE(Profile, "int_key:N* ssid:N enc_type:E auth_type:E network_type:E enc_key:W*"),
    CASE(AutoLoginGetCred, "bssid:N provider:W int_key:N*"),
    CASE(SsidVec, "int_key:N* ssid_vec:S error_code:E"),
};

std::vector<Row> ParseRows(const char* text) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        Row row;
        size_t colon = token.find(':');
        row.name = token.substr(0, colon);
        row.code = token[colon + 1];
        std::string rest = token.substr(colon + 2);
        row.masked = !rest.empty() && rest[0] == '*';
        if (!rest.empty() && rest[0] == '=') row.item = rest.substr(1);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

const std::vector<ClassCase>& AllClasses() {
    static const std::vector<ClassCase> all = [] {
        std::vector<ClassCase> cases;
        for (const auto& raw : kClasses)
            cases.push_back({raw.name, std::string(raw.name).substr(1), ParseRows(raw.rows), raw.make});
        return cases;
    }();
    return all;
}

const ClassCase& ClassNamed(const std::string& name) {
    for (const auto& c : AllClasses()) {
        if (c.name == name) return c;
    }
    throw std::invalid_argument("no value class " + name);
}

VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

VARIANT I4(LONG x) {
    VARIANT v = Empty();
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}

VARIANT I2(SHORT x) {
    VARIANT v = Empty();
    v.vt = VT_I2;
    v.iVal = x;
    return v;
}

VARIANT Str(std::u16string_view text) {
    VARIANT v = Empty();
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

VARIANT BoolCell(VARIANT_BOOL b) {
    VARIANT v = Empty();
    v.vt = VT_BOOL;
    v.boolVal = b;
    return v;
}

// Markup characters and a byte above 127, and a closing '#' so that no sample
// is a prefix of another.
std::string NarrowSample(size_t index, int seed) {
    return "n" + std::to_string(seed) + "." + std::to_string(index) + "<&>\"\xE9#";
}

std::u16string WideSample(size_t index, int seed) {
    std::u16string s = u"w";
    for (char ch : std::to_string(seed) + "." + std::to_string(index)) s.push_back(static_cast<char16_t>(ch));
    return s + u"\u4e2d<&#";
}

namespace {

VARIANT ListOf(std::vector<VARIANT> items) {
    VARIANT v = Empty();
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    for (LONG k = 0; k < static_cast<LONG>(items.size()); ++k) {
        SafeArrayPutElement(v.parray, &k, &items[k]);
        VariantClear(&items[k]);
    }
    return v;
}

std::u16string Widened(const std::string& s) {
    std::u16string w;
    for (unsigned char ch : s) w.push_back(ch);
    return w;
}

}  // namespace

VARIANT SampleCell(const Row& row, size_t index, const SampleOptions& o) {
    VARIANT v = Empty();
    int n = static_cast<int>(index) + 100 * o.seed;
    switch (row.code) {
    case 'N': return Str(Widened(NarrowSample(index, o.seed)));
    case 'W': return Str(WideSample(index, o.seed));
    case 'b': return BoolCell(((index + o.seed) % 2) ? VARIANT_TRUE : VARIANT_FALSE);
    // Beyond 16 bits either way: the whole 32-bit value travels.
    case 'i':
    case 'l': return I4(index % 2 ? -(40000 + n) : 40000 + n);
    case 'E': return I4(o.seed % 2 ? 0 : 1);
    case 'f':
        v.vt = VT_R4;
        v.fltVal = 0.5f + static_cast<float>(n);
        return v;
    case 'd':
        v.vt = VT_R8;
        v.dblVal = -71.25 + n;
        return v;
    case 'u':
        if (!o.withUInt64) return v;
        v.vt = VT_UI8;
        v.ullVal = 18446744073709551615ull - static_cast<unsigned>(n);
        return v;
    case 'M': return SampleMatrix(ClassNamed(row.item), o);
    case 'L': {
        SampleOptions second = o;
        second.seed += 1;
        return ListOf({SampleMatrix(ClassNamed(row.item), o), SampleMatrix(ClassNamed(row.item), second)});
    }
    case 'S':
        return ListOf(
            {Str(Widened(NarrowSample(index, o.seed))), Str(u""), Str(Widened(NarrowSample(index + 50, o.seed)))});
    }
    return v;
}

VARIANT MatrixOf(std::vector<std::pair<VARIANT, VARIANT>> rows, LONG lowerBound) {
    VARIANT v = Empty();
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows.size()), lowerBound}, {2, lowerBound}};
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG i = 0; i < static_cast<LONG>(rows.size()); ++i) {
        LONG at[2] = {i + lowerBound, lowerBound};
        SafeArrayPutElement(v.parray, at, &rows[i].first);
        at[1] = lowerBound + 1;
        SafeArrayPutElement(v.parray, at, &rows[i].second);
        VariantClear(&rows[i].first);
        VariantClear(&rows[i].second);
    }
    return v;
}

VARIANT SampleMatrix(const ClassCase& c, const SampleOptions& o) {
    std::vector<std::pair<VARIANT, VARIANT>> rows;
    for (size_t i = 0; i < c.rows.size(); ++i) rows.emplace_back(I4(static_cast<LONG>(i)), SampleCell(c.rows[i], i, o));
    return MatrixOf(std::move(rows));
}

bool SameTree(const VARIANT& a, const VARIANT& b, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (a.vt != b.vt) return fail("type " + std::to_string(a.vt) + " against " + std::to_string(b.vt));
    switch (a.vt) {
    case VT_EMPTY: return true;
    case VT_I2: return a.iVal == b.iVal || fail("I2 value");
    case VT_I4:
        return a.lVal == b.lVal || fail("I4 value " + std::to_string(a.lVal) + " against " + std::to_string(b.lVal));
    case VT_BOOL: return a.boolVal == b.boolVal || fail("bool value");
    case VT_R4: return a.fltVal == b.fltVal || fail("R4 value");
    case VT_R8: return a.dblVal == b.dblVal || fail("R8 value");
    case VT_UI8: return a.ullVal == b.ullVal || fail("UI8 value");
    case VT_BSTR:
        return std::u16string_view(a.bstrVal, SysStringLen(a.bstrVal)) ==
                   std::u16string_view(b.bstrVal, SysStringLen(b.bstrVal)) ||
               fail("string value");
    case VT_ARRAY | VT_VARIANT: {
        UINT dims = SafeArrayGetDim(a.parray);
        if (dims != SafeArrayGetDim(b.parray)) return fail("dimensions");
        for (UINT d = 1; d <= dims; ++d) {
            LONG la, lb, ua, ub;
            SafeArrayGetLBound(a.parray, d, &la);
            SafeArrayGetLBound(b.parray, d, &lb);
            SafeArrayGetUBound(a.parray, d, &ua);
            SafeArrayGetUBound(b.parray, d, &ub);
            if (la != lb || ua != ub) return fail("bounds of dimension " + std::to_string(d));
        }
        ULONG count = ZuvoSafeArrayElementCount(a.parray);
        VARIANT* pa = nullptr;
        VARIANT* pb = nullptr;
        SafeArrayAccessData(a.parray, reinterpret_cast<void**>(&pa));
        SafeArrayAccessData(b.parray, reinterpret_cast<void**>(&pb));
        bool same = true;
        for (ULONG k = 0; k < count && same; ++k) {
            std::string inner;
            same = SameTree(pa[k], pb[k], &inner);
            if (!same) fail("element " + std::to_string(k) + ": " + inner);
        }
        SafeArrayUnaccessData(a.parray);
        SafeArrayUnaccessData(b.parray);
        return same;
    }
    }
    return fail("unexpected type " + std::to_string(a.vt));
}

}  // namespace zuvo::test::values
