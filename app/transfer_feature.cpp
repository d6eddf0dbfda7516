/*
 * Runs one file transfer at a time over the window's line and tells the user how it goes. A menu
 * command, or a ZMODEM start the engine finds in received bytes, leads to Started, which names the
 * transfer in What. Received bytes then enter through FromLine, while repeated Poll calls carry
 * the transfer's own bytes to the port until Poll sees the end and hands the outcome to Ended.
 * With Transfers null, received bytes pass through unchanged and no transfer runs.
 */
#include "app/transfer_feature.h"

#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/ascii.h"

namespace tavlin {
namespace {

constexpr std::string_view kBoxCaption = "Transfer";
// The status line's figures change at most this often.
constexpr std::chrono::milliseconds kShowEvery{250};

const char* ProtocolName(TTransferProtocol protocol) {
  switch (protocol) {
    case TTransferProtocol::Zmodem: return "ZMODEM";
    case TTransferProtocol::Ymodem: return "YMODEM";
    case TTransferProtocol::Xmodem: return "XMODEM";
  }
  return "";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

TTransferKeys ReadTransferKeys(const TProfileText& iniFile, std::vector<std::string>& problems) {
  TTransferKeys keys;
  keys.DownloadFolder = GetPrivateProfileString(TransfersSection, "Download Folder", "", 4096, iniFile);
  // A missing key reads as "on". Text that is neither word leaves the struct's default, also on,
  // and is told in problems.
  const std::string automatic =
      GetPrivateProfileString(TransfersSection, "Automatic ZMODEM", "on", 16, iniFile);
  if (EqualsIgnoringAsciiCase(automatic, "on") || EqualsIgnoringAsciiCase(automatic, "off"))
    keys.AutomaticReceive = EqualsIgnoringAsciiCase(automatic, "on");
  else
    problems.push_back("[Transfers] Automatic ZMODEM=" + automatic + ": not on or off; the key is left out");
  return keys;
}

std::string ByteCountText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  char text[32];
  const double kib = static_cast<double>(bytes) / 1024;
  if (kib < 1024)
    std::snprintf(text, sizeof text, "%.1f KiB", kib);
  else
    std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024);
  return text;
}

std::string TransferProgressText(std::string_view what, const TTransferProgress& progress) {
  std::string text = std::string(what) + ":";
  if (progress.File.empty()) return text + " waiting for the other end (Cancel Transfer stops)";
  text += " " + progress.File + " " + ByteCountText(progress.Bytes);
  if (progress.Total) text += " of " + ByteCountText(*progress.Total);
  if (progress.Rate > 0) text += ", " + ByteCountText(static_cast<uint64_t>(progress.Rate)) + "/s";
  return text;
}

std::string TransferOutcomeText(std::string_view what, const TTransferOutcome& outcome,
                                std::string_view folder) {
  const std::string head = std::string(what) + " ";
  // The direction is read from the wording of what, so the names given to Started must keep
  // "receive" for incoming transfers; anything else is worded as sent.
  const bool receive = what.find("receive") != std::string_view::npos;
  std::string text;
  switch (outcome.State) {
    case TTransferState::Done:
      if (outcome.Files.empty()) return head + "done: no file";
      text = head + "done: " + Joined(outcome.Files);
      if (receive) text += " in " + std::string(folder);
      return text;
    case TTransferState::Cancelled: text = head + "cancelled"; break;
    case TTransferState::Failed:
      text = head + "failed" + (outcome.Reason.empty() ? std::string() : ": " + outcome.Reason);
      break;
    case TTransferState::Running: return head + "running";
  }
  // Only a cancelled or failed transfer gets here. Files finished before the stop are still told,
  // as in "YMODEM send cancelled; sent a.bin, b.bin".
  if (!outcome.Files.empty())
    text += "; " + std::string(receive ? "received " : "sent ") + Joined(outcome.Files);
  if (!outcome.PartFile.empty()) text += "; the partial file kept as " + outcome.PartFile;
  return text;
}

TTransferFeature::TTransferFeature(ILineTransfers* transfers, IWindowHost& host, IMessageBox& box,
                                   IDialogHost* dialogs, TStatusReport& status,
                                   std::function<void(const std::string&)> warn,
                                   std::function<void(bool)> saveAutomatic)
    : Transfers(transfers),
      Host(host),
      Box(box),
      Dialogs(dialogs),
      Status(status),
      Warn(std::move(warn)),
      SaveAutomatic(std::move(saveAutomatic)) {}

void TTransferFeature::ShowMenuState() {
  if (Transfers) Host.CheckMenuItem(CM_AUTOZMODEM, Transfers->AutomaticReceive());
}

bool TTransferFeature::Command(int command) {
  // The range test relies on the nine command numbers being consecutive. Without an engine a
  // command in the range still counts as handled.
  if (command < CM_SENDZMODEM || command > CM_AUTOZMODEM) return false;
  if (!Transfers) return true;
  switch (command) {
    case CM_SENDZMODEM: StartSend(TTransferProtocol::Zmodem); break;
    case CM_SENDYMODEM: StartSend(TTransferProtocol::Ymodem); break;
    case CM_SENDXMODEM: StartSend(TTransferProtocol::Xmodem); break;
    case CM_RECEIVEZMODEM: StartReceive(TTransferProtocol::Zmodem); break;
    case CM_RECEIVEYMODEM: StartReceive(TTransferProtocol::Ymodem); break;
    case CM_RECEIVEXMODEM: StartReceive(TTransferProtocol::Xmodem); break;
    case CM_RAWSEND: StartRawSend(); break;
    case CM_CANCELTRANSFER:
      if (ILineTransfer* running = Transfers->Current()) {
        // Cancelling does not finish the transfer here: it stays current, and What stays set,
        // until a later Poll sees it ended.
        running->Cancel();
        Status.ShowTransfer(What + ": cancelling");
      }
      break;
    case CM_AUTOZMODEM: {
      const bool on = !Transfers->AutomaticReceive();
      Transfers->SetAutomaticReceive(on);
      ShowMenuState();
      if (SaveAutomatic) SaveAutomatic(on);
      break;
    }
    default: break;
  }
  return true;
}

// path goes in as the place where the dialog starts and comes back as the choice. A running
// transfer is refused before the dialog opens, so nobody picks a file in vain.
bool TTransferFeature::ChooseFile(std::string_view caption, TFileDialogForm form, std::string& path) {
  if (!Dialogs) return false;
  if (Running()) {
    Box.MessageBox("A transfer is running: cancel it first.", kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  TFileDialogRequest request{form, std::string(caption), path, ""};
  return Dialogs->RunFileDialog(request, path) && !path.empty();
}

void TTransferFeature::StartSend(TTransferProtocol protocol) {
  std::string path = LastFolder;
  const std::string caption = std::string("Send by ") + ProtocolName(protocol);
  if (!ChooseFile(caption, TFileDialogForm::Open, path)) return;
  LastFolder = std::filesystem::path(path).parent_path().string();
  // The slash marks the text as a folder for the next dialog: "/home/u/a.bin" leaves "/home/u/". A
  // bare name has no parent, and adding a slash to that would mean the root.
  if (!LastFolder.empty()) LastFolder += '/';
  std::string failure;
  const bool ok = Transfers->Send(protocol, {path}, failure);
  Started(ok, std::string(ProtocolName(protocol)) + " send", failure);
}

void TTransferFeature::StartReceive(TTransferProtocol protocol) {
  std::string name;
  if (protocol == TTransferProtocol::Xmodem) {
    // XMODEM carries no name: the user gives one, and the file lands in the download folder all
    // the same, as every received file does.
    std::string path = Transfers->DownloadFolder() + "/";
    if (!ChooseFile("Receive by XMODEM into the download folder as", TFileDialogForm::Save, path)) return;
    // Only the last part of the choice counts: "/tmp/x.bin" is received as "x.bin".
    name = std::filesystem::path(path).filename().string();
  } else if (Running()) {
    Box.MessageBox("A transfer is running: cancel it first.", kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::string failure;
  const bool ok = Transfers->Receive(protocol, name, failure);
  Started(ok, std::string(ProtocolName(protocol)) + " receive", failure);
}

void TTransferFeature::StartRawSend() {
  std::string path = LastFolder;
  if (!ChooseFile("Raw Send", TFileDialogForm::Open, path)) return;
  std::string failure;
  const bool ok = Transfers->RawSend(path, failure);
  Started(ok, "Raw send", failure);
}

// Each start reports here. A failure leaves What alone; a success sets it for the progress and
// outcome texts, and resets LastShown so that the previous transfer's last update cannot delay the
// first one of this transfer.
void TTransferFeature::Started(bool ok, std::string what, const std::string& failure) {
  if (!ok) {
    Box.MessageBox("Cannot start the " + what + ":\n" + failure + ".", kBoxCaption,
                   MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  What = std::move(what);
  LastShown = {};
}

std::string TTransferFeature::FromLine(std::string_view bytes) {
  if (!Transfers) return std::string(bytes);
  // The engine may begin an automatic receive inside its FromLine, without StartReceive. Comparing
  // Running before and after catches that, so What is set before Poll shows any progress.
  const bool before = Running();
  std::string text = Transfers->FromLine(bytes);
  if (!before && Running()) Started(true, "ZMODEM receive", {});
  if (const std::string why = Transfers->TakeStartFailure(); !why.empty()) {
    Status.ShowTransfer("ZMODEM receive not started: " + why);
    if (Warn) Warn("the host's ZMODEM send was not received: " + why);
  }
  return text;
}

bool TTransferFeature::LineFull() const {
  if (!Transfers) return false;
  ILineTransfer* running = Transfers->Current();
  return running && !running->TakesLine();
}

bool TTransferFeature::Poll(TPortLink& port, std::string& forTerminal) {
  ILineTransfer* running = Transfers ? Transfers->Current() : nullptr;
  if (!running) return false;
  // A line that went away takes the transfer with it: the program is stopped rather than left
  // waiting for its timeouts.
  if (!port.IsOpen()) running->Cancel();
  running->Pump();
  // What was for a line that is gone goes with it, as the transmit queue's bytes do: the transfer
  // then ends once its program has.
  if (!port.IsOpen() && !running->ToLine().empty()) running->Sent(running->ToLine().size());
  bool moved = false;
  // The port may take only part: of 1000 bytes it might accept 600, which Sent reports before
  // ToLine is asked again. When it takes none the loop stops, and the rest waits for the next
  // Poll.
  for (std::string_view out = running->ToLine(); !out.empty() && port.IsOpen(); out = running->ToLine()) {
    const std::size_t taken = port.Write(out);
    if (taken == 0) break;
    running->Sent(taken);
    moved = true;
  }
  if (running->Ended()) {
    // Finish comes after the last write of this pass, and running is not used after it.
    // forTerminal is set only here, and the result is true even if no byte moved, so the caller
    // looks again.
    if (std::optional<TTransferOutcome> outcome = Transfers->Finish()) {
      forTerminal = outcome->Leftover;
      Ended(*outcome);
    }
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  // Only the display is held to the interval; pumping and writing happen at every call.
  if (now - LastShown >= kShowEvery) {
    LastShown = now;
    Status.ShowTransfer(TransferProgressText(What, running->Progress()));
  }
  return moved;
}

void TTransferFeature::Ended(const TTransferOutcome& outcome) {
  const std::string text = TransferOutcomeText(What, outcome, Transfers->DownloadFolder());
  Status.ShowTransfer(text);
  if (Warn) {
    if (outcome.State == TTransferState::Failed) Warn(text);
    for (const std::string& note : outcome.Notes) Warn(What + ": " + note);
  }
  // What is cleared last because the outcome text and the notes above are built from it.
  What.clear();
}

void TTransferFeature::Abandon(TPortLink& port) {
  ILineTransfer* running = Transfers ? Transfers->Current() : nullptr;
  if (!running) return;
  running->Cancel();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::string after;
  // Poll does the remaining work, including the finish that makes Running false. The 10 ms sleep
  // applies only when nothing moved, and the deadline ends the wait even if the transfer has not
  // ended. Text left in after is dropped.
  while (Running() && std::chrono::steady_clock::now() < giveUp) {
    if (!Poll(port, after)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<std::chrono::milliseconds> TTransferFeature::WakeAfter() const {
  if (!Running()) return std::nullopt;
  return PumpInterval;
}

std::vector<pollfd> TTransferFeature::Watches() const {
  ILineTransfer* running = Transfers ? Transfers->Current() : nullptr;
  return running ? running->Watches() : std::vector<pollfd>{};
}

}  // namespace tavlin
