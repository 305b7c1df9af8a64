// Build tool: writes the notrump suit tables for one to ten cards, one table
// after the other, as little-endian 16-bit entries.
#include <cstdio>

#include "bridge/position.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output-file\n", argv[0]);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  for (int n = 1; n <= 10; n++)
    for (uint32_t i = 0; i < (1u << (2 * n)); i++) {
      const uint16_t entry = Position::simulateSuit(n, i);
      const unsigned char bytes[2] = {static_cast<unsigned char>(entry & 0xff),
                                      static_cast<unsigned char>(entry >> 8)};
      std::fwrite(bytes, 1, 2, out);
    }
  return std::fclose(out) == 0 ? 0 : 1;
}
