// The value pattern and the field matrix on chosen values: golden text and
// XML forms, the decoding rules at the edges, compare state, accessors and
// nested reports.
#include <gtest/gtest.h>

#include <functional>

#include "CZuvoEngParser.h"
#include "ValueCases.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

using namespace zuvo::zuvoeng;
using namespace zuvo::test::values;
using P = CZuvoEngParser;

struct Owned {
    VARIANT v;
    explicit Owned(VARIANT value) : v(value) {}
    Owned() { VariantInit(&v); }
    ~Owned() { VariantClear(&v); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

std::u16string PatternOf(const CZuvoString& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.Length())); }

template <typename V>
std::u16string Xml(const V& value) {
    CZuvoString out;
    value.ToXml(&out);
    return PatternOf(out);
}

// A matrix of the given cells, row i carrying field number i.
VARIANT Rows(std::vector<VARIANT> cells) {
    std::vector<std::pair<VARIANT, VARIANT>> rows;
    for (size_t i = 0; i < cells.size(); ++i) rows.emplace_back(I4(static_cast<LONG>(i)), cells[i]);
    return MatrixOf(std::move(rows));
}

// ---- Text and XML forms ----

struct Golden {
    const char* what;
    std::function<CZuvoString()> text;
    std::u16string expected;
};

