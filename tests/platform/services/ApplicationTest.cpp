// The URL opener hands only web and store links to the system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/Application.h"

namespace orb {
namespace {

TEST(Application, OnlyWebAndStoreLinksAreOpened) {
  std::vector<std::string> opened;
  Application::SetUrlHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/games", true},
      {"HTTP://example.org", true},
      {"market://details?id=org.example.game", true},
      {"itms-apps://apps.example.org/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false},
      {"/usr/bin/xterm", false},
      {"https://example.org/a b", false},       // a space could split a command line
      {"https://example.org/\n--flag", false},  // and so could a newline
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(Application::OpenURL(c.url), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
  }
}

}  // namespace
}  // namespace orb
