// The Qt side of the dialogs, run offscreen: each template builds a dialog with the right controls,
// texts, places, initial states and tab order; the record comes back only on OK; the file dialog,
// the help window and the progress box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "comm/dial_dialog.h"
#include "platform/qt/qt_dialog_host.h"
#include "platform/qt/template_dialog.h"
#include "settings/configure_dialog.h"
#include "settings/delimiter_dialog.h"

// Under the leak checker: fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tavlin {
namespace {

// One QApplication serves the whole process, built at the first call and never deleted. The
// platform variable has to be set before the constructor reads it, and argc and argv are static
// because Qt keeps referring to them for as long as the application lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "tavlin_qt_dialogs_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Answers IDOK at once, so a message never waits for a user. Shown keeps every message as
// "caption: text", while Flags holds those of the last one only.
class TRecordingBox : public IMessageBox {
 public:
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override {
    Shown.push_back(std::string(caption) + ": " + std::string(text));
    Flags = flags;
    return IDOK;
  }
  std::vector<std::string> Shown;
  unsigned Flags = 0;
};

// Runs act on the modal dialog once it is up (the dialog's exec loop is running by then).
void WhenModal(std::function<void(QWidget*)> act) {
  // Call this before the call that blocks in the dialog: nothing happens until an event loop runs,
  // and then the timer looks every 5 ms for a modal widget. The action is copied into the timer's
  // slot, but whatever it captured by reference must live until it has run.
  auto* timer = new QTimer(&App());
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before the action runs, since the action may process events itself and a live
      // timer would then start it a second time. The timer is inside its own signal here, so it is
      // deleted later, not directly.
      timer->stop();
      timer->deleteLater();
      act(modal);
    }
  });
  timer->start();
}

class QtDialogs : public ::testing::Test {
 protected:
  // Qt widgets cannot be created before the application object exists.
  void SetUp() override { App(); }
};

std::string Utf8(const QString& s) { return s.toStdString(); }

