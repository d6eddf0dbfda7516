// What the user is told of a port, in a few words.
#include "comm/port_status.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Builds one table row's error. The defaults stand for "not known": PID 0, no group, no detail, so
// a row names only what its failure carries. The texts are taken by value and moved into the
// result.
TOpenError Error(TOpenFailure failure, int pid = 0, std::string group = "", std::string detail = "") {
  TOpenError e;
  e.Failure = failure;
  e.HolderPid = pid;
  e.Group = std::move(group);
  e.Detail = std::move(detail);
  return e;
}

TEST(PortStatus, WhyAnOpenFailed) {
  // The InUse rows step down from the most telling fact to the least: a PID, then the detail with
  // the lock file, then "another program". PermissionDenied likewise drops the advice when no
  // group is known, and Other falls back from its detail to "cannot be opened".
  const std::pair<TOpenError, std::string> cases[] = {
      {Error(TOpenFailure::NoSuchDevice), "no such device"},
      {Error(TOpenFailure::InUse, 1234), "in use by PID 1234"},
      {Error(TOpenFailure::InUse, 0, "", "/run/lock/LCK..ttyUSB0"),
       "in use: lock file /run/lock/LCK..ttyUSB0"},
      {Error(TOpenFailure::InUse), "in use by another program"},
      {Error(TOpenFailure::PermissionDenied, 0, "dialout"), "permission denied: join the group dialout"},
      {Error(TOpenFailure::PermissionDenied), "permission denied"},
      {Error(TOpenFailure::SystemConsole), "refused: system console"},
      {Error(TOpenFailure::OwnTerminal), "refused: the terminal Tavlin runs in"},
      {Error(TOpenFailure::NotATerminal), "not a terminal device"},
      {Error(TOpenFailure::NoDevice), "no device named for it"},
      {Error(TOpenFailure::Other, 0, "", "input/output error"), "input/output error"},
      {Error(TOpenFailure::Other), "cannot be opened"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(OpenFailureText(error), text);
}

// A telnet, tcp, modem or program line tells its own state; a failed open still says why.
TEST(PortStatus, ALinkSaysHowItStands) {
  const std::tuple<TPortState, const char*, const char*> cases[] = {
      {TPortState::Open, "connecting", "connecting"},
      {TPortState::Open, "connected to bbs.example.org:23", "connected to bbs.example.org:23"},
      {TPortState::Gone, "closed by the host", "closed by the host"},
      {TPortState::Gone, "", "device gone"},
      {TPortState::OpenFailed, "connecting", "not open: cannot be opened"},
  };
  for (const auto& [state, link, text] : cases) {
    TPortCondition c;
    c.State = state;
    c.Link = link;
    // Set in every row, so the Open and Gone rows also prove that a leftover error stays out of
    // their text. Only OpenFailed shows it, and there the link's "connecting" is passed over.
    c.Error.Failure = TOpenFailure::Other;
    EXPECT_EQ(PortStateText(c), text);
  }
}

// A device that went away and is waited for: what holds it back once it is there.
TEST(PortStatus, WaitingForADeviceSaysWhatHoldsItBack) {
  // None and NoSuchDevice give the same plain text, since waiting already says the device is
  // absent. Other failures follow in brackets, worded as for a failed open.
  const std::tuple<TOpenError, const char*> cases[] = {
      {Error(TOpenFailure::None), "waiting for /dev/serial/by-id/usb-FTDI-if00"},
      {Error(TOpenFailure::NoSuchDevice), "waiting for /dev/serial/by-id/usb-FTDI-if00"},
      {Error(TOpenFailure::InUse, 4321), "waiting for /dev/serial/by-id/usb-FTDI-if00 (in use by PID 4321)"},
      {Error(TOpenFailure::PermissionDenied, 0, "dialout"),
       "waiting for /dev/serial/by-id/usb-FTDI-if00 (permission denied: join the group dialout)"},
  };
  for (const auto& [error, text] : cases) {
    TPortCondition c;
    c.State = TPortState::Waiting;
    c.Device = "/dev/serial/by-id/usb-FTDI-if00";
    c.Error = error;
    EXPECT_EQ(PortStateText(c), text);
    EXPECT_EQ(LineText(c), "") << "no line while there is no device";
  }
}

TEST(PortStatus, PortLineStateAndLoss) {
  // One condition is carried through the whole test, so each step builds on the fields set before
  // it and their order matters.
  TPortCondition c;
  c.Device = "/dev/ttyUSB0";
  EXPECT_EQ(PortText("Com1", c), "Com1 /dev/ttyUSB0");
  EXPECT_EQ(PortStateText(c), "not open");
  EXPECT_EQ(LineText(c), "");

  c.State = TPortState::Open;
  EXPECT_EQ(LineText(c), "") << "no line set yet";
  // Only speed and flow are set here; the 8N1 expected below comes from the defaults of DCB.
  DCB line;
  line.BaudRate = 115200;
  line.Flow = TFlowControl::RtsCts;
  c.Line = line;
  EXPECT_EQ(PortStateText(c), "open");
  EXPECT_EQ(LineText(c), "115200 8N1, RTS/CTS");
  // Changed through c.Line, because the condition holds its own copy of the local line.
  c.Line->BaudRate = 2400;
  c.Line->ByteSize = 7;
  c.Line->Parity = TParity::Even;
  c.Line->StopBits = 2;
  c.Line->Flow = TFlowControl::XonXoff;
  EXPECT_EQ(LineText(c), "2400 7E2, XON/XOFF");
  c.Line->Parity = TParity::Odd;
  // Without flow control the comma goes too, leaving "2400 7O2".
  c.Line->Flow = TFlowControl::None;
  EXPECT_EQ(LineText(c), "2400 7O2");

  EXPECT_EQ(LostBytesText(c), "");
  c.LostBytes = 1;
  EXPECT_EQ(LostBytesText(c), "1 byte lost");
  c.LostBytes = 4096;
  EXPECT_EQ(LostBytesText(c), "4096 bytes lost");

  // The line is still set, so the empty line text below comes from the state alone.
  c.State = TPortState::Gone;
  EXPECT_EQ(PortStateText(c), "device gone");
  EXPECT_EQ(LineText(c), "");
  c.State = TPortState::OpenFailed;
  c.Error = Error(TOpenFailure::InUse, 77);
  EXPECT_EQ(PortStateText(c), "not open: in use by PID 77");
  // A fresh condition, as c still names a device; without one the port name stands alone, with no
  // trailing space.
  EXPECT_EQ(PortText("Com3", TPortCondition{}), "Com3");
}

}  // namespace
}  // namespace tavlin
