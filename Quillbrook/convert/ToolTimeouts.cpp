#include "ToolTimeouts.h"

#include <QFileInfo>

namespace qb {
namespace {

using std::chrono::seconds;

std::chrono::milliseconds scaled(const QString &input, seconds base, seconds perMegabyte)
{
    const qint64 megabytes = QFileInfo(input).size() / (1024 * 1024) + 1;
    return base + perMegabyte * megabytes;
}

} // namespace

// The suite's start-up dominates small documents; large workbooks take a few seconds per MB.
std::chrono::milliseconds officeTimeout(const QString &input)
{
    return scaled(input, seconds(180), seconds(10));
}

// Re-encoding video runs at roughly real time at worst; a megabyte of typical video holds one to
// two seconds of it.
std::chrono::milliseconds mediaTimeout(const QString &input)
{
    return scaled(input, seconds(300), seconds(10));
}

} // namespace qb
