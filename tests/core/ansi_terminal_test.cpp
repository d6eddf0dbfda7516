// The ANSI emulation, sequence by sequence: bytes in, the screen's text and the cursor out, on a
// screen of 10 columns and 4 rows.
#include <gtest/gtest.h>

#include "tests/core/ansi_fixture.h"

namespace tavlin::testing {
namespace {

// Feeds host bytes to a new TAnsiFixture and checks what they leave behind: text, cursor,
// attributes, answers, modes, history and damage. Two tables drive parameterised tests,
// kScreenCases for text and cursor and kSgrCases for attributes; the tests after them cover state
// that is looked at between feeds, such as resizing. Checks count rows and columns from 0 while
// the sequences count from 1, so "\x1b[2;3H" is row 1, column 2. No fixture is shared between
// cases, so their order does not matter.
struct TScreenCase {
  // Becomes the end of the gtest name, so it must be unique in its table and hold letters, digits
  // and underscores only.
  const char* Name;
  std::string Bytes;
  // A blank row with text below it still has to be listed as "", while an empty list means a blank
  // screen: vpa_keeps_column expects "ab", "" and "  X".
  std::vector<std::string> Rows;  // each row's text, blanks at the end trimmed; rows after these blank
  int CursorRow;
  // Stays at 9 when the last column has been written, because the wrap waits for the next
  // character: ten digits leave row 0, column 9, and an eleventh character leaves row 1, column 1.
  int CursorCol;
};

// DECALN fills the 10 x 4 screen with E, the ground the erasing cases start from.
const std::string kFilled = "\x1b#8";

// Some literals are broken after an escape because a C++ hex escape takes every hex digit that
// follows: "\x1b7" would be one character, not ESC and 7. A string with a NUL in it needs its
// length given, or it would end there. kFilled has to stay above this table, since objects in one
// source file are constructed in order and the rows copy from it.
const TScreenCase kScreenCases[] = {
    // C0 controls as a VT100.
    {"text", "abc", {"abc"}, 0, 3},
    {"lf_moves_down_only", "ab\ncd", {"ab", "  cd"}, 1, 4},
    {"cr_lf", "ab\r\ncd", {"ab", "cd"}, 1, 2},
    {"vt_ff_as_lf", "a\vb\fc", {"a", " b", "  c"}, 2, 3},
    {"bs", "abc\bX", {"abX"}, 0, 3},
    {"bs_at_left_margin", "\bX", {"X"}, 0, 1},
    {"ht", "a\tb", {"a       b"}, 0, 9},
    {"ht_stops_at_last_column", "\t\t\tX", {"         X"}, 0, 9},
    {"hts_tbc_all", "\x1b[3g\x1b[4G\x1bH\r\tX", {"   X"}, 0, 4},
    {"tbc_at_cursor", "\x1b[9G\x1b[g\r\tX", {"         X"}, 0, 9},
    {"cht_cbt", "\x1b[2IX\x1b[ZY", {"        YX"}, 0, 9},
    {"nul_and_enq_ignored",
     std::string("a\0\x05"
                 "b",
                 4),
     {"ab"},
     0,
     2},
    // The deferred wrap at the last column.
    {"wrap_deferred", "0123456789", {"0123456789"}, 0, 9},
    {"wrap_on_next_character", "0123456789A", {"0123456789", "A"}, 1, 1},
    {"wrap_cancelled_by_cr", "0123456789\rX", {"X123456789"}, 0, 1},
    {"wrap_cancelled_by_cursor_move", "0123456789\x1b[DX", {"01234567X9"}, 0, 9},
    {"decawm_off", "\x1b[?7l0123456789AB", {"012345678B"}, 0, 9},
    {"scroll_at_bottom", "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, 3, 1},
    // Saving and restoring the cursor.
    {"esc7_esc8",
     "ab\x1b"
     "7\x1b[3;1Hxy\x1b"
     "8Z",
     {"abZ", "", "xy"},
     0,
     3},
    {"csi_s_u", "ab\x1b[s\x1b[3;1Hxy\x1b[uZ", {"abZ", "", "xy"}, 0, 3},
    {"restore_without_save_homes",
     "\x1b[3;3H\x1b"
     "8X",
     {"X"},
     0,
     1},
    // IND, NEL, RI.
    {"ind",
     "ab\x1b"
     "Dc",
     {"ab", "  c"},
     1,
     3},
    {"nel",
     "ab\x1b"
     "Ec",
     {"ab", "c"},
     1,
     1},
    {"ri_scrolls_down_at_top", "top\x1b[H\x1bMnew", {"new", "top"}, 0, 3},
    {"ri_moves_up", "\x1b[3;2H\x1bMX", {"", " X"}, 1, 2},
    {"c1_nel_as_utf8",
     "ab\xc2\x85"
     "c",
     {"ab", "c"},
     1,
     1},
    // Cursor movements, clamped at the edges.
    {"cuu", "\x1b[3;5H\x1b[2AX", {"    X"}, 0, 5},
    {"cuu_clamped", "\x1b[3;5H\x1b[9AX", {"    X"}, 0, 5},
    {"cud_clamped", "\x1b[9BX", {"", "", "", "X"}, 3, 1},
    {"cuf_clamped", "\x1b[20CX", {"         X"}, 0, 9},
    {"cub", "abcd\x1b[2DX", {"abXd"}, 0, 3},
    {"cuf_default_one", "\x1b[CX", {" X"}, 0, 2},
    {"cuf_zero_is_one", "\x1b[0CX", {" X"}, 0, 2},
    {"cnl", "ab\x1b[2Ec", {"ab", "", "c"}, 2, 1},
    {"cpl", "\x1b[4;5H\x1b[2Fc", {"", "c"}, 1, 1},
    {"cha", "\x1b[5GX", {"    X"}, 0, 5},
    {"hpa", "\x1b[5`X", {"    X"}, 0, 5},
    {"vpa_keeps_column", "ab\x1b[3dX", {"ab", "", "  X"}, 2, 3},
    {"cup", "\x1b[2;3HX", {"", "  X"}, 1, 3},
    {"cup_default_home", "\x1b[3;3H\x1b[HX", {"X"}, 0, 1},
    {"cup_clamped", "\x1b[99;99HX", {"", "", "", "         X"}, 3, 9},
    {"hvp", "\x1b[2;3fX", {"", "  X"}, 1, 3},
    // ED and EL, all three forms.
    {"ed_below", kFilled + "\x1b[2;3H\x1b[J", {"EEEEEEEEEE", "EE"}, 1, 2},
    {"ed_above", kFilled + "\x1b[2;3H\x1b[1J", {"", "   EEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 1, 2},
    {"ed_all", kFilled + "\x1b[2;3H\x1b[2J", {}, 1, 2},
    {"ed_saved_lines_leaves_screen",
     kFilled + "\x1b[3J",
     {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"},
     0,
     0},
    {"el_right", kFilled + "\x1b[1;4H\x1b[K", {"EEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 0, 3},
    {"el_left", kFilled + "\x1b[1;4H\x1b[1K", {"    EEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 0, 3},
    {"el_all", kFilled + "\x1b[1;4H\x1b[2K", {"", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, 0, 3},
    // Characters and lines put in and taken out.
    {"ich", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef"}, 0, 1},
    {"ich_pushes_off_the_end", "0123456789\x1b[1;1H\x1b[3@", {"   0123456"}, 0, 0},
    {"dch", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 0, 1},
    {"ech", "abcdef\x1b[1;2H\x1b[2X", {"a  def"}, 0, 1},
    {"ech_past_the_end", "abcdef\x1b[1;5H\x1b[99X", {"abcd"}, 0, 4},
    {"il", kFilled + "\x1b[2;5H\x1b[L", {"EEEEEEEEEE", "", "EEEEEEEEEE", "EEEEEEEEEE"}, 1, 0},
    {"dl", "1\r\n2\r\n3\r\n4\x1b[2;3H\x1b[M", {"1", "3", "4"}, 1, 0},
    {"il_outside_region_ignored", "1\r\n2\r\n3\r\n4\x1b[1;2r\x1b[4;1H\x1b[L", {"1", "2", "3", "4"}, 3, 0},
    {"su", "1\r\n2\r\n3\r\n4\x1b[S", {"2", "3", "4"}, 3, 1},
    {"sd", "1\r\n2\r\n3\r\n4\x1b[T", {"", "1", "2", "3"}, 3, 1},
    {"rep", "ab\x1b[3b", {"abbbb"}, 0, 5},
    {"rep_wide", "\xe4\xb8\xad\x1b[2b", {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"}, 0, 6},
    // Scrolling regions and origin mode.
    {"decstbm_homes", "abc\x1b[2;3rX", {"Xbc"}, 0, 1},
    {"decstbm_scrolls_region", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\nX", {"1", "3", "X", "4"}, 2, 1},
    {"decstbm_invalid_ignored", "1\r\n2\r\n3\r\n4\x1b[3;2r\x1b[4;1H\nX", {"2", "3", "4", "X"}, 3, 1},
    {"decstbm_ri_at_top", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1bM", {"1", "", "2", "4"}, 1, 0},
    {"decom_relative", "\x1b[2;3r\x1b[?6h\x1b[HX\x1b[5;1HY", {"", "X", "Y"}, 2, 1},
    {"decom_off_homes_screen", "\x1b[2;3r\x1b[?6h\x1b[?6lX", {"X"}, 0, 1},
    {"cuu_stops_at_margin", "\x1b[2;3r\x1b[3;1H\x1b[9AX", {"", "X"}, 1, 1},
    {"cud_below_region_to_bottom", "\x1b[1;2r\x1b[3;1H\x1b[9BX", {"", "", "", "X"}, 3, 1},
    {"lf_below_region_no_scroll", "1\x1b[1;2r\x1b[4;1H\n\nX", {"1", "", "", "X"}, 3, 1},
    // Insert mode, character sets.
    {"irm", "abc\x1b[1;1H\x1b[4hX\x1b[4l", {"Xabc"}, 0, 1},
    {"irm_wide",
     "abc\x1b[1;1H\x1b[4h\xe4\xb8\xad",
     {"\xe4\xb8\xad"
      "abc"},
     0,
     2},
    {"line_drawing_g0", "\x1b(0lqkx\x1b(Bq", {"\u250c\u2500\u2510\u2502q"}, 0, 5},
    {"line_drawing_g1_shifted", "\x1b)0a\x0eq\x0fq", {"a\u2500q"}, 0, 3},
    {"line_drawing_leaves_letters", "\x1b(0ABC", {"ABC"}, 0, 3},
    // Sequences not understood are swallowed whole.
    {"unknown_csi", "a\x1b[?1234;5zb", {"ab"}, 0, 2},
    {"unknown_csi_with_intermediate", "a\x1b[1 qb", {"ab"}, 0, 2},
    {"osc_bel", "\x1b]0;title\x07x", {"x"}, 0, 1},
    {"osc_st", "\x1b]2;title\x1b\\x", {"x"}, 0, 1},
    {"osc_c1_st_utf8",
     "\xc2\x9d"
     "0;t\xc2\x9cx",
     {"x"},
     0,
     1},
    {"dcs", "\x1bPq#0;2;0;0;0#0~~@@\x1b\\y", {"y"}, 0, 1},
    {"apc_pm_sos", "\x1b_abc\x1b\\\x1b^def\x1b\\\x1bXghi\x1b\\z", {"z"}, 0, 1},
    {"unknown_designation", "\x1b(Zq", {"q"}, 0, 1},
    {"unknown_escape", "a\x1bZb", {"ab"}, 0, 2},
    {"can_aborts", "\x1b[12\x18x", {"x"}, 0, 1},
    {"sub_aborts", "\x1b[12\x1ax", {"x"}, 0, 1},
    {"c0_inside_csi_acts", "ab\x1b[\r2Cx", {"abx"}, 0, 3},
    {"esc_restarts_sequence", "\x1b[12\x1b[2Cx", {"  x"}, 0, 3},
    {"c1_csi_utf8",
     "ab\xc2\x9b"
     "1DX",
     {"aX"},
     0,
     2},
    {"del_ignored",
     "a\x7f"
     "b",
     {"ab"},
     0,
     2},
    {"many_parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20mx", {"x"}, 0, 1},
    {"huge_parameter_clamped", "\x1b[99999999999999999999Cx", {"         x"}, 0, 9},
    // Wide characters: two cells, the other half cleared when one is written over.
    {"wide", "\xe4\xb8\xad\xe6\x96\x87", {"\xe4\xb8\xad\xe6\x96\x87"}, 0, 4},
    {"wide_wraps_at_last_column", "\x1b[1;10H\xe4\xb8\xad", {"", "\xe4\xb8\xad"}, 1, 2},
    {"wide_not_drawn_without_autowrap", "\x1b[?7l\x1b[1;10H\xe4\xb8\xad", {}, 0, 9},
    {"wide_fills_to_last_column", "\x1b[1;9H\xe4\xb8\xad", {"        \xe4\xb8\xad"}, 0, 9},
    {"write_over_right_half", "\xe4\xb8\xad\x1b[1;2Hx", {" x"}, 0, 2},
    {"write_over_left_half", "\xe4\xb8\xad\x1b[1;1Hx", {"x"}, 0, 1},
    {"wide_over_two_wides", "\xe4\xb8\xad\xe6\x96\x87\x1b[1;2H\xe5\xad\x97", {" \xe5\xad\x97"}, 0, 3},
    {"bs_moves_over_cells", "\xe4\xb8\xad\bx", {" x"}, 0, 2},
    {"erase_right_half_clears_whole",
     "\xe4\xb8\xad"
     "ab\x1b[1;2H\x1b[1K",
     {"  ab"},
     0,
     1},
    {"dch_cuts_wide",
     "a\xe4\xb8\xad"
     "b\x1b[1;3H\x1b[P",
     {"a b"},
     0,
     2},
    {"ich_pushes_wide_off", "012345678\x1b[1;9H\xe4\xb8\xad\x1b[1;1H\x1b[@", {" 01234567"}, 0, 0},
    // On the right half of a wide character: it is blanked whole, not split (libvterm keeps both
    // halves apart).
    {"ich_on_right_half_of_wide",
     "a\xe4\xb8\xad"
     "b\x1b[1;3H\x1b[@",
     {"a   b"},
     0,
     2},
    {"combining_dropped", "e\xcc\x81x", {"ex"}, 0, 2},
    {"replacement_for_bad_utf8",
     "a\xff"
     "b",
     {"a\xef\xbf\xbd"
      "b"},
     0,
     3},
    // Alternate screens.
    {"alt_1049_restores_main_and_cursor", "main\x1b[?1049h\x1b[2;1Halt\x1b[?1049l", {"main"}, 0, 4},
    {"alt_47_keeps_its_text", "\x1b[?47hA\x1b[?47l\x1b[?47h", {"A"}, 0, 1},
    {"alt_1047_cleared_on_leave", "\x1b[?1047hA\x1b[?1047l\x1b[?1047h", {}, 0, 1},
    {"alt_1049_clears_on_enter", "\x1b[?47hA\x1b[?47l\x1b[?1049h", {}, 0, 1},
    // Resets.
    {"ris",
     "abc\x1b[2;3r\x1b[?6h\x1b"
     "c",
     {},
     0,
     0},
    {"decstr_keeps_screen_and_cursor", "abc\x1b[4h\x1b[!pX", {"abcX"}, 0, 4},
    {"lnm", "ab\x1b[20h\ncd\x1b[20l\nx", {"ab", "cd", "  x"}, 2, 3},
    // Where libvterm parts from xterm, as xterm does it.
    {"saved_cursor_per_screen",
     "ab\x1b"
     "7\x1b[?1049h\x1b"
     "8X",
     {"X"},
     0,
     1},
    {"decrc_under_decom_inside_region",
     "\x1b[1;2r\x1b[?6h\x1b[2;1H\x1b"
     "7\x1b[3;4r\x1b"
     "8X",
     {"", "", "X"},
     2,
     1},
    {"rep_wraps_when_due", "0123456789\x1b[2b", {"0123456789", "99"}, 1, 2},
    {"rep_inserts_in_irm", "abc\x1b[1;1Hx\x1b[4h\x1b[2b", {"xxxbc"}, 0, 3},
    {"el_ends_wrap_due", "0123456789\x1b[KX", {"012345678X"}, 0, 9},
    {"vpr_stops_at_margin", "\x1b[1;2r\x1b[9eX", {"", "X"}, 1, 1},
    {"ich_outside_region", "abc\x1b[2;3r\x1b[1;1H\x1b[@", {" abc"}, 0, 0},
    {"dl_zero_is_one", "1\r\n2\x1b[1;1H\x1b[0M", {"2"}, 0, 0},
    {"il_outside_region_does_nothing", "1\r\n2\x1b[2;3r\x1b[1;1H\x1b[L", {"1", "2"}, 0, 0},
    {"decstbm_refused_leaves_cursor", "\x1b[2;2H\x1b[3;2rX", {"", " X"}, 1, 2},
    {"dec_graphics_blank_and_relations", "\x1b(0_yz", {" \u2264\u2265"}, 0, 3},
    {"dec_graphics_after_wide", "\x1b(0\xe4\xb8\xadq", {"\xe4\xb8\xad\u2500"}, 0, 3},
};

// Adds nothing to the gtest base, as the test body needs two terminals for each case and builds
// them itself.
class ScreenCases : public ::testing::TestWithParam<TScreenCase> {};

TEST_P(ScreenCases, TextAndCursor) {
  const TScreenCase& c = GetParam();
  TAnsiFixture f;
  f.Feed(c.Bytes);
  EXPECT_EQ(f.Texts(), c.Rows);
  EXPECT_EQ(f.Term.CursorRow(), c.CursorRow);
  EXPECT_EQ(f.Term.CursorCol(), c.CursorCol);
  // The same bytes a byte at a time (a character or a sequence split between reads) give the same.
  TAnsiFixture split;
  // The view covers the loop's own char, gone after this turn, so whatever the terminal needs
  // later must be kept as its own state. For a three-byte character that means two calls that draw
  // nothing and a third that draws it.
  for (char b : c.Bytes) split.Feed(std::string_view(&b, 1));
  EXPECT_EQ(split.Texts(), c.Rows);
  EXPECT_EQ(split.Term.CursorCol(), c.CursorCol);
}

// Each row becomes a test of its own, such as Ansi/ScreenCases.TextAndCursor/cup_clamped, so one
// case can be run alone with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Ansi, ScreenCases, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- attributes ---

struct TSgrCase {
  const char* Name;
  std::string Sgr;  // the parameters of one or more SGRs, written before "x"
  // In the order foreground, background, flags. A 0 in a colour's place means the default colour,
  // so {0, 0, CellBold} also checks that bold left both colours alone.
  TCellAttrs Attrs;
};

// Keeps the table rows short. Palette colour 0 is written Ix(0), as in bg_8, and not as a bare 0,
// which stands for the default.
constexpr uint32_t Ix(uint8_t n) { return TCellColor::Indexed(n); }

// An extended colour uses up its own parameters and the list goes on after them: in
// 48;2;10;20;30;1 the first five make the background and the last 1 is bold. With colons,
// 38:2::4:5:6 has an empty colour space before the three values, and 38:2:4:5:6 leaves it out;
// both give the same colour. The bright codes count on from 8, so 90 is colour 8 and 107 is 107 -
// 100 + 8 = 15.
const TSgrCase kSgrCases[] = {
    {"reset_empty", "\x1b[1;31m\x1b[m", {}},
    {"reset_zero", "\x1b[1;31m\x1b[0m", {}},
    {"bold", "\x1b[1m", {0, 0, CellBold}},
    {"dim", "\x1b[2m", {0, 0, CellDim}},
    {"italic", "\x1b[3m", {0, 0, CellItalic}},
    {"underline", "\x1b[4m", {0, 0, CellUnderline}},
    {"underline_colon_none", "\x1b[4m\x1b[4:0m", {}},
    {"underline_colon_double", "\x1b[4:2m", {0, 0, CellDoubleUnderline}},
    {"underline_curly_as_single", "\x1b[4:3m", {0, 0, CellUnderline}},
    {"blink", "\x1b[5m", {0, 0, CellBlink}},
    {"rapid_blink", "\x1b[6m", {0, 0, CellBlink}},
    {"inverse_not_last", "\x1b[7;32m", {Ix(2), 0, CellInverse}},
    {"invisible", "\x1b[8m", {0, 0, CellInvisible}},
    {"strike", "\x1b[9m", {0, 0, CellStrike}},
    {"double_underline", "\x1b[21m", {0, 0, CellDoubleUnderline}},
    {"normal_intensity", "\x1b[1;2;3m\x1b[22m", {0, 0, CellItalic}},
    {"offs", "\x1b[1;3;4;5;7;8;9m\x1b[23;24;25;27;28;29m", {0, 0, CellBold}},
    {"fg_8", "\x1b[37m", {Ix(7), 0, 0}},
    {"bg_8", "\x1b[40m", {0, Ix(0), 0}},
    {"fg_bright", "\x1b[90m", {Ix(8), 0, 0}},
    {"bg_bright", "\x1b[107m", {0, Ix(15), 0}},
    {"fg_default", "\x1b[31;39m", {}},
    {"bg_default", "\x1b[41;49m", {}},
    {"fg_256", "\x1b[38;5;196m", {Ix(196), 0, 0}},
    {"bg_256", "\x1b[48;5;17m", {0, Ix(17), 0}},
    {"fg_rgb", "\x1b[38;2;1;2;3m", {TCellColor::Rgb(1, 2, 3), 0, 0}},
    {"bg_rgb_then_bold", "\x1b[48;2;10;20;30;1m", {0, TCellColor::Rgb(10, 20, 30), CellBold}},
    {"fg_256_colon", "\x1b[38:5:100m", {Ix(100), 0, 0}},
    {"fg_rgb_colon_colour_space", "\x1b[38:2::4:5:6m", {TCellColor::Rgb(4, 5, 6), 0, 0}},
    {"fg_rgb_colon", "\x1b[38:2:4:5:6;1m", {TCellColor::Rgb(4, 5, 6), 0, CellBold}},
    {"fg_256_out_of_range_ignored", "\x1b[31m\x1b[38;5;300m", {Ix(1), 0, 0}},
    {"fg_truncated_ends_list", "\x1b[38;5m", {}},
    {"unknown_ignored", "\x1b[1;66;3m", {0, 0, CellBold | CellItalic}},
};

class SgrCases : public ::testing::TestWithParam<TSgrCase> {};

TEST_P(SgrCases, CellAttributes) {
  const TSgrCase& c = GetParam();
  TAnsiFixture f;
  // SGR changes no cell by itself, so an x is drawn to carry the resulting pen into the first
  // cell.
  f.Feed(c.Sgr + "x");
  // An x in the first cell also shows that the sequences before it drew nothing.
  EXPECT_EQ(f.Cell(0, 0).Ch, U'x');
  EXPECT_EQ(f.Cell(0, 0).Attrs(), c.Attrs);
}

INSTANTIATE_TEST_SUITE_P(Ansi, SgrCases, ::testing::ValuesIn(kSgrCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AnsiAttributes, ErasingKeepsColoursNotFlags) {
  TAnsiFixture f;
  f.Feed("abc\x1b[1;7;33;44m\x1b[2K\x1b[1;1H\x1b[@");
  // Column 0 is the blank that ICH put in and column 5 one that EL had erased, so both ways of
  // making blanks are checked. The pen is bold and inverse at that point, and neither flag may
  // reach them.
  for (int col : {0, 5}) {
    EXPECT_EQ(f.Cell(0, col).Ch, U' ');
    EXPECT_EQ(f.Cell(0, col).Attrs(), (TCellAttrs{Ix(3), Ix(4), 0}));
  }
  f.Feed("\n");  // no scroll: the row below keeps the default
  EXPECT_EQ(f.Cell(1, 0).Attrs(), TCellAttrs{});
  // The cursor is on row 1: the first two line feeds take it to row 3 and the third scrolls, so
  // row 3 is a new one.
  f.Feed("\n\n\n");  // a scrolled-in row takes the background
  EXPECT_EQ(f.Cell(3, 0).Attrs(), (TCellAttrs{Ix(3), Ix(4), 0}));
}

TEST(AnsiAttributes, SaveRestoreCarriesPenCharsetAndOrigin) {
  TAnsiFixture f;
  // Saves with origin mode, bold red and line drawing in force and the cursor at the region's top,
  // row 1. All of these are then undone and the cursor is sent to row 4 before the restore, so the
  // q comes out as a red line at row 1 only if each part was brought back.
  f.Feed(
      "\x1b[2;3r\x1b[?6h\x1b[1;31m\x1b(0\x1b"
      "7\x1b[0m\x1b(B\x1b[?6l\x1b[4;1H\x1b"
      "8q\x1b[2;2HX");
  EXPECT_EQ(f.Cell(1, 0).Ch, U'\u2500');
  EXPECT_EQ(f.Cell(1, 0).Attrs(), (TCellAttrs{Ix(1), 0, CellBold}));
  EXPECT_EQ(f.Cell(2, 1).Ch, U'X');  // DECOM came back: rows count from the region's top
}

TEST(AnsiAttributes, WideCellsHoldBothHalves) {
  TAnsiFixture f;
  f.Feed("\x1b[32m\xe4\xb8\xad");
  EXPECT_EQ(f.Cell(0, 0).Width, TCellWidth::Wide);
  EXPECT_EQ(f.Cell(0, 0).Ch, U'\u4E2D');
  EXPECT_EQ(f.Cell(0, 1).Width, TCellWidth::WideRight);
  // The right half takes the pen's colour as well, so a wide character has the same colour across
  // both its cells.
  EXPECT_EQ(f.Cell(0, 1).Fg, Ix(2));
}

// --- answers, modes, bell ---

// The emulation reads whatever the port's decoder makes of the bytes: here GBK, where a Chinese
// character is two bytes that may arrive in two reads.
TEST(AnsiHostEncodings, GbkCharactersWholeAcrossReads) {
  struct TRead {
    const char* Name;
    std::vector<std::string_view> Pieces;
  };
  // The second way cuts both characters: its middle piece holds the end of the first and the start
  // of the second, so the decoder has to finish one and keep the other's lead byte within a single
  // read.
  const std::vector<TRead> reads = {
      {"one_read", {"\xd6\xd0\xce\xc4"}},
      {"split_inside_a_character", {"\xd6", "\xd0\xce", "\xc4"}},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(read.Name);
    // A new fixture for each way of reading, because the decoder can hold a lead byte from earlier
    // input.
    TAnsiFixture f(10, 4, THostEncoding::Gbk);
    for (std::string_view piece : read.Pieces) f.Feed(piece);
    EXPECT_EQ(f.Cell(0, 0).Ch, U'\u4E2D');
    EXPECT_EQ(f.Cell(0, 0).Width, TCellWidth::Wide);
    EXPECT_EQ(f.Cell(0, 1).Width, TCellWidth::WideRight);
    EXPECT_EQ(f.Cell(0, 2).Ch, U'\u6587');
    EXPECT_EQ(f.Cell(0, 2).Width, TCellWidth::Wide);
    // Two characters of two cells each; lead and trail bytes counted as characters of their own
    // would not give these cells.
    EXPECT_EQ(f.Term.CursorCol(), 4);
  }
}

TEST(AnsiHostEncodings, GbkLoneLeadByteLeavesTheEscapeSequenceWhole) {
  TAnsiFixture f(10, 4, THostEncoding::Gbk);
  // The lead byte waits at the end of the first read. ESC cannot be the second byte of a GBK
  // character, so the lone lead becomes U+FFFD and ESC still opens the colour sequence. The cells
  // are then one for U+FFFD, one for A and two for the Chinese character, which puts the cursor at
  // 4.
  f.Feed("\xd6").Feed("\x1b[31mA\xd6\xd0");
  EXPECT_EQ(f.Cell(0, 0).Ch, U'\uFFFD');
  // The replacement character is drawn before the SGR acts, so it keeps the default colour while
  // everything after it is red.
  EXPECT_EQ(f.Cell(0, 0).Fg, TCellColor::Default);
  EXPECT_EQ(f.Cell(0, 1).Ch, U'A');
  EXPECT_EQ(f.Cell(0, 1).Fg, Ix(1));
  EXPECT_EQ(f.Cell(0, 2).Ch, U'\u4E2D');
  EXPECT_EQ(f.Cell(0, 2).Fg, Ix(1));
  EXPECT_EQ(f.Term.CursorCol(), 4);
  EXPECT_EQ(f.Answers, "");
}

TEST(AnsiAnswers, AsXtermGivesThem) {
  // Reported positions count from 1, and under origin mode from the region's top: with region 2 to
  // 3, "\x1b[2;4H" is the screen's third row but is reported as row 2. With a wrap pending the
  // column is the last one, 10 and not 11.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[c", "\x1b[?1;2c"},
      {"\x1b[0c", "\x1b[?1;2c"},
      {"\x1b[>c", "\x1b[>0;10;0c"},
      {"\x1b[5n", "\x1b[0n"},
      {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
      {"\x1b[2;3r\x1b[?6h\x1b[2;4H\x1b[6n", "\x1b[2;4R"},
      {"\x1b[3;7H\x1b[?6n", "\x1b[?3;7;1R"},
      {"0123456789\x1b[6n", "\x1b[1;10R"},
  };
  for (const auto& [bytes, answer] : cases) {
    TAnsiFixture f;
    f.Feed(bytes);
    EXPECT_EQ(f.Answers, answer) << Escaped(bytes);
    // A query must draw nothing. The one case allowed to leave text is the one starting with '0',
    // which prints ten digits to reach the pending wrap.
    EXPECT_TRUE(f.Texts().empty() || bytes.find('0') == 0) << Escaped(bytes);
  }
}

TEST(AnsiAnswers, NothingEchoesHostText) {
  // Title and icon reports, OSC 52 reads, the colour queries, DECRQSS, ENQ: no answer at all.
  TAnsiFixture f;
  // Answers travel to the host the way typed keys do, so a title sent back would arrive there as
  // input. The last two sequences are device attribute requests with the parameter 1; those with 0
  // or none are answered, as the cases above show.
  f.Feed(
      "\x1b]0;$(rm -rf ~)\x07\x1b[21t\x1b[20t\x1b]52;c;?\x07\x1b]11;?\x07\x1bP$qm\x1b\\\x05\x1b[1c\x1b[>1c");
  EXPECT_EQ(f.Answers, "");
  EXPECT_TRUE(f.Texts().empty());
}

TEST(AnsiModes, SetAndResetByTheHost) {
  TAnsiFixture f;
  // Taken once and read after each feed, so GetModes has to return the terminal's live modes and
  // not a copy.
  const TAnsiModes& m = f.Term.GetModes();
  EXPECT_FALSE(m.CursorKeysApplication || m.KeypadApplication || m.BracketedPaste || m.AlternateScreen);
  EXPECT_TRUE(m.CursorVisible && m.AutoWrap);
  f.Feed("\x1b[?1h\x1b=\x1b[?2004h\x1b[?25l\x1b[?1049h");
  EXPECT_TRUE(m.CursorKeysApplication && m.KeypadApplication && m.BracketedPaste && m.AlternateScreen);
  EXPECT_FALSE(m.CursorVisible);
  // One sequence may carry several modes: ?1;2004l turns off both application cursor keys and
  // bracketed paste. ESC > undoes ESC =, the keypad's application mode.
  f.Feed("\x1b[?1;2004l\x1b[?25h\x1b>\x1b[?1049l");
  EXPECT_FALSE(m.CursorKeysApplication || m.KeypadApplication || m.BracketedPaste || m.AlternateScreen);
  EXPECT_TRUE(m.CursorVisible);
  // ESC c resets the whole terminal, and modes the host had set go with it.
  f.Feed(
      "\x1b[?2004h\x1b"
      "c");
  EXPECT_FALSE(m.BracketedPaste);
}

TEST(AnsiModes, BellRings) {
  TAnsiFixture f;
  f.Feed("a\x07\x1b]0;t\x07");  // the second BEL ends the OSC and does not ring
  EXPECT_EQ(f.Bells, 1);
}

// --- history, damage, size ---

TEST(AnsiHistory, LinesScrolledOffTheMainScreenOnly) {
  TAnsiFixture f;
  // Five lines end in five line breaks on four rows: the fourth break pushes out "1" and the fifth
  // "2". That leaves "3", "4", "5" and a blank row with the cursor on it.
  f.Feed("1\r\n2\r\n3\r\n4\r\n5\r\n");
  EXPECT_EQ(f.History, (std::vector<std::string>{"1", "2"}));
  f.Feed("\x1b[?1049hA\r\nB\r\nC\r\nD\r\nE\r\n\x1b[?1049l");
  EXPECT_EQ(f.History.size(), 2u);
  // The region covers rows 1 to 3, so this scroll drops the "4" at its top while "3" stays above
  // on row 0.
  f.Feed("\x1b[2;4r\x1b[4;1H\n");  // a region below the top keeps nothing
  EXPECT_EQ(f.History.size(), 2u);
  f.Feed("\x1b[r\x1b[2S");  // SU of the whole screen keeps what leaves
  // "4" is absent because the region's scroll dropped it, so the two lines that leave last are "3"
  // and "5".
  EXPECT_EQ(f.History, (std::vector<std::string>{"1", "2", "3", "5"}));
}

TEST(AnsiDamage, SetByTheEmulation) {
  TAnsiFixture f;
  f.Term.ClearDamage();
  f.Feed("\x1b[3;1Hx");
  // Damage is kept by row: a single character marks its own row and no other.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(f.Term.Screen().RowDamaged(r), r == 2) << r;
  f.Term.ClearDamage();
  f.Feed("\x1b[5;9H");  // the cursor alone changes no row
  EXPECT_FALSE(f.Term.Screen().AnyDamage());
  // The line feed comes on the region's bottom row, so rows 1 and 2 scroll and the rows outside
  // stay undamaged. Setting the region and moving the cursor mark nothing.
  f.Feed("\x1b[2;3r\x1b[3;1H\n");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(f.Term.Screen().RowDamaged(r), r == 1 || r == 2) << r;
  f.Term.ClearDamage();
  // Switching screens replaces everything shown, so every row counts as damaged whatever the two
  // screens hold.
  f.Feed("\x1b[?1049h");
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(f.Term.Screen().RowDamaged(r)) << r;
}

TEST(AnsiResize, CutsAndPadsWithoutReflow) {
  TAnsiFixture f;
  f.Feed(
      "0123456789\r\nab\xe4\xb8\xad"
      "cd\r\n3\r\n4");
  // The arguments are columns, then rows. At 3 columns the cut falls between columns 2 and 3, the
  // two halves of the Chinese character, so its row keeps just "ab".
  f.Term.Resize(3, 6);  // narrower: the wide character cut in half goes
  EXPECT_EQ(f.Texts(), (std::vector<std::string>{"012", "ab", "3", "4"}));
  EXPECT_EQ(f.Term.CursorRow(), 3);
  EXPECT_EQ(f.Term.CursorCol(), 1);
  f.Term.Resize(20, 6);  // wider: padded, nothing comes back
  EXPECT_EQ(f.Texts(), (std::vector<std::string>{"012", "ab", "3", "4"}));
  // Going from 6 rows to 2 drops four: the two blank ones below the cursor go without a trace,
  // then "012" and "ab" leave at the top and enter the history. The cursor follows its text from
  // row 3 to row 1.
  f.Term.Resize(20, 2);  // fewer rows: the blank ones below the cursor go first, then the top
  EXPECT_EQ(f.Texts(), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(f.History, (std::vector<std::string>{"012", "ab"}));
  EXPECT_EQ(f.Term.CursorRow(), 1);
  // A position far outside is clamped to the last cell, so the report gives the new size, 2 rows
  // by 20 columns.
  f.Feed("\x1b[99;99H\x1b[6n");
  EXPECT_EQ(f.Answers, "\x1b[2;20R");
  // Stops stand at every eighth column, so two tabs from column 0 reach 16, a stop that the
  // original 10 columns did not have.
  f.Feed("\x1b[H\t\tX");  // tab stops extended to the new columns
  EXPECT_EQ(f.Text(0), "3               X");
  EXPECT_TRUE(f.Term.Screen().AnyDamage());
}

TEST(AnsiResize, RegionResetAndAlternateKept) {
  TAnsiFixture f;
  // The region is set on the main screen before the switch, and the resize then happens with the
  // alternate screen showing.
  f.Feed("\x1b[2;3r\x1b[?1049hALT");
  f.Term.Resize(20, 8);
  EXPECT_EQ(f.Text(0), "ALT");
  // Had the old region of rows 2 to 3 survived, a line feed on row 8 would lie below it and scroll
  // nothing, and "ALT" would still be on row 0.
  f.Feed("\x1b[8;1H\nZ");  // the region is the whole screen again: row 8 scrolls
  EXPECT_EQ(f.Text(6), "");
  EXPECT_EQ(f.Text(7), "Z");
  f.Feed("\x1b[?1049l");
  // The main screen comes back blank: what was written on the alternate screen never reaches it.
  EXPECT_EQ(f.Texts(), std::vector<std::string>{});
}

TEST(AnsiScreen, AnySize) {
  // In a single column a wide character has no room at all, and on a single row inserting,
  // deleting and scrolling lines all act on the one line there is. The far cursor position is
  // clamped to the last row, and nothing after it may move the cursor off that row.
  for (auto [cols, rows] : {std::pair{1, 1}, {2, 1}, {200, 100}}) {
    TAnsiFixture f(cols, rows);
    f.Feed(
        "\xe4\xb8\xad"
        "ab\r\n\x1b[999;999Hz\x1b[L\x1b[M\x1b[5@\x1b[5P\x1b[S\x1b[T");
    EXPECT_EQ(f.Term.Cols(), cols);
    EXPECT_EQ(f.Term.CursorRow(), rows - 1);
  }
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// Repeats a string rather than a char because a line drawing character is three bytes in UTF-8. A
// count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A bulletin board's page as such hosts lay them out for 80 x 24: cleared, a coloured title bar,
// a box in line drawing, a menu placed by cursor addressing, Chinese in it, the cursor parked.
TEST(AnsiPages, BulletinBoardPage) {
  // The box is 16 columns wide: a corner, 14 lines and a corner. Its middle row draws the right
  // side with "\x1b[16G", column 15 from 0, before the menu text is placed inside, so that text
  // must not touch it.
  const std::string page =
      "\x1b[0m\x1b[2J\x1b[H"
      "\x1b[1;37;44m \xe6\xac\xa2\xe8\xbf\x8e\xe5\x85\x89\xe4\xb8\xb4 Welcome \x1b[K\x1b[0m\r\n"  // 欢迎光临
      "\x1b(0lqqqqqqqqqqqqqqk\r\nx\x1b[16Gx\r\nmqqqqqqqqqqqqqqj\x1b(B"
      "\x1b[3;3H\x1b[1;32m[1]\x1b[0m \xe8\xae\xa8\xe8\xae\xba\xe5\x8c\xba"  // 讨论区
      "\x1b[10;1H\x1b[7m F1 Help \x1b[27m\x1b[24;80H";
  TAnsiFixture f(80, 24);
  f.Feed(page);
  EXPECT_EQ(f.Text(0), " \xe6\xac\xa2\xe8\xbf\x8e\xe5\x85\x89\xe4\xb8\xb4 Welcome");
  EXPECT_EQ(f.Text(1), "\u250c" + Repeat("\u2500", 14) + "\u2510");
  // Counted in cells: the side at 0, "[1]" at 2 to 4, three Chinese characters at 6 to 11, three
  // blanks, and the other side at 15.
  EXPECT_EQ(f.Text(2), "\u2502 [1] \xe8\xae\xa8\xe8\xae\xba\xe5\x8c\xba   \u2502");
  EXPECT_EQ(f.Text(3), "\u2514" + Repeat("\u2500", 14) + "\u2518");
  EXPECT_EQ(f.Text(9), " F1 Help");
  // The title bar's colour reaches the end of the line (EL with a background), the text is bold.
  EXPECT_EQ(f.Cell(0, 79).Bg, TCellColor::Indexed(4));
  EXPECT_EQ(f.Cell(0, 1).Attrs(), (TCellAttrs{TCellColor::Indexed(7), TCellColor::Indexed(4), CellBold}));
  EXPECT_EQ(f.Cell(0, 1).Width, TCellWidth::Wide);
  EXPECT_EQ(f.Cell(2, 2).Attrs(), (TCellAttrs{TCellColor::Indexed(2), 0, CellBold}));
  // Column 6 holds the first Chinese character, written after "\x1b[0m", so the bold green of
  // "[1]" must have ended.
  EXPECT_EQ(f.Cell(2, 6).Attrs(), TCellAttrs{});
  EXPECT_EQ(f.Cell(9, 1).Flags, CellInverse);
  // " F1 Help " is nine characters, columns 0 to 8, so column 9 is the first cell that inverse
  // must not reach.
  EXPECT_EQ(f.Cell(9, 9).Flags, 0);
  EXPECT_EQ(f.Term.CursorRow(), 23);
  EXPECT_EQ(f.Term.CursorCol(), 79);
  // Clearing the screen and moving to its last cell scroll nothing, so no line may enter the
  // history.
  EXPECT_TRUE(f.History.empty());
}

}  // namespace
}  // namespace tavlin::testing
