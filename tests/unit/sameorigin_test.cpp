// The rules of the cross-site check, as data: which headers tell a browser,
// which signals say "this device's own pages", which Host names the device,
// and which requests change something.
#include <gtest/gtest.h>

#include "cgi/sameorigin.h"

namespace {
const char* const none = nullptr;
const char* or_dash(const char* text) { return text ? text : "-"; }
}  // namespace

TEST(SameOrigin, BrowserHeadersAreUserAgentSecFetchOriginAndReferer)
{
    const std::pair<BrowserHeaders, bool> cases[] = {
        {{none, none, none, none, none, none, none, none}, false},
        {{none, none, none, none, none, none, none, "192.168.0.1"}, false},  // a script's Host
        {{"", "", "", "", "", "", "", "gw"}, false},
        {{"Mozilla/5.0", none, none, none, none, none, none, none}, true},
        {{none, "none", none, none, none, none, none, none}, true},
        {{none, none, "navigate", none, none, none, none, none}, true},
        {{none, none, none, "image", none, none, none, none}, true},
        {{none, none, none, none, "?1", none, none, none}, true},
        {{none, none, none, none, none, "null", none, none}, true},
        {{none, none, none, none, none, none, "http://gw/", none}, true},
    };
    for (const auto& [headers, browser] : cases)
        EXPECT_EQ(sameorigin_from_browser(headers), browser)
            << or_dash(headers.user_agent) << " " << or_dash(headers.fetch_site) << " " << or_dash(headers.origin);
}

