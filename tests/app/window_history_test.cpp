// History ... as the window runs it: the lines that scroll off and the screen handed to the history
// window as UTF-8, kept up to date as lines arrive, and the text saved as UTF-8 compared with the
// stream that made it.
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/testing/recording_event_loop.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

const std::string kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文, "VPND" in HZ

// A history window that applies each update to its lines as the real one applies it to its text.
struct TViewModel {
  std::vector<std::string> History, Screen;
  int Updates = 0, Shows = 0;
  bool Visible = false;
  std::vector<std::string> All() const {
    std::vector<std::string> all = History;
    all.insert(all.end(), Screen.begin(), Screen.end());
    return all;
  }
};
class TModelView final : public IHistoryView {
 public:
  explicit TModelView(TViewModel& model) : Model(model) {}
  void Show() override {
    ++Model.Shows;
    Model.Visible = true;
  }
  bool Visible() const override { return Model.Visible; }
  void Update(std::size_t dropped, const std::vector<std::string>& added,
              const std::vector<std::string>& screen) override {
    ASSERT_LE(dropped, Model.History.size());
    Model.History.erase(Model.History.begin(), Model.History.begin() + static_cast<std::ptrdiff_t>(dropped));
    Model.History.insert(Model.History.end(), added.begin(), added.end());
    Model.Screen = screen;
    ++Model.Updates;
  }
  TViewModel& Model;
};

