/*
 * Answers dialogs from two queues that the Expect calls fill in advance, one for dialogs and one
 * for file dialogs. Each opened dialog takes the front step of its queue, and a missing or
 * mismatched step throws std::logic_error. Progress boxes need no step: they write to their entry
 * in Progress and report Cancel by the number of updates.
 */
#include "platform/testing/scripted_dialog_host.h"

#include <stdexcept>

namespace tavlin {

void TDialogEdits::Click(int radioId) {
  const TControlTemplate* button = Dialog.Find(radioId);
  if (!button || button->Kind != TControlKind::RadioButton)
    throw std::logic_error(Dialog.Name + " has no radio button " + std::to_string(radioId));
  // The whole group is cleared first, the clicked button included, so it has to be set afterwards.
  for (const auto& c : Dialog.Controls)
    if (c.Kind == TControlKind::RadioButton && c.Group == button->Group) Record.SetWord(c.Id, 0);
  Record.SetWord(radioId, 1);
}

void TDialogEdits::Type(int editId, std::string_view text) {
  const TControlTemplate* edit = Dialog.Find(editId);
  if (!edit || edit->Kind != TControlKind::Edit)
    throw std::logic_error(Dialog.Name + " has no edit " + std::to_string(editId));
  Record.SetText(editId, text);
}

void TScriptedDialogHost::ExpectDialog(std::string name, bool ok, TAction act) {
  // OK becomes button 1 and Cancel button 0, the values RunDialog returns.
  Dialogs.push_back({std::move(name), ok ? 1 : 0, std::move(act)});
}

void TScriptedDialogHost::ExpectDialogButton(std::string name, int button, TAction act) {
  Dialogs.push_back({std::move(name), button, std::move(act)});
}

void TScriptedDialogHost::ExpectFileDialog(TFileDialogForm form, std::optional<std::string> answer) {
  Files.push_back({form, std::move(answer)});
}

bool TScriptedDialogHost::ExecDialog(const TDialogTemplate& dialog, TTransferRecord& record) {
  // Any button other than 0 counts as OK here.
  return RunDialog(dialog, record) != 0;
}

int TScriptedDialogHost::RunDialog(const TDialogTemplate& dialog, TTransferRecord& record) {
  if (Dialogs.empty()) throw std::logic_error("unscripted dialog " + dialog.Name);
  TDialogStep step = std::move(Dialogs.front());
  // The step leaves the queue before its action runs, so a dialog opened from within the action
  // takes the next step.
  Dialogs.pop_front();
  if (step.Name != dialog.Name)
    throw std::logic_error("expected dialog " + step.Name + ", got " + dialog.Name);
  // Copied before the action runs, so Opened keeps the values the dialog started with.
  Opened.push_back({dialog.Name, record, dialog});
  // The user works on the controls; the record sees their values only if the dialog ends with OK.
  TTransferRecord controls = record;
  TDialogEdits edits(dialog, controls);
  if (step.Act) step.Act(edits);
  // Any nonzero button hands the edits back, not just OK; with 0 the caller's record stays as it
  // was.
  if (step.Button != 0) record = controls;
  return step.Button;
}

bool TScriptedDialogHost::RunFileDialog(const TFileDialogRequest& request, std::string& path) {
  if (Files.empty()) throw std::logic_error("unscripted file dialog " + request.Caption);
  TFileStep step = std::move(Files.front());
  Files.pop_front();
  if (step.Form != request.Form) throw std::logic_error("file dialog of the other form: " + request.Caption);
  FileRequests.push_back(request);
  // On Cancel the path is left untouched, though the request has been recorded.
  if (!step.Answer) return false;
  path = *step.Answer;
  return true;
}

namespace {

// Finds its log entry by index because Progress may reallocate when another box opens, which would
// leave a pointer to the entry dangling. It must not outlive the host that owns the vector.
class TScriptedProgress : public IProgress {
 public:
  TScriptedProgress(std::vector<TScriptedDialogHost::TProgressLog>& logs, std::size_t index,
                    const int& cancelAfter)
      : Logs(logs), Index(index), CancelAfter(cancelAfter) {}
  ~TScriptedProgress() override { Logs[Index].Open = false; }
  void SetProgress(uint64_t done) override { Logs[Index].Values.push_back(done); }
  bool Cancelled() const override {
    // Each box counts its own updates: with CancelAfter 2 it reports Cancel after the second
    // SetProgress, with 0 from the start, and with a negative value never.
    return CancelAfter >= 0 && Logs[Index].Values.size() >= static_cast<std::size_t>(CancelAfter);
  }

 private:
  std::vector<TScriptedDialogHost::TProgressLog>& Logs;
  std::size_t Index;
  const int& CancelAfter;
};

}  // namespace

std::unique_ptr<IProgress> TScriptedDialogHost::OpenProgress(std::string_view caption, std::string_view label,
                                                             uint64_t total) {
  Progress.push_back({std::string(caption), std::string(label), total, {}, true});
  // The entry is already in Progress here, so the callback can look at it.
  if (OnProgressOpened) OnProgressOpened();
  return std::make_unique<TScriptedProgress>(Progress, Progress.size() - 1, CancelAfter);
}

}  // namespace tavlin
