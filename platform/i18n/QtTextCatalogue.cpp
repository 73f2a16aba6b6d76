#include "QtTextCatalogue.h"

#include "HandedOffCall.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace qb {

// Qt asks an installed catalogue for texts from any thread (its file choosers' workers among
// them), under a lock of its own that removing the catalogue also takes. Removing it first, before
// its texts go, lets a call in progress finish; the base class would remove it only after they
// are gone. ThreadSanitizer does not see Qt's lock, so the order is also told to it.
QtTextCatalogue::~QtTextCatalogue()
{
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(this);
    acquireHandOff(this);
}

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
    const QString text = texts == m_texts.cend() ? QString() : texts->value(QString::fromUtf8(sourceText));
    releaseHandOff(this);
    return text;
}

} // namespace qb
