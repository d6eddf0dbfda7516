// The template parser, the built-in templates as the program carries them, and transfer records.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog_template.h"

namespace tavlin {
namespace {

using K = TControlKind;

// One script covers the options, both line endings and a last line without a newline; the second
// dialog has the least a dialog can have, a header and an end.
TEST(TemplateParser, ReadsDialogsControlsOptionsAndQuotedText) {
  const auto dialogs = ParseDialogTemplates(
      "# a comment\n"
      "\n"
      "dialog ONE \"A \\\"quoted\\\" \\\\ caption \" 1 2 30 40\r\n"
      "  radio 7 \"R # not a comment\" 3 4 5 6 group=2 tab=3  # a comment\n"
      "  edit  8 \"\" 1 1 1 1 size=51 tab=1\n"
      "  button 1 \"OK\" 1 1 1 1 default tab=2\n"
      "  label - \"  blanks kept  \" 1 1 1 1 centre disabled\n"
      "end\n"
      "dialog TWO \"\" 0 0 1 1\n"
      "end");
  ASSERT_EQ(dialogs.size(), 2u);
  const TDialogTemplate& one = dialogs[0];
  EXPECT_EQ(one.Name, "ONE");
  EXPECT_EQ(one.Caption, "A \"quoted\" \\ caption ");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(one.Rect, (TDialogRect{1, 2, 30, 40}));
  ASSERT_EQ(one.Controls.size(), 4u);
  const auto& radio = one.Controls[0];
  EXPECT_EQ(radio.Kind, K::RadioButton);
  EXPECT_EQ(radio.Id, 7);
  EXPECT_EQ(radio.Text, "R # not a comment");
  EXPECT_EQ(radio.Rect, (TDialogRect{3, 4, 5, 6}));
  EXPECT_EQ(radio.Group, 2);
  EXPECT_EQ(radio.TabOrder, 3);
  EXPECT_EQ(one.Controls[1].FieldSize, 51);
  EXPECT_TRUE(one.Controls[2].Default);
  const auto& label = one.Controls[3];
  // A dash in the id column reads as NoControlId.
  EXPECT_EQ(label.Id, NoControlId);
  EXPECT_EQ(label.Text, "  blanks kept  ");
  EXPECT_TRUE(label.Centred);
  EXPECT_TRUE(label.Disabled);
  // Without a tab option the order is 0, which keeps the control out of TabStops.
  EXPECT_EQ(label.TabOrder, 0);
  // Tab visits by number, not by line.
  const auto stops = one.TabStops();
  // Four controls but three stops, as the label has no tab number. The script lists ids 7, 8 and 1
  // with tabs 3, 1 and 2, so the order is 8, 1, 7.
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0]->Id, 8);
  EXPECT_EQ(stops[1]->Id, 1);
  EXPECT_EQ(stops[2]->Id, 7);
  EXPECT_TRUE(dialogs[1].Controls.empty());
}

// The faults the parser refuses are in resource_script_test.cpp, with the menu parser's.

// One row per control as the dialog's description gives it.
struct Row {
  K Kind;
  // The rows below write -1 for group boxes, labels and lines.
  int Id;
  const char* Text;
  TDialogRect Rect;
  // A group box carries the number of the radio buttons it frames; 0 stands for no group.
  int Group;
  // 0 for a control that Tab does not visit.
  int Tab;
};

// Compares the controls without regard to their order in the template. With the counts equal and
// the rows all different, finding each row means that the template has no further control.
void ExpectControls(const TDialogTemplate& d, const std::vector<Row>& rows) {
  // A fatal failure leaves just this helper; the calling test goes on with its own checks.
  ASSERT_EQ(d.Controls.size(), rows.size()) << d.Name;
  for (const Row& r : rows) {
    const TControlTemplate* found = nullptr;
    // Kind, id, text and place are all needed to tell controls apart: DELIMITATION has two labels
    // "1" with id -1 that differ only in place. Group and tab are left out of the match, so a
    // wrong value there is reported as such and not as a missing control.
    for (const auto& c : d.Controls)
      if (c.Kind == r.Kind && c.Id == r.Id && c.Text == r.Text && c.Rect == r.Rect) found = &c;
    // Fatal, because the next lines dereference the pointer.
    ASSERT_NE(found, nullptr) << d.Name << ": no control \"" << r.Text << "\" id " << r.Id;
    EXPECT_EQ(found->Group, r.Group) << d.Name << " \"" << r.Text << "\"";
    EXPECT_EQ(found->TabOrder, r.Tab) << d.Name << " \"" << r.Text << "\"";
  }
}