TEST_F(QtDialogs, EachTemplateBuildsItsControlsInPlace) {
  for (const char* name : {"CONFIGURE", "DELIMITATION", "DIAL", "ABOUT"}) {
    const TDialogTemplate& t = DialogTemplate(name);
    TTemplateDialog d(t);
    EXPECT_EQ(Utf8(d.windowTitle()), t.Caption) << name;
    // Dialog units through the dialog font: x by a quarter of the average width, y by an eighth of
    // the height.
    const QFontMetrics fm(d.font());
    const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The average runs over the 52 letters. If they measure 364 pixels together, the average is 7
    // and qx is 1.75, so a control 40 units wide takes 70 pixels; a font 16 pixels high gives qy =
    // 2. The comparisons below allow one pixel for rounding.
    const double qx = fm.horizontalAdvance(letters) / 52.0 / 4.0, qy = fm.height() / 8.0;
    EXPECT_NEAR(d.width(), t.Rect.Width * qx, 1.0) << name;
    EXPECT_NEAR(d.height(), t.Rect.Height * qy, 1.0) << name;
    // Sizes are compared first, because the loop walks the built controls and would not notice one
    // that is absent.
    ASSERT_EQ(d.Controls().size(), t.Controls.size()) << name;
    for (const auto& [c, w] : d.Controls()) {
      const std::string what = std::string(name) + " \"" + c->Text + "\" " + std::to_string(c->Id);
      EXPECT_NEAR(w->y(), c->Rect.Y * qy, 1.0) << what;
      // A control whose height scales to less than a pixel is still expected to be one pixel high,
      // as a thin line needs.
      EXPECT_NEAR(w->height(), std::max(1.0, c->Rect.Height * qy), 1.0) << what;
      EXPECT_LE(w->x() + w->width(), d.width()) << what << " inside the dialog";
      if (c->Kind == TControlKind::RadioButton || c->Kind == TControlKind::PushButton) {
        // Widened when Qt's marks and margins need more room than the text had; never narrower.
        EXPECT_GE(w->width() + 1, c->Rect.Width * qx) << what;
        // The left edge is held to the template for radio buttons only. For a push button, the
        // check above just requires that it ends inside the dialog.
        if (c->Kind == TControlKind::RadioButton) {
          EXPECT_NEAR(w->x(), c->Rect.X * qx, 1.0) << what;
        }
        // The ampersand marks the shortcut letter and is not drawn, so it is taken out before
        // measuring.
        const int text = w->fontMetrics().horizontalAdvance(QString::fromStdString(c->Text).remove('&'));
        // The text must fit unless the dialog's edge comes first. With a text of 120 pixels at x =
        // 200 in a dialog 300 wide, a width of 100 is enough.
        EXPECT_GE(w->width(), std::min(text, d.width() - w->x())) << what << ": the text fits";
      } else {
        EXPECT_NEAR(w->x(), c->Rect.X * qx, 1.0) << what;
        EXPECT_NEAR(w->width(), std::max(1.0, c->Rect.Width * qx), 1.0) << what;
      }
      EXPECT_EQ(w->isEnabled(), !c->Disabled) << what;
      // Controls that share NoControlId cannot be told apart by id, so the lookup is tried only
      // for the others.
      if (c->Id != NoControlId) {
        EXPECT_EQ(d.Control(c->Id), w) << what;
      }
      switch (c->Kind) {
        case TControlKind::GroupBox:
          ASSERT_TRUE(qobject_cast<QGroupBox*>(w)) << what;
          EXPECT_EQ(Utf8(qobject_cast<QGroupBox*>(w)->title()), c->Text) << what;
          break;
        case TControlKind::Label: {
          auto* label = qobject_cast<QLabel*>(w);
          ASSERT_TRUE(label) << what;
          EXPECT_EQ(Utf8(label->text()), c->Text) << what;  // trailing and leading blanks kept
          EXPECT_EQ(bool(label->alignment() & Qt::AlignHCenter), c->Centred) << what;
          break;
        }
        case TControlKind::Edit:
          ASSERT_TRUE(qobject_cast<QLineEdit*>(w)) << what;
          // FieldSize is one more than the edit accepts: the phone number, which takes 50
          // characters, has a field of 51.
          EXPECT_EQ(qobject_cast<QLineEdit*>(w)->maxLength(), c->FieldSize - 1) << what;
          break;
        case TControlKind::RadioButton:
          ASSERT_TRUE(qobject_cast<QRadioButton*>(w)) << what;
          EXPECT_EQ(Utf8(qobject_cast<QRadioButton*>(w)->text()), c->Text) << what;
          break;
        case TControlKind::PushButton:
          ASSERT_TRUE(qobject_cast<QPushButton*>(w)) << what;
          EXPECT_EQ(Utf8(qobject_cast<QPushButton*>(w)->text()), c->Text) << what;
          break;
        case TControlKind::HorizontalLine:
        case TControlKind::VerticalLine:
          ASSERT_TRUE(qobject_cast<QFrame*>(w)) << what;
          EXPECT_EQ(qobject_cast<QFrame*>(w)->frameShape(),
                    c->Kind == TControlKind::HorizontalLine ? QFrame::HLine : QFrame::VLine)
              << what;
          break;
        case TControlKind::Icon:
          ASSERT_TRUE(qobject_cast<QLabel*>(w)) << what;
          // A pixmap that could not be loaded is null, while the label around it would still exist
          // and pass the cast.
          EXPECT_FALSE(qobject_cast<QLabel*>(w)->pixmap().isNull()) << what << ": the picture loads";
          break;
      }
    }
  }
}

TEST_F(QtDialogs, EnterPressesTheDefaultButtonOrOk) {
  struct Case {
    const char* Name;
    int DefaultId;
  };
  for (const Case c : {Case{"CONFIGURE", 1}, Case{"DELIMITATION", 1}, Case{"DIAL", 1}, Case{"ABOUT", 1}}) {
    TTemplateDialog d(DialogTemplate(c.Name));
    for (const auto& [t, w] : d.Controls())
      if (auto* b = qobject_cast<QPushButton*>(w)) {
        // Checked on every push button, so a second default fails as well as a lacking one. Enter
        // itself is pressed in the tests that run the dialog through the host.
        EXPECT_EQ(b->isDefault(), t->Id == c.DefaultId) << c.Name << " " << t->Text;
      }
  }
}

