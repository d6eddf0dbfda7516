/*
 * Holds at most one transfer for the line and routes the received bytes. With no transfer they
 * pass through the ZMODEM splitter, which may start a receive; with one they go to it, or back to
 * the caller as text during a raw send. Receive, Send and RawSend refuse while a transfer is held,
 * and an ended one is held until Finish takes its outcome, so Finish has to come before the next
 * start.
 */
#include "platform/posix/transfer/line_transfers.h"

#include "platform/posix/transfer/download_folder.h"
#include "platform/posix/transfer/raw_send.h"
#include "platform/posix/transfer/transfer_session.h"

namespace tavlin {

std::string TLineTransfers::FromLine(std::string_view bytes) {
  if (Transfer) {
    if (PassesText) return std::string(bytes);
    Transfer->FromLine(bytes);
    return {};
  }
  TZmodemSplitter::TSplit split = Splitter.Split(bytes);
  if (split.Start == TZmodemStart::HostReceives) {
    HostWaiting = true;
    return std::string(bytes);
  }
  if (split.Start != TZmodemStart::HostSends || !Settings.AutomaticReceive) return std::string(bytes);
  // Once the receive has started, the caller gets just this text to show, and split.Transfer goes
  // to the session as its first bytes.
  std::string text(split.Text);
  std::string failure;
  if (!StartReceive(TTransferProtocol::Zmodem, {}, split.Transfer, failure)) {
    // Nothing was started: the host's bytes are shown as they came, and why is told.
    StartFailure = failure;
    return std::string(bytes);
  }
  return text;
}

bool TLineTransfers::StartReceive(TTransferProtocol protocol, const std::string& xmodemName,
                                  std::string_view firstBytes, std::string& failure) {
  if (Transfer) {
    failure = "a transfer is running already";
    return false;
  }
  std::string why;
  if (!MakeDownloadFolder(Settings.DownloadFolder, why)) {
    failure = "download folder " + Settings.DownloadFolder.string() + ": " + why;
    return false;
  }
  TTransferRequest request{protocol, TTransferDirection::Receive, {}, Settings.Overwrite};
  if (protocol == TTransferProtocol::Xmodem) {
    // XMODEM carries no file name, so the caller gives one. It must stay inside the download
    // folder: "../x" is refused for its slash, ".." by name.
    if (xmodemName.empty() || xmodemName.find('/') != std::string::npos || xmodemName == "." ||
        xmodemName == "..") {
      failure = "XMODEM needs a plain file name to write";
      return false;
    }
    request.Files = {xmodemName};
  }
  auto session = std::make_unique<TTransferSession>();
  // Transfer is set only after a successful start, so a refused session is dropped here and the
  // line stays free.
  if (!session->Start(request, Settings.DownloadFolder, firstBytes, failure)) return false;
  Transfer = std::move(session);
  PassesText = false;
  return true;
}

bool TLineTransfers::Receive(TTransferProtocol protocol, const std::string& xmodemName,
                             std::string& failure) {
  return StartReceive(protocol, xmodemName, {}, failure);
}

bool TLineTransfers::Send(TTransferProtocol protocol, const std::vector<std::string>& files,
                          std::string& failure) {
  if (Transfer) {
    failure = "a transfer is running already";
    return false;
  }
  // XMODEM needs exactly one file, so none and two get the same message.
  if (files.empty() || (protocol == TTransferProtocol::Xmodem && files.size() != 1)) {
    failure = protocol == TTransferProtocol::Xmodem ? "XMODEM sends one file" : "no file to send";
    return false;
  }
  auto session = std::make_unique<TTransferSession>();
  if (!session->Start({protocol, TTransferDirection::Send, files, false}, {}, {}, failure)) return false;
  Transfer = std::move(session);
  PassesText = false;
  return true;
}

bool TLineTransfers::RawSend(const std::string& file, std::string& failure) {
  if (Transfer) {
    failure = "a transfer is running already";
    return false;
  }
  auto raw = std::make_unique<TRawSend>();
  if (!raw->Start(file, failure)) return false;
  Transfer = std::move(raw);
  PassesText = true;
  return true;
}

std::optional<TTransferOutcome> TLineTransfers::Finish() {
  if (!Transfer || !Transfer->Ended()) return std::nullopt;
  // Outcome gives a reference, so it is copied before the reset destroys the transfer.
  TTransferOutcome outcome = Transfer->Outcome();
  Transfer.reset();
  // A start split by the transfer is forgotten: the next one is looked for afresh.
  Splitter = {};
  return outcome;
}

}  // namespace tavlin
