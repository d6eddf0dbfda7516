// The telnet client's negotiation and data rules, bytes in and bytes out.
#include "platform/lines/telnet_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlin {
namespace {

using namespace telnet;

// Each test builds its own protocol object, hands it byte strings and compares the exact bytes
// that come out for the terminal and for the network; no socket is involved. What has been agreed
// lives in that object, so a test that needs an option on first feeds it the server's request and
// then checks what receiving, sending or resizing does. B writes the strings from integer codes,
// so a zero is kept as a byte instead of ending the string.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct TExchange {
  std::string Terminal, Network;
};

// The outputs start empty, so the result holds just what this call produced. The protocol object
// keeps its state, so two calls in a row act as one continued stream.
TExchange Feed(TTelnetProtocol& telnet, const std::string& fromNetwork) {
  TExchange e;
  telnet.Receive(fromNetwork, e.Terminal, e.Network);
  return e;
}

TEST(TelnetProtocol, OffersOnConnect) {
  TTelnetProtocol telnet("XTERM-256COLOR", 80, 24);
  std::string out;
  telnet.Start(out);
  EXPECT_EQ(out, B({Iac, Will, OptBinary, Iac, Will, OptSga, Iac, Will, OptTtype, Iac, Will, OptNaws,  //
                    Iac, Do,   OptBinary, Iac, Do,   OptSga, Iac, Do,   OptEcho}));
}

// Start is not called here, so no offer is outstanding and each answer is a response to the server
// alone.
TEST(TelnetProtocol, AnswersToAServerThatAsksFirst) {
  struct TCase {
    const char* What;
    std::string Server, Answer;
  } cases[] = {
      {"terminal type agreed", B({Iac, Do, OptTtype}), B({Iac, Will, OptTtype})},
      {"window size agreed and told at once", B({Iac, Do, OptNaws}),
       B({Iac, Will, OptNaws, Iac, Sb, OptNaws, 0, 80, 0, 24, Iac, Se})},
      {"binary agreed both ways", B({Iac, Do, OptBinary, Iac, Will, OptBinary}),
       B({Iac, Will, OptBinary, Iac, Do, OptBinary})},
      {"server echo agreed", B({Iac, Will, OptEcho}), B({Iac, Do, OptEcho})},
      {"we do not echo", B({Iac, Do, OptEcho}), B({Iac, Wont, OptEcho})},
      {"new-environ refused", B({Iac, Do, 39}), B({Iac, Wont, 39})},
      {"status refused", B({Iac, Will, 5}), B({Iac, Dont, 5})},
      {"linemode refused", B({Iac, Do, 34}), B({Iac, Wont, 34})},
      {"a second DO for what is on is not answered", B({Iac, Do, OptSga, Iac, Do, OptSga}),
       B({Iac, Will, OptSga})},
      {"DONT for what is off is not answered", B({Iac, Dont, OptTtype, Iac, Wont, OptEcho}), ""},
      {"switched off when the server says so", B({Iac, Will, OptEcho, Iac, Wont, OptEcho}),
       B({Iac, Do, OptEcho, Iac, Dont, OptEcho})},
      {"type asked before it was agreed: no answer", B({Iac, Sb, OptTtype, TtypeSend, Iac, Se}), ""},
      {"type asked after it was agreed", B({Iac, Do, OptTtype, Iac, Sb, OptTtype, TtypeSend, Iac, Se}),
       B({Iac, Will, OptTtype, Iac, Sb, OptTtype, TtypeIs}) + "XTERM-256COLOR" + B({Iac, Se})},
  };
  for (const auto& c : cases) {
    // A new object for each case: terminal type agreed in an earlier case would make the request
    // that must go unanswered get an answer.
    TTelnetProtocol telnet("XTERM-256COLOR", 80, 24);
    const TExchange e = Feed(telnet, c.Server);
    EXPECT_EQ(e.Network, c.Answer) << c.What;
    EXPECT_EQ(e.Terminal, "") << c.What;
  }
}

