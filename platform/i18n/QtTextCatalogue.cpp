#include "QtTextCatalogue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace qb {

bool QtTextCatalogue::load(AppLanguage language)
{
    m_texts.clear();
    QFile file(QStringLiteral(":/i18n/qt-texts.%1.json").arg(rawValue(language)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject contexts = QJsonDocument::fromJson(file.readAll()).object();
    for (auto context = contexts.begin(); context != contexts.end(); ++context) {
        const QJsonObject texts = context.value().toObject();
        QHash<QString, QString> &into = m_texts[context.key()];
        for (auto text = texts.begin(); text != texts.end(); ++text)
            into.insert(text.key(), text.value().toString());
    }
    return !m_texts.isEmpty();
}

QString QtTextCatalogue::translate(const char *context, const char *sourceText, const char *, int) const
{
    const auto texts = m_texts.constFind(QString::fromUtf8(context));
    if (texts == m_texts.cend())
        return {};
    return texts->value(QString::fromUtf8(sourceText));
}

} // namespace qb
