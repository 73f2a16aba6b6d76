/*
 * Gives update errors one domain and code -1, so only the message differs.
 */
#include "UpdateError.h"

namespace qb {

UpdateError updateError(const QString &message)
{
    return UpdateError{kUpdateErrorDomain, -1, message};
}

} // namespace qb
