// Writes the host encodings' character tables (core/host_encoding_tables.h) as C++ source, asking the
// system's iconv about every code of each encoding and every character of Unicode. Run by the build;
// its output lives in the build folder and is compiled into the core.
//
//   tavlin-encoding-tables OUTPUT.cpp

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kLeadFirst = 0x81, kLeads = 126, kTrailFirst = 0x40, kTrails = 191;

struct TConverter {
  iconv_t Handle;
  TConverter(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
  ~TConverter() {
    if (Ok()) iconv_close(Handle);
  }
  bool Ok() const { return Handle != reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1)); }
  // The whole of in converted, or nothing when iconv refuses or leaves part of it.
  bool Convert(const std::string& in, std::string& out) {
    iconv(Handle, nullptr, nullptr, nullptr, nullptr);
    char buffer[32];
    char* inp = const_cast<char*>(in.data());
    char* outp = buffer;
    size_t inLeft = in.size(), outLeft = sizeof buffer;
    if (iconv(Handle, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    // Flush a shift state, so a converter that holds its output gives it.
    if (iconv(Handle, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return false;
    out.assign(buffer, static_cast<size_t>(outp - buffer));
    return true;
  }
};

std::string Utf32(char32_t ch) {
  return {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8 & 0xFF), static_cast<char>(ch >> 16 & 0xFF),
          static_cast<char>(ch >> 24)};
}

// The one character iconv decodes bytes to; 0 when it refuses them; -1 (with a message) when it makes
// more than one character of them, which these tables cannot hold.
long long DecodeOne(TConverter& decoder, const std::string& bytes) {
  std::string out;
  if (!decoder.Convert(bytes, out)) return 0;
  if (out.size() != 4) return -1;
  const auto* u = reinterpret_cast<const unsigned char*>(out.data());
  return u[0] | u[1] << 8 | u[2] << 16 | static_cast<long long>(u[3]) << 24;
}

struct TFourByteRun {
  std::uint32_t Index;
  char32_t Char;
  std::uint32_t Count;
};

void AddToRuns(std::vector<TFourByteRun>& runs, std::uint32_t index, char32_t ch) {
  if (!runs.empty() && runs.back().Index + runs.back().Count == index &&
      runs.back().Char + runs.back().Count == ch)
    ++runs.back().Count;
  else
    runs.push_back({index, ch, 1});
}

struct TTable {
  std::vector<char32_t> Pairs = std::vector<char32_t>(kLeads * kTrails);
  std::vector<char16_t> Singles = std::vector<char16_t>(128);
  std::vector<std::pair<char32_t, std::uint16_t>> Codes;
  std::vector<TFourByteRun> DecodeRuns, EncodeRuns;
};

bool Fail(const std::string& message) {
  std::cerr << "tavlin-encoding-tables: " << message << "\n";
  return false;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char part[4];
  for (unsigned char b : bytes) {
    std::snprintf(part, sizeof part, "%02X", b);
    text += part;
  }
  return text;
}

bool Build(const char* name, bool fourByte, TTable& table) {
  TConverter decoder("UTF-32LE", name), encoder(name, "UTF-32LE");
  if (!decoder.Ok() || !encoder.Ok()) return Fail(std::string("the system's iconv has no ") + name);
  auto decode = [&](const std::string& bytes, long long& ch) {
    ch = DecodeOne(decoder, bytes);
    if (ch < 0) return Fail(std::string(name) + ": " + Hex(bytes) + " decodes to more than one character");
    return true;
  };
  long long ch;
  // A byte alone that iconv takes for a C1 control (BIG5 does for 0x80) is no character of these
  // encodings: a stray byte must not reach the escape parser as a control.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (!decode(std::string(1, static_cast<char>(b)), ch)) return false;
    if (ch >= 0xA0 && ch <= 0xFFFF) table.Singles[static_cast<size_t>(b - 0x80)] = static_cast<char16_t>(ch);
  }
  for (int lead = kLeadFirst; lead < kLeadFirst + kLeads; ++lead) {
    for (int trail = kTrailFirst; trail < kTrailFirst + kTrails; ++trail) {
      if (!decode({static_cast<char>(lead), static_cast<char>(trail)}, ch)) return false;
      if (ch == 0) continue;
      if (ch < 0x80)
        return Fail(std::string(name) + ": pair " + Hex({static_cast<char>(lead), static_cast<char>(trail)}) +
                    " decodes to a character these tables cannot hold");
      table.Pairs[static_cast<size_t>((lead - kLeadFirst) * kTrails + trail - kTrailFirst)] =
          static_cast<char32_t>(ch);
    }
  }
  if (fourByte) {
    std::uint32_t index = 0;
    for (int b1 = 0x81; b1 <= 0xFE; ++b1)
      for (int b2 = 0x30; b2 <= 0x39; ++b2)
        for (int b3 = 0x81; b3 <= 0xFE; ++b3)
          for (int b4 = 0x30; b4 <= 0x39; ++b4, ++index) {
            if (!decode({static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                         static_cast<char>(b4)},
                        ch))
              return false;
            if (ch != 0) AddToRuns(table.DecodeRuns, index, static_cast<char32_t>(ch));
          }
  }
  std::string bytes;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    // iconv writes nothing for the tag characters (U+E0000 to U+E007F): they have no form here.
    if (!encoder.Convert(Utf32(c), bytes) || bytes.empty()) continue;
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() == 1 && u[0] >= 0x80) {
      if (c >= 0xA0) table.Codes.push_back({c, u[0]});  // a C1 control as a byte alone: none, as above
    } else if (bytes.size() == 2 && u[0] >= kLeadFirst && u[1] >= kTrailFirst && u[1] != 0xFF) {
      table.Codes.push_back({c, static_cast<std::uint16_t>(u[0] << 8 | u[1])});
    } else if (fourByte && bytes.size() == 4 && u[1] >= 0x30 && u[1] <= 0x39 && u[3] >= 0x30 &&
               u[3] <= 0x39) {
      const std::uint32_t i =
          (((u[0] - 0x81u) * 10 + (u[1] - 0x30u)) * 126 + (u[2] - 0x81u)) * 10 + (u[3] - 0x30u);
      AddToRuns(table.EncodeRuns, i, c);
    } else {
      char what[16];
      std::snprintf(what, sizeof what, "U+%04X", static_cast<unsigned>(c));
      return Fail(std::string(name) + ": " + what + " encodes to " + Hex(bytes) +
                  ", a form these tables cannot hold");
    }
  }
  return true;
}

