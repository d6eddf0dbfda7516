/*
 * Builds the argument list of one transfer: the program chosen by protocol and direction, then its
 * options, then the file names behind "--".
 */
#include "comm/file_transfer.h"

namespace tavlin {

std::vector<std::string> TransferCommand(const TTransferRequest& request) {
  const bool send = request.Direction == TTransferDirection::Send;
  std::vector<std::string> argv;
  switch (request.Protocol) {
    case TTransferProtocol::Zmodem: argv = {send ? "sz" : "rz"}; break;
    case TTransferProtocol::Ymodem: argv = {send ? "sb" : "rb"}; break;
    case TTransferProtocol::Xmodem: argv = {send ? "sx" : "rx"}; break;
  }
  argv.push_back("--binary");
  if (!send) {
    argv.push_back("--restricted");
    argv.push_back(request.Overwrite ? "--overwrite" : "--rename");
  }
  // A name that begins with "-" is a file, not an option.
  argv.push_back("--");
  // A ZMODEM or YMODEM receive ignores Files even when it is filled. An XMODEM receive of a.bin
  // gives rx --binary --restricted --rename -- a.bin.
  const bool names = send || request.Protocol == TTransferProtocol::Xmodem;
  if (names) argv.insert(argv.end(), request.Files.begin(), request.Files.end());
  if (argv.back() == "--") argv.pop_back();
  return argv;
}

}  // namespace tavlin
