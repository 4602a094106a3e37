/*
 * Reads the process's mount points into a list once and answers questions about paths by comparing
 * text with that list. Current() fills the table, and a mount made later is not seen until it is
 * called again. HoldsMountPoint and TopOf both rest on IsSameOrBelow, so a path in another form
 * than the kernel's simply finds no match.
 */
#include "services/MountTable.h"

#include <cctype>
#include <fstream>

namespace {

// A mount point as the table writes it: space, tab, newline and backslash as \ooo.
std::string UnescapedMountPoint(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three digits after
        // it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

bool IsSameOrBelow(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (folder == "/") return !path.empty() && path[0] == '/';
    // The "/" required after the prefix keeps "/data2" from counting as below "/data".
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

MountTable MountTable::Current() {
    MountTable table;
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return table;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point …
        size_t start = 0;
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) continue;
        // A space inside the mount point is still escaped here, so the next plain space ends the
        // field; unescaping must come after this cut.
        const size_t end = line.find(' ', start);
        table.points_.push_back(UnescapedMountPoint(line.substr(start, end == std::string::npos ? end : end - start)));
    }
    // Every process has "/" mounted: a table without it was not read whole.
    table.read_ = !table.points_.empty();
    return table;
}

bool MountTable::IsMountPoint(const std::string& path) const {
    for (const std::string& point : points_)
        if (point == path) return true;
    return false;
}

bool MountTable::HoldsMountPoint(const std::string& folder) const {
    for (const std::string& point : points_)
        if (point != folder && IsSameOrBelow(point, folder)) return true;
    return false;
}

std::string MountTable::TopOf(const std::string& path) const {
    std::string best;
    // For "/home/a" with the points "/" and "/home", the lengths 1 and 5 make "/home" the answer.
    for (const std::string& point : points_)
        if (IsSameOrBelow(path, point) && point.size() > best.size()) best = point;
    return best;
}