TEST_F(QtDialogs, FilledStatesAreShownAndComeBackUnchanged) {
  TTermSettings settings;
  const TDialogTemplate& conf = DialogTemplate("CONFIGURE");
  const TTransferRecord record = FillConfigureRecord(conf, settings);
  TTemplateDialog d(conf);
  d.Fill(record);
  for (int id = 101; id <= 115; ++id) {
    // The default settings: 2400 baud, no parity, Com1, 8 data bits and 1 stop bit, one button on
    // in each of the five groups.
    const bool on = id == 102 || id == 107 || id == 108 || id == 113 || id == 114;
    EXPECT_EQ(qobject_cast<QRadioButton*>(d.Control(id))->isChecked(), on) << id;
  }
  TTransferRecord back(conf);
  d.ReadBack(back);
  // The whole record is compared, so a button that ReadBack left out or changed would show, not
  // just the five that are on.
  EXPECT_EQ(back, record);

  // A group the settings cannot show stays empty, and comes back empty.
  settings.BaudCode = 9600;
  // Baud codes are the rate divided by 100, so 9600 baud is 96 and a code of 9600 matches no
  // button.
  TTemplateDialog d2(conf);
  d2.Fill(FillConfigureRecord(conf, settings));
  for (int id = 101; id <= 104; ++id)
    EXPECT_FALSE(qobject_cast<QRadioButton*>(d2.Control(id))->isChecked()) << id;
  // The record still has button 102 on from the first reading. Finding 0 there proves that
  // ReadBack also writes the buttons that are off.
  d2.ReadBack(back);
  for (int id = 101; id <= 104; ++id) EXPECT_EQ(back.Word(id), 0) << id;

  const TDialogTemplate& delim = DialogTemplate("DELIMITATION");
  TTemplateDialog d3(delim);
  THzDelimiters hz;
  // Delimiter i is shown in control 101 + i, so this one empties control 105. A zero shows as an
  // empty box, unlike the blanks in the last three, which stay one character long.
  hz[4] = 0;  // an emptied box
  d3.Fill(FillDelimiterRecord(delim, hz));
  const char* shown[] = {"~", "{", "~", "}", "", " ", " ", " "};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Utf8(qobject_cast<QLineEdit*>(d3.Control(101 + i))->text()), shown[i]) << i;

  const TDialogTemplate& dial = DialogTemplate("DIAL");
  TTemplateDialog d4(dial);
  settings.PhoneNumber = std::string(50, '9');
  d4.Fill(FillDialRecord(dial, settings));
  EXPECT_EQ(Utf8(qobject_cast<QLineEdit*>(d4.Control(101))->text()), "ATDT");
  EXPECT_EQ(Utf8(qobject_cast<QLineEdit*>(d4.Control(102))->text()), std::string(50, '9'));
}

// Qt makes radio buttons under one parent exclusive together unless button groups divide them. The
// two clicks must therefore move 102 to 103 and 108 to 110, and leave the other three groups as
// they were filled.
TEST_F(QtDialogs, RadioGroupsAreIndependentAndExclusive) {
  const TDialogTemplate& conf = DialogTemplate("CONFIGURE");
  TTemplateDialog d(conf);
  d.Fill(FillConfigureRecord(conf, TTermSettings{}));
  d.show();
  QTest::mouseClick(d.Control(103), Qt::LeftButton);  // 4800
  QTest::mouseClick(d.Control(110), Qt::LeftButton);  // Com3
  TTransferRecord back(conf);
  d.ReadBack(back);
  std::vector<int> on;
  for (int id = 101; id <= 115; ++id)
    if (back.Word(id)) on.push_back(id);
  EXPECT_EQ(on, (std::vector<int>{103, 107, 110, 113, 114}));
}

TEST_F(QtDialogs, EditsAcceptOnlyWhatTheirFieldHolds) {
  const TDialogTemplate& delim = DialogTemplate("DELIMITATION");
  TTemplateDialog d(delim);
  d.show();
  auto* edit = qobject_cast<QLineEdit*>(d.Control(102));
  edit->clear();
  // The box holds one character, so the first key fills it and the other two are refused; a later
  // key does not replace what is there.
  QTest::keyClicks(edit, "[]x");
  EXPECT_EQ(Utf8(edit->text()), "[");

  const TDialogTemplate& dial = DialogTemplate("DIAL");
  TTemplateDialog d2(dial);
  d2.show();
  auto* number = qobject_cast<QLineEdit*>(d2.Control(102));
  QTest::keyClicks(number, QString(60, '1'));
  EXPECT_EQ(number->text().size(), 50);
}