TEST(TextForm, GoldenFormsShowValuesNamesAndMaskSecrets) {
    const Golden cases[] = {
        {"an access point with its BSSID and key",
         [] {
             CApInfo ap;
             ap.SetBssid("0011aabbccdd");
             ap.SetEncKey(u"secret");
             return ap.ToString();
         },
         u"[CApInfo:\nm_bssid=[0011aabbccdd]\nm_ssid=[Empty]\nm_enc_type=[Empty]\nm_enc_key=[****]\n"
         u"m_ap_type=[Empty]\nm_is_prefered=[Empty]\nm_int_key=[Empty]\nm_error_code=[Empty]\n]\n"},
        {"the status masks the DHCP flag whatever it holds",
         [] {
             return CZuvoStatus(true, false, true, false, true, false, true, false, ERROR_CODE_NOT_INIT, false, true,
                                false)
                 .ToString();
         },
         u"[CZuvoStatus:\nm_adapter_enabled=[1]\nm_other_wifi_manager=[0]\nm_wifi_service_started=[1]\n"
         u"m_lan_connected=[0]\nm_wifi_service_enabled=[1]\nm_internet_connected=[0]\nm_measured_internet=[1]\n"
         u"m_measured_bw=[0]\nm_error_code=[ERROR_CODE_NOT_INIT]\nm_dhcp_service_started=[****]\n"
         u"m_hotspot_gate=[1]\nm_premium_user=[0]\n]\n"},
        {"the full access-point record masks its network key too",
         [] {
             CApInfoExt ap;
             ap.SetEncKey(u"k3y");
             ap.SetProvider(u"Prov");
             ap.SetNormalRssi(-60.25f);
             ap.SetApCategory(AP_CATEGORY_TOURIST);
             ap.SetErrorCode(static_cast<EERROR_CODE>(7));
             CZuvoString s = ap.ToString();
             return s;
         },
         u"[CApInfoExt:\nm_bssid=[Empty]\nm_ssid=[Empty]\nm_aging=[Empty]\nm_num_of_connected_users=[Empty]\n"
         u"m_cnr_id=[Empty]\nm_normal_rssi=[-60.250000]\nm_lat=[Empty]\nm_long=[Empty]\nm_enc_type=[Empty]\n"
         u"m_is_wispr=[Empty]\nm_ap_type=[Empty]\nm_ap_info=[Empty]\nm_connection_type=[Empty]\nm_enc_key=[****]\n"
         u"m_ap_category=[AP_CATEGORY_TOURIST]\nm_ap_login_type=[Empty]\nm_ap_cost=[Empty]\nm_error_code=[]\n"
         u"m_connection_status=[Empty]\nm_is_preferred=[Empty]\nm_premium=[Empty]\nm_provider=[Prov]\n"
         u"m_ad_hoc=[Empty]\nm_have_profile=[Empty]\n]\n"},
        {"session keys are masked in every value",
         [] {
             CZuvoString s = CAutoLoginGetCred("0011aabbccdd", u"Prov", "sessionkey").ToString();
             s += CSsidVec("sessionkey", {"home", "cafe"}, ERROR_CODE_NONE).ToString();
             return s;
         },
         u"[CAutoLoginGetCred:\nm_bssid=[0011aabbccdd]\nm_provider=[Prov]\nm_int_key=[****]\n]\n"
         u"[CSsidVec:\nm_int_key=[****]\nm_ssid_vec=[\n=[home]\n=[cafe]\n]\nm_error_code=[ERROR_CODE_NONE]\n]\n"},
        {"a partition shows no timestamp and a profile names its enumerations",
         [] {
             CZuvoString s = CPartitionInfo(12, 99, 400, ERROR_CODE_NONE).ToString();
             CProfile profile;
             profile.SetAuthType(AUTH_TYPE_WPA2PSK);
             profile.SetNetworkType(NETWORK_TYPE_AD_HOC);
             profile.SetEncType(static_cast<EENC_TYPE>(6));
             profile.SetEncKey(u"");
             s += profile.ToString();
             return s;
         },
         u"[CPartitionInfo:\nm_pid=[12]\nm_timestamp=[]\nm_size=[400]\nm_error_code=[ERROR_CODE_NONE]\n]\n"
         u"[CProfile:\nm_int_key=[Empty]\nm_ssid=[Empty]\nm_enc_type=[]\nm_auth_type=[AUTH_TYPE_WPA2PSK]\n"
         u"m_network_type=[NETWORK_TYPE_AD_HOC]\nm_enc_key=[****]\n]\n"},
        {"nested values and lists",
         [] {
             CApInfo ap;
             ap.SetSsid("net");
             CConnectionStatus status;
             status.SetApInfo(ap);
             CZuvoString s = status.ToString();
             CTechWinReport report;
             report.SetHttpReportVec({CTechWinHTTPReport("get /", "10:00")});
             report.SetDriverReportVec({});
             s += report.ToString();
             return s;
         },
         u"[CConnectionStatus:\nm_connection_status=[Empty]\nm_ap_info=[\n[CApInfo:\nm_bssid=[Empty]\nm_ssid=[net]\n"
         u"m_enc_type=[Empty]\nm_enc_key=[Empty]\nm_ap_type=[Empty]\nm_is_prefered=[Empty]\nm_int_key=[Empty]\n"
         u"m_error_code=[Empty]\n]\n]\nm_error_code=[Empty]\n]\n"
         u"[CTechWinReport:\nm_http_report_vec=[\n=[[CTechWinHTTPReport:\nm_description=[get /]\nm_time=[10:00]\n]\n]\n"
         u"]\nm_driver_report_vec=[\n]\nm_protocol_report_vec=[Empty]\nm_server_report_vec=[Empty]\n"
         u"m_download_report_vec=[Empty]\nm_ap_report_vec=[Empty]\nm_general_report=[Empty]\nm_error_code=[Empty]\n]"
         u"\n"},
        {"access-point reports write their classifications and doubles as numbers",
         [] {
             CTechWinApReport ap;
             ap.SetApType(3);
             ap.SetRssi(-71.5);
             ap.SetLat(0);
             CZuvoString s = ap.ToString();
             return s;
         },
         u"[CTechWinApReport:\nm_ssid=[Empty]\nm_bssid=[Empty]\nm_f1_status=[Empty]\nm_f1_total=[Empty]\n"
         u"m_f1_success=[Empty]\nm_f3_status=[Empty]\nm_f3_total=[Empty]\nm_f3_success=[Empty]\nm_ap_info=[Empty]\n"
         u"m_ap_category=[Empty]\nm_roam_index=[Empty]\nm_is_selected=[Empty]\nm_accessibility=[Empty]\n"
         u"m_rssi=[-71.500000]\nm_cnrid=[Empty]\nm_enc=[Empty]\nm_aging=[Empty]\nm_auto_connect=[Empty]\n"
         u"m_lat=[0.000000]\nm_long=[Empty]\nm_ap_login_type=[Empty]\nm_ap_cost=[Empty]\nm_ap_type=[3]\n]\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(PatternOf(c.text()), c.expected) << c.what;
}

TEST(XmlForm, WritesSecretsInFullEscapesMarkupAndReadsNamesBack) {
    CApInfo ap("0011aabbccdd", "a<b&c\"d>", ENC_TYPE_WPA, u"k\u00e9y", AP_TYPE_VERIFIED, true, "sk",
               static_cast<EERROR_CODE>(7));
    EXPECT_EQ(Xml(ap),
              u"<ApInfo>\n\t<bssid>0011aabbccdd</bssid>\n\t<ssid>a&lt;b&amp;c&quot;d&gt;</ssid>\n"
              u"\t<enc_type>ENC_TYPE_WPA</enc_type>\n\t<enc_key>k\u00e9y</enc_key>\n"
              u"\t<ap_type>AP_TYPE_VERIFIED</ap_type>\n\t<is_prefered>1</is_prefered>\n\t<int_key>sk</int_key>\n"
              u"\t<error_code></error_code>\n</ApInfo>\n");
    CApInfo back;
    ASSERT_TRUE(back.FromXml(CZuvoString(Xml(ap).c_str())));
    EXPECT_EQ(back.GetSsid(), "a<b&c\"d>");
    EXPECT_EQ(back.GetEncType(), ENC_TYPE_WPA);
    EXPECT_EQ(back.GetErrorCode(), ERROR_CODE_NONE);  // an empty element reads as 0

    // Every list item has a wrapper of its own; the 64-bit timestamp has no element.
    CTechWinReport report;
    report.SetDriverReportVec({CTechWinDriverReport("t1", 1, 2, "s", "d", 3, 4), CTechWinDriverReport()});
    CTechWinGeneralReport general;
    general.SetVerifiedPartitionInfoVec({CPartitionInfo(12, 77, 400, ERROR_CODE_NONE)});
    report.SetGeneralReport(general);
    EXPECT_EQ(Xml(report),
              u"<TechWinReport>\n\t<driver_report_vec><TechWinDriverReport>\n\t<time>t1</time>\n\t<status>1</status>\n"
              u"\t<ao_id>2</ao_id>\n\t<ssid>s</ssid>\n\t<details>d</details>\n\t<report_type>3</report_type>\n"
              u"\t<ao_time>4</ao_time>\n</TechWinDriverReport>\n</driver_report_vec>\n"
              u"\t<driver_report_vec><TechWinDriverReport>\n</TechWinDriverReport>\n</driver_report_vec>\n"
              u"\t<general_report><TechWinGeneralReport>\n\t<verified_partition_info_vec><PartitionInfo>\n"
              u"\t<pid>12</pid>\n\t<size>400</size>\n\t<error_code>ERROR_CODE_NONE</error_code>\n</PartitionInfo>\n"
              u"</verified_partition_info_vec>\n</TechWinGeneralReport>\n</general_report>\n</TechWinReport>\n");
    CTechWinReport read;
    ASSERT_TRUE(read.FromXml(CZuvoString(Xml(report).c_str())));
    ASSERT_EQ(read.GetDriverReportVec().size(), 2u);
    EXPECT_EQ(read.GetDriverReportVec()[0], report.GetDriverReportVec()[0]);
    ASSERT_EQ(read.GetGeneralReport().GetVerifiedPartitionInfoVec().size(), 1u);
    EXPECT_FALSE(read.GetGeneralReport().GetVerifiedPartitionInfoVec()[0].IsExistTimestamp());
}

// SSIDs are raw bytes and may hold control characters that XML cannot carry
// even as references: each becomes '?' and the value still reads back whole,
// nested and listed ones too. TAB, LF and CR are carried as they are.
TEST(XmlForm, CharactersXmlCannotCarryBecomeQuestionMarksAndTheRestReadsBack) {
    std::string controls;
    for (char c = 1; c < 0x20; ++c) controls += c;
    std::string expected;
    for (char c = 1; c < 0x20; ++c) expected += (c == '\t' || c == '\n' || c == '\r') ? c : '?';
    const std::string ssid = "a" + controls + std::string(1, '\0') + "\x7F\xFFz";
    const std::string ssidBack = "a" + expected + "?\x7F\xFFz";
    const std::u16string key = u"k\u0001\uFFFE\uFFFF\xD800x\xDC00\U0001F600";
    const std::u16string keyBack =
        u"k???"
        u"?x?\U0001F600";

    CApInfo ap("0011aabbccdd", ssid, ENC_TYPE_WPA, key, AP_TYPE_VERIFIED, true, "sk\x02", static_cast<EERROR_CODE>(7));
    CApInfo back;
    ASSERT_TRUE(back.FromXml(CZuvoString(Xml(ap).c_str())));
    EXPECT_EQ(back.GetBssid(), "0011aabbccdd");
    EXPECT_EQ(back.GetSsid(), ssidBack);
    EXPECT_EQ(back.GetEncKey(), keyBack);
    EXPECT_TRUE(back.GetIsPrefered());
    EXPECT_EQ(back.GetIntKey(), "sk?");
    EXPECT_TRUE(back.IsExistErrorCode());

    CConnectionStatus status(CONNECTION_STATUS_IP, ap, ERROR_CODE_NONE);
    CConnectionStatus statusBack;
    ASSERT_TRUE(statusBack.FromXml(CZuvoString(Xml(status).c_str())));
    ASSERT_TRUE(statusBack.IsExistApInfo());
    EXPECT_EQ(statusBack.GetApInfo().GetSsid(), ssidBack);
    EXPECT_EQ(statusBack.GetApInfo().GetBssid(), "0011aabbccdd");

    CSsidVec list;
    list.SetSsidVec({"one", "t\x03wo", "three"});
    CSsidVec listBack;
    ASSERT_TRUE(listBack.FromXml(CZuvoString(Xml(list).c_str())));
    EXPECT_EQ(listBack.GetSsidVec(), (std::vector<std::string>{"one", "t?wo", "three"}));
}

TEST(XmlForm, ReadingTakesWhatIsThereAndRefusesWhatDoesNotParse) {
    struct Case {
        const char16_t* xml;
        bool parses;
        std::function<void(const CConnectionStatus&)> check;
    };
    const Case cases[] = {
        {u"<ConnectionStatus><connection_status>CONNECTION_STATUS_FAILED_TO_CONNECT</connection_status>"
         u"<error_code>2</error_code></ConnectionStatus>",
         true,
         [](const CConnectionStatus& v) {
             EXPECT_EQ(v.GetConnectionStatus(), CONNECTION_STATUS_FAILED_TO_CONNECT);
             EXPECT_EQ(v.GetErrorCode(), ERROR_CODE_INVALID_INPUT);
             EXPECT_FALSE(v.IsExistApInfo());
         }},
        {u"<ConnectionStatus><ap_info><ApInfo><is_prefered>true</is_prefered><enc_type>3</enc_type></ApInfo>"
         u"</ap_info></ConnectionStatus>",
         true,
         [](const CConnectionStatus& v) {
             ASSERT_TRUE(v.IsExistApInfo());
             EXPECT_TRUE(v.GetApInfo().IsExistIsPrefered());
             EXPECT_FALSE(v.GetApInfo().GetIsPrefered());  // only "1" is true
             EXPECT_EQ(v.GetApInfo().GetEncType(), ENC_TYPE_WPA);
             EXPECT_FALSE(v.IsExistConnectionStatus());
         }},
        {u"not <xml", false,
         [](const CConnectionStatus& v) {
             EXPECT_FALSE(v.IsExistConnectionStatus() || v.IsExistApInfo() || v.IsExistErrorCode());
         }},
        {u"", false, [](const CConnectionStatus& v) { EXPECT_FALSE(v.IsExistErrorCode()); }},
    };
    for (const auto& c : cases) {
        CConnectionStatus value(CONNECTION_STATUS_IP, CApInfo(), ERROR_CODE_NONE);
        EXPECT_EQ(value.FromXml(CZuvoString(c.xml)), c.parses) << std::u16string(c.xml).size();
        c.check(value);
    }
}

// ---- The field matrix at its edges ----

struct DecodeCase {
    const char* what;
    std::function<VARIANT()> input;
    bool accepted;
    std::function<void(const CApInfo&)> check;
};

TEST(FieldMatrix, DecodingFollowsTheRowsAndRefusesWhatIsNotAMatrix) {
    static Owned sample(SampleMatrix(ClassNamed("CApInfo")));
    CApInfo expected;
    ASSERT_TRUE(P::ApInfoFromVariant(sample.v, &expected));
    auto cells = [](std::function<void(std::vector<VARIANT>&)> change) {
        std::vector<VARIANT> c;
        const auto& rows = ClassNamed("CApInfo").rows;
        for (size_t i = 0; i < rows.size(); ++i) c.push_back(SampleCell(rows[i], i, {}));
        change(c);
        return c;
    };
    auto same = [&](const CApInfo& v) { EXPECT_EQ(v, expected); };
    auto nothing = [](const CApInfo&) {};
    static VARIANT inner;
    const DecodeCase cases[] = {
        {"a reference to a matrix",
         [] {
             VARIANT v = Empty();
             v.vt = VT_BYREF | VT_VARIANT;
             v.pvarVal = &sample.v;
             return v;
         },
         true, same},
        {"a reference to a reference",
         [] {
             inner = Empty();
             inner.vt = VT_BYREF | VT_VARIANT;
             inner.pvarVal = &sample.v;
             VARIANT v = Empty();
             v.vt = VT_BYREF | VT_VARIANT;
             v.pvarVal = &inner;
             return v;
         },
         false, nothing},
        {"nothing at all", [] { return Empty(); }, false, nothing},
        {"a string", [] { return Str(u"x"); }, false, nothing},
        {"one row short", [&] { return Rows(cells([](auto& c) { c.pop_back(); })); }, false, nothing},
        {"an extra row, never read", [&] { return Rows(cells([](auto& c) { c.push_back(I2(5)); })); }, true, same},
        {"rows in another order",
         [&] {
             auto c = cells([](auto&) {});
             std::vector<std::pair<VARIANT, VARIANT>> rows;
             for (LONG i = static_cast<LONG>(c.size()) - 1; i >= 0; --i) rows.emplace_back(I4(i), c[i]);
             return MatrixOf(std::move(rows));
         },
         true, same},
        {"bounds from 1",
         [&] {
             auto c = cells([](auto&) {});
             std::vector<std::pair<VARIANT, VARIANT>> rows;
             for (size_t i = 0; i < c.size(); ++i) rows.emplace_back(I4(static_cast<LONG>(i)), c[i]);
             return MatrixOf(std::move(rows), 1);
         },
         false, nothing},
        {"a field number as VT_I2",
         [&] {
             std::vector<std::pair<VARIANT, VARIANT>> rows;
             rows.emplace_back(I2(0), Str(u"0011aabbccdd"));
             for (LONG i = 1; i < 8; ++i) rows.emplace_back(I4(i), Empty());
             return MatrixOf(std::move(rows));
         },
         false, nothing},
        {"an unknown field number with a value",
         [&] {
             std::vector<std::pair<VARIANT, VARIANT>> rows;
             for (LONG i = 0; i < 8; ++i) rows.emplace_back(I4(i == 7 ? 8 : i), i == 7 ? I4(0) : Empty());
             return MatrixOf(std::move(rows));
         },
         false, nothing},
        {"an unknown field number without a value",
         [&] {
             std::vector<std::pair<VARIANT, VARIANT>> rows;
             for (LONG i = 0; i < 8; ++i) rows.emplace_back(I4(i == 7 ? 99 : i), Empty());
             return MatrixOf(std::move(rows));
         },
         true, [](const CApInfo& v) { EXPECT_EQ(v, CApInfo()); }},
        {"a bool of 1, characters without an 8-bit form and a null string",
         [&] {
             return Rows(cells([](auto& c) {
                 VariantClear(&c[5]);
                 c[5] = BoolCell(1);
                 VariantClear(&c[1]);
                 c[1] = Str(u"a\u4e2db\u00e9");
                 VariantClear(&c[3]);
                 c[3] = Str(u"a\u4e2db");
                 VariantClear(&c[0]);
                 c[0] = Empty();
                 c[0].vt = VT_BSTR;
             }));
         },
         true,
         [](const CApInfo& v) {
             EXPECT_TRUE(v.GetIsPrefered());
             EXPECT_EQ(v.GetSsid(), "a?b\xE9");
             EXPECT_EQ(v.GetEncKey(), u"a\u4e2db");
             EXPECT_TRUE(v.IsExistBssid());
             EXPECT_EQ(v.GetBssid(), "");
         }},
        {"a string row given by reference",
         [&] {
             static BSTR text = SysAllocString(u"0011aabbccdd");
             return Rows(cells([](auto& c) {
                 VariantClear(&c[0]);
                 c[0] = Empty();
                 c[0].vt = VT_BYREF | VT_BSTR;
                 c[0].pbstrVal = &text;
             }));
         },
         false, nothing},
        {"a two-dimensional array of strings",
         [] {
             SAFEARRAYBOUND b[2] = {{8, 0}, {2, 0}};
             VARIANT v = Empty();
             v.vt = VT_ARRAY | VT_VARIANT;
             v.parray = SafeArrayCreate(VT_BSTR, 2, b);
             return v;
         },
         false, nothing},
    };
    for (const auto& c : cases) {
        Owned in(c.input());
        CApInfo value;
        EXPECT_EQ(P::ApInfoFromVariant(in.v, &value), c.accepted) << c.what;
        c.check(value);
        if (in.v.vt & VT_BYREF) in.v.vt = VT_EMPTY;  // references own nothing
    }
}

TEST(FieldMatrix, PresentEmptyValuesTravelAsValuesAndMatricesCarryNoTypeName) {
    CSsid ssid("", "sk", u"key");
    Owned m;
    ASSERT_TRUE(P::SsidToVariant(ssid, &m.v));
    LONG at[2] = {0, 1};
    VARIANT cell;
    VariantInit(&cell);
    ASSERT_EQ(SafeArrayGetElement(m.v.parray, at, &cell), S_OK);
    EXPECT_EQ(cell.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(cell.bstrVal), 0u);
    VariantClear(&cell);

    // An enumeration takes the whole 32-bit number, named or not.
    CApInfo wide;
    wide.SetEncType(static_cast<EENC_TYPE>(40000));
    wide.SetErrorCode(static_cast<EERROR_CODE>(-40000));
    Owned w;
    ASSERT_TRUE(P::ApInfoToVariant(wide, &w.v));
    CApInfo wideBack;
    ASSERT_TRUE(P::ApInfoFromVariant(w.v, &wideBack));
    EXPECT_EQ(wideBack, wide);
    EXPECT_EQ(wideBack.GetEncType(), 40000);

    // A BSSID request read as an SSID request: same layout.
    Owned b;
    ASSERT_TRUE(P::BssidToVariant(CBssid("0011aabbccdd", "sk", u"key"), &b.v));
    CSsid asSsid;
    ASSERT_TRUE(P::SsidFromVariant(b.v, &asSsid));
    EXPECT_EQ(asSsid.GetSsid(), "0011aabbccdd");
    // An access point read as the full record: 8 rows where 24 are needed.
    Owned ap;
    ASSERT_TRUE(P::ApInfoToVariant(CApInfo(), &ap.v));
    CApInfoExt ext;
    EXPECT_FALSE(P::ApInfoExtFromVariant(ap.v, &ext));
    // A start-up mode with its key fails as a state: row 0 must be a bool.
    Owned mode;
    ASSERT_TRUE(P::StartupModeToVariant(CStartupMode("sk", STARTUP_MODE_IDLE, ERROR_CODE_NONE), &mode.v));
    CState state;
    EXPECT_FALSE(P::StateFromVariant(mode.v, &state));

    // Lists: an empty one is present, and decoding appends.
    CApInfoVec list;
    list.SetApInfoVec({});
    Owned l;
    ASSERT_TRUE(P::ApInfoVecToVariant(list, &l.v));
    CApInfoVec back;
    ASSERT_TRUE(P::ApInfoVecFromVariant(l.v, &back));
    EXPECT_TRUE(back.IsExistApInfoVec());
    EXPECT_EQ(back, list);
    std::vector<CApInfo> items{CApInfo()};
    Owned two;
    ASSERT_TRUE(P::ApInfoVectorToVariant({ssid.GetSsid().empty() ? CApInfo() : CApInfo(), CApInfo()}, &two.v));
    ASSERT_TRUE(P::ApInfoVectorFromVariant(two.v, &items));
    EXPECT_EQ(items.size(), 3u);
    EXPECT_FALSE(P::ApInfoVectorFromVariant(ap.v, &items)) << "a matrix is no list";
}

TEST(FieldMatrix, NestedReportsDecodeWholeOrFail) {
    const auto& report = ClassNamed("CTechWinReport");
    struct Case {
        const char* what;
        std::function<void(std::vector<VARIANT>&)> change;
        bool accepted;
    };
    const Case cases[] = {
        {"all rows", [](auto&) {}, true},
        {"a list row given by reference",
         [](auto& c) {
             static Owned list;
             VariantClear(&list.v);
             list.v = c[0];
             c[0] = Empty();
             c[0].vt = VT_BYREF | VT_VARIANT;
             c[0].pvarVal = &list.v;
         },
         true},
        {"a general report of nine rows",
         [](auto& c) {
             VariantClear(&c[6]);
             std::vector<VARIANT> g;
             const auto& rows = ClassNamed("CTechWinGeneralReport").rows;
             for (size_t i = 0; i + 1 < rows.size(); ++i) g.push_back(SampleCell(rows[i], i, {}));
             c[6] = Rows(g);
         },
         false},
        {"a general report holding one bad partition",
         [](auto& c) {
             VariantClear(&c[6]);
             std::vector<VARIANT> g;
             const auto& rows = ClassNamed("CTechWinGeneralReport").rows;
             for (size_t i = 0; i < rows.size(); ++i) g.push_back(SampleCell(rows[i], i, {}));
             VariantClear(&g[8]);
             VARIANT bad = Empty();
             bad.vt = VT_ARRAY | VT_VARIANT;
             bad.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
             VARIANT item = Rows({I4(1), I4(2), I4(3), I4(0)});  // timestamp as VT_I4
             LONG k = 0;
             SafeArrayPutElement(bad.parray, &k, &item);
             VariantClear(&item);
             g[8] = bad;
             c[6] = Rows(g);
         },
         false},
    };
    for (const auto& c : cases) {
        std::vector<VARIANT> cells;
        for (size_t i = 0; i < report.rows.size(); ++i) cells.push_back(SampleCell(report.rows[i], i, {}));
        c.change(cells);
        bool byref = cells[0].vt & VT_BYREF;
        VARIANT first = cells[0];
        if (byref) cells[0] = Empty();
        Owned m(Rows(cells));
        if (byref) {
            // The matrix holds the reference itself, as a caller's would.
            LONG at[2] = {0, 1};
            VARIANT* slot = nullptr;
            SafeArrayPtrOfIndex(m.v.parray, at, reinterpret_cast<void**>(&slot));
            *slot = first;
        }
        CTechWinReport value;
        EXPECT_EQ(P::TechWinReportFromVariant(m.v, &value), c.accepted) << c.what;
        if (byref) {
            LONG at[2] = {0, 1};
            VARIANT* slot = nullptr;
            SafeArrayPtrOfIndex(m.v.parray, at, reinterpret_cast<void**>(&slot));
            slot->vt = VT_EMPTY;
        }
    }
}

// ---- The pattern ----

TEST(ValuePattern, CompareStateGovernsOnlyTheStatusDhcpFlag) {
    CZuvoStatus a(true, true, true, true, true, true, true, true, ERROR_CODE_NONE, true, true, true);
    CZuvoStatus b = a;
    b.SetDhcpServiceStarted(false);
    EXPECT_NE(a, b);
    a.SetCompareState(false);
    EXPECT_EQ(a, b);
    EXPECT_NE(b, a) << "only the left operand's state counts";
    CZuvoStatus copy(a);
    EXPECT_NE(copy, b) << "a copy starts with compare state true";
    CZuvoStatus assigned;
    assigned.SetCompareState(false);
    assigned = a;
    EXPECT_EQ(assigned, b) << "assignment keeps the target's state";
    b.ResetDhcpServiceStarted();
    EXPECT_NE(a, b) << "presence always counts";

    // Elsewhere the compare state is stored and ignored.
    CState s1(true, "k", ERROR_CODE_NONE), s2(false, "k", ERROR_CODE_NONE);
    s1.SetCompareState(false);
    EXPECT_NE(s1, s2);
}

TEST(ValuePattern, AccessorsCopyOnlyPresentFieldsAndResetKeepsTheValue) {
    CUserInfo user;
    std::string out = "untouched";
    EXPECT_FALSE(user.GetEmail(&out));
    EXPECT_EQ(out, "untouched");
    user.SetEmail("a@b");
    EXPECT_TRUE(user.GetEmail(&out));
    EXPECT_EQ(out, "a@b");
    user.ResetEmail();
    EXPECT_FALSE(user.IsExistEmail());
    EXPECT_EQ(user.GetEmail(), "a@b");

    // String lists append to the caller's list; value lists replace it.
    CSsidVec names("k", {std::string("one\0tail", 8), "two"}, ERROR_CODE_NONE);
    std::vector<std::string> got{"old"};
    EXPECT_TRUE(names.GetSsidVec(&got));
    EXPECT_EQ(got, (std::vector<std::string>{"old", "one", "two"}));
    CTechWinReport report;
    report.SetServerReportVec({CTechWinServerReport("t", 1, 2)});
    std::vector<CTechWinServerReport> servers(10);
    EXPECT_TRUE(report.GetServerReportVec(&servers));
    EXPECT_EQ(servers.size(), 1u);
    CTechWinReport held;
    held.SetProtocolReportVec(std::vector<CTechWinProtocolReport>(10));
    CTechWinReport three;
    three.SetProtocolReportVec(std::vector<CTechWinProtocolReport>(3));
    held = three;
    EXPECT_EQ(held.GetProtocolReportVec().size(), 3u);
}

}  // namespace
