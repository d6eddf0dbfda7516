#include "platform/posix/transfer/transfer_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

// What waits for the line before the program is read no further (it then waits, as on a slow line).
constexpr std::size_t OutLimit = 256 << 10;
// What waits for the program before the line is read no further.
constexpr std::size_t InLimit = 1 << 20;
// After a Cancel, how long the program has to hear the cancel and end by itself, then after SIGTERM.
constexpr auto CancelGrace = std::chrono::seconds(2);
constexpr auto TermGrace = std::chrono::seconds(2);
// ZFIN as a hex header: ZPAD ZPAD ZDLE 'B' and the type 08.
constexpr std::string_view ZfinHeader =
    "**\x18"
    "B08";
// How long the line stays quiet after both ZFINs before rz is given the "OO".
constexpr std::size_t LeftoverKept = 64 << 10;
constexpr auto OverAndOutWait = std::chrono::milliseconds(500);

// A write to a pipe whose reader has gone fails with EPIPE instead of killing the process: SIGPIPE
// is held for this thread during the write, and one it raised is taken before it is let through.
ssize_t WriteNoSignal(int fd, const char* data, std::size_t size) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const ssize_t n = ::write(fd, data, size);
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    const timespec none{0, 0};
    while (::sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + ::strsignal(WTERMSIG(status));
  return "ended";
}

bool SameEntry(const struct stat& a, ino_t inode, off_t size, const timespec& modified) {
  return a.st_ino == inode && a.st_size == size && a.st_mtim.tv_sec == modified.tv_sec &&
         a.st_mtim.tv_nsec == modified.tv_nsec;
}

}  // namespace

TTransferSession::~TTransferSession() = default;

TTransferSession::TListing TTransferSession::List(const fs::path& folder) {
  TListing listing;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return listing;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    listing[name] = {st.st_ino, st.st_size, st.st_mtim};
  }
  ::closedir(dir);
  return listing;
}

bool TTransferSession::Start(const TTransferRequest& request, const fs::path& folder,
                             std::string_view firstBytes, std::string& failure) {
  Request = request;
  const bool receive = request.Direction == TTransferDirection::Receive;
  TChildStart start;
  start.Argv = TransferCommand(request);
  // Progress and the reason for a failure come from the messages.
  start.Argv.insert(start.Argv.begin() + 1, "-vv");
  if (receive) {
    if (folder.empty() || !fs::is_directory(folder)) {
      failure = "no download folder: " + folder.string();
      return false;
    }
    Folder = folder;
    start.WorkingDirectory = folder;
    Before = List(folder);
  }
  if (!Child.Start(start, failure)) return false;
  In.assign(firstBytes);
  Result.State = TTransferState::Running;
  return true;
}

void TTransferSession::FromLine(std::string_view bytes) {
  if (Finished || Cancelling || InputClosed || HostCancelled) {
    Result.Leftover.append(bytes);
    if (Result.Leftover.size() > LeftoverKept)
      Result.Leftover.erase(0, Result.Leftover.size() - LeftoverKept);
    return;
  }
  if (Request.Protocol == TTransferProtocol::Zmodem && Request.Direction == TTransferDirection::Receive) {
    // ZMODEM escapes every CAN in its frames, so five in a row are the host's cancel.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      HostCans = bytes[i] == '\x18' ? HostCans + 1 : 0;
      if (HostCans == 5) {
        HostCancelled = true;
        KeepPart();
        In.append(bytes);
        WriteInput();
        return;
      }
    }
  }
  In.append(bytes);
  LastFromLine = Clock::now();
  WatchForEnd(bytes, true);
}

void TTransferSession::WatchForEnd(std::string_view bytes, bool fromHost) {
  if (Request.Protocol != TTransferProtocol::Zmodem || Request.Direction != TTransferDirection::Receive)
    return;
  std::size_t& matched = fromHost ? HostFin : OurFin;
  for (char c : bytes) {
    if (c == ZfinHeader[matched]) {
      if (++matched == ZfinHeader.size()) {
        (fromHost ? HostFinished : WeFinished) = true;
        matched = 0;
      }
    } else {
      matched = c == '*' ? (matched == 2 ? 2 : 1) : 0;
    }
  }
}

bool TTransferSession::TakesLine() const { return In.size() < InLimit; }

std::string_view TTransferSession::ToLine() const { return std::string_view(Out).substr(OutSent); }

