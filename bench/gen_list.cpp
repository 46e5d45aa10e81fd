// Writes a GBK address list for the export benchmark: "address,name,contact" lines ended by
// CR LF, with about 20% of the lines repeating an earlier address in other letter case (so
// duplicates only when case is ignored). The same arguments always give the same file.
//
//   gen_list OUT [lines]      (default: 1000000 lines)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A fixed-seed generator, so every run writes the same file.
class Xorshift {
 public:
  unsigned Next(unsigned bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<unsigned>(state_ % bound);
  }

 private:
  unsigned long long state_ = 0x2545F4914F6CDD1Dull;  // generator state, never 0
};

// Literals are GBK at run time.
const char* const kSurnames[] = {"张", "李", "王", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "马", "朱", "胡", "郭"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平"};
const char* const kDomains[] = {"example.com", "mail.example.cn", "post.example.net", "qq.example.com", "corp.example.org"};

std::string RandomAddress(Xorshift& rng) {
  std::string s;
  const unsigned len = 5 + rng.Next(10);
  for (unsigned i = 0; i < len; ++i) {
    const unsigned k = rng.Next(40);
    if (k < 26) {
      s.push_back(static_cast<char>('a' + k));
    } else if (k < 36) {
      s.push_back(static_cast<char>('0' + (k - 26)));
    } else {
      s.push_back(k == 36 ? '.' : '_');
    }
  }
  s.push_back('@');
  s += kDomains[rng.Next(5)];
  return s;
}

std::string RandomName(Xorshift& rng) {
  std::string s = kSurnames[rng.Next(16)];
  for (unsigned k = 1 + rng.Next(2); k > 0; --k) s += kGiven[rng.Next(20)];
  return s;
}

// address with some of its letters in the other case, at least one changed.
std::string OtherCase(std::string s, Xorshift& rng) {
  bool changed = false;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z' && (rng.Next(2) == 0 || !changed)) {
      c = static_cast<char>(c - 'a' + 'A');
      changed = true;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_list OUT [lines]\n");
    return 2;
  }
  const size_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  Xorshift rng;
  std::vector<std::string> addresses;
  addresses.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string address;
    if (rng.Next(5) == 0 && !addresses.empty()) {
      address = OtherCase(addresses[rng.Next(static_cast<unsigned>(addresses.size()))], rng);
    } else {
      address = RandomAddress(rng);
      addresses.push_back(address);
    }
    const std::string line = address + "," + RandomName(rng) + "," + RandomName(rng) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