// Servers of three tempers answer every offer as they like; the client's offers and answers must die
// out, whatever the server does, and both ends agree at the end.
TEST(TelnetProtocol, NegotiationNeverLoops) {
  enum class TTemper { AgreesToAll, RefusesAll, AnswersEveryOffer };
  for (TTemper temper : {TTemper::AgreesToAll, TTemper::RefusesAll, TTemper::AnswersEveryOffer}) {
    TTelnetProtocol telnet("VT100", 80, 24);
    std::string toServer;
    telnet.Start(toServer);
    // The limit of 20 turns an endless negotiation into a failed test instead of a hang.
    int rounds = 0;
    while (!toServer.empty() && rounds < 20) {
      std::string toClient;
      for (std::size_t i = 0; i + 2 < toServer.size(); ++i) {
        const auto verb = static_cast<uint8_t>(toServer[i + 1]);
        // Only WILL, WONT, DO and DONT (251 to 254) get a reply. SB and SE are lower, so the frame
        // of a window size report is passed over, and a doubled IAC is data.
        if (static_cast<uint8_t>(toServer[i]) != Iac || verb < Will || verb == Iac) continue;
        const auto option = static_cast<uint8_t>(toServer[i + 2]);
        const bool offer = verb == Will || verb == Do;
        // WILL and WONT are answered with DO or DONT, and DO and DONT with WILL or WONT. The
        // client's WILL NAWS thus comes back as DO NAWS, or as DONT NAWS from the server that
        // refuses.
        const uint8_t yes = verb == Will || verb == Wont ? Do : Will;
        const uint8_t no = yes == Do ? Dont : Wont;
        // A naive server answers every message, which makes clients without RFC 1143 loop.
        const bool agree = temper == TTemper::AgreesToAll || (temper == TTemper::AnswersEveryOffer && offer);
        toClient += B({Iac, agree && offer ? yes : no, option});
        // Together with the loop's own step this moves past all three bytes of the command.
        i += 2;
      }
      // Emptied so that it holds this round's replies alone; the loop ends once the client has
      // nothing more to say.
      toServer.clear();
      std::string terminal;
      telnet.Receive(toClient, terminal, toServer);
      ++rounds;
    }
    EXPECT_TRUE(toServer.empty()) << "still negotiating after 20 rounds, temper " << static_cast<int>(temper);
    EXPECT_LE(rounds, 3);
    const TOptionState expected = temper == TTemper::RefusesAll ? TOptionState::No : TOptionState::Yes;
    // NAWS was offered with WILL and echo requested with DO, so both directions of negotiation are
    // checked.
    EXPECT_EQ(telnet.Ours(OptNaws), expected);
    EXPECT_EQ(telnet.Theirs(OptEcho), expected);
    EXPECT_EQ(telnet.ServerEchoes(), expected == TOptionState::Yes);
  }
}

TEST(TelnetProtocol, HostDataAndCommandsSplitAnywhere) {
  // Data with an escaped 255, a negotiation, a subnegotiation with a doubled IAC, NOP and GA between.
  const std::string stream = "ab" + B({Iac, Iac}) + "c" + B({Iac, Do, OptTtype}) + "d" +
                             B({Iac, Sb, OptTtype, TtypeSend, Iac, Iac, Iac, Se}) + "e" +
                             B({Iac, Nop, Iac, Ga, 0xB0, 0xA1});
  const std::string wantTerminal = "ab" + B({0xFF}) + "cde" + B({0xB0, 0xA1});
  // Both ends are included, so the whole stream also arrives in one call, beside an empty one. The
  // other splits fall between an IAC and its command or inside the subnegotiation, where the
  // parser must carry its state over to the next call.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    TTelnetProtocol telnet("ANSI", 80, 24);
    TExchange e = Feed(telnet, stream.substr(0, split));
    const TExchange rest = Feed(telnet, stream.substr(split));
    EXPECT_EQ(e.Terminal + rest.Terminal, wantTerminal) << "split at " << split;
    // The SEND carries a stray byte (the doubled IAC) after it; the request is still SEND.
    EXPECT_EQ(e.Network + rest.Network,
              B({Iac, Will, OptTtype, Iac, Sb, OptTtype, TtypeIs}) + "ANSI" + B({Iac, Se}))
        << "split at " << split;
  }
}

