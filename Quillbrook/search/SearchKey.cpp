#include "SearchKey.h"

#include <QTextBoundaryFinder>

namespace qb {

QString foldSearchKey(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept.append(c);
    }
    // Recompose what had no mark to lose (Hangul syllables, for one) so keys stay compact.
    QString folded = kept.normalized(QString::NormalizationForm_C).toLower();
    folded.replace(QChar(0x0111), QLatin1Char('d')); // đ
    folded.replace(QChar(0x0110), QLatin1Char('d')); // Đ
    return folded;
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace qb
