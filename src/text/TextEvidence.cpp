#include "text/TextEvidence.h"

#include <array>

bool FewBinaryControls(std::string_view bytes) {
    // C0 codes text never uses: NUL to ACK, SO to EM.
    static constexpr auto kBinary = [] {
        std::array<uint8_t, 256> t{};
        for (int b = 0x00; b <= 0x06; ++b) t[size_t(b)] = 1;
        for (int b = 0x0E; b <= 0x19; ++b) t[size_t(b)] = 1;
        return t;
    }();
    size_t count = 0;
    for (char b : bytes) count += kBinary[uint8_t(b)];
    return count <= 2 + bytes.size() / 64;
}