void TTransferSession::Sent(std::size_t count) {
  OutSent += std::min(count, Out.size() - OutSent);
  if (OutSent == Out.size()) {
    Out.clear();
    OutSent = 0;
  } else if (OutSent > OutLimit) {
    Out.erase(0, OutSent);
    OutSent = 0;
  }
}

std::vector<pollfd> TTransferSession::Watches() const {
  std::vector<pollfd> watches;
  if (Finished) return watches;
  if (!OutputClosed && (Cancelling || Out.size() - OutSent < OutLimit))
    watches.push_back({Child.Output(), POLLIN, 0});
  if (!MessagesClosed) watches.push_back({Child.Messages(), POLLIN, 0});
  if (!InputClosed && !In.empty()) watches.push_back({Child.Input(), POLLOUT, 0});
  return watches;
}

void TTransferSession::ReadMessages() {
  char buffer[4096];
  while (!MessagesClosed) {
    const ssize_t n = ::read(Child.Messages(), buffer, sizeof buffer);
    if (n > 0) {
      Messages.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      MessagesClosed = true;
    } else if (errno == EAGAIN) {
      break;
    }
  }
  const TTransferProgress& now = Messages.Progress();
  if (now.FilesStarted != FilesSeen) {
    FilesSeen = now.FilesStarted;
    Started.push_back(now.File);
    FileBegan = Clock::now();
  }
}

