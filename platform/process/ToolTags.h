#pragma once

#include <QByteArray>

namespace qb {

// Every child the runner starts carries an environment entry naming this program (its process
// id and start time) and the run; its own children inherit it. That finds a tool's helpers
// whatever process group or session they moved to: they are ended with their run, and the
// helpers a crashed program left are ended at the next start.
namespace ToolTags {

// The environment variable's name.
QByteArray variable();
// A new value for one run: "<program pid>.<program start>.<run number>".
QByteArray newRunTag();
// Kills (SIGKILL) every process of this user that carries `runTag`; returns how many.
int killRun(const QByteArray &runTag);
// Kills every process of this user whose tag names a program that no longer runs (a program
// that crashed, or was killed, while its tools ran); returns how many.
int killAbandoned();

} // namespace ToolTags
} // namespace qb
