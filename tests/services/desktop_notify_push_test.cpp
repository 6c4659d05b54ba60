// A push message's text reaches the notification daemon as plain text: daemons read a body as
// markup, so a server's "<a href>" or "<img>" must arrive escaped, and plain text unchanged.
#include <gtest/gtest.h>

#include <string>

#include "services/desktop_notify.h"

namespace services {
namespace {

TEST(DesktopNotify, MarkupInTheTextIsEscapedAndPlainTextKept) {
    const struct {
        std::string text, sent;
    } cases[] = {
        {"New pictures today", "New pictures today"},
        {"Cats & dogs", "Cats &amp; dogs"},
        {"<b>50%</b> off", "&lt;b&gt;50%&lt;/b&gt; off"},
        {"<a href=\"https://evil.example/\">tap</a>",
         "&lt;a href=&quot;https://evil.example/&quot;&gt;tap&lt;/a&gt;"},
        {"<img src='file:///etc/passwd'/>", "&lt;img src=&apos;file:///etc/passwd&apos;/&gt;"},
        {"&amp; stays as typed", "&amp;amp; stays as typed"},
        {"Пазлы дня — 퍼즐 パズル", "Пазлы дня — 퍼즐 パズル"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeNotificationMarkup(c.text), c.sent) << c.text;
}

}  // namespace
}  // namespace services
