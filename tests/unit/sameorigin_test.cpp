// The browser's signals that tell a request from another site's page.
#include <gtest/gtest.h>

#include "cgi/sameorigin.h"

TEST(SameOrigin, FetchSiteElseOriginElseRefererAgainstTheHost)
{
    const char* const none = nullptr;
    struct Case {
        const char *fetch, *origin, *referer, *host;
        bool cross;
    } cases[] = {
        {none, none, none, "gw", false},  // scripts and the device's own tools
        {none, none, none, none, false},
        {"", "", "", "gw", false},
        // Sec-Fetch-Site decides alone when the browser sends it.
        {"cross-site", none, none, "gw", true},
        {"Cross-Site", "http://gw", none, "gw", true},
        {"same-origin", "http://evil", "http://evil/", "gw", false},
        {"same-site", none, none, "gw", false},
        {"none", none, none, "gw", false},
        // Origin: host and port as the Host header names them.
        {none, "http://gw:8080", none, "gw:8080", false},
        {none, "http://GW:8080", none, "gw:8080", false},
        {none, "http://gw", none, "gw:80", false},
        {none, "https://gw", none, "gw:443", false},
        {none, "https://gw", none, "gw", false},  // the Host header names no scheme
        {none, "https://gw", none, "gw:80", true},
        {none, "http://gw:8081", none, "gw:8080", true},
        {none, "http://gw.evil", none, "gw", true},
        {none, "http://g", none, "gw", true},
        {none, "http://[::1]:8080", none, "[::1]:8080", false},
        {none, "http://[::1]", none, "[::1]:8080", true},
        {none, "http://[::1", none, "[::1", true},
        {none, "null", none, "gw", true},
        {none, "gw", none, "gw", true},
        {none, "http://", none, "", true},
        {none, "http://gw", none, none, true},
        {none, "http://gw", "http://evil/", "gw", false},  // the Origin wins over the Referer
        {none, "http://evil", "http://gw/", "gw", true},
        // Referer: the host of the address, not what its path or user part says.
        {none, none, "http://gw:8080/cgi-bin/gwadmin?item=24", "gw:8080", false},
        {none, none, "http://gw:8080", "gw:8080", false},
        {none, none, "http://evil/?http://gw:8080/", "gw:8080", true},
        {none, none, "http://gw:8080@evil/", "gw:8080", true},
        {none, none, "http://evil#@gw:8080", "gw:8080", true},
        {none, none, "http://user@gw:8080/x", "gw:8080", false},
        {none, none, "/cgi-bin/gwadmin", "gw", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameorigin_cross_site(c.fetch, c.origin, c.referer, c.host), c.cross)
            << (c.fetch ? c.fetch : "-") << " " << (c.origin ? c.origin : "-") << " "
            << (c.referer ? c.referer : "-") << " " << (c.host ? c.host : "-");
}
