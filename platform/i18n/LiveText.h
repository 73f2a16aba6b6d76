#pragma once

#include "LocalizedText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace qb {

// A text kept by whoever shows it later and made again each time it is shown, so it reads in
// the interface language of that moment: a LocalizedText, a function that makes the text (for
// texts built from other translated texts), or a text that reads the same in every language
// (a file name, a format's name).
class LiveText
{
public:
    LiveText() = default;
    LiveText(QString sameInEveryLanguage)
        : m_make([text = std::move(sameInEveryLanguage)] { return text; })
    { }
    LiveText(LocalizedText text)
        : m_make([text = std::move(text)] { return text.text(); })
    { }
    explicit LiveText(std::function<QString()> make)
        : m_make(std::move(make))
    { }

    QString text() const { return m_make ? m_make() : QString(); }

private:
    std::function<QString()> m_make;
};

// Each text as it reads now.
inline QStringList textsOf(const QList<LiveText> &texts)
{
    QStringList said;
    for (const LiveText &text : texts)
        said.append(text.text());
    return said;
}

} // namespace qb
