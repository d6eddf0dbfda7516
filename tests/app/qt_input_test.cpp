// Qt's key presses and commits as the window's messages: every press its WM_KEYDOWN with the
// modifiers and the keypad in lParam, control codes as WM_CHAR, characters as WM_UNICHAR code
// points (the window encodes them) marked as typed, and a commit's characters told apart from a
// key's; the accelerators stay commands.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <vector>

#include "platform/messages.h"
#include "platform/qt/qt_input.h"
#include "tests/app/qt_fixture.h"

namespace tavlin {
// For the comparisons below, found by lookup in the message's namespace.
static bool operator==(const TMessage& a, const TMessage& b) {
  return a.Message == b.Message && a.WParam == b.WParam && a.LParam == b.LParam;
}
}  // namespace tavlin

namespace tavlin::testing {
namespace {

class QtInputTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  std::vector<TMessage> Press(int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
    Got.clear();
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    Input.KeyPressed(&e);
    return Got;
  }
  std::vector<TMessage> Got;
  TQtInput Input{[this](unsigned m, uint32_t w, uint32_t l) { Got.push_back({m, w, l}); }};
};

TEST_F(QtInputTest, APressIsItsKeyThenWhatItTypes) {
  using M = std::vector<TMessage>;
  constexpr uint32_t T = KEY_TYPED;
  EXPECT_EQ(Press(Qt::Key_Up, Qt::NoModifier), (M{{WM_KEYDOWN, 38, 0}}));
  EXPECT_EQ(Press(Qt::Key_F1, Qt::ShiftModifier), (M{{WM_KEYDOWN, 112, KEY_SHIFT}}));
  EXPECT_EQ(Press(Qt::Key_Backspace, Qt::NoModifier, "\b"), (M{{WM_KEYDOWN, 8, 0}, {WM_CHAR, 8, T}}));
  EXPECT_EQ(Press(Qt::Key_X, Qt::AltModifier, "x"),
            (M{{WM_KEYDOWN, 'X', KEY_ALT}, {WM_UNICHAR, 'x', KEY_ALT | T}}));
  EXPECT_EQ(Press(Qt::Key_C, Qt::ControlModifier, "\x03"),
            (M{{WM_KEYDOWN, 'C', KEY_CONTROL}, {WM_CHAR, 3, KEY_CONTROL | T}}));
  EXPECT_EQ(Press(Qt::Key_5, Qt::KeypadModifier, "5"),
            (M{{WM_KEYDOWN, '5', KEY_KEYPAD}, {WM_UNICHAR, '5', KEY_KEYPAD | T}}));
  EXPECT_EQ(Press(Qt::Key_Asterisk, Qt::KeypadModifier, "*"),
            (M{{WM_KEYDOWN, 0x6A, KEY_KEYPAD}, {WM_UNICHAR, '*', KEY_KEYPAD | T}}));
  // A layout's character with no key code of its own, and two characters of one press.
  EXPECT_EQ(Press(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("體")),
            (M{{WM_KEYDOWN, 0, 0}, {WM_UNICHAR, U'體', T}}));
  EXPECT_EQ(Press(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("😀a")),
            (M{{WM_KEYDOWN, 0, 0}, {WM_UNICHAR, U'😀', T | KEY_MORE}, {WM_UNICHAR, 'a', T}}));
  // Delete's DEL is its key's, not a character.
  EXPECT_EQ(Press(Qt::Key_Delete, Qt::NoModifier, "\x7f"), (M{{WM_KEYDOWN, 46, 0}}));
}

TEST_F(QtInputTest, ACommitIsItsCharactersWithoutAKey) {
  Input.Committed(QString::fromUtf8("你好"));
  EXPECT_EQ(Got, (std::vector<TMessage>{{WM_UNICHAR, U'你', KEY_MORE}, {WM_UNICHAR, U'好', 0}}));
}

TEST_F(QtInputTest, AnAcceleratorIsItsCommandAndNothingElse) {
  Input.SetAccelerators({{'V', true, true, 118}});
  EXPECT_EQ(Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16"),
            (std::vector<TMessage>{{WM_COMMAND, 118, 0}}));
}

}  // namespace
}  // namespace tavlin::testing