class HistoryTest : public WindowTest {
 protected:
  void Start(std::size_t historyLines = THistoryLines::DefaultCapacity) {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, &Loop};
    deps.HistoryLines = historyLines;
    deps.MakeHistoryView = [this](IHistoryClient& client) -> std::unique_ptr<IHistoryView> {
      Client = &client;
      return std::make_unique<TModelView>(Model);
    };
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
  }
  // Lines "line N 中文" (in HZ) from..to, CR LF after each.
  static std::string Stream(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + " ~{VPND~}\r\n";
    return s;
  }
  static std::vector<std::string> Expected(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i) + " " + kZhongWen);
    return lines;
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    Window->PollComm();
  }
  std::string SaveTo(const std::string& path) {
    Dialogs.ExpectFileDialog(TFileDialogForm::Save, path);
    Client->SaveHistoryAs();
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
  TViewModel Model;
  IHistoryClient* Client = nullptr;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST_F(HistoryTest, TheWindowShowsTheHistoryThenTheScreenAndFollowsNewLines) {
  Start();
  Receive(Stream(1, 100));  // 1 to 41 scroll off
  Window->PollComm();
  Command(CM_HISTORY);
  ASSERT_EQ(Model.Shows, 1);
  EXPECT_EQ(Model.History, Expected(1, 41));
  ASSERT_EQ(Model.Screen.size(), 60u);
  std::vector<std::string> screen = Expected(42, 100);
  screen.push_back("");
  EXPECT_EQ(Model.Screen, screen);
  // More lines: the view gets them when the port drains.
  Receive(Stream(101, 130));
  Window->PollComm();
  EXPECT_EQ(Model.History, Expected(1, 71));
  EXPECT_EQ(Model.Screen.front(), Expected(72, 72)[0]);
  // Shown again: raised, nothing lost or doubled.
  Command(CM_HISTORY);
  EXPECT_EQ(Model.Shows, 2);
  EXPECT_EQ(Model.History, Expected(1, 71));
}

TEST_F(HistoryTest, AFloodUpdatesTheWindowAFewTimesASecondAndAClosedOneCatchesUpWhenShown) {
  Start();
  Command(CM_HISTORY);
  const int before = Model.Updates;
  // Polls that each find bytes: no update until a quarter second has passed.
  Receive(Stream(1, 10));
  Receive(Stream(11, 20));
  EXPECT_EQ(Model.Updates, before);
  Clock.Time += 300ms;
  Receive(Stream(21, 30));
  EXPECT_EQ(Model.Updates, before + 1);
  // Closed by the user, it takes no updates; shown again it holds everything.
  Model.Visible = false;
  Receive(Stream(31, 200));
  Window->PollComm();
  EXPECT_EQ(Model.Updates, before + 1);
  Command(CM_HISTORY);
  EXPECT_EQ(Model.History, Expected(1, 141));
}

TEST_F(HistoryTest, TheOldestLinesGoAtTheLimitAlsoFromTheWindow) {
  Start(100);
  Command(CM_HISTORY);
  Receive(Stream(1, 150));  // 91 scrolled off
  Window->PollComm();
  EXPECT_EQ(Model.History, Expected(1, 91));
  Receive(Stream(151, 180));  // 30 more: the first 21 go
  Window->PollComm();
  EXPECT_EQ(Model.History, Expected(22, 121));
  Receive(Stream(181, 600));  // everything the view held goes
  Window->PollComm();
  EXPECT_EQ(Model.History, Expected(442, 541));
}

struct TSaveCase {
  const char* Name;
  std::size_t HistoryLines;
  int Lines;  // streamed, numbered from 1
  int First;  // the first line the saved text holds
};

class HistorySave : public HistoryTest, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(HistorySave, TheSavedTextIsTheStreamInUtf8) {
  const TSaveCase& c = GetParam();
  Start(c.HistoryLines);
  Command(CM_HISTORY);
  // The stream in uneven pieces, a split inside an HZ run among them.
  const std::string stream = Stream(1, c.Lines);
  for (size_t at = 0; at < stream.size(); at += 997) Receive(stream.substr(at, 997));
  Window->PollComm();
  const std::string path = (Dir.Path / "history.txt").string();
  EXPECT_EQ(SaveTo(path), Joined(Expected(c.First, c.Lines)));
  ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(Dialogs.FileRequests[0].Caption, FileSaveAsCaption);
  EXPECT_TRUE(Box.Shown.empty());
  std::vector<std::string> shown = Model.All();
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  EXPECT_EQ(shown, Expected(c.First, c.Lines)) << "the window shows what is saved";
}

INSTANTIATE_TEST_SUITE_P(HistoryTest, HistorySave,
                         ::testing::Values(TSaveCase{"ScreenOnly", 10000, 30, 1},
                                           TSaveCase{"WithHistory", 10000, 2000, 1},
                                           TSaveCase{"AtTheLimit", 500, 2000, 2000 - 59 - 500 + 1},
                                           TSaveCase{"NoHistory", 0, 2000, 2000 - 59 + 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HistoryTest, ASaveThatFailsIsToldAndACancelWritesNothing) {
  Start();
  Command(CM_HISTORY);
  Receive(Stream(1, 5));
  SaveTo("/nonexistent/dir/history.txt");
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_EQ(Box.Shown[0].rfind("Cannot save the history to /nonexistent/dir/history.txt:\n", 0), 0u)
      << Box.Shown[0];
  // A cancelled dialog writes nothing.
  Dialogs.ExpectFileDialog(TFileDialogForm::Save, std::nullopt);
  Client->SaveHistoryAs();
  EXPECT_EQ(Box.Shown.size(), 1u);
}

TEST_F(HistoryTest, WithoutAWindowMakerTheCommandDoesNothing) {
  Make();
  Receive(Stream(1, 100));
  Command(CM_HISTORY);
  EXPECT_EQ(Window->KeptLines().Count(), 41u) << "the lines are kept all the same";
}

// Hex View: the bytes received since it opened, as hex lines with offsets and times, each reply a
// line of its own once the line falls quiet; saved as text.
class HexViewTest : public HistoryTest {
 protected:
  void StartHex() {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, &Loop};
    deps.MakeHexView = [this](IHistoryClient& client) -> std::unique_ptr<IHistoryView> {
      Client = &client;
      return std::make_unique<TModelView>(Model);
    };
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
  }
};

TEST_F(HexViewTest, ShowsTheBytesSinceItOpenedWithOffsetsAndTimes) {
  StartHex();
  Receive("before");
  Command(CM_HEXVIEW);
  EXPECT_EQ(Model.Shows, 1);
  Receive(std::string("\x1b[2J\0\xff", 6));
  Window->PollComm();  // quiet
  Receive("0123456789abcdefg");
  Window->PollComm();
  const std::regex line(R"(\[\d\d:\d\d:\d\d\.\d{3}\] 000000(00|06|16)  .*)");
  ASSERT_EQ(Model.History.size(), 3u);
  for (const std::string& l : Model.History) EXPECT_TRUE(std::regex_match(l, line)) << l;
  EXPECT_NE(Model.History[0].find("1b 5b 32 4a 00 ff"), std::string::npos);
  EXPECT_NE(Model.History[0].find("|.[2J..|"), std::string::npos);
  EXPECT_NE(Model.History[1].find("00000006  30 31"), std::string::npos);
  EXPECT_NE(Model.History[2].find("00000016  67"), std::string::npos);
  EXPECT_TRUE(Model.Screen.empty());
  const std::string path = (Dir.Path / "hex.txt").string();
  Dialogs.ExpectFileDialog(TFileDialogForm::Save, path);
  Client->SaveHistoryAs();
  std::ifstream in(path);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, Model.History[0] + "\n" + Model.History[1] + "\n" + Model.History[2] + "\n");
}

}  // namespace
}  // namespace tavlin::testing