// The ids in the order Tab visits them, for comparing the whole sequence at once.
std::vector<int> TabIds(const TDialogTemplate& d) {
  std::vector<int> ids;
  for (const auto* c : d.TabStops()) ids.push_back(c->Id);
  return ids;
}

TEST(BuiltInTemplates, ConfigureAsDescribed) {
  const TDialogTemplate& d = DialogTemplate("CONFIGURE");
  EXPECT_EQ(d.Caption, "Configuration");
  EXPECT_EQ(d.Rect, (TDialogRect{18, 18, 186, 140}));
  // Stop bits (114, 115) have tabs 12 and 13 and data bits (112, 113) have 14 and 15, so the tab
  // order departs from the id order here. It must be stated in the template and cannot be derived
  // from the ids.
  ExpectControls(d, {
                        {K::GroupBox, -1, "Baud Rate", {13, 12, 77, 47}, 1, 0},
                        {K::GroupBox, -1, "Parity", {96, 12, 77, 47}, 2, 0},
                        {K::GroupBox, -1, "Comunication Port", {13, 63, 77, 35}, 3, 0},
                        {K::GroupBox, -1, "Stop Bits", {96, 63, 77, 29}, 4, 0},
                        {K::GroupBox, -1, "Data Bits", {13, 99, 77, 29}, 5, 0},
                        {K::RadioButton, 101, "1200", {19, 23, 28, 12}, 1, 1},
                        {K::RadioButton, 102, "2400", {52, 23, 28, 12}, 1, 2},
                        {K::RadioButton, 103, "4800", {19, 37, 28, 12}, 1, 3},
                        {K::RadioButton, 104, "9600", {52, 37, 28, 12}, 1, 4},
                        {K::RadioButton, 105, "Odd", {106, 23, 28, 12}, 2, 5},
                        {K::RadioButton, 106, "Even", {139, 23, 28, 12}, 2, 6},
                        {K::RadioButton, 107, "None", {106, 37, 28, 12}, 2, 7},
                        {K::RadioButton, 108, "Com1", {18, 72, 28, 12}, 3, 8},
                        {K::RadioButton, 109, "Com2", {52, 72, 28, 12}, 3, 9},
                        {K::RadioButton, 110, "Com3", {18, 84, 28, 12}, 3, 10},
                        {K::RadioButton, 111, "Com4", {52, 84, 28, 12}, 3, 11},
                        {K::RadioButton, 112, "7", {19, 109, 28, 12}, 5, 14},
                        {K::RadioButton, 113, "8", {52, 109, 28, 12}, 5, 15},
                        {K::RadioButton, 114, "1", {105, 73, 28, 12}, 4, 12},
                        {K::RadioButton, 115, "2", {138, 73, 28, 12}, 4, 13},
                        {K::PushButton, 1, "O&k", {96, 107, 30, 14}, 0, 16},
                        {K::PushButton, 2, "&Cancel", {143, 107, 30, 14}, 0, 17},
                    });
  // Groups in the order baud, parity, port, stop bits, data bits, then the buttons.
  EXPECT_EQ(TabIds(d), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 114, 115, 112,
                                         113, 1, 2}));
}

