#pragma once

#include "TranslationTable.h"

#include <QStringList>

namespace qb::test {

// Every rule the translation data must keep, checked over a list of pairs: unique Vietnamese
// texts, NFC on both sides, the same placeholders in the same order, the same literal percent
// signs, symbols and key glyphs, line breaks and surrounding spaces, the typographic apostrophe
// and ellipsis, the same final full stop or ellipsis, pictographs named in words, program and
// feature names kept, no Vietnamese left in the English text, and a singular beside every
// English count (at most one count per text). One message per defect.
QStringList translationDefects(const QList<TranslationPair> &pairs);

} // namespace qb::test
