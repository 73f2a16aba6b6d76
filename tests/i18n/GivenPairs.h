/*
 * Declares read access, by const reference, to a list of translation pairs.
 */
#pragma once

#include "TranslationTable.h"

namespace qb::test {

const QList<TranslationPair> &givenPairs();

} // namespace qb::test