template <typename TChar>
void WriteChars(std::ostream& out, const char* type, const std::string& name,
                const std::vector<TChar>& chars) {
  out << "const " << type << " " << name << "[" << chars.size() << "] = {";
  for (size_t i = 0; i < chars.size(); ++i)
    out << (i % 16 == 0 ? "\n" : " ") << "0x" << std::hex << static_cast<unsigned>(chars[i]) << std::dec
        << ",";
  out << "\n};\n";
}

void WriteRuns(std::ostream& out, const std::string& name, const std::vector<TFourByteRun>& runs) {
  out << "const TFourByteRun " << name << "[] = {";
  for (const auto& run : runs)
    out << "\n    {" << run.Index << ", 0x" << std::hex << static_cast<unsigned>(run.Char) << std::dec << ", "
        << run.Count << "},";
  if (runs.empty()) out << "{0, 0, 0}";
  out << "\n};\nconst std::size_t " << name.substr(0, name.size() - 1) << "Count = " << runs.size() << ";\n";
}

void WriteTable(std::ostream& out, const std::string& name, const TTable& table) {
  WriteChars(out, "char32_t", "k" + name + "Pairs", table.Pairs);
  WriteChars(out, "char16_t", "k" + name + "Singles", table.Singles);
  // The BMP's codes by blocks of 256 characters, each block that has any as a page of its own.
  std::vector<std::uint16_t> blocks(256), pages(256);
  for (const auto& [ch, code] : table.Codes) {
    if (ch > 0xFFFF) continue;
    if (blocks[ch >> 8] == 0) {
      blocks[ch >> 8] = static_cast<std::uint16_t>(pages.size() / 256);
      pages.resize(pages.size() + 256);
    }
    pages[blocks[ch >> 8] * 256u + (ch & 0xFF)] = code;
  }
  WriteChars(out, "std::uint16_t", "k" + name + "BmpBlocks", blocks);
  WriteChars(out, "std::uint16_t", "k" + name + "BmpPages", pages);
  out << "const TCodeOfChar k" << name << "Codes[] = {";
  for (size_t i = 0; i < table.Codes.size(); ++i)
    out << (i % 8 == 0 ? "\n" : " ") << "{0x" << std::hex << static_cast<unsigned>(table.Codes[i].first)
        << ", 0x" << table.Codes[i].second << std::dec << "},";
  out << "\n};\n}  // namespace\n\nconst TDoubleByteTable k" << name << "{k" << name << "Pairs, k" << name
      << "Singles, k" << name << "BmpBlocks, k" << name << "BmpPages, k" << name << "Codes, "
      << table.Codes.size() << "};\n\nnamespace {\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tavlin-encoding-tables OUTPUT.cpp\n";
    return 2;
  }
  struct TEncoding {
    const char* Iconv;
    const char* Name;
    bool FourByte;
    TTable Table;
  };
  // GB2312 as EUC-CN; Big5 with Microsoft's extensions (CP950); GBK as iconv's GBK, which is CP936.
  TEncoding encodings[] = {{"GB2312", "Gb2312", false, {}},
                           {"GBK", "Gbk", false, {}},
                           {"GB18030", "Gb18030", true, {}},
                           {"CP950", "Big5", false, {}}};
  for (auto& e : encodings)
    if (!Build(e.Iconv, e.FourByte, e.Table)) return 1;

  const std::string path = argv[1], temporary = path + ".part";
  {
    std::ofstream out(temporary);
    out << "// Generated by tavlin-encoding-tables from the system's iconv. Do not edit.\n"
        << "#include \"core/host_encoding_tables.h\"\n\nnamespace tavlin::host_tables {\nnamespace {\n";
    for (const auto& e : encodings) WriteTable(out, e.Name, e.Table);
    out << "}  // namespace\n\n";
    WriteRuns(out, "kGb18030DecodeRuns", encodings[2].Table.DecodeRuns);
    WriteRuns(out, "kGb18030EncodeRuns", encodings[2].Table.EncodeRuns);
    out << "\n}  // namespace tavlin::host_tables\n";
    if (!out.flush()) return Fail("cannot write " + temporary), 1;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return Fail("cannot write " + path), 1;
  return 0;
}
