// tavlin-hz against ICU's uconv on 50 MB of HZ text, 60 % of it in Chinese runs: decoding the
// HZ and encoding its UTF-8, each program run as a user would, file in, /dev/null out. The text
// is made here: lines of about 70 bytes, English words and numbers between runs of 2 to 24
// GB2312 characters drawn with the skewed frequencies of real text (rank r weighs 1/r), every
// run closed before the next ASCII byte (uconv refuses "~}~{"). Before the clock starts, both
// programs' decodings must be the same bytes, and tavlin-hz's encoding must give back the HZ.
//
// Then tavlin-hz on input full of faults under --errors replace, against itself on the clean
// texts (a fault's message is made only when it is shown): the text in GB2312's 8-bit form, the
// usual mistake, given to both directions (over half its bytes are faults either way), and, for
// the figure only, the texts with every fourth byte made 0xFF, which no branch predicts. The
// times are whole runs; the inputs' sizes differ, so each line also gives the time per input byte.
//
//   bench-hz [--bytes N] [--runs R] [--keep]
// Each program runs R times (default 5), in turns; the median counts. Budgets: tavlin-hz at
// least five times uconv's rate both ways; on the faulty texts within twice its time on the clean
// ones. --keep leaves the text and its UTF-8 in /tmp.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text/gb2312_table.h"

namespace {

namespace fs = std::filesystem;
using tavlin::TGb2312Table;

constexpr double kChineseShare = 0.6;
constexpr double kBudget = 5.0;
constexpr double kFaultBudget = 2.0;  // the faulty text's time over the clean text's, at most

// A source of GB2312 characters as 7-bit pairs: the 3755 characters of level 1 (rows 0x30 to
// 0x57) and common full-width punctuation, shuffled, rank r drawn with weight 1/r. (Not 0x2124
// or 0x212A, which readers of GB2312 read differently: U+00B7 or U+30FB, U+2014 or U+2015.)
class TChineseSource {
 public:
  TChineseSource(const TGb2312Table& table, std::mt19937& random) : Random(random) {
    for (int row = 0x30; row <= 0x57; ++row)
      for (int column = 0x21; column <= 0x7E; ++column)
        if (table.Decode(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)))
          Pairs.push_back({static_cast<char>(row), static_cast<char>(column)});
    for (const char* punctuation : {"!#", "!\"", "#,", "#.", "#!", "#?", "#:", "#;", "!<", "!="})
      Pairs.push_back(punctuation);
    std::shuffle(Pairs.begin(), Pairs.end(), Random);
    std::vector<double> weights(Pairs.size());
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = 1.0 / static_cast<double>(i + 1);
    Rank = std::discrete_distribution<size_t>(weights.begin(), weights.end());
  }
  const std::string& Next() { return Pairs[Rank(Random)]; }

 private:
  std::mt19937& Random;
  std::vector<std::string> Pairs;
  std::discrete_distribution<size_t> Rank;
};

std::string MakeHzText(size_t bytes, const TGb2312Table& table) {
  std::mt19937 random(1843);
  TChineseSource chinese(table, random);
  const std::vector<std::string> words = {
      "the",  "and",      "of",  "to",    "HZ",   "GB2312", "mail",
      "news", "Subject:", "Re:", "From:", "1993", "1995",   "alt.chinese.text",
      "is",   "in",       "for", "on",    "with", "at",     "~~",
      "(c)",  "...",      "--",  "3.5%"};
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::string text;
  text.reserve(bytes + 128);
  size_t chineseBytes = 0;
  std::string line;
  while (text.size() < bytes) {
    line.clear();
    const size_t width = static_cast<size_t>(pick(60, 78));
    while (line.size() < width) {
      // Chinese while the share is short of its mark, then English up to it; one ASCII byte at
      // least between two runs.
      const double share =
          static_cast<double>(chineseBytes) / static_cast<double>(text.size() + line.size() + 1);
      if (share < kChineseShare && (line.empty() || line.back() != '}')) {
        std::string run = "~{";
        const int characters = pick(2, 24);
        for (int i = 0; i < characters && line.size() + run.size() + 4 <= width + 8; ++i)
          run += chinese.Next();
        run += "~}";
        chineseBytes += run.size();
        line += run;
      } else {
        line += pick(0, 3) == 0 ? std::to_string(pick(0, 9999))
                                : words[static_cast<size_t>(pick(0, static_cast<int>(words.size()) - 1))];
        line += pick(0, 5) == 0 ? ", " : " ";
      }
    }
    line += '\n';
    text += line;
  }
  return text;
}

