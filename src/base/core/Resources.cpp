/*
 * Looks up embedded bytes by linear scan; the first matching id wins.
 */
#include "base/core/Resources.h"

namespace zt_resources {
struct Entry {
    int id;
    const unsigned char* data;
    std::size_t size;
};
extern const Entry kEntries[];
}  // namespace zt_resources

std::string_view GetResourceData(int32_t id) {
    // Id -1 ends the table, so asking for -1 finds nothing.
    for (const auto* e = zt_resources::kEntries; e->id != -1; ++e)
        if (e->id == id) return {reinterpret_cast<const char*>(e->data), e->size};
    return {};
}
