#include "platform/qt/qt_dialog_host.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QProgressDialog>

#include "platform/install_layout.h"
#include "platform/qt/template_dialog.h"

namespace tavlin {

namespace {

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Paths are bytes on Linux; the file system's own encoding turns them into text and back.
QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Icons and type names from a file's name and kind alone. Qt's own provider guesses types by reading a
// file's first bytes, and a read of some files never ends (/proc/kmsg, a FIFO): no folder may hang the
// dialog.
class TNameOnlyIconProvider final : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    if (!info.isFile()) return QStringLiteral("Special file");
    // The bare name: the database is given nothing it could open.
    const QMimeType mime = Mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.isDefault() ? QStringLiteral("File") : mime.comment();
  }

 private:
  QMimeDatabase Mimes;
};

class TQtProgress : public IProgress {
 public:
  TQtProgress(QWidget* owner, std::string_view caption, std::string_view label, uint64_t total)
      : Total(total), Box(Text(label), QStringLiteral("Cancel"), 0, Steps, owner) {
    Box.setWindowTitle(Text(caption));
    Box.setWindowModality(Qt::WindowModal);
    Box.setMinimumDuration(0);  // the dump opens this box only once it has taken a while
    Box.setAutoClose(false);
    Box.setAutoReset(false);
    Box.setValue(0);
    Box.show();
  }
  void SetProgress(uint64_t done) override {
    const uint64_t step = Total ? std::min<uint64_t>(done, Total) * Steps / Total : 0;
    Box.setValue(static_cast<int>(step));
  }
  bool Cancelled() const override { return Box.wasCanceled(); }

 private:
  static constexpr int Steps = 1000;
  uint64_t Total;
  QProgressDialog Box;
};

}  // namespace

TQtDialogHost::TQtDialogHost(QWidget* owner, IMessageBox& box, QString helpDirectory)
    : Owner(owner), Box(box), HelpDirectory(std::move(helpDirectory)) {}

TQtDialogHost::~TQtDialogHost() { delete Help.data(); }

bool TQtDialogHost::ExecDialog(const TDialogTemplate& dialog, TTransferRecord& record) {
  TTemplateDialog box(dialog, Owner);
  box.Fill(record);
  if (box.exec() != QDialog::Accepted) return false;
  box.ReadBack(record);
  return true;
}

int TQtDialogHost::RunDialog(const TDialogTemplate& dialog, TTransferRecord& record) {
  TTemplateDialog box(dialog, Owner);
  box.Fill(record);
  // OK accepts (1), Cancel and Escape reject (0), any other button ends the dialog with its id.
  const int result = box.exec();
  if (result == QDialog::Rejected) return 0;
  box.ReadBack(record);
  return result;
}

bool TQtDialogHost::RunFileDialog(const TFileDialogRequest& request, std::string& path) {
  TNameOnlyIconProvider icons;  // outlives the dialog that uses it
  QFileDialog box(Owner, Text(request.Caption));
  // Qt's own dialog looks and behaves the same on every desktop and under test.
  box.setOption(QFileDialog::DontUseNativeDialog);
  // The save replaces an existing file, as the command always has.
  box.setOption(QFileDialog::DontConfirmOverwrite);
  box.setAcceptMode(request.Form == TFileDialogForm::Save ? QFileDialog::AcceptSave
                                                          : QFileDialog::AcceptOpen);
  // A typed name that does not exist still comes back, so the command can say "File not Found!".
  box.setFileMode(QFileDialog::AnyFile);
  box.setIconProvider(&icons);
  if (!request.Pattern.empty()) box.setNameFilters({Text(request.Pattern), QStringLiteral("*")});
  // A pattern lists the working folder, as a name without a folder means a file there; not the folder
  // that any Qt program visited last.
  box.setDirectory(QDir::currentPath());
  if (!request.InitialName.empty()) box.selectFile(PathText(request.InitialName));
  if (box.exec() != QDialog::Accepted) return false;
  const QStringList chosen = box.selectedFiles();
  if (chosen.isEmpty()) return false;
  path = QFile::encodeName(chosen.first()).toStdString();
  return true;
}

void TQtDialogHost::ShowHelp(std::string_view document) {
  const QString directory = HelpDirectory.isEmpty() ? PathText(DataDirectory().string()) : HelpDirectory;
  const QString path = QDir(directory).filePath(Text(document));
  if (!Help) Help = new THelpViewer(Owner);
  QString error;
  if (!Help->Open(path, error)) {
    Box.MessageBox(("The help file " + path + " cannot be opened: " + error + ".").toStdString(), "Help",
                   MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  Help->show();
  Help->raise();
  Help->activateWindow();
}

std::unique_ptr<IProgress> TQtDialogHost::OpenProgress(std::string_view caption, std::string_view label,
                                                       uint64_t total) {
  return std::make_unique<TQtProgress>(Owner, caption, label, total);
}

}  // namespace tavlin