TEST(BuiltInTemplates, DelimitationAsDescribed) {
  const TDialogTemplate& d = DialogTemplate("DELIMITATION");
  EXPECT_EQ(d.Caption, "HZ Delimiter");
  EXPECT_EQ(d.Rect, (TDialogRect{17, 29, 202, 116}));
  // Tab finishes the left pair of columns before it goes to the right one: 101 and 102 at y 39,
  // 105 and 106 at y 61, then 103, 104, 107 and 108. Repeated texts such as "1" and "2" are told
  // apart by their places.
  ExpectControls(d, {
                        {K::Label, -1, "Symbol ", {20, 19, 31, 8}, 0, 0},
                        {K::Label, -1, "front", {80, 13, 32, 8}, 0, 0},
                        {K::Label, -1, "end", {142, 13, 19, 8}, 0, 0},
                        {K::Label, -1, "1", {72, 26, 7, 8}, 0, 0},
                        {K::Label, -1, "2", {99, 26, 16, 9}, 0, 0},
                        {K::Label, -1, "1", {133, 26, 16, 8}, 0, 0},
                        {K::Label, -1, "2", {156, 26, 16, 8}, 0, 0},
                        {K::Label, -1, "System use ", {12, 40, 46, 8}, 0, 0},
                        {K::Label, -1, " Display as ", {13, 63, 41, 8}, 0, 0},
                        {K::HorizontalLine, -1, "", {13, 36, 173, 1}, 0, 0},
                        {K::VerticalLine, -1, "", {58, 16, 2, 63}, 0, 0},
                        {K::Edit, 101, "", {68, 39, 12, 12}, 0, 1},
                        {K::Edit, 102, "", {94, 39, 12, 12}, 0, 2},
                        {K::Edit, 105, "", {68, 61, 12, 12}, 0, 3},
                        {K::Edit, 106, "", {94, 61, 12, 12}, 0, 4},
                        {K::Edit, 103, "", {129, 39, 12, 12}, 0, 5},
                        {K::Edit, 104, "", {153, 39, 12, 12}, 0, 6},
                        {K::Edit, 107, "", {129, 61, 12, 12}, 0, 7},
                        {K::Edit, 108, "", {153, 61, 12, 12}, 0, 8},
                        {K::PushButton, 1, "OK", {47, 86, 24, 14}, 0, 9},
                        {K::PushButton, 2, "Cancel", {139, 86, 24, 14}, 0, 10},
                    });
  // The size counts the terminator, so 2 leaves room for one character.
  for (int id = 101; id <= 108; ++id) EXPECT_EQ(d.Find(id)->FieldSize, 2) << id;  // one character each
  EXPECT_TRUE(d.Find(1)->Default);
  EXPECT_FALSE(d.Find(2)->Default);
}

TEST(BuiltInTemplates, DialAsDescribed) {
  const TDialogTemplate& d = DialogTemplate("DIAL");
  EXPECT_EQ(d.Caption, "Dial");
  EXPECT_EQ(d.Rect, (TDialogRect{18, 18, 134, 110}));
  // Tab starts at the phone number, goes through the two buttons and reaches the dial string last,
  // although that field has the lower id and stands higher in the dialog.
  ExpectControls(d, {
                        {K::Label, -1, "Phone Number", {8, 50, 51, 8}, 0, 0},
                        {K::Edit, 102, "", {8, 60, 117, 12}, 0, 1},
                        {K::PushButton, 1, "&Ok", {25, 86, 34, 14}, 0, 2},
                        {K::PushButton, 2, "&Cancel", {73, 86, 34, 14}, 0, 3},
                        {K::Label, -1, "Dial String", {8, 14, 38, 8}, 0, 0},
                        {K::Edit, 101, "", {8, 25, 117, 12}, 0, 4},
                    });
  // Fifty characters and the terminator.
  EXPECT_EQ(d.Find(101)->FieldSize, 51);
  EXPECT_EQ(d.Find(102)->FieldSize, 51);
}

TEST(BuiltInTemplates, AboutHasTitleThreeCentredLinesIconAndOk) {
  const TDialogTemplate& d = DialogTemplate("ABOUT");
  EXPECT_EQ(d.Caption, "About Tavlin");
  EXPECT_EQ(d.Rect, (TDialogRect{18, 18, 142, 92}));
  // Filled in template order, so the checks below also require the template to list the lines from
  // top to bottom: the title is labels[0] and the last line labels[3].
  std::vector<const TControlTemplate*> labels;
  const TControlTemplate* icon = nullptr;
  for (const auto& c : d.Controls) {
    if (c.Kind == K::Label) labels.push_back(&c);
    if (c.Kind == K::Icon) icon = &c;
  }
  // The title and three lines. Fatal, since labels[3] is read further down.
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[0]->Text, "Tavlin 2.0");
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(labels[i]->Centred) << labels[i]->Text;
    if (i > 0) {
      // Strictly greater, so two lines cannot share a row.
      EXPECT_GT(labels[i]->Rect.Y, labels[i - 1]->Rect.Y) << "one below the other: " << labels[i]->Text;
    }
  }
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->Disabled);
  EXPECT_NE(icon->Image.find("XPM"), std::string_view::npos) << "the picture is embedded";
  // Beside the last line: the icon's rows span the line's.
  EXPECT_LE(icon->Rect.Y, labels[3]->Rect.Y);
  // Compares the lower edges; together with the check of the upper edges, the icon covers the full
  // height of the line.
  EXPECT_GE(icon->Rect.Y + icon->Rect.Height, labels[3]->Rect.Y + labels[3]->Rect.Height);
  const TControlTemplate* ok = d.Find(1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Text, "OK");
  EXPECT_GT(ok->Rect.Y, labels[3]->Rect.Y);
  // Everything lies inside the dialog.
  for (const auto& c : d.Controls) {
    // Controls are placed relative to the dialog, so the right edge is compared with the width
    // alone, without the dialog's own X. Touching the edge is allowed.
    EXPECT_LE(c.Rect.X + c.Rect.Width, d.Rect.Width) << c.Text;
    EXPECT_LE(c.Rect.Y + c.Rect.Height, d.Rect.Height) << c.Text;
  }
}

