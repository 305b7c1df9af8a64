// libFuzzer target over the whole request path: the input is the request
// body, answered by serveRequest from the raw bytes to the report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cgi/frontend.h"

namespace {

// Declared lengths a web server or a client might send besides the true one.
const char* const kOddLengths[] = {
    "",
    "abc",
    "-1",
    " 56",
    "+57",
    "56x",
    "0x40",
    "\t60",
    "55",
    "56",
    "63",
    "64",
    "2147483648",
    "99999999999999999999",
    "-99999999999999999999",
};
const size_t kOddCount = sizeof kOddLengths / sizeof kOddLengths[0];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Only crashes and sanitizer reports count; the answers themselves go nowhere.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two characters of a body are never looked at, so a control
  // character there can choose the declared length without costing coverage:
  // 0 leaves it unset, 1..15 pick an odd text, 16..31 take the next byte's value.
  char declared[32];
  const char* contentLength = declared;
  std::snprintf(declared, sizeof declared, "%zu", size);
  if (size > 0 && data[0] < 16)
    contentLength = data[0] == 0 ? nullptr : kOddLengths[(data[0] - 1) % kOddCount];
  else if (size > 0 && data[0] < 32)
    std::snprintf(declared, sizeof declared, "%d", size > 1 ? int(data[1]) : 0);

  // fmemopen wants a writable buffer of at least one byte.
  std::vector<char> body(data, data + size);
  body.push_back('\0');
  FILE* in = fmemopen(body.data(), size, "r");
  if (!in) std::abort();
  serveRequest(contentLength, in);
  std::fclose(in);
  return 0;
}
