/*
 * Shortens a queue label to what the system accepts as a thread name and applies it to the calling
 * thread.
 */
#include "ThreadName.h"

#include <QStringList>

#include <pthread.h>

namespace qb {
namespace {

// pthread_setname_np refuses a longer name outright instead of cutting it, and the thread would
// keep its old one.
constexpr qsizetype kMaxBytes = 15;
const QString kOwnPrefix = QStringLiteral("com.quillbrook.");

} // namespace

QString shortThreadName(const QString &label)
{
    const QString rest = label.startsWith(kOwnPrefix) ? label.mid(kOwnPrefix.size()) : label;
    QStringList parts = rest.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Shortens from the left, stopping as soon as the whole fits, and spares the last part:
    // "alpha.beta.gamma" has 16 bytes and becomes "a.beta.gamma" with 12.
    for (qsizetype i = 0; i + 1 < parts.size() && parts.join(QLatin1Char('.')).toUtf8().size() > kMaxBytes; ++i)
        parts[i] = parts[i].left(1);
    QByteArray name = parts.join(QLatin1Char('.')).toUtf8();
    if (name.size() > kMaxBytes)
        name = name.right(kMaxBytes); // the last part alone is too long: its end tells most
    // Never half a character.
    QString text = QString::fromUtf8(name);
    // Cutting by bytes can start inside a UTF-8 sequence, whose leftover bytes decode to
    // replacement characters at the front.
    while (text.startsWith(QChar::ReplacementCharacter))
        text.remove(0, 1);
    return text;
}

void nameThisThread(const QString &label)
{
    pthread_setname_np(pthread_self(), shortThreadName(label).toUtf8().constData());
}

} // namespace qb