// Tab stops once per radio group, on its selected button (or its first when none is selected), as
// dialogs have always done; the arrow keys move within a group.
std::vector<int> ExpectedTabStops(const TDialogTemplate& t, const TTransferRecord& record) {
  std::vector<int> stops;
  // Zero means that the walk is not inside a radio group, so the groups themselves must be
  // numbered from something else. Any other kind of control resets it, and radio buttons after
  // that control start a new stop even with the same group number.
  int lastGroup = 0;
  for (const auto* c : t.TabStops()) {
    if (c->Kind != TControlKind::RadioButton) {
      stops.push_back(c->Id);
      lastGroup = 0;
      continue;
    }
    // The first button of a group is entered as its stop, and a selected one then overwrites that
    // entry. With the default settings 101 is pushed, 102 is found selected and takes its place,
    // and 103 and 104 add nothing.
    if (c->Group != lastGroup) stops.push_back(c->Id);
    if (record.Word(c->Id) == 1) stops.back() = c->Id;
    lastGroup = c->Group;
  }
  return stops;
}

TEST_F(QtDialogs, TabVisitsTheControlsInTheTemplatesOrder) {
  struct Case {
    const char* Name;
    bool Filled;
    std::vector<int> Expected;
  };
  // The order is the template's, not that of the ids: in CONFIGURE the stop bits come before the
  // data bits, in DELIMITATION 105 and 106 come before 103 and 104, and DIAL starts at the phone
  // number and ends with the prefix.
  const std::vector<Case> cases{
      {"CONFIGURE", false, {101, 105, 108, 114, 112, 1, 2}},
      {"CONFIGURE", true, {102, 107, 108, 114, 113, 1, 2}},
      {"DELIMITATION", true, {101, 102, 105, 106, 103, 104, 107, 108, 1, 2}},
      {"DIAL", true, {102, 1, 2, 101}},
  };
  for (const Case& c : cases) {
    const TDialogTemplate& t = DialogTemplate(c.Name);
    TTransferRecord record(t);
    // Only a selected radio button can move a stop, so the dialogs made of edits and buttons run
    // with a blank record; for them the flag shows only in the failure text.
    if (c.Filled && t.Name == "CONFIGURE") record = FillConfigureRecord(t, TTermSettings{});
    // Tests the table against the template before any key is pressed, which separates a changed
    // template from a wrong focus chain.
    ASSERT_EQ(ExpectedTabStops(t, record), c.Expected) << c.Name;
    TTemplateDialog d(t);
    d.Fill(record);
    d.show();
    d.activateWindow();
    // There is no focus widget until the window is active, so the walk cannot start earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d)) << c.Name;
    std::vector<int> visited;
    // One step more than there are stops, to see Tab come back to the first. The focus is recorded
    // before each key, and a control's object name is its id as text.
    for (std::size_t i = 0; i < c.Expected.size() + 1; ++i) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << c.Name;
      visited.push_back(focus->objectName().toInt());
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    std::vector<int> expected = c.Expected;
    expected.push_back(c.Expected.front());  // and round again
    EXPECT_EQ(visited, expected) << c.Name << (c.Filled ? " filled" : " empty");
    // Shift+Tab goes the same way back.
    visited.clear();
    for (std::size_t i = 0; i < c.Expected.size() + 1; ++i) {
      QWidget* focus = QApplication::focusWidget();
      visited.push_back(focus->objectName().toInt());
      QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
    }
    // The forward walk stopped on the second stop; from there backwards round to it again.
    const std::size_t n = c.Expected.size();
    expected.clear();
    // The forward walk pressed Tab n + 1 times and so rests on index 1. For DIAL, with n = 4, the
    // indexes are 1, 0, 3, 2, 1, which makes the ids 1, 102, 101, 2, 1.
    for (std::size_t i = 0; i <= n; ++i) expected.push_back(c.Expected[(1 + n - i % n) % n]);
    EXPECT_EQ(visited, expected) << c.Name << (c.Filled ? " filled" : " empty") << " backwards";
  }
}