void TTransferSession::ReadOutput() {
  char buffer[65536];
  while (!OutputClosed && (Cancelling || Out.size() - OutSent < OutLimit)) {
    const ssize_t n = ::read(Child.Output(), buffer, sizeof buffer);
    if (n > 0) {
      // After a Cancel only the cancel goes to the line.
      if (!Cancelling) {
        Out.append(buffer, static_cast<std::size_t>(n));
        WatchForEnd(std::string_view(buffer, static_cast<std::size_t>(n)), false);
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      OutputClosed = true;
    } else if (errno == EAGAIN) {
      break;
    }
  }
}

void TTransferSession::WriteInput() {
  while (!InputClosed && !In.empty()) {
    const ssize_t n = WriteNoSignal(Child.Input(), In.data(), In.size());
    if (n > 0) {
      In.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else {
      // The program no longer reads: what the line still brings is not its.
      InputClosed = true;
      In.clear();
    }
  }
}

void TTransferSession::Pump() {
  if (Finished) return;
  ReadMessages();
  ReadOutput();
  WriteInput();
  if (Cancelling) {
    const auto waited = Clock::now() - CancelAt;
    if (!Stopped && waited > CancelGrace) {
      Child.Stop();
      Stopped = true;
    }
    if (!Killed && waited > CancelGrace + TermGrace && !Child.Poll()) {
      ::kill(Child.Pid(), SIGKILL);
      Killed = true;
    }
  }
  if (HostFinished && WeFinished && !OverGiven && In.empty() && !Cancelling &&
      Clock::now() - LastFromLine > OverAndOutWait) {
    OverGiven = true;
    In = "OO";
    WriteInput();
  }
  const std::optional<int> status = Child.Poll();
  if (!status) return;
  // The program has ended: what it wrote last is still read, then the transfer is done with.
  ReadMessages();
  ReadOutput();
  Finish(*status);
}

TTransferProgress TTransferSession::Progress() const {
  TTransferProgress progress = Messages.Progress();
  const double seconds = std::chrono::duration<double>(Clock::now() - FileBegan).count();
  if (progress.FilesStarted > 0 && seconds > 0) progress.Rate = static_cast<double>(progress.Bytes) / seconds;
  return progress;
}

void TTransferSession::Cancel() {
  if (Finished || Cancelling) return;
  Cancelling = true;
  CancelAt = Clock::now();
  // The far end is told to stop, instead of whatever was on its way; the program is told as well,
  // so that it ends as it does when the far end cancels.
  Out.assign(TransferCancel);
  OutSent = 0;
  KeepPart();
  In.assign(TransferCancel);
  WriteInput();
}

// rz removes the file it is cancelled in: before it hears of the cancel, the file gets a second
// name, NAME.part (never over a file that is there), which stays when rz removes the first.
void TTransferSession::KeepPart() {
  if (Request.Direction != TTransferDirection::Receive || !PartName.empty()) return;
  std::string file = !Started.empty() ? Started.back() : std::string();
  if (Request.Protocol == TTransferProtocol::Xmodem && !Request.Files.empty()) file = Request.Files[0];
  if (file.empty() || file.find('/') != std::string::npos || Before.count(file)) return;
  for (int i = 0; i < 1000; ++i) {
    const std::string part = file + ".part" + (i ? "." + std::to_string(i) : "");
    if (::linkat(AT_FDCWD, (Folder / file).c_str(), AT_FDCWD, (Folder / part).c_str(), 0) == 0) {
      PartName = part;
      PartOf = file;
      return;
    }
    if (errno != EEXIST) return;
  }
}

bool TTransferSession::Ended() const { return Finished && OutSent == Out.size(); }

void TTransferSession::Finish(int status) {
  Finished = true;
  In.clear();
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (Cancelling) {
    Result.State = TTransferState::Cancelled;
  } else if (succeeded) {
    Result.State = TTransferState::Done;
  } else if (HostCancelled) {
    Result.State = TTransferState::Failed;
    Result.Reason = "the host cancelled the transfer";
  } else {
    Result.State = TTransferState::Failed;
    // The host may still be sending or waiting: it is told to stop.
    Out.append(TransferCancel);
    const std::string& last = Messages.LastMessage();
    Result.Reason = Request.Direction == TTransferDirection::Send ? "sending" : "receiving";
    Result.Reason += " failed (" + StatusText(status) + ")";
    if (!last.empty()) Result.Reason += ": " + last;
  }
  if (Request.Direction == TTransferDirection::Send) {
    Result.Files = Request.Files;
    return;
  }
  CheckFolder();
}

// What the program left in the download folder: the files it made, anything it should not have
// made (lrzsz makes plain files only), a file that was there and changed, and a partial file.
void TTransferSession::CheckFolder() {
  const TListing after = List(Folder);
  std::vector<std::string> made;
  for (const auto& [name, entry] : after) {
    struct stat st;
    if (::fstatat(AT_FDCWD, (Folder / name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const auto was = Before.find(name);
    if (was == Before.end() || was->second.Inode != st.st_ino) {
      if (!S_ISREG(st.st_mode)) {
        Result.Notes.push_back("not a plain file: " + name);
        continue;
      }
      made.push_back(name);
    } else if (!Request.Overwrite &&
               !SameEntry(st, was->second.Inode, was->second.Size, was->second.Modified)) {
      Result.Notes.push_back("changed though it was there before: " + name);
    }
  }
  Result.Files = made;
  if (!PartName.empty()) {
    // The part kept at the cancel: the first name goes if rz left it.
    std::erase(Result.Files, PartName);
    struct stat first, part;
    if (::stat((Folder / PartOf).c_str(), &first) == 0 && ::stat((Folder / PartName).c_str(), &part) == 0 &&
        first.st_ino == part.st_ino)
      ::unlink((Folder / PartOf).c_str());
    std::erase(Result.Files, PartOf);
    Result.PartFile = PartName;
    return;
  }
  if (Result.State == TTransferState::Done || made.empty()) return;

  // The file under way when the transfer stopped: the one the messages named last, when it landed
  // as a new file (the name is as it landed, after a rename); an XMODEM receive names its one file.
  std::string partial;
  auto isMade = [&](const std::string& name) {
    return std::find(made.begin(), made.end(), name) != made.end();
  };
  if (!Started.empty() && isMade(Started.back())) {
    partial = Started.back();
    const TTransferProgress& progress = Messages.Progress();
    // A file the messages saw whole is no partial one (the transfer stopped between files).
    if (progress.Total && progress.Bytes == *progress.Total &&
        after.at(partial).Size == static_cast<off_t>(*progress.Total))
      partial.clear();
  } else if (Request.Protocol == TTransferProtocol::Xmodem && !Request.Files.empty() &&
             isMade(Request.Files[0])) {
    partial = Request.Files[0];
  } else if (Started.empty() && made.size() == 1) {
    partial = made[0];
  }
  if (partial.empty()) return;
  for (int i = 0; i < 1000; ++i) {
    const std::string part = partial + ".part" + (i ? "." + std::to_string(i) : "");
    // Never over a file that is there: RENAME_NOREPLACE fails instead.
    if (::renameat2(AT_FDCWD, (Folder / partial).c_str(), AT_FDCWD, (Folder / part).c_str(),
                    RENAME_NOREPLACE) == 0) {
      Result.PartFile = part;
      std::erase(Result.Files, partial);
      return;
    }
    if (errno != EEXIST) break;
  }
  Result.Notes.push_back("could not rename the partial file " + partial);
}

}  // namespace tavlin
