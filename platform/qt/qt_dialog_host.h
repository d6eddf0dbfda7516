#pragma once
// The dialog host of the Qt window: template dialogs, the file dialog, the help window and the
// progress box, all owned by the terminal window.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/dialog_host.h"
#include "platform/message_box.h"
#include "platform/qt/help_viewer.h"

namespace tavlin {

class TQtDialogHost : public IDialogHost {
 public:
  // helpDirectory: where the help document lies; empty means the installation's data folder.
  TQtDialogHost(QWidget* owner, IMessageBox& box, QString helpDirectory = {});
  ~TQtDialogHost() override;
  // The window that owns the dialogs, once it exists.
  void SetOwner(QWidget* owner) { Owner = owner; }

  bool ExecDialog(const TDialogTemplate& dialog, TTransferRecord& record) override;
  int RunDialog(const TDialogTemplate& dialog, TTransferRecord& record) override;
  bool RunFileDialog(const TFileDialogRequest& request, std::string& path) override;
  void ShowHelp(std::string_view document) override;
  bool ChooseFont(std::string& family, int& pixelSize) override;  // qt_fonts_dialog.cpp
  std::unique_ptr<IProgress> OpenProgress(std::string_view caption, std::string_view label,
                                          uint64_t total) override;

  // The help window once Help was shown, else nullptr.
  THelpViewer* HelpWindow() const { return Help.data(); }

 private:
  QWidget* Owner;
  IMessageBox& Box;
  QString HelpDirectory;
  QPointer<THelpViewer> Help;
};

}  // namespace tavlin