// MENU_1 exists as a menu, but dialogs are looked up among dialogs only. The exception is
// std::out_of_range here, not the TResourceError that an unknown menu gives.
TEST(BuiltInTemplates, UnknownNameThrows) { EXPECT_THROW(DialogTemplate("MENU_1"), std::out_of_range); }

TEST(TransferRecord, LaidOutInIdOrderWithFieldSizes) {
  // Ids out of order in the template; the record follows the ids.
  const auto d = ParseDialogTemplates(
      "dialog R \"\" 0 0 9 9\n"
      "  edit 102 \"\" 1 1 1 1 size=4\n"
      "  radio 103 \"\" 1 1 1 1 group=1\n"
      "  label - \"\" 1 1 1 1\n"
      "  button 1 \"\" 1 1 1 1\n"
      "  edit 101 \"\" 1 1 1 1 size=2\n"
      "end\n")[0];
  // Only edits and radio buttons get a field; the label and the push button take no room. An edit
  // takes its size in bytes and a radio button a 16-bit word: 101 has bytes 0 to 1, 102 has 2 to 5
  // and 103 has 6 to 7, which makes 8 in all.
  TTransferRecord r(d);
  ASSERT_EQ(r.Fields().size(), 3u);
  EXPECT_EQ(r.Fields()[0].Id, 101);
  EXPECT_EQ(r.Fields()[0].Offset, 0u);
  EXPECT_EQ(r.Fields()[1].Id, 102);
  EXPECT_EQ(r.Fields()[1].Offset, 2u);
  EXPECT_EQ(r.Fields()[2].Id, 103);
  EXPECT_EQ(r.Fields()[2].Offset, 6u);
  EXPECT_EQ(r.Size(), 8u);

  r.SetText(102, "abcdef");  // cut to the three characters the field holds, terminated
  EXPECT_EQ(r.Text(102), "abc");
  // Field 102 starts at byte 2, so a, b and c fill bytes 2 to 4 and the terminator is in byte 5,
  // the last of the field.
  EXPECT_EQ(r.Data()[5], 0);
  r.SetText(102, "z");  // a shorter text leaves no trace of the longer one
  EXPECT_EQ(r.Text(102), "z");
  // Byte 4 held the c of the longer text. A terminator behind the z would reach only byte 3, so
  // this shows that the rest of the field is cleared too.
  EXPECT_EQ(r.Data()[4], 0);
  r.SetWord(103, 1);
  EXPECT_EQ(r.Word(103), 1);
  // Never written, so it reads as empty, and the writes to its neighbour 102 have not spilled into
  // it.
  EXPECT_EQ(r.Text(101), "");
  // The wrong kind of access is a programming fault, reported loudly.
  EXPECT_THROW(r.Word(101), std::out_of_range);
  EXPECT_THROW(r.Text(103), std::out_of_range);
  // Id 1 is the push button: it exists in the template but has no field in the record.
  EXPECT_THROW(r.SetText(1, "x"), std::out_of_range);
}

TEST(TransferRecord, BuiltInSizes) {
  // One word for each radio button from 101 to 115, not one for each group.
  EXPECT_EQ(TTransferRecord(DialogTemplate("CONFIGURE")).Size(), 15u * 2);  // fifteen 16-bit words
  EXPECT_EQ(TTransferRecord(DialogTemplate("DELIMITATION")).Size(), 16u);   // eight pairs
  EXPECT_EQ(TTransferRecord(DialogTemplate("DIAL")).Size(), 2u * 51);       // two 51-byte texts
  // A dialog without edits or radio buttons gives an empty record, not an error.
  EXPECT_EQ(TTransferRecord(DialogTemplate("ABOUT")).Size(), 0u);
}

}  // namespace
}  // namespace tavlin
