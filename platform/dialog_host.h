#pragma once
// What the commands ask of the window layer's dialogs: run a template modally against a transfer
// record, the file dialog in its two forms, the help viewer, and a progress box with Cancel.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dialog_template.h"

namespace tavlin {

enum class TFileDialogForm : uint8_t { Save, Open };

inline constexpr std::string_view FileSaveAsCaption = "File Save As";
inline constexpr std::string_view FileOpenCaption = "File Open";

struct TFileDialogRequest {
  TFileDialogForm Form = TFileDialogForm::Open;
  std::string Caption;
  // The name offered (a full path, or empty) and the pattern of the files listed ("*.txt", or
  // empty for every file).
  std::string InitialName;
  std::string Pattern;
};

// A progress box with a Cancel button, open while the object lives.
class IProgress {
 public:
  virtual ~IProgress() = default;
  // done out of the total given when the box was opened.
  virtual void SetProgress(uint64_t done) = 0;
  virtual bool Cancelled() const = 0;
};

class IDialogHost {
 public:
  virtual ~IDialogHost() = default;

  // Runs the dialog modally with its controls filled from record. True when it closed with OK; only
  // then is record replaced by what the controls hold.
  virtual bool ExecDialog(const TDialogTemplate& dialog, TTransferRecord& record) = 0;
  // As ExecDialog, for a dialog with push buttons of its own beside OK and Cancel: the id of the
  // button that closed it (1 for OK), or 0 for Cancel and Escape. The record is replaced for any
  // button but Cancel.
  virtual int RunDialog(const TDialogTemplate& dialog, TTransferRecord& record) {
    return ExecDialog(dialog, record) ? 1 : 0;
  }

  // The file dialog. On OK, path is what the user chose or typed, unchanged, and the result is true;
  // on Cancel path is untouched.
  virtual bool RunFileDialog(const TFileDialogRequest& request, std::string& path) = 0;

  // Shows the help document (a file name beside the program) at its index. A document that cannot
  // be found or read is reported to the user by the host; nothing more happens.
  virtual void ShowHelp(std::string_view document) = 0;

  // The font dialog, offering the fixed-pitch faces: true on OK with family and pixelSize replaced
  // by the choice; on Cancel (or a host without one) false and both untouched.
  virtual bool ChooseFont(std::string& family, int& pixelSize) {
    (void)family;
    (void)pixelSize;
    return false;
  }

  // Opens a progress box titled caption, saying label, measuring up to total.
  virtual std::unique_ptr<IProgress> OpenProgress(std::string_view caption, std::string_view label,
                                                  uint64_t total) = 0;
};

// The help document that the build puts beside the program.
inline constexpr std::string_view HelpDocumentName = "tavlin-help.html";

}  // namespace tavlin
