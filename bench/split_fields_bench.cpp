// Splitting a list file into fields: SplitFields over every line of a generated file of
// "name,address|x;y" lines (read with the list-file reader), against awk -F'[,|;]' doing
// the same file in the same run. Both read the file and split every line at ",", "|" and
// ";"; SplitFields also trims blanks, strips quotes and keeps double-byte characters whole.
// Prints lines per second of both, the field totals and the ratio of the times.
//
//   split_fields_bench [lines] [runs]      (defaults: 1000000 lines, best of 3 runs)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_utils.h"
#include "app/text_file.h"
#include "bench/bench_support.h"
#include "platform/classes/string_list.h"

namespace {

using bench::Now;
using bench::Xorshift;

// Literals are GBK at run time.
const char* const kNames[] = {"张伟", "李芳", "王娜", "刘敏", "陈静", "杨丽", "赵强", "黄磊", "周军", "吴洋"};
const char* const kDomains[] = {"example.com", "mail.example.cn", "post.example.net", "corp.example.org"};

std::string Line(Xorshift& rng, unsigned i) {
  std::string s = kNames[rng.Next(10)];
  s += ",";
  for (unsigned k = 4 + rng.Next(8); k > 0; --k) s.push_back(static_cast<char>('a' + rng.Next(26)));
  s += std::to_string(i);
  s += "@";
  s += kDomains[rng.Next(4)];
  s += "|";
  s += kNames[rng.Next(10)];
  s += ";";
  s += std::to_string(rng.Next(100000));
  return s;
}

std::string MakeFile(unsigned lines) {
  char name[] = "/tmp/split_fields_bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  FILE* out = fdopen(fd, "wb");
  Xorshift rng;  // the same file every run
  for (unsigned i = 0; i < lines; ++i) {
    const std::string line = Line(rng, i);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fwrite("\r\n", 1, 2, out);
  }
  std::fclose(out);
  return name;
}

// Seconds for one pass of ours; fields counts the fields found.
double RunOurs(const std::string& file, long long& fields) {
  const double start = Now();
  TTextFileReader reader(file);
  AnsiString line;
  fields = 0;
  while (reader.ReadLine(line)) fields += SplitFields(line, ",|;")->Count();
  return Now() - start;
}

// Seconds for reading the lines alone, the part of RunOurs that is not splitting.
double RunReadOnly(const std::string& file) {
  const double start = Now();
  TTextFileReader reader(file);
  AnsiString line;
  size_t bytes = 0;
  while (reader.ReadLine(line)) bytes += line.size();
  const double seconds = Now() - start;
  if (bytes == 0) std::puts("(empty file)");
  return seconds;
}

// Seconds for one pass of awk; fields counts the fields it found.
double RunAwk(const std::string& file, long long& fields) {
  const std::string command = "awk -F'[,|;]' '{n += NF} END {print n}' " + file;
  const double start = Now();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr || std::fscanf(pipe, "%lld", &fields) != 1) fields = -1;
  if (pipe != nullptr) pclose(pipe);
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned lines = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string file = MakeFile(lines);

  double ours = 1e30;
  double awk = 1e30;
  double readOnly = 1e30;
  long long ourFields = 0;
  long long awkFields = 0;
  for (int r = 0; r < runs; ++r) {
    const double a = RunOurs(file, ourFields);
    const double b = RunAwk(file, awkFields);
    const double c = RunReadOnly(file);
    if (c < readOnly) readOnly = c;
    if (a < ours) ours = a;
    if (b < awk) awk = b;
  }
  unlink(file.c_str());

  std::printf("lines: %u (best of %d runs)\n", lines, runs);
  std::printf("SplitFields:     %.3f s  %.0f lines/s  %lld fields\n", ours, lines / ours, ourFields);
  std::printf("  of which reading the lines: %.3f s\n", readOnly);
  std::printf("awk -F'[,|;]':   %.3f s  %.0f lines/s  %lld fields\n", awk, lines / awk, awkFields);
  std::printf("ratio (SplitFields time / awk time): %.2f\n", ours / awk);
  return awkFields < 0 ? 1 : 0;
}