TEST_F(QtDialogs, ArrowKeysMoveWithinARadioGroupOnly) {
  const TDialogTemplate& t = DialogTemplate("CONFIGURE");
  TTemplateDialog d(t);
  d.Fill(FillConfigureRecord(t, TTermSettings{}));
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  // The default parity button, and the last of its group: an arrow key that ignored the groups
  // could leave from here for the neighbouring buttons.
  d.Control(107)->setFocus();
  QTest::keyClick(d.Control(107), Qt::Key_Up);
  QWidget* moved = QApplication::focusWidget();
  ASSERT_NE(moved, nullptr);
  const int id = moved->objectName().toInt();
  // Any of the three parity buttons will do; the test does not fix which neighbour the key goes
  // to.
  EXPECT_TRUE(id >= 105 && id <= 107) << id << " stays among the parity buttons";
  EXPECT_TRUE(qobject_cast<QRadioButton*>(d.Control(102))->isChecked()) << "the baud choice is untouched";
}

// The host runs the dialog modally; the scripted user acts and closes it in the given way.
struct TClose {
  const char* What;
  std::function<void(QDialog*)> Close;
  bool Ok;
};

// Buttons are found by object name, which is the control id: 1 for OK, 2 for Cancel. Keys go to
// the focused control, as they do for a user, and reach the dialog when that control does not use
// them; the dialog itself is the fallback when nothing has the focus.
std::vector<TClose> Closings() {
  return {
      {"OK button", [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton); },
       true},
      {"Cancel button",
       [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("2"), Qt::LeftButton); }, false},
      {"Enter", [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); },
       true},
      {"Escape", [](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); },
       false},
      {"closed", [](QDialog* d) { d->close(); }, false},
  };
}

TEST_F(QtDialogs, RecordComesBackOnlyOnOk) {
  TRecordingBox box;
  TQtDialogHost host(nullptr, box);
  for (const TClose& c : Closings()) {
    THzDelimiters hz;
    int redraws = 0;
    // The locals captured by reference stay alive long enough because the dialog call below
    // returns only after the action has closed the dialog.
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<QDialog*>(w);
      auto* edit = d->findChild<QLineEdit*>("102");
      edit->setFocus();
      edit->setText("[");
      c.Close(d);
    });
    EXPECT_EQ(RunDelimiterDialog(host, hz, [&] { ++redraws; }), c.Ok) << c.What;
    // Control 102 is the delimiter at index 1, whose default is the opening brace.
    EXPECT_EQ(hz[1], c.Ok ? '[' : '{') << c.What;
    // The redraw callback runs once however the dialog was closed, after Cancel too.
    EXPECT_EQ(redraws, 1) << c.What;
  }
}

// A dialog with buttons of its own: the one clicked is the answer, with the controls read back;
// Cancel and Escape answer 0 and leave the record as it was.
TEST_F(QtDialogs, RunDialogAnswersTheButtonThatClosedIt) {
  TRecordingBox box;
  TQtDialogHost host(nullptr, box);
  // A copy, because the entry texts are filled in next and the template that DialogTemplate
  // returns is a const reference.
  TDialogTemplate dialog = DialogTemplate("DIRECTORY");
  for (TControlTemplate& c : dialog.Controls)
    if (c.Kind == TControlKind::RadioButton) c.Text = "Entry " + std::to_string(c.Id);
  struct TCase {
    const char* What;
    std::function<void(QWidget*)> Act;
    int Answer;
  } cases[] = {
      {"Edit", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("4"), Qt::LeftButton); }, 4},
      {"Dial", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton); }, 1},
      {"Close", [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("2"), Qt::LeftButton); }, 0},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 0},
  };
  for (const TCase& c : cases) {
    TTransferRecord record(dialog);
    // Entry 301 starts selected and the user clicks 303, so the record tells the two outcomes
    // apart: after an answer 303 is on and 301 off, otherwise 301 is still on.
    record.SetWord(301, 1);
    WhenModal([&](QWidget* w) {
      // On its mark: a row is wider than its text, and only the mark and text take a click.
      auto* row = w->findChild<QRadioButton*>("303");
      // Six pixels from the left edge and halfway down, where the round mark is drawn.
      QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(6, row->height() / 2));
      c.Act(w);
    });
    // The answer is the id of the button clicked, except that button 2 gives 0, the same as
    // Escape.
    EXPECT_EQ(host.RunDialog(dialog, record), c.Answer) << c.What;
    EXPECT_EQ(record.Word(303), c.Answer ? 1 : 0) << c.What;
    EXPECT_EQ(record.Word(301), c.Answer ? 0 : 1) << c.What;
  }
}

