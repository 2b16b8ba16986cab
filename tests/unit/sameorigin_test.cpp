// The rules of the cross-site check, as data: which headers tell a browser, which signals say "this device's own
// pages", which Host names the device, and which requests change something.
#include <gtest/gtest.h>

#include "cgi/sameorigin.h"

namespace {
const char* const no = nullptr;
const char* or_dash(const char* text) { return text ? text : "-"; }
}  // namespace

TEST(SameOrigin, BrowserHeadersAreUserAgentSecFetchOriginAndReferer)
{
    const std::pair<BrowserHeaders, bool> cases[] = {
        {{no, no, no, no, no, no, no, no}, false}, {{no, no, no, no, no, no, no, "192.168.0.1"}, false},  // a script
        {{"", "", "", "", "", "", "", "gw"}, false}, {{"Mozilla/5.0", no, no, no, no, no, no, no}, true},
        {{no, "none", no, no, no, no, no, no}, true}, {{no, no, "navigate", no, no, no, no, no}, true},
        {{no, no, no, "image", no, no, no, no}, true}, {{no, no, no, no, "?1", no, no, no}, true},
        {{no, no, no, no, no, "null", no, no}, true}, {{no, no, no, no, no, no, "http://gw/", no}, true},
    };
    for (const auto& [h, browser] : cases)
        EXPECT_EQ(sameorigin_from_browser(h), browser) << or_dash(h.user_agent) << or_dash(h.fetch_site) << or_dash(h.host);
}

TEST(SameOrigin, OnlyAPositiveSignalNamesTheDevicesOwnPages)
{
    struct { const char *fetch, *origin, *referer, *host; bool same; } cases[] = {
        {no, no, no, "gw", false}, {"", "", "", "gw", false},  // no signal at all: an image, a link without Referer
        // Sec-Fetch-Site decides alone when the browser sends it.
        {"same-origin", "http://evil", "http://evil/", "gw", true}, {"Same-Site", no, no, "gw", true},
        {"none", no, no, "gw", true}, {"cross-site", no, no, "gw", false},
        {"cross-site", "http://gw", "http://gw/", "gw", false}, {"same-origin-ish", no, no, "gw", false},
        // Origin: host and port as the Host header names them.
        {no, "http://gw:8080", no, "gw:8080", true}, {no, "http://GW:8080", no, "gw:8080", true},
        {no, "http://gw", no, "gw:80", true}, {no, "https://gw", no, "gw:443", true},
        {no, "https://gw", no, "gw", true},  // the Host header names no scheme
        {no, "https://gw", no, "gw:80", false}, {no, "http://gw:8081", no, "gw:8080", false},
        {no, "http://gw.evil", no, "gw", false}, {no, "http://g", no, "gw", false},
        {no, "http://[::1]:8080", no, "[::1]:8080", true}, {no, "http://[::1]", no, "[::1]:8080", false},
        {no, "http://[::1", no, "[::1", false}, {no, "null", "http://gw/", "gw", false},  // opaque, whatever the Referer
        {no, "gw", no, "gw", false}, {no, "http://", no, "", false}, {no, "http://gw", no, no, false},
        {no, "http://gw", "http://evil/", "gw", true}, {no, "http://evil", "http://gw/", "gw", false},  // Origin wins
        // Referer: the host of the address, not what its path or user part says.
        {no, no, "http://gw:8080/cgi-bin/gwadmin?item=24", "gw:8080", true}, {no, no, "http://gw:8080", "gw:8080", true},
        {no, no, "http://evil/?http://gw:8080/", "gw:8080", false}, {no, no, "http://gw:8080@evil/", "gw:8080", false},
        {no, no, "http://evil#@gw:8080", "gw:8080", false}, {no, no, "http://user@gw:8080/x", "gw:8080", true},
        {no, no, "/cgi-bin/gwadmin", "gw", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameorigin_same_site(c.fetch, c.origin, c.referer, c.host), c.same)
            << or_dash(c.fetch) << " " << or_dash(c.origin) << " " << or_dash(c.referer) << " " << or_dash(c.host);
}

TEST(SameOrigin, HostNamesTheDeviceByAddressOrByItsOwnName)
{
    const std::pair<const char*, bool> cases[] = {  // with the host name "Gateway" and the domain "LocalDomain"
        {no, true}, {"", true}, {"192.168.0.1", true}, {"192.168.0.1:8080", true}, {"10.0.0.255.", true},
        {"[::1]", true}, {"[fe80::1]:443", true}, {"[::FFFF:192.168.0.1]", true}, {"localhost", true},
        {"LOCALHOST:8080", true}, {"localhost.", true}, {"gateway", true}, {"gateway.:80", true},
        {"GATEWAY.localdomain", true}, {"gateway.localdomain.:8080", true},
        // Names another site can point at the device.
        {"rebind.attacker.example", false}, {"rebind.attacker.example:8080", false}, {"gateway.attacker.example", false},
        {"localhost.attacker.example", false}, {"foo.localhost", false}, {"gatewa", false}, {"gateway.local", false},
        {"localdomain", false}, {"gateway..", false},
        // Not an address: too many or too few parts, too large, a name that ends in digits; malformed.
        {"192.168.0.256", false}, {"192.168.0", false}, {"1.2.3.4.5", false}, {"1.2.3.4x", false}, {"0x7f.0.0.1", false},
        {"1234.0.0.1", false}, {"[::1", false}, {"[::1]x", false}, {"[::1]:80x", false}, {"[rebind.example]", false},
        {"[1234]", false}, {"gateway:80:80", false}, {"gateway:x", false}, {":80", false}, {".", false},
    };
    for (const auto& [host, device] : cases)
        EXPECT_EQ(sameorigin_device_host(host, "Gateway", "LocalDomain"), device) << or_dash(host);
    // Without names of its own only the addresses and localhost name the device.
    EXPECT_TRUE(sameorigin_device_host("127.0.0.1", no, no));
    EXPECT_TRUE(sameorigin_device_host("localhost", "", ""));
    EXPECT_FALSE(sameorigin_device_host("gateway", no, no));
    EXPECT_TRUE(sameorigin_device_host("gateway.", "gateway", ""));
    EXPECT_FALSE(sameorigin_device_host("gateway.localdomain", "gateway", no));
    EXPECT_FALSE(sameorigin_device_host(".localdomain", "", "localdomain"));
}

TEST(SameOrigin, ChangesAreActsUploadsSavingCertificatesAndStaticKeys)
{
    const std::pair<RequestKind, bool> cases[] = {
        {{24, 0, 0, "", false}, false}, {{24, 1, 0, "", false}, true},  // a page shown, its apply
        {{47, -1, 0, "", false}, true}, {{0, 0, 0, "", true}, true},    // any act; an upload, whatever the item
        {{19, 0, 0, "", false}, true},                                  // the save page, shown
        {{26, 0, 0, "", false}, false}, {{26, 0, 1, "", false}, true}, {{26, 0, -2, "", false}, true},  // CA steps
        {{46, 0, 0, "", false}, false}, {{46, 0, 0, "1", false}, true}, {{46, 0, 0, "3", false}, true},  // static keys
        {{46, 0, 0, "3x", false}, true}, {{46, 0, 0, "2", false}, false},
        {{24, 0, 0, "1", false}, false},  // keystate means something on the OpenVPN page only
        {{20, 0, 0, "", false}, false}, {{38, 0, 0, "", false}, false},  // restart and factory defaults, shown
    };
    for (const auto& [r, change] : cases)
        EXPECT_EQ(sameorigin_changes(r), change) << r.item << " act " << r.act << " step " << r.step << " " << r.keystate;
}
