/*
 * Turns the text that names a port's device into a kind plus the host, port or argument list that
 * kind uses. The prefix picks the path: exec: goes to a word splitter, text without "://" is kept
 * whole as a device path, and the rest is cut into host and port, each checked before it is
 * stored. Every refusal leaves through one helper, so a failed parse hands back no half-filled
 * address.
 */
#include "platform/line_address.h"

#include <charconv>

namespace tavlin {

namespace {

std::optional<TLineAddress> Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return std::nullopt;
}

std::optional<TLineAddress> ParseProgram(std::string_view command, std::string* error) {
  TLineAddress address;
  address.Kind = TLineKind::Program;
  std::string word;
  // Tells an empty quoted word from no word: prog '' x gives three arguments, the middle one
  // empty, while a run of blanks adds none.
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
        word += command[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) address.Argv.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote) return Fail(error, std::string("exec: a quote (") + quote + ") left open");
  if (inWord) address.Argv.push_back(std::move(word));
  // exec:'' yields one empty word, so the first word is checked as well as the count.
  if (address.Argv.empty() || address.Argv[0].empty()) return Fail(error, "exec: names no program");
  return address;
}

}  // namespace

std::optional<TLineAddress> ParseLineAddress(std::string_view device, std::string* error) {
  // Tested before the search for "://", so that a program's arguments may hold a URL.
  if (RunsAProgram(device)) return ParseProgram(device.substr(5), error);
  const std::size_t scheme = device.find("://");
  if (scheme == std::string_view::npos) return TLineAddress{TLineKind::Device, std::string(device), 0, {}};
  TLineAddress address;
  const std::string_view name = device.substr(0, scheme);
  if (name == "modem") {
    if (device.substr(scheme + 3).find_first_not_of('/') != std::string_view::npos)
      return Fail(error, "modem:// takes nothing after it: the number is dialled");
    address.Kind = TLineKind::Modem;
    return address;
  }
  if (name == "telnet") {
    address.Kind = TLineKind::Telnet;
    address.Port = 23;
  } else if (name == "tcp") {
    address.Kind = TLineKind::Tcp;
  } else {
    return Fail(error,
                "unknown kind of line \"" + std::string(name) + "://\" (telnet://, tcp:// or modem://)");
  }
  std::string_view rest = device.substr(scheme + 3);
  // One closing slash is forgiven; a second one stays and fails a later check.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view host = rest, port;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return Fail(error, "an IPv6 address without its \"]\"");
    // In [::1]:2323 the bracket closes at 4, so the host is the 3 characters from 1.
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return Fail(error, "after \"]\" only \":PORT\" may follow");
      port = after.substr(1);
      if (port.empty()) return Fail(error, "no port after \":\"");
    }
  } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    // Cut at the last colon: a bare ::1 leaves ":" as the host, and that colon gives it away.
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (port.empty()) return Fail(error, "no port after \":\"");
    if (host.find(':') != std::string_view::npos) return Fail(error, "an IPv6 address goes in brackets");
  }
  if (host.empty()) return Fail(error, "no host named");
  if (host.find_first_of("/ \t@") != std::string_view::npos)
    return Fail(error, "not a host name: " + std::string(host));
  address.Host = std::string(host);
  if (!port.empty()) {
    unsigned value = 0;
    // Parsing must end at the last character, so 23x fails, and the wider type lets 70000 be seen
    // before the cast could wrap it.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return Fail(error, "not a port from 1 to 65535: " + std::string(port));
    address.Port = static_cast<uint16_t>(value);
  }
  // Zero can only mean that no port was written, since a written 0 is refused above.
  if (address.Port == 0) return Fail(error, "tcp:// needs a port: tcp://HOST:PORT");
  return address;
}

}  // namespace tavlin