TEST_F(QtDialogs, ConfigureAndDialThroughTheHost) {
  TRecordingBox box;
  TQtDialogHost host(nullptr, box);
  // An open port that logs each call. It overrides neither the mapped speed nor the return to the
  // settings' speed, so the interface's own versions serve.
  struct TPort : IPortControl {
    bool IsOpen() const override { return true; }
    void Close() override { Log += "close "; }
    void Open() override { Log += "open "; }
    void ApplyLineSettings() override { Log += "apply "; }
    std::string Log;
  } port;
  TTermSettings settings;
  WhenModal([](QWidget* w) {
    QTest::mouseClick(w->findChild<QRadioButton*>("104"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QRadioButton*>("106"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_TRUE(RunConfigureDialog(host, settings, port));
  EXPECT_EQ(settings.BaudCode, 96);
  EXPECT_EQ(settings.ParityChar, 'e');
  // The port choice was not touched, so the new line settings are applied to the open port without
  // closing it.
  EXPECT_EQ(port.Log, "apply ");

  const TDialogTemplate& dial = DialogTemplate("DIAL");
  TTransferRecord record = FillDialRecord(dial, settings);
  WhenModal([](QWidget* w) {
    auto* number = w->findChild<QLineEdit*>("102");
    EXPECT_TRUE(number->hasFocus()) << "the phone number is first";
    // The field comes up holding the stored number; selecting it all makes the typed digits
    // replace it instead of joining it.
    number->selectAll();
    QTest::keyClicks(number, "0123");
    QTest::keyClick(number, Qt::Key_Return);
  });
  ASSERT_TRUE(host.ExecDialog(dial, record));
  EXPECT_EQ(record.Text(102), "0123");
  // The prefix was not edited and comes back as it was filled in.
  EXPECT_EQ(record.Text(101), "ATDT");
}

TEST_F(QtDialogs, FileDialogFormsReturnThePathAsChosen) {
  TRecordingBox box;
  TQtDialogHost host(nullptr, box);
  const std::string dir = std::filesystem::temp_directory_path().string();
  struct Case {
    TFileDialogForm Form;
    const char* Caption;
    std::string Pattern;
    std::string Answer;
  };
  for (const Case& c : std::vector<Case>{
           {TFileDialogForm::Save, "File Save As", "", dir + "/Tavlin Screen.TXT"},
           {TFileDialogForm::Open, "File Open", "*.txt", dir + "/No Such File.TXT"},  // may not exist
       }) {
    QStringList filters;
    // Starts as true, so the check after the dialog fails if the action never got to read the
    // option.
    bool confirmOverwrite = true;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      ASSERT_TRUE(d);
      EXPECT_EQ(Utf8(d->windowTitle()), c.Caption);
      filters = d->nameFilters();
      confirmOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
      d->selectFile(QString::fromStdString(c.Answer));
      // QFileDialog declares accept as protected, so it is called through QDialog, where it is
      // public. It is virtual, and the file dialog's own version still runs.
      static_cast<QDialog*>(d)->accept();  // as the Open or Save button does
    });
    std::string path;
    ASSERT_TRUE(host.RunFileDialog({c.Form, c.Caption, "", c.Pattern}, path)) << c.Caption;
    EXPECT_EQ(path, c.Answer) << "case and blanks kept";
    if (!c.Pattern.empty()) {
      ASSERT_FALSE(filters.isEmpty());
      EXPECT_EQ(Utf8(filters.front()), "*.txt");
    }
    EXPECT_FALSE(confirmOverwrite);
  }
  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  // A cancelled dialog must leave the caller's path alone, which a starting value other than empty
  // makes visible.
  std::string untouched = "kept";
  EXPECT_FALSE(host.RunFileDialog({TFileDialogForm::Open, "File Open", "", "*.txt"}, untouched));
  EXPECT_EQ(untouched, "kept");
}

TEST_F(QtDialogs, HelpOpensAtTheIndexBesideTheProgram) {
  // The help file is looked for beside the program, so the environment has to name that directory;
  // without it the test stops here.
  const char* bin = std::getenv("TAVLIN_BIN");
  ASSERT_NE(bin, nullptr);
  TRecordingBox box;
  TQtDialogHost host(nullptr, box, QString::fromLocal8Bit(bin));
  host.ShowHelp(HelpDocumentName);
  EXPECT_TRUE(box.Shown.empty()) << (box.Shown.empty() ? "" : box.Shown[0]);
  ASSERT_NE(host.HelpWindow(), nullptr);
  EXPECT_TRUE(host.HelpWindow()->isVisible());
  QTextBrowser* browser = host.HelpWindow()->Browser();
  // The page is opened at its "index" anchor, not just at the top of the document.
  EXPECT_EQ(Utf8(browser->source().fragment()), "index");
  const std::string text = Utf8(browser->toPlainText());
  for (const char* topic : {"The menus", "The input modes", "The HZ delimiters", "The settings file",
                            "\"Ports\"", "The command line", "--device"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
  // Shown again, the same window comes back.
  THelpViewer* first = host.HelpWindow();
  host.ShowHelp(HelpDocumentName);
  // The viewer is reused: the second request gives the same object, not a second window.
  EXPECT_EQ(host.HelpWindow(), first);
}

TEST_F(QtDialogs, HelpClosesWithEscapeAndCtrlW) {
  const char* bin = std::getenv("TAVLIN_BIN");
  ASSERT_NE(bin, nullptr);
  TRecordingBox box;
  TQtDialogHost host(nullptr, box, QString::fromLocal8Bit(bin));
  for (const QKeyCombination keys :
       {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(Utf8(QKeySequence(keys).toString()));
    // On the second pass this also shows that help opens again after Escape has closed it.
    host.ShowHelp(HelpDocumentName);
    ASSERT_NE(host.HelpWindow(), nullptr);
    // Window shortcuts work only in the active window, so a key sent earlier might be ignored.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.HelpWindow()));
    // Where the user types: the page itself has the focus.
    QTest::keyClick(host.HelpWindow()->Browser(), keys.key(), keys.keyboardModifiers());
    EXPECT_FALSE(host.HelpWindow()->isVisible());
  }
  // Other keys leave it open.
  host.ShowHelp(HelpDocumentName);
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.HelpWindow()));
  // The same letter without Ctrl, and a key that scrolls the page: neither may close the window.
  QTest::keyClick(host.HelpWindow()->Browser(), Qt::Key_W);
  QTest::keyClick(host.HelpWindow()->Browser(), Qt::Key_Down);
  EXPECT_TRUE(host.HelpWindow()->isVisible());
}

TEST_F(QtDialogs, MissingHelpFileGivesAMessage) {
  TRecordingBox box;
  TQtDialogHost host(
      nullptr, box,
      QString::fromStdString(std::filesystem::temp_directory_path().string() + "/no-such-tavlin-dir"));
  host.ShowHelp(HelpDocumentName);
  // One message and no more, naming the file that could not be found.
  ASSERT_EQ(box.Shown.size(), 1u);
  EXPECT_NE(box.Shown[0].find("tavlin-help.html"), std::string::npos) << box.Shown[0];
  EXPECT_EQ(box.Flags, MB_OK | MB_ICONEXCLAMATION);
  // Either no viewer was made or it stays hidden; both count as no help window.
  EXPECT_TRUE(!host.HelpWindow() || !host.HelpWindow()->isVisible());
}

TEST_F(QtDialogs, ProgressBoxWithCancel) {
  TRecordingBox box;
  QWidget owner;
  owner.show();
  TQtDialogHost host(&owner, box);
  auto progress = host.OpenProgress("File dump", "Sending x.txt", 2000);
  // Found through the owner, so the box has to be a child of the window given to the host.
  auto* dialog = owner.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Utf8(dialog->windowTitle()), "File dump");
  EXPECT_EQ(Utf8(dialog->labelText()), "Sending x.txt");
  progress->SetProgress(1000);
  // Compares the proportion, 1000 of 2000, and leaves the box free to count on a scale of its own.
  EXPECT_EQ(dialog->value() * 2, dialog->maximum());
  EXPECT_FALSE(progress->Cancelled());
  auto* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(Utf8(cancel->text()), "Cancel");
  cancel->click();
  EXPECT_TRUE(progress->Cancelled());
  progress.reset();
  // Letting go of the handle must remove the box at once: one merely hidden, or waiting for a
  // later deletion, would still be found here.
  EXPECT_EQ(owner.findChild<QProgressDialog*>(), nullptr);
}

}  // namespace
}  // namespace tavlin
