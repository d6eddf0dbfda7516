#pragma once
// The demo host as the simulated modem's dial reaches it: any number answers after a pause, and the
// host's greeting follows CONNECT.
#include <chrono>

#include "platform/lines/hayes_modem.h"
#include "tools/hostsim/host_session.h"

namespace tavlin::hostsim {

using TClock = THayesClock;

class THostCall final : public IHayesCall {
 public:
  THostCall(THostSession& host, std::chrono::milliseconds dialDelay) : Host(host), DialDelay(dialDelay) {}

  // Digits and what a dial string may hold besides them ("*#,-()WP!@"); a number to call needs a digit.
  bool Dialable(std::string_view number, bool stay) const override;
  void Dial(std::string_view, TClock::time_point now) override { ConnectAt = now + DialDelay; }
  TProgress Progress(TClock::time_point now) override {
    return now >= ConnectAt ? TProgress::Connected : TProgress::Dialing;
  }
  std::optional<TClock::time_point> DialDeadline() const override { return ConnectAt; }
  void Online() override { Host.Start(); }
  bool Send(std::string_view bytes) override { return !Host.Receive(bytes); }
  void HangUp() override {}

 private:
  THostSession& Host;
  std::chrono::milliseconds DialDelay;
  TClock::time_point ConnectAt{};
};

}  // namespace tavlin::hostsim
