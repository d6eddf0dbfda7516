#pragma once
// A dialog host for tests: each dialog, file dialog and progress box the code opens is answered from
// a script written in advance, and everything shown is recorded.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_host.h"

namespace tavlin {

// What a scripted user does inside an open dialog: the controls behave as the real ones do (a radio
// click clears the rest of its group, an edit takes only what its field holds).
class TDialogEdits {
 public:
  TDialogEdits(const TDialogTemplate& dialog, TTransferRecord& record) : Dialog(dialog), Record(record) {}

  void Click(int radioId);
  void Type(int editId, std::string_view text);  // replaces the edit's whole text
  void Clear(int editId) { Type(editId, {}); }

  const TDialogTemplate& Dialog;
  TTransferRecord& Record;
};

class TScriptedDialogHost : public IDialogHost {
 public:
  using TAction = std::function<void(TDialogEdits&)>;

  // The next dialog must be the template of this name; act runs on its controls, then it closes with
  // OK or Cancel.
  void ExpectDialog(std::string name, bool ok, TAction act = {});
  // The same, closed with the push button of this id (0: Cancel), for RunDialog.
  void ExpectDialogButton(std::string name, int button, TAction act = {});
  // The next file dialog must be of this form; it answers with the path, or cancels with nullopt.
  void ExpectFileDialog(TFileDialogForm form, std::optional<std::string> answer);
  // Progress boxes report Cancel once they have been updated this many times (boxes open already
  // included).
  void CancelProgressAfter(int updates) { CancelAfter = updates; }
  // Called as a progress box opens.
  std::function<void()> OnProgressOpened;

  bool ExecDialog(const TDialogTemplate& dialog, TTransferRecord& record) override;
  int RunDialog(const TDialogTemplate& dialog, TTransferRecord& record) override;
  bool RunFileDialog(const TFileDialogRequest& request, std::string& path) override;
  void ShowHelp(std::string_view document) override { HelpShown.emplace_back(document); }
  std::unique_ptr<IProgress> OpenProgress(std::string_view caption, std::string_view label,
                                          uint64_t total) override;

  // True when every scripted answer was used.
  bool ScriptDone() const { return Dialogs.empty() && Files.empty(); }

  struct TOpened {
    std::string Name;
    TTransferRecord Shown;     // the record as the dialog opened with it
    TDialogTemplate Template;  // the dialog as shown (one built at run time has its own texts)
  };
  struct TProgressLog {
    std::string Caption, Label;
    uint64_t Total = 0;
    std::vector<uint64_t> Values;
    bool Open = true;
  };
  std::vector<TOpened> Opened;
  std::vector<TFileDialogRequest> FileRequests;
  std::vector<std::string> HelpShown;
  std::vector<TProgressLog> Progress;

 private:
  struct TDialogStep {
    std::string Name;
    int Button;  // 1 OK, 0 Cancel, another push button's id
    TAction Act;
  };
  struct TFileStep {
    TFileDialogForm Form;
    std::optional<std::string> Answer;
  };
  std::deque<TDialogStep> Dialogs;
  std::deque<TFileStep> Files;
  int CancelAfter = -1;
};

}  // namespace tavlin