TEST(TelnetProtocol, LineEndsFromTheHost) {
  struct TCase {
    bool Binary;
    std::string In, Out;
  } cases[] = {
      {false, B({'a', '\r', 0, 'b'}), "a\rb"},
      {false, "a\r\nb", "a\r\nb"},
      {false, B({'\r', '\r', 0}), "\r\r"},
      {false, B({'\r', Iac, Nop, 0}), B({'\r', 0})},  // the NUL no longer follows the CR
      {true, B({'a', '\r', 0, 'b'}), B({'a', '\r', 0, 'b'})},
  };
  for (const auto& c : cases) {
    TTelnetProtocol telnet("ANSI", 80, 24);
    // The server's WILL turns on binary for what the host sends; from then on the NUL after a CR
    // is data and is kept.
    if (c.Binary) Feed(telnet, B({Iac, Will, OptBinary}));
    EXPECT_EQ(Feed(telnet, c.In).Terminal, c.Out);
  }
}

TEST(TelnetProtocol, BytesToTheHost) {
  struct TCase {
    bool Binary;
    std::string In, Out;
  } cases[] = {
      {false, B({'a', 0xFF, 'b'}), B({'a', 0xFF, 0xFF, 'b'})},
      {false, "ls\r", B({'l', 's', '\r', 0})},
      {false, "ls\r\n", "ls\r\n"},
      {false, "\r\r", B({'\r', 0, '\r', 0})},
      {true, "ls\r", "ls\r"},
      {true, B({0xFF}), B({0xFF, 0xFF})},
      {false, B({0xD6, 0xD0}), B({0xD6, 0xD0})},
  };
  for (const auto& c : cases) {
    TTelnetProtocol telnet("ANSI", 80, 24);
    // Here it is DO, since the direction that matters is client to host. Binary stops the NUL
    // being added after a bare CR, but 255 is still doubled.
    if (c.Binary) Feed(telnet, B({Iac, Do, OptBinary}));
    std::string out;
    telnet.Send(c.In, out);
    EXPECT_EQ(out, c.Out);
  }
}

TEST(TelnetProtocol, WindowSizeToldOnlyWhenAgreedAndChanged) {
  TTelnetProtocol telnet("ANSI", 80, 24);
  std::string out;
  // Nothing is sent yet, but the size is remembered: the agreement below reports 100 by 30, not
  // the 80 by 24 given at construction.
  telnet.Resize(100, 30, out);
  EXPECT_EQ(out, "") << "NAWS not agreed yet";
  EXPECT_EQ(Feed(telnet, B({Iac, Do, OptNaws})).Network,
            B({Iac, Will, OptNaws, Iac, Sb, OptNaws, 0, 100, 0, 30, Iac, Se}));
  telnet.Resize(100, 30, out);
  EXPECT_EQ(out, "") << "the same size again";
  // 255 is the bytes 0 and 255, and 511 is 1 and 255. Each 255 is doubled inside the
  // subnegotiation, so four size bytes become six.
  telnet.Resize(255, 511, out);
  EXPECT_EQ(out, B({Iac, Sb, OptNaws, 0, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, Iac, Se}));
}

TEST(TelnetProtocol, AnOverlongSubnegotiationIsDropped) {
  TTelnetProtocol telnet("ANSI", 80, 24);
  // With the type agreed, a short request would be answered, so the silence below comes from the
  // length.
  Feed(telnet, B({Iac, Do, OptTtype}));
  const std::string flood =
      B({Iac, Sb, OptTtype, TtypeSend}) + std::string(100000, 'x') + B({Iac, Se}) + "ok";
  const TExchange e = Feed(telnet, flood);
  // The parser must still find the closing IAC SE after the dropped bytes, or the text behind it
  // would be lost too.
  EXPECT_EQ(e.Terminal, "ok");
  EXPECT_EQ(e.Network, "");
}

TEST(TelnetProtocol, BreakAndNop) {
  TTelnetProtocol telnet("ANSI", 80, 24);
  std::string out;
  // Both calls add to the same string, so the order is checked as well.
  telnet.SendBreak(out);
  telnet.SendNop(out);
  EXPECT_EQ(out, B({Iac, Brk, Iac, Nop}));
}

}  // namespace
}  // namespace tavlin
