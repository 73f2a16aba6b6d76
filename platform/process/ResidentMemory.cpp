#include "ResidentMemory.h"

#include <cstdio>
#include <dirent.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace qb {
namespace {

// "size resident shared …" in pages; resident less shared is what the process filled itself.
quint64 anonymousResident(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    FILE *file = std::fopen(path, "re");
    if (!file)
        return 0;
    unsigned long long size = 0, resident = 0, shared = 0;
    const int read = std::fscanf(file, "%llu %llu %llu", &size, &resident, &shared);
    std::fclose(file);
    if (read != 3 || shared > resident)
        return 0;
    return quint64(resident - shared) * quint64(sysconf(_SC_PAGESIZE));
}

// The children of every thread of `pid` (a child belongs to the thread that forked it).
void appendChildren(pid_t pid, std::vector<pid_t> &into)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR *tasks = opendir(path);
    if (!tasks)
        return;
    while (const dirent *task = readdir(tasks)) {
        if (task->d_name[0] < '0' || task->d_name[0] > '9')
            continue;
        char children[320];
        std::snprintf(children, sizeof children, "/proc/%d/task/%s/children", int(pid), task->d_name);
        FILE *file = std::fopen(children, "re");
        if (!file)
            continue;
        int child = 0;
        while (std::fscanf(file, "%d", &child) == 1)
            into.push_back(pid_t(child));
        std::fclose(file);
    }
    closedir(tasks);
}

} // namespace

quint64 residentMemoryOfTree(pid_t root)
{
    // A tree that forks without end is bounded by the walk, not by memory.
    constexpr size_t mostProcesses = 4096;
    std::vector<pid_t> pending{root};
    std::set<pid_t> seen;
    quint64 total = 0;
    while (!pending.empty() && seen.size() < mostProcesses) {
        const pid_t pid = pending.back();
        pending.pop_back();
        if (!seen.insert(pid).second)
            continue;
        total += anonymousResident(pid);
        appendChildren(pid, pending);
    }
    return total;
}

} // namespace qb