TEST(SameOrigin, OnlyAPositiveSignalNamesTheDevicesOwnPages)
{
    struct Case {
        const char *fetch, *origin, *referer, *host;
        bool same;
    } cases[] = {
        {none, none, none, "gw", false},  // no signal at all: an image, a link without Referer
        {"", "", "", "gw", false},
        // Sec-Fetch-Site decides alone when the browser sends it.
        {"same-origin", "http://evil", "http://evil/", "gw", true},
        {"Same-Site", none, none, "gw", true},
        {"none", none, none, "gw", true},
        {"cross-site", none, none, "gw", false},
        {"cross-site", "http://gw", "http://gw/", "gw", false},
        {"same-origin-ish", none, none, "gw", false},
        // Origin: host and port as the Host header names them.
        {none, "http://gw:8080", none, "gw:8080", true},
        {none, "http://GW:8080", none, "gw:8080", true},
        {none, "http://gw", none, "gw:80", true},
        {none, "https://gw", none, "gw:443", true},
        {none, "https://gw", none, "gw", true},  // the Host header names no scheme
        {none, "https://gw", none, "gw:80", false},
        {none, "http://gw:8081", none, "gw:8080", false},
        {none, "http://gw.evil", none, "gw", false},
        {none, "http://g", none, "gw", false},
        {none, "http://[::1]:8080", none, "[::1]:8080", true},
        {none, "http://[::1]", none, "[::1]:8080", false},
        {none, "http://[::1", none, "[::1", false},
        {none, "null", "http://gw/", "gw", false},  // an opaque origin, whatever the Referer says
        {none, "gw", none, "gw", false},
        {none, "http://", none, "", false},
        {none, "http://gw", none, none, false},
        {none, "http://gw", "http://evil/", "gw", true},  // the Origin wins over the Referer
        {none, "http://evil", "http://gw/", "gw", false},
        // Referer: the host of the address, not what its path or user part says.
        {none, none, "http://gw:8080/cgi-bin/gwadmin?item=24", "gw:8080", true},
        {none, none, "http://gw:8080", "gw:8080", true},
        {none, none, "http://evil/?http://gw:8080/", "gw:8080", false},
        {none, none, "http://gw:8080@evil/", "gw:8080", false},
        {none, none, "http://evil#@gw:8080", "gw:8080", false},
        {none, none, "http://user@gw:8080/x", "gw:8080", true},
        {none, none, "/cgi-bin/gwadmin", "gw", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameorigin_same_site(c.fetch, c.origin, c.referer, c.host), c.same)
            << or_dash(c.fetch) << " " << or_dash(c.origin) << " " << or_dash(c.referer) << " " << or_dash(c.host);
}

TEST(SameOrigin, HostNamesTheDeviceByAddressOrByItsOwnName)
{
    struct Case {
        const char* host;
        bool device;  // with the host name "Gateway" and the domain "LocalDomain"
    } cases[] = {
        {none, true}, {"", true},
        {"192.168.0.1", true}, {"192.168.0.1:8080", true}, {"10.0.0.255.", true},
        {"[::1]", true}, {"[fe80::1]:443", true}, {"[::FFFF:192.168.0.1]", true},
        {"localhost", true}, {"LOCALHOST:8080", true}, {"localhost.", true},
        {"gateway", true}, {"gateway.:80", true}, {"GATEWAY.localdomain", true}, {"gateway.localdomain.:8080", true},
        // Names another site can point at the device.
        {"rebind.attacker.example", false}, {"rebind.attacker.example:8080", false},
        {"gateway.attacker.example", false}, {"localhost.attacker.example", false}, {"foo.localhost", false},
        {"gatewa", false}, {"gateway.local", false}, {"localdomain", false}, {"gateway..", false},
        // Not an address: too many or too few parts, too large, a name that ends in digits.
        {"192.168.0.256", false}, {"192.168.0", false}, {"1.2.3.4.5", false}, {"1.2.3.4x", false},
        {"0x7f.0.0.1", false}, {"1234.0.0.1", false},
        // Malformed: brackets, ports.
        {"[::1", false}, {"[::1]x", false}, {"[::1]:80x", false}, {"[rebind.example]", false}, {"[1234]", false},
        {"gateway:80:80", false}, {"gateway:x", false}, {":80", false}, {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameorigin_device_host(c.host, "Gateway", "LocalDomain"), c.device) << or_dash(c.host);
    // Without names of its own only the addresses and localhost name the device.
    EXPECT_TRUE(sameorigin_device_host("127.0.0.1", none, none));
    EXPECT_TRUE(sameorigin_device_host("localhost", "", ""));
    EXPECT_FALSE(sameorigin_device_host("gateway", none, none));
    EXPECT_TRUE(sameorigin_device_host("gateway.", "gateway", ""));
    EXPECT_FALSE(sameorigin_device_host("gateway.localdomain", "gateway", none));
    EXPECT_FALSE(sameorigin_device_host(".localdomain", "", "localdomain"));
}

TEST(SameOrigin, ChangesAreActsUploadsSavingCertificatesAndStaticKeys)
{
    const std::pair<RequestKind, bool> cases[] = {
        {{24, 0, 0, "", false}, false},   // showing a page
        {{24, 1, 0, "", false}, true},    // its apply
        {{47, -1, 0, "", false}, true},   // any act, where nothing is applied too
        {{0, 0, 0, "", true}, true},      // an upload, whatever the item
        {{19, 0, 0, "", false}, true},    // the save page, shown
        {{26, 0, 0, "", false}, false},   // the certificate authority, shown
        {{26, 0, 1, "", false}, true},    // on a step: makes a certificate
        {{26, 0, -2, "", false}, true},
        {{46, 0, 0, "", false}, false},   // the OpenVPN page, shown
        {{46, 0, 0, "1", false}, true},   // a new static key
        {{46, 0, 0, "3", false}, true},   // the uploaded key installed
        {{46, 0, 0, "3x", false}, true},
        {{46, 0, 0, "2", false}, false},
        {{24, 0, 0, "1", false}, false},  // keystate means something on the OpenVPN page only
        {{20, 0, 0, "", false}, false},   // the restart page and factory defaults, shown
        {{38, 0, 0, "", false}, false},
    };
    for (const auto& [r, change] : cases)
        EXPECT_EQ(sameorigin_changes(r), change)
            << "item " << r.item << " act " << r.act << " step " << r.step << " keystate " << r.keystate;
}
