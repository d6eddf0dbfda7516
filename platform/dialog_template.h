#pragma once
// Dialogs as data: a template names every control with its kind, id, text, place in dialog units,
// radio group and tab position. A dialog exchanges its values with a transfer record laid out from
// the template, so the commands that run dialogs never touch a widget.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace tavlin {

enum class TControlKind : uint8_t {
  GroupBox,
  Label,
  Edit,
  RadioButton,
  PushButton,
  HorizontalLine,
  VerticalLine,
  Icon,
};

// Dialog units: x counts quarters of the dialog font's average character width, y eighths of its
// character height.
struct TDialogRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TDialogRect&, const TDialogRect&) = default;
};

inline constexpr int NoControlId = -1;

struct TControlTemplate {
  TControlKind Kind = TControlKind::Label;
  int Id = NoControlId;  // labels, group boxes, lines and icons usually have none
  std::string Text;      // for an icon: the name of its picture
  TDialogRect Rect;
  int Group = 0;         // radio buttons with the same number form one independent choice
  int TabOrder = 0;      // 1, 2, ... in the order Tab visits; 0 for controls Tab skips
  int FieldSize = 0;     // an edit's transfer field in bytes: it accepts FieldSize - 1 characters
  bool Default = false;  // the push button Enter presses
  bool Centred = false;  // label text centred in its rectangle
  bool Disabled = false;
  std::string_view Image;  // an icon's picture data, filled by the catalogue
};

struct TDialogTemplate {
  std::string Name;  // the resource name: CONFIGURE, DELIMITATION, DIAL, ABOUT
  std::string Caption;
  TDialogRect Rect;
  std::vector<TControlTemplate> Controls;  // in creation order

  const TControlTemplate* Find(int id) const {
    for (const auto& c : Controls)
      if (c.Id == id && id != NoControlId) return &c;
    return nullptr;
  }
  // The controls Tab visits, in the order it visits them.
  std::vector<const TControlTemplate*> TabStops() const {
    std::vector<const TControlTemplate*> stops;
    for (const auto& c : Controls)
      if (c.TabOrder > 0) stops.push_back(&c);
    std::stable_sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });
    return stops;
  }
};

// Edits and radio buttons exchange values with the record, laid out in ascending control id order:
// an edit is a NUL-terminated text field of its FieldSize bytes, a radio button a 16-bit word that is
// 1 when the button is selected.
class TTransferRecord {
 public:
  struct TField {
    int Id;
    TControlKind Kind;
    std::size_t Offset;
    std::size_t Size;
  };

  TTransferRecord() = default;
  explicit TTransferRecord(const TDialogTemplate& dialog) {
    std::vector<const TControlTemplate*> bound;
    for (const auto& c : dialog.Controls)
      if (c.Id != NoControlId && (c.Kind == TControlKind::Edit || c.Kind == TControlKind::RadioButton))
        bound.push_back(&c);
    std::stable_sort(bound.begin(), bound.end(), [](auto* a, auto* b) { return a->Id < b->Id; });
    std::size_t offset = 0;
    for (const auto* c : bound) {
      const std::size_t size =
          c->Kind == TControlKind::Edit ? static_cast<std::size_t>(c->FieldSize) : sizeof(uint16_t);
      if (size == 0) throw std::invalid_argument("edit " + std::to_string(c->Id) + " has no field size");
      Fields_.push_back({c->Id, c->Kind, offset, size});
      offset += size;
    }
    Bytes_.assign(offset, 0);
  }

  const std::vector<TField>& Fields() const { return Fields_; }
  std::size_t Size() const { return Bytes_.size(); }
  Byte* Data() { return Bytes_.data(); }
  const Byte* Data() const { return Bytes_.data(); }
  bool Has(int id) const { return FindField(id) != nullptr; }

  // The edit's text up to its terminator.
  std::string Text(int id) const {
    const TField& f = Field(id, TControlKind::Edit);
    const char* p = reinterpret_cast<const char*>(Bytes_.data() + f.Offset);
    return std::string(p, strnlen(p, f.Size));
  }
  // Stores text cut to what the field holds, terminated, and clears the rest of the field.
  void SetText(int id, std::string_view text) {
    const TField& f = Field(id, TControlKind::Edit);
    const std::size_t n = std::min(text.size(), f.Size - 1);
    std::memset(Bytes_.data() + f.Offset, 0, f.Size);
    if (n) std::memcpy(Bytes_.data() + f.Offset, text.data(), n);
  }
  uint16_t Word(int id) const {
    const TField& f = Field(id, TControlKind::RadioButton);
    uint16_t w;
    std::memcpy(&w, Bytes_.data() + f.Offset, sizeof w);
    return w;
  }
  void SetWord(int id, uint16_t value) {
    const TField& f = Field(id, TControlKind::RadioButton);
    std::memcpy(Bytes_.data() + f.Offset, &value, sizeof value);
  }

  friend bool operator==(const TTransferRecord& a, const TTransferRecord& b) { return a.Bytes_ == b.Bytes_; }

 private:
  const TField* FindField(int id) const {
    for (const auto& f : Fields_)
      if (f.Id == id) return &f;
    return nullptr;
  }
  const TField& Field(int id, TControlKind kind) const {
    const TField* f = FindField(id);
    if (!f || f->Kind != kind) throw std::out_of_range("no such transfer field: " + std::to_string(id));
    return *f;
  }

  std::vector<TField> Fields_;
  std::vector<Byte> Bytes_;
};

// The text form of templates (resources/dialogs): one "dialog" line, control lines, "end". Throws
// TResourceError (platform/resource_script.h) naming the resource and the line on any fault.
std::vector<TDialogTemplate> ParseDialogTemplates(std::string_view text,
                                                  std::string_view resource = "dialog templates");

// The templates built into the program, by resource name. Throws std::out_of_range for an unknown one.
const TDialogTemplate& DialogTemplate(std::string_view name);

}  // namespace tavlin
