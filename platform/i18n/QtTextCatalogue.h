#pragma once

#include "AppLanguage.h"

#include <QHash>
#include <QString>
#include <QTranslator>

namespace qb {

// Qt's own texts (file choosers, standard buttons) in a language the distribution ships no Qt
// catalogue for, from our own data file ("qt-texts.<code>.json": context → English → text).
// A text is found by its context and English whatever its disambiguation; key names and
// shortcuts are left out on purpose, since Qt reads them back.
class QtTextCatalogue final : public QTranslator
{
public:
    QtTextCatalogue() = default;
    ~QtTextCatalogue() override;
    Q_DISABLE_COPY_MOVE(QtTextCatalogue)

    // Whether our data holds Qt's texts for `language`.
    bool load(AppLanguage language);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_texts.isEmpty(); }

private:
    QHash<QString, QHash<QString, QString>> m_texts;
};

} // namespace qb
