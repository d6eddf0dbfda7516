// Command 201 through the scripted dialog runner and the in-memory port.
#include <gtest/gtest.h>

#include <string>

#include "comm/dial_dialog.h"
#include "comm/port_link.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/scripted_dialog_host.h"

namespace tavlin {
namespace {

// Every test starts with the port open, and Run hands the dialog the same Settings that the port
// was built on.
class DialDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Port.Open();
    ASSERT_TRUE(Port.IsOpen());
  }
  bool Run() { return RunDialDialog(Host, Settings, Port); }

  TTermSettings Settings;
  TInMemoryComm Comm;
  TScriptedDialogHost Host;
  // Declared last because it is built from Comm and Settings: members are constructed in order of
  // declaration and destroyed in reverse, so both outlive it.
  TPortLink Port{Comm, Settings};
};

TEST_F(DialDialog, OpensWithTheCurrentTextsAndSendsThemOnOk) {
  Host.ExpectDialog("DIAL", true);
  EXPECT_TRUE(Run());
  const TTransferRecord& shown = Host.Opened.back().Shown;
  EXPECT_EQ(shown.Text(101), "ATDT");
  EXPECT_EQ(shown.Text(102), Settings.PhoneNumber);
  // The texts go out back to back, with no blank between prefix and number and one CR LF at the
  // end.
  EXPECT_EQ(Comm.Written, "ATDT" + Settings.PhoneNumber + "\r\n");
}

TEST_F(DialDialog, StoresBothTextsThenSendsThem) {
  Host.ExpectDialog("DIAL", true, [](TDialogEdits& e) {
    e.Type(101, "ATDP");
    e.Type(102, "0123 456");
  });
  Run();
  EXPECT_EQ(Settings.DialPrefix, "ATDP");
  EXPECT_EQ(Settings.PhoneNumber, "0123 456");
  EXPECT_EQ(Comm.Written, "ATDP0123 456\r\n");
}

TEST_F(DialDialog, FiftyCharactersAreStoredAndSentWhole) {
  const std::string fifty(50, '7');
  Host.ExpectDialog("DIAL", true, [&](TDialogEdits& e) { e.Type(102, fifty + "89"); });  // the edit takes 50
  Run();
  EXPECT_EQ(Settings.PhoneNumber, fifty);
  EXPECT_EQ(Comm.Written, "ATDT" + fifty + "\r\n");
}

// The line end belongs to what is sent, not to the stored number. With all 50 places taken, a CR
// LF kept in the settings would show in the second dialog's text or in the second dialling.
TEST_F(DialDialog, TwiceInARowSendsTheSameBytesAndTheNumberGainsNoLineEnd) {
  Settings.PhoneNumber = std::string(50, '5');
  Host.ExpectDialog("DIAL", true);
  Host.ExpectDialog("DIAL", true);
  Run();
  Run();
  const std::string once = "ATDT" + std::string(50, '5') + "\r\n";
  EXPECT_EQ(Comm.Written, once + once);
  EXPECT_EQ(Settings.PhoneNumber, std::string(50, '5'));
  EXPECT_EQ(Host.Opened[1].Shown.Text(102), std::string(50, '5'));
}

// Empty texts do not suppress the dialling: the line end alone still goes out.
TEST_F(DialDialog, EmptyTextsAreSentUnchanged) {
  Host.ExpectDialog("DIAL", true, [](TDialogEdits& e) {
    e.Clear(101);
    e.Clear(102);
  });
  Run();
  EXPECT_EQ(Settings.DialPrefix, "");
  EXPECT_EQ(Comm.Written, "\r\n");
}

TEST_F(DialDialog, CancelStoresAndSendsNothing) {
  Host.ExpectDialog("DIAL", false, [](TDialogEdits& e) { e.Type(102, "999"); });
  EXPECT_FALSE(Run());
  EXPECT_EQ(Settings.PhoneNumber, TTermSettings{}.PhoneNumber);
  EXPECT_TRUE(Comm.Written.empty());
}

TEST_F(DialDialog, WithoutAPortTheTextsAreStillStored) {
  // Undoes the open from SetUp, so storing the texts is seen not to depend on sending them.
  Port.Close();
  Host.ExpectDialog("DIAL", true, [](TDialogEdits& e) { e.Type(102, "42"); });
  Run();
  EXPECT_EQ(Settings.PhoneNumber, "42");
  EXPECT_TRUE(Comm.Written.empty());
}

}  // namespace
}  // namespace tavlin
