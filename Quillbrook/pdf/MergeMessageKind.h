#pragma once

namespace qb {

// What a message of the merge window reports, so a failure is never drawn as a success.
enum class MergeMessageKind { notice, success, failure };

} // namespace qb
