// The host's HZ encoding and its texts: all of them must reach the screen as Chinese.
#include <gtest/gtest.h>

#include <string>

#include "tools/hostsim/host_texts.h"
#include "tools/hostsim/hz_text.h"

namespace tavlin::hostsim {
namespace {

TEST(HostSimHz, EncodesAsRfc1843) {
  struct TCase {
    std::string Utf8, Hz;
  } cases[] = {
      {"abc", "abc"},
      {"中文", "~{VPND~}"},
      {"HZ 中文 text", "HZ ~{VPND~} text"},
      {"a~b", "a~~b"},
      {"中\n文", "~{VP~}\r\n~{ND~}"},  // every line closes its own run
      {"塔", "~{K~~}"},                // a second byte of 0x7E stays as it is inside a run
      {"\xF0\x9F\x98\x80", "?"},       // no GB2312 form
      {"\xE4", "?"},                   // cut sequence
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(EncodeHz(c.Utf8), c.Hz) << c.Utf8;
  std::size_t missing = 0;
  EncodeHz("a\xF0\x9F\x98\x80中\xE4", &missing);
  EXPECT_EQ(missing, 2u);
}

// Every character of the host's texts exists in GB2312, and every line fits the 80 columns.
TEST(HostSimHz, TextsAreAllChineseThatFitsTheScreen) {
  std::vector<std::string> texts = {HostName, Greeting, Prompt, UnknownChoice, Goodbye, NoFileText};
  for (const TMenuEntry& e : MenuEntries()) {
    texts.push_back(e.Title);
    texts.push_back(e.Body);
  }
  for (const std::string& text : texts) {
    std::size_t missing = 0;
    std::string hz = EncodeHz(text, &missing);
    EXPECT_EQ(missing, 0u) << text;
    for (std::size_t start = 0; start < hz.size();) {
      std::size_t end = hz.find("\r\n", start);
      if (end == std::string::npos) end = hz.size();
      EXPECT_LE(end - start, 72u) << hz.substr(start, end - start);
      start = end + 2;
    }
    for (char c : hz) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
  }
}

}  // namespace
}  // namespace tavlin::hostsim