// The text with every fourth byte 0xFF: in HZ no byte may be above 0x7F, and in UTF-8 0xFF is
// never one.
std::string WithFaults(std::string text) {
  for (size_t i = 3; i < text.size(); i += 4) text[i] = '\xFF';
  return text;
}

// The HZ text in GB2312's 8-bit form (EUC-CN): the runs' pairs with their high bits, no escapes.
std::string EightBit(const std::string& hz) {
  std::string out;
  out.reserve(hz.size());
  bool gb = false;
  for (size_t i = 0; i < hz.size(); ++i) {
    if (hz[i] == '~' && i + 1 < hz.size()) {
      const char next = hz[++i];
      if (next == '{' || next == '}') gb = next == '{';
      if (next == '~') out += '~';
      continue;
    }
    out += gb ? static_cast<char>(hz[i] | 0x80) : hz[i];
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program with its output going to outPath; its wall time in seconds, none when it failed.
std::optional<double> Time(const std::vector<std::string>& argv, const std::string& outPath) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(outPath.c_str(), "w", stdout)) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return std::nullopt;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct TContest {
  const char* Name;
  size_t InputBytes;
  std::vector<std::string> Ours, Theirs;
  std::vector<double> OurTimes, TheirTimes;
};

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = 50'000'000;
  int runs = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bytes" && i + 1 < argc)
      bytes = std::stoul(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::stoi(argv[++i]));
    else if (a == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: bench-hz [--bytes N] [--runs R] [--keep]\n");
      return 2;
    }
  }
  const TGb2312Table* table = TGb2312Table::Get();
  if (!table) {
    std::fprintf(stderr, "bench-hz: iconv has no GB2312\n");
    return 1;
  }
  const std::string tool = (fs::canonical("/proc/self/exe").parent_path() / "tavlin-hz").string();
  char dirTemplate[] = "/tmp/bench-hz-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    std::perror("bench-hz: mkdtemp");
    return 1;
  }
  const fs::path dir = dirTemplate;
  const std::string hzPath = dir / "text.hz", utf8Path = dir / "text.utf8";
  const std::string hz = MakeHzText(bytes, *table);
  std::ofstream(hzPath, std::ios::binary) << hz;
  size_t chinese = 0;
  for (size_t at = hz.find("~{"); at != std::string::npos; at = hz.find("~{", at)) {
    const size_t close = hz.find("~}", at);
    chinese += close + 2 - at;
    at = close + 2;
  }

  // Both decodings the same, and the encoding back where it started.
  int status = 0;
  const std::optional<double> ours = Time({tool, hzPath}, utf8Path);
  const std::optional<double> theirs =
      Time({"uconv", "-f", "HZ", "-t", "UTF-8", hzPath}, (dir / "icu.utf8").string());
  const std::optional<double> back = Time({tool, "--encode", utf8Path}, (dir / "back.hz").string());
  if (!ours || !theirs || !back) {
    std::fprintf(stderr, "bench-hz: %s failed (is icu-devtools installed?)\n",
                 !ours     ? "tavlin-hz"
                 : !theirs ? "uconv"
                           : "tavlin-hz --encode");
    status = 1;
  } else if (ReadAll(utf8Path) != ReadAll(dir / "icu.utf8")) {
    std::fprintf(stderr, "bench-hz: tavlin-hz and uconv decode the text differently\n");
    status = 1;
  } else if (ReadAll(dir / "back.hz") != hz) {
    std::fprintf(stderr, "bench-hz: tavlin-hz --encode does not give the HZ back\n");
    status = 1;
  }
  if (status != 0) {
    fs::remove_all(dir);
    return status;
  }
  const size_t utf8Bytes = fs::file_size(utf8Path);
  std::printf("text: %zu bytes of HZ, %.1f %% in Chinese runs; %zu bytes as UTF-8\n", hz.size(),
              100.0 * static_cast<double>(chinese) / static_cast<double>(hz.size()), utf8Bytes);

  std::vector<TContest> contests = {
      {"decode", hz.size(), {tool, hzPath}, {"uconv", "-f", "HZ", "-t", "UTF-8", hzPath}, {}, {}},
      {"encode",
       utf8Bytes,
       {tool, "--encode", utf8Path},
       {"uconv", "-f", "UTF-8", "-t", "HZ", utf8Path},
       {},
       {}},
  };
  bool met = true;
  for (TContest& c : contests) {
    for (int run = 0; run < runs; ++run) {
      const auto a = Time(c.Ours, "/dev/null");
      const auto b = Time(c.Theirs, "/dev/null");
      if (!a || !b) {
        std::fprintf(stderr, "bench-hz: a %s run failed\n", c.Name);
        fs::remove_all(dir);
        return 1;
      }
      c.OurTimes.push_back(*a);
      c.TheirTimes.push_back(*b);
    }
    const double input = static_cast<double>(c.InputBytes) / 1e6;
    const double a = Median(c.OurTimes), b = Median(c.TheirTimes);
    std::printf(
        "%s  tavlin-hz %.3f s (%.0f MB/s)  uconv %.3f s (%.0f MB/s)  %.1f x uconv's rate (budget >= %.0f)\n",
        c.Name, a, input / a, b, input / b, b / a, kBudget);
    if (b / a < kBudget) met = false;
  }

  const std::string eightBit = dir / "text.gb2312", faultyHz = dir / "faulty.hz",
                    faultyUtf8 = dir / "faulty.utf8";
  std::ofstream(eightBit, std::ios::binary) << EightBit(hz);
  std::ofstream(faultyHz, std::ios::binary) << WithFaults(hz);
  std::ofstream(faultyUtf8, std::ios::binary) << WithFaults(ReadAll(utf8Path));
  struct TFaultContest {
    const char* Name;
    bool Budgeted;
    std::vector<std::string> Faulty, Clean;
    std::vector<double> FaultyTimes, CleanTimes;
  };
  std::vector<TFaultContest> faultContests = {
      {"decode of 8-bit GB2312", true, {tool, "--errors", "replace", eightBit}, {tool, hzPath}, {}, {}},
      {"encode of 8-bit GB2312",
       true,
       {tool, "--encode", "--errors", "replace", eightBit},
       {tool, "--encode", utf8Path},
       {},
       {}},
      {"decode, 0xFF every 4 bytes", false, {tool, "--errors", "replace", faultyHz}, {tool, hzPath}, {}, {}},
      {"encode, 0xFF every 4 bytes",
       false,
       {tool, "--encode", "--errors", "replace", faultyUtf8},
       {tool, "--encode", utf8Path},
       {},
       {}},
  };
  for (TFaultContest& c : faultContests) {
    for (int run = 0; run < runs; ++run) {
      const auto a = Time(c.Faulty, "/dev/null");
      const auto b = Time(c.Clean, "/dev/null");
      if (!a || !b) {
        std::fprintf(stderr, "bench-hz: a %s run with faults failed\n", c.Name);
        fs::remove_all(dir);
        return 1;
      }
      c.FaultyTimes.push_back(*a);
      c.CleanTimes.push_back(*b);
    }
    const double a = Median(c.FaultyTimes), b = Median(c.CleanTimes);
    std::printf("%s  %.3f s  clean text %.3f s  %.2f x the clean time", c.Name, a, b, a / b);
    if (c.Budgeted) std::printf(" (budget <= %.0f)", kFaultBudget);
    // The two inputs differ in size (the 8-bit form is shorter than the UTF-8): per input byte too.
    const double faultyBytes = static_cast<double>(fs::file_size(c.Faulty.back())),
                 cleanBytes = static_cast<double>(fs::file_size(c.Clean.back()));
    std::printf("; per input byte %.2f ns, clean %.2f ns\n", 1e9 * a / faultyBytes, 1e9 * b / cleanBytes);
    if (c.Budgeted && a / b > kFaultBudget) met = false;
  }

  if (keep)
    std::printf("kept: %s and %s\n", hzPath.c_str(), utf8Path.c_str());
  else
    fs::remove_all(dir);
  std::printf("budgets: %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
